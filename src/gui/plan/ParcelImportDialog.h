#pragma once

// "Ładowanie z CSV" (TReadCSV): a parcel file read into the staging table, shown in the memo,
// then made the farm-year's agricultural parcels (replacing those there after the question).
// Every rule is the core's (plan_import.h); a file with bad lines is refused with each line listed
// and nothing staged. Each crop name of the file is matched to the crop list; the adviser picks
// the crop of those that match none (or changes a match) before the parcels are created.

#include "app/context.h"
#include "store/database.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace zentrix::gui {

class ParcelImportDialog : public QDialog {
    Q_OBJECT
public:
    ParcelImportDialog(store::Database& db, app::FarmYear farmYear, QWidget* parent = nullptr);

    // The file as if chosen in the file dialog: its path, its farm number under the label, and
    // "Załaduj dane z pliku " enabled.
    void setFile(const QString& path);
    // "Załaduj dane z pliku ": false when the file was refused.
    bool load();
    // "Załaduj dane do bazy danych i zamknij": false when nothing was created (the question was
    // answered No, or the load failed); the window closes after creating.
    bool importToDatabase();

    QLineEdit* fileEdit() const { return file_; }
    QPushButton* chooseButton() const { return choose_; }
    QPushButton* loadButton() const { return load_; }
    QLabel* farmNumberCaption() const { return numberCaption_; }
    QLabel* farmNumber() const { return number_; }
    QPlainTextEdit* memo() const { return memo_; }
    QPushButton* importButton() const { return import_; }
    // The crops of the loaded file: per file crop name (column 0) the crop of the list it becomes
    // (a box in column 1, the match chosen, empty when nothing matched); the line above names the
    // unmatched ones for the adviser to pick.
    QTableWidget* cropTable() const { return crops_; }
    QLabel* unmatchedCropsLabel() const { return unmatched_; }
    QComboBox* cropBox(const QString& fileCrop) const;

signals:
    // The farm-year's parcels were created (and those before deleted): the plan and register
    // grids and their totals are to be shown anew.
    void parcelsChanged();

private:
    void build();
    void showCrops();

    store::Database& db_;
    app::FarmYear farmYear_;
    QLineEdit* file_ = nullptr;
    QPushButton* choose_ = nullptr;
    QPushButton* load_ = nullptr;
    QLabel* numberCaption_ = nullptr;
    QLabel* number_ = nullptr;
    QPlainTextEdit* memo_ = nullptr;
    QPushButton* import_ = nullptr;
    QTableWidget* crops_ = nullptr;
    QLabel* unmatched_ = nullptr;
};

} // namespace zentrix::gui
