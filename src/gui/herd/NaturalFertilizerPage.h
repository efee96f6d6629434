#pragma once

#include "herd/natural_list.h"
#include "store/database.h"

#include <QWidget>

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

signals:
    // The list was generated: the storage sizing may be out of date.
    void generated();

private:
    store::Database& db_;
    FarmScope& scope_;
    DataGrid* grid_ = nullptr;
    QAction* generate_ = nullptr;
    QAction* add_ = nullptr;
    QAction* delete_ = nullptr;
    QAction* print_ = nullptr;
    std::vector<herd::NaturalEntry> entries_;
};

} // namespace zentrix::gui
