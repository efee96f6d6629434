#pragma once

// "Ładowanie z CSV" (TReadCSV): a parcel file read into the staging table, shown in the memo,
// then made the farm-year's agricultural parcels (replacing those there after the question).
// Every rule is the core's (plan_import.h); a file with bad lines is refused with each line listed
// and nothing staged.

#include "app/context.h"
#include "store/database.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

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

signals:
    // The farm-year's parcels were created (and those before deleted): the plan and register
    // grids and their totals are to be shown anew.
    void parcelsChanged();

private:
    void build();

    store::Database& db_;
    app::FarmYear farmYear_;
    QLineEdit* file_ = nullptr;
    QPushButton* choose_ = nullptr;
    QPushButton* load_ = nullptr;
    QLabel* numberCaption_ = nullptr;
    QLabel* number_ = nullptr;
    QPlainTextEdit* memo_ = nullptr;
    QPushButton* import_ = nullptr;
};

} // namespace zentrix::gui
