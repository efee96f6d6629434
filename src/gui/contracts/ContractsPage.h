#pragma once

#include "contracts/contracts.h"
#include "store/database.h"

#include <QDialog>
#include <QWidget>

#include <functional>
#include <vector>

class QAction;

namespace zentrix::gui {

class ContractDialog;
class DataGrid;
class FarmScope;

// The farm-year's contracts: a toolbar (add, "Usunąć", print), a record navigator and the list;
// a double click opens the contract window. The sub-tab "Umowy zbycia nawozów naturalnych" and
// the register window "UMOWY: …" show the same page.
class ContractsPage : public QWidget {
    Q_OBJECT
public:
    ContractsPage(store::Database& db, FarmScope& scope, QWidget* parent = nullptr);

    DataGrid* grid() const { return grid_; }
    QList<QAction*> commands() const;
    QAction* addCommand() const { return add_; }
    QAction* deleteCommand() const { return delete_; }
    QAction* printCommand() const { return print_; }
    QList<QAction*> navigator() const { return navigator_; }

    void reload();
    void addContract();
    void openContract(qint64 id);
    void deleteCurrent();
    // "Utwórz umowę sprzedaży" on an entry (its fertilizer identifier) of the natural list.
    void createForFertilizer(qint64 fertilizerId);

    // How the contract window is shown; the tests replace it to work the window and close it.
    std::function<void(ContractDialog&)> showDialog;

signals:
    // A contract or its lines changed: the natural-fertilizer balances changed.
    void contractsChanged();

private:
    void run(contracts::ContractSession session);

    store::Database& db_;
    FarmScope& scope_;
    DataGrid* grid_ = nullptr;
    QAction* add_ = nullptr;
    QAction* delete_ = nullptr;
    QAction* print_ = nullptr;
    QList<QAction*> navigator_;
};

// The contract register window "UMOWY: <name> (<code>)": the same toolbar, navigator and list.
class ContractRegisterDialog : public QDialog {
    Q_OBJECT
public:
    ContractRegisterDialog(store::Database& db, FarmScope& scope, QWidget* parent = nullptr);
    ContractsPage* page() const { return page_; }

private:
    ContractsPage* page_ = nullptr;
};

} // namespace zentrix::gui
