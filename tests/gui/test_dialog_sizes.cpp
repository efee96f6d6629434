// Every dialog of the program on a laptop of 1366×768: opened on a farm with parcels,
// fertilizers and applications, it fits the screen with its frame and the task bar, its buttons
// lie inside it whole, and the message after a recalculation stays on the screen however many
// values it names (its details scroll).

#include "plan_support.h"

#include "app/AddClientDialog.h"
#include "app/FarmScope.h"
#include "catalogues/CatalogueDialogs.h"
#include "common/Text.h"
#include "contracts/ContractDialog.h"
#include "contracts/ContractsPage.h"
#include "herd/AnimalRowDialog.h"
#include "herd/CoefficientCatalogueDialog.h"
#include "herd/ConcentrationDialog.h"
#include "herd/HerdImportDialog.h"
#include "maintenance/UpdatePlaceDialog.h"
#include "plan/ApplicationDialog.h"
#include "plan/GroupApplicationsDialog.h"
#include "plan/GroupParcelDialog.h"
#include "plan/MineralFertilizerDialog.h"
#include "plan/NaturalFertilizerDialog.h"
#include "plan/ParcelDialog.h"
#include "plan/ParcelImportDialog.h"
#include "plan/PracticeImportDialog.h"
#include "plan/RecalcReportMessage.h"
#include "reports/AboutDialog.h"
#include "reports/PrintReportDialog.h"

#include "contracts/contracts.h"
#include "herd/herd_row.h"
#include "plan/applications.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest>

#include <functional>
#include <memory>

using namespace zentrix;
using namespace zentrix::gui;
using namespace zentrix::gui::testing;
using namespace Qt::StringLiterals;

namespace {

// The part of a 1366×768 screen a dialog has: the task bar takes 40 pixels, the window frame 8
// on each side and its title bar 32.
constexpr QSize kClientArea(1366 - 16, 768 - 40 - 32 - 8);

// What does not fit, empty when all does.
QString misfit(QDialog& d)
{
    QStringList out;
    // The window's real size after showing is compared with the client area (1366−16 = 1350 by
    // 768−40−32−8 = 688), so a dialog 1360 wide fails on width alone.
    const QSize size = d.size();
    if (size.width() > kClientArea.width() || size.height() > kClientArea.height())
        out << u"okno %1×%2"_s.arg(size.width()).arg(size.height());
    // The smallest size the dialog can shrink to is the larger of its layout hint and any explicit
    // minimum; a hint of 1200×700 fails on height (700 > 688) even when the current size fits.
    const QSize least = d.minimumSizeHint().expandedTo(d.minimumSize());
    if (least.width() > kClientArea.width() || least.height() > kClientArea.height())
        out << u"najmniejszy rozmiar %1×%2"_s.arg(least.width()).arg(least.height());
    // findChildren searches recursively, so buttons nested in group boxes and pages are checked
    // too, and check boxes and radio buttons count as buttons.
    for (QAbstractButton* b : d.findChildren<QAbstractButton*>()) {
        // Buttons hidden relative to the dialog (for example on an unshown page) and buttons
        // without text are skipped.
        if (!b->isVisibleTo(&d) || b->text().isEmpty())
            continue;
        // The button's top-left corner is mapped into dialog coordinates so its rectangle can be
        // compared with the dialog's own rectangle.
        const QRect r(b->mapTo(&d, QPoint(0, 0)), b->size());
        // The whole rectangle must lie inside; only a button that is inside is then checked for
        // being narrower than its text needs, so each button gives at most one message.
        if (!d.rect().contains(r))
            out << u"przycisk \"%1\" poza oknem"_s.arg(b->text());
        else if (b->width() < b->minimumSizeHint().width())
            out << u"przycisk \"%1\" ucięty (%2 < %3)"_s.arg(b->text()).arg(b->width()).arg(b->minimumSizeHint().width());
    }
    // With nothing collected, the join is empty, which callers read as a fit.
    return out.join(u"; "_s);
}

} // namespace

// Qt Test runs init before and cleanup after each private slot, so every test function gets its
// own database copy, farm and scope.
class DialogSizesTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // Opened on a copy inside the temporary directory.
    std::unique_ptr<store::Database> db;
    app::FarmYear farm;
    // Plan fixture whose members (north, nitrogen) are ids used by the dialog factories below.
    PlanFarm parcels;
    std::unique_ptr<FarmScope> scope;

private slots:
    void init()
    {
        // If the copy cannot be opened, QVERIFY fails and returns from init.
        db = openShippedCopy(dir);
        QVERIFY(db);
        farm = addFarm(*db);
        parcels = addPlanFarm(*db, farm);
        scope = std::make_unique<FarmScope>();
        // The scope is pointed at the test farm before any dialog that takes it is built.
        scope->set(farm);
    }

    void cleanup()
    {
        // The scope and the database are released here so the next init starts from fresh objects.
        scope.reset();
        db.reset();
    }

    void everyDialogFitsALaptopScreen()
    {
        Answers answers;
        // The name labels failure lines and screenshot files; the factory is called only inside
        // the loop, so a throwing constructor fails one case, not the whole table.
        struct Case {
            QString name;
            std::function<std::unique_ptr<QDialog>()> make;
        };
        // Looks up the smallest natural application detail id on the north parcel; the dereference
        // expects the fixture to have at least one.
        const auto firstNaturalApplication = [&] {
            return *db->scalar<std::int64_t>("SELECT min(id) FROM t_plan_nawozovy_natural_detail WHERE "
                                             "id_plan_nawozovy = ?1",
                                             parcels.north);
        };
        // Every factory captures the locals by reference, which stay alive for the whole loop.
        const std::vector<Case> cases = {
            {u"add-client"_s, [&] { return std::make_unique<AddClientDialog>(*db); }},
            {u"search-client"_s, [&] { return std::make_unique<SearchClientDialog>(); }},
            {u"parcel"_s, [&] { return std::make_unique<ParcelDialog>(*db, farm, parcels.north); }},
            {u"parcel-new"_s, [&] { return std::make_unique<ParcelDialog>(*db, farm, std::nullopt); }},
            {u"parcel-import"_s, [&] { return std::make_unique<ParcelImportDialog>(*db, farm); }},
            {u"practice-import"_s, [&] { return std::make_unique<PracticeImportDialog>(*db, farm, [] {}); }},
            {u"group-parcels"_s, [&] { return std::make_unique<GroupParcelDialog>(*db, farm); }},
            {u"group-applications"_s, [&] { return std::make_unique<GroupApplicationsDialog>(*db, farm); }},
            {u"natural-fertilizer"_s, [&] { return std::make_unique<NaturalFertilizerDialog>(*db, farm, kSlurry); }},
            {u"mineral-fertilizer"_s,
             [&] { return std::make_unique<MineralFertilizerDialog>(*db, farm, parcels.nitrogen); }},
            {u"natural-application"_s,
             [&] {
                 // Opens an existing natural application loaded from the database.
                 return std::make_unique<ApplicationDialog>(
                     *db, plan::ApplicationRow::load(*db, plan::ApplicationKind::Natural, firstNaturalApplication()));
             }},
            {u"mineral-application-new"_s,
             [&] {
                 // Opens a mineral application that was just created on the north parcel.
                 return std::make_unique<ApplicationDialog>(
                     *db, plan::ApplicationRow::create(*db, plan::ApplicationKind::Mineral, parcels.north));
             }},
            {u"herd-row"_s, [&] { return std::make_unique<AnimalRowDialog>(*db, herd::HerdRow::create(*db, farm)); }},
            {u"herd-import"_s, [&] { return std::make_unique<HerdImportDialog>(*db, farm); }},
            {u"coefficients"_s, [&] { return std::make_unique<CoefficientCatalogueDialog>(*db, nullptr, farm); }},
            {u"concentration"_s, [&] { return std::make_unique<ConcentrationDialog>(*db, farm, std::nullopt); }},
            {u"natural-catalogue"_s,
             [&] { return std::make_unique<FertilizerCatalogueDialog>(*db, catalogues::Catalogue::Natural); }},
            {u"mineral-catalogue"_s,
             [&] { return std::make_unique<FertilizerCatalogueDialog>(*db, catalogues::Catalogue::Mineral); }},
            {u"animal-groups"_s, [&] { return std::make_unique<AnimalGroupCatalogueDialog>(*db); }},
            {u"crops"_s, [&] { return ReferenceCatalogueDialog::crops(*db, scope.get()); }},
            {u"soils"_s, [&] { return ReferenceCatalogueDialog::soils(*db, scope.get()); }},
            {u"teryt"_s, [&] { return std::make_unique<UpdatePlaceDialog>(*db); }},
            {u"about"_s, [&] { return std::make_unique<AboutDialog>(*db); }},
            {u"print"_s, [&] { return std::make_unique<PrintReportDialog>(*db, farm.clientId); }},
            {u"contracts"_s, [&] { return std::make_unique<ContractRegisterDialog>(*db, *scope); }},
            {u"contract"_s,
             [&] {
                 return std::make_unique<ContractDialog>(*db, contracts::ContractSession::create(*db, farm),
                                                         u"KOWALSKI JAN"_s, u"Ząbki"_s);
             }},
        };
        // Failures are collected rather than asserted at once, so a single run reports every
        // dialog that does not fit.
        QStringList failures;
        for (const auto& c : cases) {
            std::unique_ptr<QDialog> d;
            try {
                // An exception from the constructor is recorded with its message and the case is
                // skipped.
                d = c.make();
            } catch (const std::exception& e) {
                failures << c.name + u": "_s + qs(e.what());
                continue;
            }
            // Waiting for exposure lets the layout settle so size() and the button positions are
            // final; a window that never appears aborts the test.
            d->show();
            QVERIFY(QTest::qWaitForWindowExposed(d.get()));
            if (const QString why = misfit(*d); !why.isEmpty())
                failures << c.name + u": "_s + why;
            // A screenshot is saved for every dialog, fitting or not.
            QVERIFY(saveScreenshot(d.get(), u"laptop-"_s + c.name + u".png"_s));
            // The dialog is closed and then destroyed when d leaves scope at the end of the
            // iteration.
            d->close();
        }
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u'\n')));
    }

    // A register recalculation of a farm whose reference data are all missing: one line per
    // parcel above, every missing value in the details, which scroll; the box stays on the screen.
    void theRecalculationMessageFitsWhateverItNames()
    {
        // With every soil and crop coefficient nulled, no parcel can be fully recalculated.
        db->execScript("UPDATE t_soil_category SET coef_calc = NULL, coef_P2O5 = NULL, coef_K2O = NULL, "
                       " coef_MgO = NULL, coef_CaO = NULL, res = NULL;"
                       "UPDATE t_culture SET P2O5_coef = NULL, K2O_coef = NULL, MgO_coef = NULL, CaO_coef = NULL, "
                       " max_daw_n_m = NULL;");
        // Thirty more parcels, named P0 to P29, push the number of failing parcels past what the
        // summary lists.
        for (int i = 0; i < 30; ++i)
            addParcel(*db, farm, "P" + std::to_string(i), std::to_string(i), 1.0, kWheat, 6.0);
        auto recalculator = plan::Recalculator::forFarmYear(*db, farm);
        recalculator.recalcAll();
        const auto& report = recalculator.report();
        // The report must be incomplete, or there is no message to test.
        QVERIFY(!report.complete());

        QString summary, details;
        // The handler captures the texts instead of showing a box; returning false is the
        // handler's return value.
        RecalcReportShow::handler() = [&](QWidget*, const QString& s, const QString& d, const QString&) {
            summary = s;
            details = d;
            return false;
        };
        showRecalcReport(nullptr, *db, report);
        // A non-capturing handler is put back so later calls do not write into summary and details
        // after this function returns.
        RecalcReportShow::handler() = [](QWidget*, const QString&, const QString&, const QString&) { return false; };
        const QStringList lines = summary.split(u'\n');
        // Twelve lines are expected: the opening line, ten parcel lines, and one counting the
        // rest.
        QCOMPARE(lines.size(), 1 + 10 + 1); // the opening line, ten parcels, how many more
        // The first parcel named is expected to be A.
        QVERIFY2(lines[1].startsWith(u"Działka A: nie obliczono "_s), qPrintable(lines[1]));
        QVERIFY2(lines.last().startsWith(u"Oraz "_s) && lines.last().endsWith(u" innych działek."_s),
                 qPrintable(lines.last()));
        // Neither text may contain a pipe character.
        QVERIFY2(!summary.contains(u'|') && !details.contains(u'|'), qPrintable(details.left(2000)));
        QVERIFY2(details.contains(u"P2O5: procent nawożenia do ilości oblicz. w Planie nawoz. %"_s),
                 qPrintable(details.left(2000)));
        // The details must name P0 as well as a count of further values.
        QVERIFY2(details.contains(u"P0"_s) && details.contains(u" innych: "_s), qPrintable(details.left(2000)));

        RecalcReportBox box(summary, details, u"Otwórz katalog"_s);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        // The details start hidden, so the collapsed box is checked first.
        QVERIFY(!box.detailsView()->isVisible());
        QVERIFY2(misfit(box).isEmpty(), qPrintable(misfit(box)));
        QVERIFY(saveScreenshot(&box, u"recalculation-message.png"_s));
        box.detailsButton()->click();
        QVERIFY(box.detailsView()->isVisible());
        // Pending events are processed so the box has resized to show its details before it is
        // measured again.
        QCoreApplication::processEvents();
        QVERIFY2(misfit(box).isEmpty(), qPrintable(misfit(box)));
        // A positive scroll range shows that the details are longer than their view and scroll
        // instead of growing the box.
        QVERIFY(box.detailsView()->verticalScrollBar()->maximum() > 0);
        QVERIFY(saveScreenshot(&box, u"recalculation-message-details.png"_s));
        box.actionButton()->click();
        // Clicking the action button must be recorded as the action chosen.
        QVERIFY(box.actionChosen());
    }
};

// QTEST_MAIN supplies main(), and the moc include builds the slots of this class, which lives in
// the .cpp.
QTEST_MAIN(DialogSizesTest)
#include "test_dialog_sizes.moc"
