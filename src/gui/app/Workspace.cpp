#include "app/Workspace.h"

#include "app/FarmScope.h"
#include "contracts/ContractsPage.h"
#include "herd/NaturalFertilizerPage.h"
#include "herd/StoragePage.h"
#include "common/Text.h"
#include "herd/HerdTab.h"
#include "plan/MineralFertilizerPage.h"
#include "plan/PlanTab.h"
#include "plan/RegisterTab.h"
#include "widgets/DataGrid.h"

#include <QAction>
#include <QTabWidget>
#include <QVBoxLayout>

namespace zentrix::gui {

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
    auto* mineral = new MineralFertilizerPage(db, scope, pages.fertilizers);
    pages.fertilizers->addTab(mineral, QStringLiteral(" Nawozy mineralne "));
    pages.commands.append(mineral->commands());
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

    auto* plan = new PlanTab(db, scope, tabs);
    tabs->addTab(plan, QStringLiteral("Plan nawożenia"));
    pages.commands.append(plan->commands());

    auto* reg = new RegisterTab(db, scope, tabs);
    pages.registerPage = reg;
    tabs->addTab(reg, QStringLiteral("Rejestr nawożenia"));
    pages.commands.append(reg->commands());

    // Both grids show the same parcels: the current parcel is the same on both tabs.
    QObject::connect(plan->grid(), &DataGrid::currentRowChanged, reg->grid(),
                     [reg](qint64 id) { reg->grid()->setCurrentRowId(id); });
    QObject::connect(reg->grid(), &DataGrid::currentRowChanged, plan->grid(),
                     [plan](qint64 id) { plan->grid()->setCurrentRowId(id); });
    // What one view changes, the others show.
    QObject::connect(plan, &PlanTab::parcelsChanged, reg, [reg, natural, mineral] {
        reg->reload();
        natural->reload();
        mineral->reload();
    });
    QObject::connect(reg, &RegisterTab::registerChanged, plan, [plan, natural, mineral] {
        plan->reload();
        natural->reload();
        mineral->reload();
    });
    QObject::connect(mineral, &MineralFertilizerPage::changed, reg, [reg] { reg->reload(); });
    QObject::connect(natural, &NaturalFertilizerPage::changed, reg, [plan, reg] {
        plan->reload();
        reg->reload();
    });
    natural->setRegisterRecalculation([reg](const app::FarmYear& fy) { reg->runRegisterRecalculation(fy); });
    QObject::connect(natural, &NaturalFertilizerPage::registerRecalculated, reg, [tabs, plan, reg] {
        plan->reload();
        reg->reload();
        tabs->setCurrentWidget(reg);
    });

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
