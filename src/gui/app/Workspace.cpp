#include "app/Workspace.h"

#include "app/FarmScope.h"
#include "contracts/ContractsPage.h"
#include "herd/NaturalFertilizerPage.h"
#include "herd/StoragePage.h"
#include "common/Text.h"
#include "herd/HerdTab.h"
#include "widgets/DataGrid.h"

#include <QAction>
#include <QEvent>
#include <QLabel>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace zentrix::gui {

namespace {

struct Cmd {
    const char* caption;
    bool hintOnly = false; // a button known by its hint
};

// A page with its toolbar of commands that arrive later, and a main grid.
QWidget* pendingPage(const QList<Cmd>& cmds, const QString& gridName, QList<QAction*>& commands,
                     QWidget* parent)
{
    auto* page = new QWidget(parent);
    auto* layout = new QVBoxLayout(page);
    auto* bar = new QToolBar(page);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    for (const Cmd& c : cmds) {
        auto* a = new QAction(qs(c.caption), page);
        a->setEnabled(false);
        a->setToolTip(notReadyHint());
        if (c.hintOnly)
            a->setProperty("hint", qs(c.caption));
        bar->addAction(a);
        commands.append(a);
    }
    layout->addWidget(bar);
    if (!gridName.isEmpty()) {
        auto* grid = new DataGrid(page);
        grid->setObjectName(gridName);
        layout->addWidget(grid, 1);
    } else {
        layout->addStretch();
    }
    return page;
}

QWidget* registerPage(QList<QAction*>& commands, QWidget* parent)
{
    auto* page = new QWidget(parent);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QToolBar(page);
    for (const char* c : {"Masowa zmiana danych", "Raport druku", "Ładowanie z pliku CSV_Praktyka",
                          "Przelicz wszystkie działki"}) {
        auto* a = new QAction(qs(c), page);
        a->setEnabled(false);
        a->setToolTip(notReadyHint());
        bar->addAction(a);
        commands.append(a);
    }
    // The registers of P, K, Mg and lime sit on a toolbar button that is not shown.
    auto* registers = new QToolButton(page);
    registers->setVisible(false);
    for (const char* c : {"Rejestr fosforu", "Rejestr potasu", "Rejestr magnezu", "Rejestr wapna"}) {
        auto* a = new QAction(qs(c), page);
        a->setEnabled(false);
        a->setToolTip(notReadyHint());
        registers->addAction(a);
        commands.append(a);
    }
    layout->addWidget(bar);

    auto* vertical = new QSplitter(Qt::Vertical, page);
    auto* panel3 = new QWidget(vertical);
    panel3->setObjectName(QStringLiteral("Panel3"));
    auto* p3 = new QVBoxLayout(panel3);
    p3->setContentsMargins(0, 0, 0, 0);
    auto* rn = new DataGrid(panel3);
    rn->setObjectName(QStringLiteral("DBGrid_rn"));
    p3->addWidget(rn);

    auto* panel6 = new QWidget(vertical);
    panel6->setObjectName(QStringLiteral("Panel6"));
    auto* horizontal = new QSplitter(Qt::Horizontal, panel6);
    auto* p6 = new QVBoxLayout(panel6);
    p6->setContentsMargins(0, 0, 0, 0);
    p6->addWidget(horizontal);
    auto* panel10 = new QWidget(horizontal);
    panel10->setObjectName(QStringLiteral("Panel10"));
    auto* p10 = new QVBoxLayout(panel10);
    p10->setContentsMargins(0, 0, 0, 0);
    auto* panel4 = new QWidget(panel10);
    panel4->setObjectName(QStringLiteral("Panel4"));
    auto* p4 = new QVBoxLayout(panel4);
    p4->setContentsMargins(0, 0, 0, 0);
    auto* natural = new DataGrid(panel4);
    natural->setObjectName(QStringLiteral("DBGrid_natural_detail"));
    p4->addWidget(natural);
    auto* panel5 = new QWidget(panel10);
    panel5->setObjectName(QStringLiteral("Panel5"));
    auto* p5 = new QVBoxLayout(panel5);
    p5->setContentsMargins(0, 0, 0, 0);
    auto* mineral = new DataGrid(panel5);
    mineral->setObjectName(QStringLiteral("DBGrid_mineral_detail"));
    p5->addWidget(mineral);
    // The two application panels share the lower area in halves.
    p10->addWidget(panel4, 1);
    p10->addWidget(panel5, 1);
    auto* right = new QWidget(horizontal);
    Q_UNUSED(right);
    vertical->addWidget(panel3);
    vertical->addWidget(panel6);
    vertical->setStretchFactor(0, 2);
    vertical->setStretchFactor(1, 1);
    layout->addWidget(vertical, 1);
    return page;
}

} // namespace

Workspace::Pages Workspace::build(store::Database& db, FarmScope& scope, QTabWidget* tabs)
{
    Pages pages;

    auto* herd = new HerdTab(db, scope, tabs);
    tabs->addTab(herd, QStringLiteral("Obrót stada"));
    pages.herd = herd;
    pages.commands.append(herd->commands());

    pages.fertilizers = new QTabWidget(tabs);
    auto* natural = new NaturalFertilizerPage(db, scope, pages.fertilizers);
    pages.fertilizers->addTab(natural, QStringLiteral(" Nawozy naturalne "));
    pages.commands.append(natural->commands());
    pages.fertilizers->addTab(pendingPage({{"Dodaj nawóz mineralny", true}, {"Usunąć", true},
                                           {"Drukowanie raportu", true}},
                                          QStringLiteral("DBGridEh3"), pages.commands, pages.fertilizers),
                              QStringLiteral(" Nawozy mineralne "));
    auto* storage = new StoragePage(db, scope, pages.fertilizers);
    pages.fertilizers->addTab(storage, QStringLiteral("Składowanie nawozów naturalnych"));
    pages.storage = storage;
    // A new list from the herd may change what the stores must hold.
    QObject::connect(natural, &NaturalFertilizerPage::generated, storage, &StoragePage::markOutOfDate);
    QObject::connect(herd, &HerdTab::herdStored, storage, &StoragePage::markOutOfDate);
    auto* contracts = new ContractsPage(db, scope, pages.fertilizers);
    pages.fertilizers->addTab(contracts, QStringLiteral("Umowy zbycia nawozów naturalnych"));
    pages.commands.append(contracts->commands());
    pages.natural = natural;
    pages.contracts = contracts;
    // A contract takes its quantities out of the natural fertilizers' balances.
    QObject::connect(contracts, &ContractsPage::contractsChanged, natural, &NaturalFertilizerPage::reload);
    tabs->addTab(pages.fertilizers, QStringLiteral("Nawozy w gospodarstwie"));

    tabs->addTab(pendingPage({{"Dodać ziemię rolną"}, {"Usunąć ziemię rolną"}, {"Pobierz z archiwum"},
                              {"Wyniki siewu"}, {"Ładowanie z pliku CSV"}, {"Masowa zmiana danych", true},
                              {"Raport druku"}},
                             QStringLiteral("DBGrid_pn"), pages.commands, tabs),
                 QStringLiteral("Plan nawożenia"));

    pages.registerPage = registerPage(pages.commands, tabs);
    tabs->addTab(pages.registerPage, QStringLiteral("Rejestr nawożenia"));

    // "Zasoby nawozów naturalnych w gospodarstwie": held, not shown; its layout is kept all the same.
    auto* resources = new QWidget(tabs);
    resources->setObjectName(QStringLiteral("resourcesPage"));
    resources->setVisible(false);
    auto* panel1 = new QWidget(resources);
    panel1->setObjectName(QStringLiteral("Panel1"));
    auto* r = new QVBoxLayout(panel1);
    for (const char* name : {"DBGrid_prod_naw_natural", "DBgrid_naw_natural_dyspoz"}) {
        auto* g = new DataGrid(panel1);
        g->setObjectName(qs(name));
        r->addWidget(g);
    }
    return pages;
}

void Workspace::focusMainGrid(QWidget* page)
{
    if (!page)
        return;
    if (auto* sub = qobject_cast<QTabWidget*>(page))
        page = sub->currentWidget();
    if (auto* grid = page ? page->findChild<DataGrid*>() : nullptr)
        grid->setFocus();
}

} // namespace zentrix::gui
