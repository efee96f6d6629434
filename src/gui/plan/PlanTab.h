#pragma once

// The "Plan nawożenia" tab: the farm-year's parcels in the grid DBGrid_pn (four frozen columns,
// search panel, footer sums, six sortable titles) with the record navigator and the parcel
// commands: add, delete the current one or all, copy from the previous year, the sowing summary.
// A double click opens the parcel window. Every rule runs in the plan core.

#include "plan/parcels.h"
#include "store/database.h"
#include "widgets/DataGrid.h"

#include <QWidget>

#include <vector>

class QAction;
class QToolButton;

namespace zentrix::gui {

class FlowToolBar;

class FarmScope;

class PlanTab : public QWidget {
    Q_OBJECT
public:
    PlanTab(store::Database& db, FarmScope& scope, QWidget* parent = nullptr);

    DataGrid* grid() const { return grid_; }
    FlowToolBar* toolBar() const { return bar_; }
    QList<QAction*> commands() const;

    QAction* addAction_() const { return add_; }
    QToolButton* deleteButton() const { return deleteButton_; }
    QAction* deleteCurrentAction() const { return deleteCurrent_; }
    QAction* deleteAllAction() const { return deleteAll_; }
    QAction* copyAction() const { return copy_; }
    QAction* sowingAction() const { return sowing_; }
    QAction* importAction() const { return import_; }
    QAction* groupAction() const { return groupUpdate_; }
    QAction* reportAction() const { return report_; }

    // "Ładowanie z pliku CSV": the parcel import; "Masowa zmiana danych": the parcel group update.
    void importParcels();
    void groupUpdate();

    struct Navigator : GridMoveActions {
        QAction* post = nullptr;
        QAction* cancel = nullptr;
        QAction* refresh = nullptr;
    };
    const Navigator& navigator() const { return nav_; }

    // Re-reads the parcels of the farm-year (the current one stays current).
    void reload();
    const std::vector<plan::ParcelRecord>& parcels() const { return parcels_; }

    void addParcel();
    void openParcel(qint64 id);
    void deleteCurrent();
    void deleteAll();
    void copyPreviousYear();
    void showSowing();

signals:
    // Parcels were added, changed or deleted: the register shows them too.
    void parcelsChanged();

private:
    void buildToolBar();
    void updateActions();

    store::Database& db_;
    FarmScope& scope_;
    std::vector<plan::ParcelRecord> parcels_;
    DataGrid* grid_ = nullptr;
    FlowToolBar* bar_ = nullptr;
    Navigator nav_;
    QAction* add_ = nullptr;
    QToolButton* deleteButton_ = nullptr;
    QAction* deleteMenuAction_ = nullptr;
    QAction* deleteCurrent_ = nullptr;
    QAction* deleteAll_ = nullptr;
    QAction* import_ = nullptr;
    QAction* copy_ = nullptr;
    QAction* groupUpdate_ = nullptr;
    QAction* sowing_ = nullptr;
    QAction* report_ = nullptr;
};

} // namespace zentrix::gui
