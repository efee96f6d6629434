#include "contracts/ContractsPage.h"

#include "app/FarmScope.h"
#include "app/clients.h"
#include "common/Attempt.h"
#include "common/Questions.h"
#include "common/Text.h"
#include "contracts/ContractDialog.h"
#include "reports/ReportPreview.h"
#include "widgets/DataGrid.h"
#include "widgets/GridNavigator.h"

#include <QAction>
#include <QToolBar>
#include <QVBoxLayout>

namespace zentrix::gui {

ContractsPage::ContractsPage(store::Database& db, FarmScope& scope, QWidget* parent)
    : QWidget(parent), db_(db), scope_(scope)
{
    showDialog = [](ContractDialog& d) { d.exec(); };
    auto* bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    add_ = new QAction(QStringLiteral("Dodaj umowę"), this);
    add_->setToolTip(QStringLiteral("Dodaj umowę"));
    delete_ = new QAction(QStringLiteral("Usunąć"), this);
    delete_->setToolTip(QStringLiteral("Usunąć"));
    print_ = new QAction(QStringLiteral("Drukuj umowę"), this);
    print_->setToolTip(QStringLiteral("Drukuj umowę"));
    for (QAction* a : {add_, delete_, print_})
        bar->addAction(a);
    bar->addSeparator();
    // The record navigator over the list: first, prior, next, last, post, cancel, refresh. The list
    // is read-only, so post and cancel have nothing to do.
    const auto look = NavigatorLook::Signs;
    for (const auto& [action, move] : addMoveButtons(bar, this, look, [this] { return grid_; }).moves())
        navigator_.append(action);
    for (const auto& [sign, hint] : {std::pair{"✔", "Zatwierdź"}, std::pair{"✖", "Anuluj"}}) {
        QAction* a = addNavigatorButton(bar, this, look, {}, qs(sign), qs(hint));
        a->setEnabled(false); // nothing is edited in the list itself
        navigator_.append(a);
    }
    QAction* refresh = addNavigatorButton(bar, this, look, {}, QStringLiteral("↻"), QStringLiteral("Odśwież"));
    navigator_.append(refresh);
    connect(refresh, &QAction::triggered, this, [this] { reload(); });

    grid_ = new DataGrid(this);
    grid_->setObjectName(QStringLiteral("DBGridContracts"));
    auto ident = makeColumn("ident_client", "Dowód osobisty nabywającego nr", ColumnKind::Text, 120, true);
    ident.hidden = true;
    grid_->setColumns({makeColumn("nom_contract", "Nr umowy", ColumnKind::Text, 120, true),
                       makeColumn("data_contract", "Data umowy", ColumnKind::Text, 100, true),
                       makeColumn("name_client", "Imię i nazwisko nabywcy", ColumnKind::Text, 260, true),
                       makeColumn("adr_client", "Adres nabywcy", ColumnKind::Text, 300, true), ident});
    grid_->setReadOnly(true);
    grid_->setRowSelection(true);
    grid_->setAlternatingRowColors(true);
    connect(grid_, &DataGrid::rowDoubleClicked, this, [this](qint64 id) { openContract(id); });
    connect(add_, &QAction::triggered, this, [this] { addContract(); });
    connect(delete_, &QAction::triggered, this, [this] { deleteCurrent(); });
    // The printed contract of the current row (0 without one: "Raport jest pusty").
    connect(print_, &QAction::triggered, this, [this] {
        if (scope_.valid())
            previewContract(this, db_, scope_.current(), grid_->currentRowId().value_or(0), true);
    });
    connect(&scope_, &FarmScope::changed, this, [this] { reload(); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(bar);
    layout->addWidget(grid_, 1);
    reload();
}

QList<QAction*> ContractsPage::commands() const
{
    return {add_, delete_, print_};
}

void ContractsPage::reload()
{
    std::vector<contracts::ContractHeader> list;
    if (scope_.valid() && !attempt(this, [&] { list = contracts::listContracts(db_, scope_.current()); }))
        list.clear();
    QList<GridRow> rows;
    for (const auto& c : list) {
        GridRow r;
        r.id = c.id;
        r.values = {{QStringLiteral("nom_contract"), qs(c.nomContract)},
                    {QStringLiteral("data_contract"), qs(c.dataContract)},
                    {QStringLiteral("name_client"), qs(c.nameClient)},
                    {QStringLiteral("adr_client"), qs(c.adrClient)},
                    {QStringLiteral("ident_client"), qs(c.identClient)}};
        rows.append(r);
    }
    grid_->setRows(rows);
    add_->setEnabled(scope_.valid());
    delete_->setEnabled(scope_.valid() && !list.empty());
    print_->setEnabled(scope_.valid());
}

void ContractsPage::run(contracts::ContractSession session)
{
    QString seller, address;
    if (const auto client = app::loadClient(db_, scope_.current().clientId)) {
        seller = qs(client->name);
        address = qs(client->address);
    }
    ContractDialog dialog(db_, std::move(session), seller, address, this);
    connect(&dialog, &ContractDialog::contractChanged, this, &ContractsPage::contractsChanged);
    showDialog(dialog);
    reload();
    if (dialog.session().header().id)
        grid_->setCurrentRowId(dialog.session().header().id);
}

void ContractsPage::addContract()
{
    if (!scope_.valid())
        return;
    try {
        run(contracts::ContractSession::create(db_, scope_.current()));
    } catch (const std::exception& e) {
        Questions::warning(this, qs(e.what()));
    }
}

void ContractsPage::openContract(qint64 id)
{
    if (!scope_.valid())
        return;
    try {
        run(contracts::ContractSession::open(db_, scope_.current(), id));
    } catch (const std::exception& e) {
        Questions::warning(this, qs(e.what()));
    }
}

void ContractsPage::createForFertilizer(qint64 fertilizerId)
{
    if (!scope_.valid())
        return;
    try {
        run(contracts::ContractSession::createForFertilizer(db_, scope_.current(), fertilizerId));
    } catch (const std::exception& e) {
        Questions::warning(this, qs(e.what()));
    }
}

void ContractsPage::deleteCurrent()
{
    const auto id = grid_->currentRowId();
    if (!id || !scope_.valid() || !Questions::yes(this, qs(std::string(contracts::kDeleteQuestion))))
        return;
    attempt(this, [&] { contracts::deleteContract(db_, scope_.current(), *id); });
    reload();
    emit contractsChanged();
}

ContractRegisterDialog::ContractRegisterDialog(store::Database& db, FarmScope& scope, QWidget* parent)
    : QDialog(parent)
{
    QString caption = QStringLiteral("UMOWY: ");
    if (const auto client = app::loadClient(db, scope.current().clientId))
        caption += qs(client->name) + QStringLiteral(" (") + qs(client->code) + QStringLiteral(")");
    setWindowTitle(caption);
    setObjectName(QStringLiteral("TReestrContract"));
    page_ = new ContractsPage(db, scope, this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(page_);
    resize(900, 500);
}

} // namespace zentrix::gui
