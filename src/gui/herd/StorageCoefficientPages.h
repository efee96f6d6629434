#pragma once

#include "common/ValueOrigins.h"

#include "herd/storage_coefficients.h"
#include "store/database.h"

#include <QWidget>

#include <vector>

class QPushButton;

namespace zentrix::gui {

class DataGrid;
struct GridRow;

// A page of one coefficient table of the storage sizing and the natural fertilizers: a grid over
// the table, read-only until "Edytuj współczynniki"; a missing value shows "brak danych" on light
// red. An edited value goes as typed to the core setter, which parses and checks it.
class StorageCoefficientPage : public QWidget {
    Q_OBJECT
public:
    StorageCoefficientPage(store::Database& db, herd::CoefficientTable table, QWidget* parent = nullptr);

    DataGrid* grid() const { return grid_; }
    QPushButton* editButton() const { return edit_; }
    bool isOpened() const { return opened_; }
    QString title() const;

signals:
    // A coefficient was stored.
    void coefficientChanged();

private:
    void reload();
    GridRow rowOf(const herd::CoefficientRow& row) const;
    void onEdited(qint64 id, const QString& field, const QVariant& value);

    store::Database& db_;
    herd::CoefficientTable table_;
    DataGrid* grid_ = nullptr;
    QPushButton* edit_ = nullptr;
    bool opened_ = false;
    std::vector<herd::CoefficientRow> rows_;
    ValueOrigins origins_;
};

// "Współczynniki wymiarów płyt i zbiorników" (t_container_volume_coef).
class ContainerCoefficientPage : public StorageCoefficientPage {
    Q_OBJECT
public:
    explicit ContainerCoefficientPage(store::Database& db, QWidget* parent = nullptr)
        : StorageCoefficientPage(db, herd::CoefficientTable::ContainerVolume, parent)
    {
    }
};

// "Równoważniki nawozowe azotu" (t_nitr_fert_by_time).
class NitrogenEquivalentPage : public StorageCoefficientPage {
    Q_OBJECT
public:
    explicit NitrogenEquivalentPage(store::Database& db, QWidget* parent = nullptr)
        : StorageCoefficientPage(db, herd::CoefficientTable::NitrogenEquivalents, parent)
    {
    }
};

} // namespace zentrix::gui
