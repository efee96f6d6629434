#pragma once

// The "Rejestr nawożenia" tab: the parcels in the register grid DBGrid_rn (three frozen columns,
// the warning font), under it the farm's average nitrogen from natural fertilizers against the
// 170 kg N/ha limit, and below the current parcel's natural and mineral applications with their
// add and delete buttons, beside them the current parcel's computed figures. "Przelicz wszystkie
// działki" recalculates every parcel with a progress bar.

#include "plan/applications.h"
#include "plan/parcels.h"
#include "store/database.h"

#include <QWidget>

#include <optional>
#include <vector>

class QAction;
class QLabel;
class QToolBar;
class QToolButton;

namespace zentrix::gui {

class DataGrid;
class FarmScope;

class RegisterTab : public QWidget {
    Q_OBJECT
public:
    RegisterTab(store::Database& db, FarmScope& scope, QWidget* parent = nullptr);

    DataGrid* grid() const { return grid_; }
    DataGrid* naturalGrid() const { return natural_; }
    DataGrid* mineralGrid() const { return mineral_; }
    DataGrid* resultsGrid() const { return results_; }
    QLabel* farmNitrogenLabel() const { return farmLine_; }
    QAction* recalculateAction() const { return recalculate_; }
    QAction* groupAction() const { return group_; }
    QAction* reportAction() const { return report_; }
    QAction* practiceAction() const { return practice_; }
    QToolButton* addButton(plan::ApplicationKind kind) const;
    QToolButton* deleteButton(plan::ApplicationKind kind) const;
    QList<QAction*> commands() const { return commands_; }

    // Re-reads the parcels (the current one stays current) and its applications.
    void reload();
    std::optional<qint64> currentParcel() const;

    // A double click on a parcel: the parcel window.
    void openParcel(qint64 id);
    void addApplication(plan::ApplicationKind kind);
    void openApplication(plan::ApplicationKind kind, qint64 id);
    void deleteApplication(plan::ApplicationKind kind);
    // "Przelicz wszystkie działki": asks first, then recalculates with the progress bar.
    void recalculateAll();
    // The register recalculation with its progress bar (the caller has asked its question).
    void runRegisterRecalculation(const app::FarmYear& farmYear);
    // "Masowa zmiana danych": the group change of the register; "Ładowanie z pliku CSV_Praktyka":
    // the practice import, whose closing offer opens the group change.
    void groupChange();
    void importPractice();

signals:
    // Applications or the register changed: the fertilizer lists show new balances.
    void registerChanged();

private:
    QWidget* applicationPanel(plan::ApplicationKind kind, const char* name, const char* heading, DataGrid*& grid);
    void reloadApplications();
    void reloadResults();
    void updateFarmLine();
    const plan::ParcelRecord* record(qint64 id) const;

    store::Database& db_;
    FarmScope& scope_;
    std::vector<plan::ParcelRecord> parcels_;
    std::vector<plan::ApplicationRecord> naturalRows_;
    std::vector<plan::ApplicationRecord> mineralRows_;
    DataGrid* grid_ = nullptr;
    DataGrid* natural_ = nullptr;
    DataGrid* mineral_ = nullptr;
    DataGrid* results_ = nullptr;
    QLabel* farmLine_ = nullptr;
    QToolBar* bar_ = nullptr;
    QAction* recalculate_ = nullptr;
    QAction* group_ = nullptr;
    QAction* report_ = nullptr;
    QAction* practice_ = nullptr;
    QList<QAction*> commands_;
    QToolButton* addNatural_ = nullptr;
    QToolButton* deleteNatural_ = nullptr;
    QToolButton* addMineral_ = nullptr;
    QToolButton* deleteMineral_ = nullptr;
};

} // namespace zentrix::gui
