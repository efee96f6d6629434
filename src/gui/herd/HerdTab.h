#pragma once

// The "Obrót stada" tab: the herd turnover of the current farm-year in the grid
// DBGrid_obrot_stada, with its toolbar (record navigator and the herd commands). The grid edits
// the housing-system heads in place (the row is stored when it is left or by "Zapisz zmiany"),
// a drag of the average stock onto a housing system stores it there, and the row dialog edits a
// whole row. Every rule runs in the core's edit buffer; the tab only shows what it returns.

#include "common/FlowToolBar.h"
#include "herd/HerdGrid.h"
#include "widgets/DataGrid.h"
#include "store/database.h"

#include <QWidget>

#include <optional>

class QAction;
class QFrame;
class QLabel;
class QPushButton;

namespace zentrix::gui {

class FarmScope;

class HerdTab : public QWidget {
    Q_OBJECT
public:
    HerdTab(store::Database& db, FarmScope& scope, QWidget* parent = nullptr);

    DataGrid* grid() const { return grid_; }
    FlowToolBar* toolBar() const { return bar_; }
    // The coefficient catalogue for the current farm-year (the row in edit is stored first; a
    // changed coefficient offers the herd recalculation; the herd is shown anew on closing).
    void openCatalogue(std::optional<qint64> typeId = std::nullopt);

    // The herd commands, by caption or (buttons without one) by hint, for the main window.
    QList<QAction*> commands() const;

    // "Zapisz zmiany", "Dodaj", "Usunąć", "Pobierz z archiwum".
    QAction* saveAction() const { return save_; }
    QAction* addAction() const { return add_; }
    QAction* deleteAction() const { return delete_; }
    QAction* copyAction() const { return copy_; }
    // "Ładowanie z pliku CSV": the herd import from the animal register's file.
    QAction* importAction() const { return import_; }
    // "PRODUKCJA ZWIERZĘCA": later work, disabled.
    QAction* reportAction() const { return report_; }
    // The coefficient catalogue and the farm's concentration settings (known by their hints).
    QAction* catalogueAction() const { return catalogue_; }
    QAction* concentrationAction() const { return concentration_; }
    // The notice over the grid while herd rows wait for coefficients of their animal types, and
    // its button that opens the coefficient catalogue on the first such type.
    QFrame* missingCoefficientsNotice() const { return missingNotice_; }
    QLabel* missingCoefficientsText() const { return missingText_; }
    QPushButton* fillCoefficientsButton() const { return fillCoefficients_; }

    // The record navigator.
    struct Navigator : GridMoveActions {
        QAction* edit = nullptr;
        QAction* post = nullptr;
        QAction* cancel = nullptr;
        QAction* refresh = nullptr;
    };
    const Navigator& navigator() const { return nav_; }

    // Whether the current row is in edit state (being edited, stored or not yet).
    bool isEditing() const { return rows_.editing().has_value(); }
    // Stores the row in edit state; false when storing failed (the message was shown).
    bool postEdit();
    void cancelEdit();
    // Reads the rows of the current farm-year afresh (the row in edit state is stored first).
    void refresh();

signals:
    // A herd row was stored, deleted or copied: the storage sizing is out of date.
    void herdStored();
    // The herd import stored a new period start in the client's record.
    void periodStartStored(qint64 clientId);

private:
    void buildToolBar();
    void buildGrid();
    void buildMissingNotice();
    void updateMissingNotice();
    void reload();
    void refreshRow(qint64 id);
    void updateActions();
    void onScopeChanged();
    void onCurrentRowChanged(qint64 id);
    void onCellEdited(qint64 id, const QString& field, const QVariant& value);
    void onCellDropped(qint64 id, const QString& source, const QString& target);
    void addRow();
    void openRowDialog(qint64 id);
    void deleteRow();
    void copyPreviousYear();
    void openImport();
    void openConcentration();
    void stored();

    store::Database& db_;
    FarmScope& scope_;
    HerdRowSet rows_;
    DataGrid* grid_ = nullptr;
    FlowToolBar* bar_ = nullptr;
    Navigator nav_;
    QAction* save_ = nullptr;
    QAction* add_ = nullptr;
    QAction* delete_ = nullptr;
    QAction* copy_ = nullptr;
    QAction* import_ = nullptr;
    QAction* catalogue_ = nullptr;
    QAction* report_ = nullptr;
    QAction* concentration_ = nullptr;
    QFrame* missingNotice_ = nullptr;
    QLabel* missingText_ = nullptr;
    QPushButton* fillCoefficients_ = nullptr;
    bool reloading_ = false;
};

} // namespace zentrix::gui
