#pragma once

// The application dialogs of the register: "Dawka nawozu naturalnego na działce rolnej …"
// (TAddNaturalNaw) and "Dawka nawozu mineralnego na działce rolnej …" (TAddMineralNaw). Both edit
// the core's application edit buffer: the term sets the date picker, a soil operation locks the
// dose at 0, the save button follows the dose and the fertilizer, and saving checks the date
// against the term's window, stores the row and runs the recalculations.

#include "plan/applications.h"
#include "store/database.h"

#include <QDialog>

#include <optional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;

namespace zentrix::gui {

class ApplicationDialog : public QDialog {
    Q_OBJECT
public:
    // The dialog over an application edit buffer: a new one (ApplicationRow::create refuses a
    // parcel without crop or yield before the dialog opens) or a stored one.
    ApplicationDialog(store::Database& db, plan::ApplicationRow row, QWidget* parent = nullptr);

    QComboBox* termBox() const { return term_; }
    QComboBox* fertilizerBox() const { return fertilizer_; }
    QLineEdit* doseEdit() const { return dose_; }
    QDateEdit* dateEdit() const { return date_; }
    QCheckBox* fullDateBox() const { return full_; }
    QCheckBox* factDateBox() const { return fact_; }
    QPushButton* saveButton() const { return save_; }

    std::optional<qint64> savedId() const { return savedId_; }
    const plan::RecalcReport& report() const { return report_; }

    void saveAndClose();

private:
    void load();
    void onTermChanged();
    void onFertilizerChanged();
    void updateSaveButton();
    void showDate();

    store::Database& db_;
    plan::ApplicationRow row_;
    QComboBox* term_ = nullptr;
    QComboBox* fertilizer_ = nullptr;
    QLineEdit* dose_ = nullptr;
    QDateEdit* date_ = nullptr;
    QCheckBox* full_ = nullptr;
    QCheckBox* fact_ = nullptr;
    QPushButton* save_ = nullptr;
    std::optional<qint64> savedId_;
    plan::RecalcReport report_;
    bool loading_ = false;
};

} // namespace zentrix::gui
