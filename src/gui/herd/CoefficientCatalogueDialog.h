#pragma once

#include "herd/type_catalogue.h"
#include "store/database.h"

#include <QDialog>

#include <vector>

class QAction;

namespace zentrix::gui {

class DataGrid;
struct GridRow;

// "Katalog współczynników do obliczania nawozów naturalnych": the coefficients of every animal
// type, read-only until the hidden "Open" command (Shift+Alt+Backspace). A coefficient the
// reference data lacks where its housing system exists shows "brak danych" on light red.
class CoefficientCatalogueDialog : public QDialog {
    Q_OBJECT
public:
    explicit CoefficientCatalogueDialog(store::Database& db, QWidget* parent = nullptr);

    DataGrid* grid() const { return grid_; }
    QAction* openAction() const { return open_; }
    bool isOpened() const { return opened_; }

private:
    void reload();
    GridRow rowOf(const herd::AnimalType& t) const;
    void onEdited(qint64 id, const QString& field, const QVariant& value);

    store::Database& db_;
    DataGrid* grid_ = nullptr;
    QAction* open_ = nullptr;
    bool opened_ = false;
    std::vector<herd::AnimalType> types_;
};

} // namespace zentrix::gui
