#pragma once

// The sub-tab " Nawozy mineralne ": the farm-year's mineral fertilizers in the grid DBGridEh3
// with their balances and the balance colours, the add and delete buttons and the print button
// (later work). A double click opens the dialog "Nawozy mineralne" on the row.

#include "plan/farm_fertilizers.h"
#include "store/database.h"

#include <QWidget>

#include <vector>

class QAction;

namespace zentrix::gui {

class DataGrid;
class FarmScope;

class MineralFertilizerPage : public QWidget {
    Q_OBJECT
public:
    MineralFertilizerPage(store::Database& db, FarmScope& scope, QWidget* parent = nullptr);

    DataGrid* grid() const { return grid_; }
    QAction* addAction_() const { return add_; }
    QAction* deleteAction() const { return delete_; }
    QList<QAction*> commands() const { return {add_, delete_, print_}; }

    void reload();
    void addFertilizer();
    void openFertilizer(qint64 id);
    void deleteCurrent();

signals:
    void changed();

private:
    store::Database& db_;
    FarmScope& scope_;
    std::vector<plan::MineralFertilizerRecord> rows_;
    DataGrid* grid_ = nullptr;
    QAction* add_ = nullptr;
    QAction* delete_ = nullptr;
    QAction* print_ = nullptr;
};

} // namespace zentrix::gui
