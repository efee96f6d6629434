#pragma once

#include "app/context.h"
#include "plan/group_changes.h"
#include "store/database.h"

#include "widgets/GridTypes.h"

#include <QDialog>
#include <QList>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;

namespace zentrix::gui {

class DataGrid;

// Shared by the two group dialogs.
namespace group {
// Grid columns from core's parcel columns (two-decimal numbers as Real).
QList<GridColumn> gridColumns(const std::vector<plan::GridColumn>& columns);
// A parcel as a grid row keyed by the columns' names.
GridRow parcelRow(const plan::ParcelRecord& record, const std::vector<plan::GridColumn>& columns);
// Core's colours of a cell as the grid draws them.
CellStyle cellStyle(const plan::GroupCellStyle& style);
// Fills a choice box with ids as item data and leaves nothing chosen.
void fillChoices(QComboBox* box, const std::vector<plan::Choice>& choices);
// The id chosen, nothing when no entry is.
std::optional<std::int64_t> chosen(const QComboBox* box);
} // namespace group

// "Masowa zmiana danych. Dystrybucja i edycja nawozów dla wybranych obszarów": the parcel group
// update of the "Plan nawożenia" tab. The farm-year's parcels with multiple selection; the choice
// between the crop, yield and plant kind and the soil information; "Przelicz" changes the
// selected parcels in one step (core updateParcels) and shows the parcels again with every figure
// recalculated. Holds nothing but the chosen values, emptied after each action.
class GroupParcelDialog : public QDialog {
    Q_OBJECT
public:
    GroupParcelDialog(store::Database& db, app::FarmYear farmYear, QWidget* parent = nullptr);

    DataGrid* parcels() const { return grid_; }
    QRadioButton* cropChoice() const { return cropChoice_; }
    QRadioButton* soilChoice() const { return soilChoice_; }
    QLineEdit* yieldBox() const { return yield_; }
    QComboBox* cropBox() const { return crop_; }
    QComboBox* plantKindBox() const { return plantKind_; }
    // Kategoria gleby, Kwasowość (pH), Zawartość P2O5, Zawartość K2O, Zawartość Mg.
    QComboBox* soilBox(int i) const { return soil_[i]; }
    QPushButton* recalculateButton() const { return recalculate_; }

    // The values of the boxes as core takes them.
    plan::ParcelGroupValues values() const;
    // "Przelicz" over the selected parcels; false when core refused (the message was shown).
    bool recalculate();

signals:
    // Parcels were changed: the plan and register views should read them again.
    void parcelsChanged();

private:
    void reload();
    void clearBoxes();
    void updateEnabled();

    store::Database& db_;
    app::FarmYear farmYear_;
    DataGrid* grid_ = nullptr;
    QRadioButton* cropChoice_ = nullptr;
    QRadioButton* soilChoice_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    QLineEdit* yield_ = nullptr;
    QComboBox* crop_ = nullptr;
    QComboBox* plantKind_ = nullptr;
    QComboBox* soil_[5] = {};
    QPushButton* recalculate_ = nullptr;
};

} // namespace zentrix::gui
