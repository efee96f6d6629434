#pragma once

// "Ładowanie z CSV_Praktyka" (TReadCSV_pr): a practice file read into rows of the window, the
// rows of each kind (liquid or solid) given a natural fertilizer of the farm and a dose, then the
// rows of both kinds stored as applications of the register. Rows whose designation is no parcel of the plan are listed and
// skipped; incomplete rows (cream) are skipped; the final message counts both. Every rule is the
// core's (plan_import.h).

#include "app/context.h"
#include "plan/plan_import.h"
#include "store/database.h"

#include <QDialog>
#include <QHash>
#include <QSet>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace zentrix::gui {

class DataGrid;

class PracticeImportDialog : public QDialog {
    Q_OBJECT
public:
    // `openGroupChange` opens the group-change window; it is called when the offer that ends a
    // successful store is answered Yes.
    PracticeImportDialog(store::Database& db, app::FarmYear farmYear, std::function<void()> openGroupChange,
                         QWidget* parent = nullptr);

    // The file as if chosen in the file dialog: it is read at once; false when it was refused or
    // when the user kept the unstored assignments of the rows shown.
    bool setFile(const QString& path);
    // The kind as if its radio button were clicked.
    void setKind(plan::PracticeKind kind);
    // Selects the rows (by their line in the file) as Ctrl and the mouse would.
    void selectRows(const QList<qint64>& ids);
    // The fertilizer box's choice by id (nothing chosen for an id it does not offer).
    void chooseFertilizer(qint64 id);
    // "Dodaj wybrane", "Usuń" (after its question) and "Załaduj dane do bazy danych i zamknij".
    bool assignSelected();
    bool removeSelected();
    // Stores the rows; the window closes only when rows were stored and none was refused. Refused
    // rows stay in the window with their reasons and assignments (the stored rows leave it), and a
    // store of nothing keeps the window open and offers nothing.
    bool storeRows();
    // The reason the last store gave for refusing a row (empty for a row not refused).
    QString refusedReason(int id) const { return refused_.value(id); }

    const plan::PracticeImport& practice() const { return practice_; }
    QLineEdit* fileEdit() const { return file_; }
    QPushButton* chooseButton() const { return choose_; }
    QLabel* farmNumber() const { return number_; }
    QLabel* periodLabel() const { return period_; }
    QRadioButton* solidOption() const { return solid_; }
    QRadioButton* liquidOption() const { return liquid_; }
    DataGrid* grid() const { return grid_; }
    QComboBox* fertilizerBox() const { return fertilizer_; }
    QLineEdit* doseEdit() const { return dose_; }
    QPushButton* assignButton() const { return assign_; }
    QPushButton* removeButton() const { return remove_; }
    QPushButton* storeButton() const { return store_; }
    QPlainTextEdit* notes() const { return notes_; }

    // The close box and Esc: with assignments not stored, asks first.
    void reject() override;

signals:
    // Applications were stored: the register grid and its totals are to be shown anew.
    void registerChanged();

private:
    void build();
    void onKindChanged();
    void showRows();
    void showNotes(const std::vector<plan::ImportLineProblem>& leftOut);
    void updateButtons();

    store::Database& db_;
    app::FarmYear farmYear_;
    std::function<void()> openGroupChange_;
    plan::PracticeImport practice_;
    std::vector<plan::ImportLineProblem> leftOut_;
    QSet<int> unmatched_; // rows whose designation is no parcel of the plan
    QHash<int, QString> refused_; // rows the last store refused, with the reason
    QLineEdit* file_ = nullptr;
    QString shownPath_; // the file whose rows are shown
    QPushButton* choose_ = nullptr;
    QLabel* number_ = nullptr;
    QLabel* period_ = nullptr;
    QRadioButton* solid_ = nullptr;
    QRadioButton* liquid_ = nullptr;
    DataGrid* grid_ = nullptr;
    QComboBox* fertilizer_ = nullptr;
    QLineEdit* dose_ = nullptr;
    QPushButton* assign_ = nullptr;
    QPushButton* remove_ = nullptr;
    QPushButton* store_ = nullptr;
    QPlainTextEdit* notes_ = nullptr;
};

} // namespace zentrix::gui
