#pragma once

#include "herd/storage_sizing.h"
#include "store/database.h"

#include <QHash>
#include <QSet>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zentrix::gui {

class DataGrid;
class FarmScope;

// The page "Składowanie nawozów naturalnych": the questionnaire, "Zapisz i przelicz" and the
// result table of the storage sizing.
class StoragePage : public QWidget {
    Q_OBJECT
public:
    StoragePage(store::Database& db, FarmScope& scope, QWidget* parent = nullptr);

    QPushButton* saveButton() const { return save_; }
    QPushButton* reportButton() const { return report_; }
    // "Raport": "Zapisz i przelicz", then the storage sizing document of the farm-year.
    void printReport();
    DataGrid* results() const { return results_; }
    QLineEdit* edit(herd::StorageField f) const { return edits_.value(static_cast<int>(f)); }
    QCheckBox* check(herd::StorageField f) const { return checks_.value(static_cast<int>(f)); }
    QLabel* periodValue(int i) const { return periods_[i]; }
    const std::optional<herd::StorageSizing>& sizing() const { return sizing_; }

    QLabel* missingNote() const { return missing_; }
    QLabel* methodNote() const { return method_; }
    // "Otwórz katalog": the catalogue holding the first missing value, on its page and row.
    QPushButton* openCatalogueButton() const { return openCatalogue_; }
    void openMissingInCatalogue();

    // A herd row was stored or the natural fertilizers were generated.
    void markOutOfDate();
    // "Zapisz i przelicz": the answer being typed is checked first; a refused one stops it.
    void saveAndRecalculate();
    // Leaving the farm-year: answers typed but not stored are stored through "Zapisz i przelicz".
    void storeAnswers();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The answers stored and the sizing recalculated; a refusal or a failure is shown.
    void storeAndRecalculate();
    void reload();
    void refresh();
    void showResults();
    // Assigns the text typed into an answer's box when it is left; a refused text is named by the
    // field's label and, with `keepFocus`, the focus goes back to the box. False when refused.
    bool commitEdit(herd::StorageField field, bool keepFocus);
    bool commitEdits(bool keepFocus);

    store::Database& db_;
    FarmScope& scope_;
    std::optional<herd::StorageSizing> sizing_;
    QHash<int, QCheckBox*> checks_;
    QHash<int, QLineEdit*> edits_;
    DataGrid* results_ = nullptr;
    QLabel* periods_[3] = {};
    QLabel* missing_ = nullptr;
    QLabel* method_ = nullptr;
    QPushButton* openCatalogue_ = nullptr;
    QSet<int> pending_; // answers typed but not yet assigned
    bool checking_ = false;
    QPushButton* save_ = nullptr;
    QPushButton* report_ = nullptr;
    bool filling_ = false;
};

} // namespace zentrix::gui
