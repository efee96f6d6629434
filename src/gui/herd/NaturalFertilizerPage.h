#pragma once

#include "herd/natural_list.h"
#include "store/database.h"

#include <QWidget>

#include <functional>
#include <vector>

class QAction;

namespace zentrix::gui {

class DataGrid;
class FarmScope;

// The page " Nawozy naturalne ": the farm-year's natural fertilizers with their balances, the
// generation from the herd and the deletion of an entry.
class NaturalFertilizerPage : public QWidget {
    Q_OBJECT
public:
    NaturalFertilizerPage(store::Database& db, FarmScope& scope, QWidget* parent = nullptr);

    DataGrid* grid() const { return grid_; }
    QAction* generateAction() const { return generate_; }
    QAction* addAction_() const { return add_; }
    QAction* deleteAction() const { return delete_; }
    QList<QAction*> commands() const;

    void reload();
    void generate();
    void deleteCurrent();
    // "Dodać obornik" and a double click: the natural-fertilizer dialog on a new row or on the
    // entry with row key `rowKey`.
    void addFertilizer();
    void openFertilizer(qint64 rowKey);

    // The register recalculation the generation offers (with the window's progress bar).
    void setRegisterRecalculation(std::function<void(const app::FarmYear&)> run) { registerRun_ = std::move(run); }

signals:
    // The list was generated: the storage sizing may be out of date.
    void generated();
    // The list changed through the dialog: the balances and names shown elsewhere change.
    void changed();
    // The register was recalculated after a question of the generation or of the dialog.
    void registerRecalculated();

private:
    store::Database& db_;
    FarmScope& scope_;
    DataGrid* grid_ = nullptr;
    QAction* generate_ = nullptr;
    QAction* add_ = nullptr;
    QAction* delete_ = nullptr;
    QAction* print_ = nullptr;
    std::vector<herd::NaturalEntry> entries_;
    std::function<void(const app::FarmYear&)> registerRun_;
};

} // namespace zentrix::gui
