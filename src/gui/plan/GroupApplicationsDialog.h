#pragma once

#include "app/context.h"
#include "plan/group_changes.h"
#include "store/database.h"
#include "util/dates.h"

#include <QDialog>
#include <QHash>

#include <optional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTabWidget;

namespace zentrix::gui {

class DataGrid;

// "Masowa zmiana danych" of the "Rejestr nawożenia" tab: the group modification of the register.
// Tab " Dodawanie danych rejestru nawozów " adds one natural or mineral application to every
// selected parcel ("Dodać"); tab " Zmiana danych rejestru nawozów " changes ("Przelicz wybrane")
// or deletes ("Usuń wybrane") the selected application rows. Each action is one core call (one
// transaction) followed by the recalculations; the lists are read again afterwards. The caller
// reads its parcels and application datasets again when the dialog closes (or on
// registerChanged).
class GroupApplicationsDialog : public QDialog {
    Q_OBJECT
public:
    GroupApplicationsDialog(store::Database& db, app::FarmYear farmYear, QWidget* parent = nullptr);

    // The dates of the register tab's current natural and mineral application rows: choosing a
    // term shows that date first when it lies in the term's window.
    void setCurrentApplicationDates(std::optional<util::Date> natural, std::optional<util::Date> mineral);

    // The fields of one kind on one tab.
    struct FieldSet {
        plan::ApplicationKind kind = plan::ApplicationKind::Natural;
        QWidget* box = nullptr;
        QComboBox* term = nullptr;
        QDateEdit* date = nullptr;
        QLineEdit* amount = nullptr;
        QComboBox* fertilizer = nullptr;
        QCheckBox* factDate = nullptr;
        QCheckBox* fullDate = nullptr;
    };

    QTabWidget* tabs() const { return tabs_; }
    // The adding tab.
    DataGrid* addingParcels() const { return addGrid_; }
    QRadioButton* addingChoice(plan::ApplicationKind kind) const;
    const FieldSet& addingFields(plan::ApplicationKind kind) const;
    DataGrid* addingRemaining() const { return addRemaining_; }
    QPushButton* addButton() const { return add_; }
    // The changing tab.
    DataGrid* changingRows() const { return changeGrid_; }
    QRadioButton* changingChoice(plan::ApplicationKind kind) const;
    const FieldSet& changingFields(plan::ApplicationKind kind) const;
    DataGrid* changingRemaining() const { return changeRemaining_; }
    QPushButton* recalculateButton() const { return recalculate_; }
    QPushButton* deleteButton() const { return delete_; }

    // The values of a set as core takes them (the date only with a term).
    plan::GroupApplicationValues values(const FieldSet& set) const;

    // "Dodać", "Przelicz wybrane", "Usuń wybrane"; false when nothing was done.
    bool addToSelected();
    bool recalculateSelected();
    bool deleteSelected();

signals:
    // Applications or parcels changed: the register views should read them again.
    void registerChanged();

private:
    FieldSet makeFieldSet(plan::ApplicationKind kind, QWidget* parent, bool changing);
    void fillFertilizers(FieldSet& set);
    void chooseTerm(FieldSet& set);
    void clearSet(FieldSet& set);
    plan::ApplicationKind addingKind() const;
    plan::ApplicationKind changingKind() const;
    void onAddingKindChanged();
    void onChangingKindChanged();
    void changingFieldTouched();
    void updateAddEnabled();
    void reloadParcels();
    void reloadRows();
    void reloadRemaining();
    void reloadAll();
    void showOutcome(const plan::GroupOutcome& outcome, bool rowsAdded);

    store::Database& db_;
    app::FarmYear farmYear_;
    plan::GroupFarmYear info_;
    std::optional<util::Date> currentNatural_, currentMineral_;

    QTabWidget* tabs_ = nullptr;
    DataGrid* addGrid_ = nullptr;
    QRadioButton* addNatural_ = nullptr;
    QRadioButton* addMineral_ = nullptr;
    QStackedWidget* addPages_ = nullptr;
    FieldSet addSets_[2];
    DataGrid* addRemaining_ = nullptr;
    QPushButton* add_ = nullptr;

    DataGrid* changeGrid_ = nullptr;
    QRadioButton* changeNatural_ = nullptr;
    QRadioButton* changeMineral_ = nullptr;
    QStackedWidget* changePages_ = nullptr;
    FieldSet changeSets_[2];
    DataGrid* changeRemaining_ = nullptr;
    QPushButton* recalculate_ = nullptr;
    QPushButton* delete_ = nullptr;
    bool clearing_ = false;

    QHash<qint64, plan::ParcelRecord> parcels_;
    QHash<qint64, plan::GroupApplicationRow> rows_;
    QHash<qint64, plan::RemainingQuantity> addRemainingRows_, changeRemainingRows_;
};

} // namespace zentrix::gui
