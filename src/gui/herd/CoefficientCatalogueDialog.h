#pragma once

#include "common/ValueOrigins.h"

#include "app/context.h"
#include "herd/herd_type.h"
#include "store/database.h"

#include <QDialog>

#include <optional>
#include <vector>

class QAction;
class QPushButton;
class QTabWidget;

namespace zentrix::gui {

class DataGrid;
struct GridRow;

// "Katalog współczynników do obliczania nawozów naturalnych": the coefficients of every animal
// type, grouped by group in Polish order, read-only until the "Open" command opens them: the
// shortcut Shift+Alt+Backspace or the visible button "Edytuj współczynniki". A coefficient the
// reference data lacks where its housing system exists shows "brak danych" on light red.
// Opened for a farm-year, the catalogue offers "Przeliczyć obrót stada?" on closing when a
// coefficient changed, and recalculates that farm-year's herd on Yes.
class CoefficientCatalogueDialog : public QDialog {
    Q_OBJECT
public:
    explicit CoefficientCatalogueDialog(store::Database& db, QWidget* parent = nullptr,
                                        std::optional<app::FarmYear> farmYear = std::nullopt);

    DataGrid* grid() const { return grid_; }
    QAction* openAction() const { return open_; }
    QPushButton* editButton() const { return edit_; }
    bool isOpened() const { return opened_; }
    // Makes the type the current row.
    void showType(qint64 typeId);
    // Whether a coefficient, flag or name was changed since the catalogue was shown.
    bool coefficientsChanged() const { return changed_; }
    // Whether closing recalculated the farm-year's herd and stored rows that changed.
    bool herdRecalculated() const { return recalculated_; }
    // Whether a storage coefficient or a nitrogen equivalent was stored (the storage sizing is
    // then out of date).
    bool storageCoefficientsChanged() const { return storageChanged_; }
    // The pages: animal types, storage coefficients, nitrogen equivalents.
    QTabWidget* pages() const { return pages_; }

public slots:
    void done(int result) override;

private:
    void reload();
    GridRow rowOf(const herd::AnimalType& t) const;
    void onEdited(qint64 id, const QString& field, const QVariant& value);

    store::Database& db_;
    std::optional<app::FarmYear> farmYear_;
    DataGrid* grid_ = nullptr;
    QAction* open_ = nullptr;
    QPushButton* edit_ = nullptr;
    bool opened_ = false;
    bool changed_ = false;
    bool recalculated_ = false;
    bool asked_ = false;
    bool storageChanged_ = false;
    QTabWidget* pages_ = nullptr;
    std::vector<herd::AnimalType> types_;
    ValueOrigins origins_;
};

} // namespace zentrix::gui
