#pragma once

// The parcel window "Informacje o działce rolnej" (TInfoDzRol): every entered value of a parcel,
// the soil information, the previous crop. It edits the core's parcel edit buffer; "Zapisz i
// zamknij" runs the buffer's save rules (the twelve required values, the area check, nothing
// written when nothing changed, else the row and the parcel recalculation). Closing without
// saving (Esc, the close box) asks first when something was changed, then forgets the edits, and a
// new parcel is then never stored.

#include "plan/parcel_row.h"
#include "store/database.h"

#include <QDialog>
#include <QHash>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zentrix::gui {

class ParcelDialog : public QDialog {
    Q_OBJECT
public:
    // A new parcel of the farm-year, or the stored parcel `id`. Throws when the parcel cannot be
    // read.
    ParcelDialog(store::Database& db, const app::FarmYear& farmYear, std::optional<qint64> id,
                 QWidget* parent = nullptr);

    QPushButton* saveButton() const { return save_; }
    // The control of an entered field (a QLineEdit or a QComboBox).
    QWidget* control(plan::ParcelField field) const { return controls_.value(int(field)); }
    QComboBox* manureBox() const { return manure_; }
    // "Uwagi do obliczeń": what the recalculation counts as 0 of the parcel's own data.
    QLabel* notesLabel() const { return notes_; }
    // The requirement above the maximum dose, naming the maximum (hidden when not).
    QLabel* warningLabel() const { return warning_; }

    // The parcel that was saved (its id), and what its recalculation could not compute.
    std::optional<qint64> savedId() const { return savedId_; }
    const plan::RecalcReport& report() const { return report_; }

    // "Zapisz i zamknij".
    void saveAndClose();
    // Esc and the close box: with edits not saved, asks kDiscardParcelEditsQuestion first.
    void reject() override;
    static constexpr const char* kDiscardParcelEditsQuestion =
        "Zmiany danych działki nie zostały zapisane. Zamknąć okno bez zapisywania?";

private:
    QLineEdit* addEdit(plan::ParcelField field);
    QComboBox* addBox(plan::ParcelField field, plan::ParcelLookup list, bool optional);
    void fillBox(QComboBox* box, plan::ParcelLookup list, bool optional, bool manureOnly);
    void load();
    void apply(plan::ParcelField field); // throws PlanError
    void onEdited(plan::ParcelField field);
    void updateSaveButton();
    void showNotes();

    store::Database& db_;
    plan::ParcelRow row_;
    QHash<int, QWidget*> controls_;
    QComboBox* manure_ = nullptr;
    QPushButton* save_ = nullptr;
    QLabel* notes_ = nullptr;
    QLabel* warning_ = nullptr;
    std::optional<qint64> savedId_;
    plan::RecalcReport report_;
    bool loading_ = false;
    bool edited_ = false; // the user changed a control since the window opened
};

} // namespace zentrix::gui
