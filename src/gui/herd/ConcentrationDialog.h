#pragma once

// "Współczynniki obniżające dawki azotu  (ustawienia gospodarstwa)": the herd rows of the farm-year
// with, for every product, whether the concentration coefficient is applied ("Używać") and the
// nitrogen content the product is computed with ("Wsp"). Ticking a box runs the product's rule in
// the core's edit buffer; "Zapisz zmiany" (or leaving the row) stores the row. Read-only when the
// herd is empty or the current row has no animal type.

#include "app/context.h"
#include "herd/HerdGrid.h"
#include "store/database.h"

#include <QDialog>

#include <optional>

class QPushButton;

namespace zentrix::gui {

class DataGrid;

class ConcentrationDialog : public QDialog {
    Q_OBJECT
public:
    ConcentrationDialog(store::Database& db, const app::FarmYear& farmYear, std::optional<qint64> currentRowId,
                        QWidget* parent = nullptr);

    DataGrid* grid() const { return grid_; }
    QPushButton* saveButton() const { return save_; }
    bool isEditable() const { return editable_; }
    bool isEditing() const { return rows_.editing().has_value(); }

    // "Zapisz zmiany": stores the row in edit state; false when storing failed (message shown).
    bool saveChanges();

signals:
    // A herd row was stored.
    void stored();

public slots:
    void reject() override;

private:
    void onCellEdited(qint64 id, const QString& field, const QVariant& value);
    void onCurrentRowChanged(qint64 id);
    void refreshRow(qint64 id);
    GridRow gridRow(const herd::HerdRow& row) const;
    CellStyle style(const GridRow& row, const QString& field) const;

    HerdRowSet rows_;
    DataGrid* grid_ = nullptr;
    QPushButton* save_ = nullptr;
    bool editable_ = false;
};

} // namespace zentrix::gui
