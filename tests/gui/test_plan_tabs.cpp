// The tabs "Plan nawożenia" and "Rejestr nawożenia" driven as a user would: the plan grid, the
// parcel window, the parcel commands, the register grid with its warning font and "brak
// danych", the application grids of the current parcel, the farm's nitrogen line and the
// register recalculation with its progress bar.

#include "plan_support.h"

#include "app/FarmScope.h"
#include "app/MainWindow.h"
#include "common/Text.h"
#include "plan/GroupApplicationsDialog.h"
#include "plan/GroupParcelDialog.h"
#include "plan/ParcelDialog.h"
#include "plan/recalculation.h"
#include "plan/ParcelImportDialog.h"
#include "plan/PlanTab.h"
#include "plan/PracticeImportDialog.h"
#include "plan/RegisterTab.h"
#include "plan/parcels.h"
#include "plan/plan_messages.h"
#include "reports/ReportPreview.h"
#include "widgets/DataGrid.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QTabWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <filesystem>

using namespace zentrix;
using namespace zentrix::gui;
using namespace zentrix::gui::testing;
using namespace Qt::StringLiterals;
using F = plan::ParcelField;

namespace {

QLineEdit* lineOf(ParcelDialog& d, F f)
{
    return qobject_cast<QLineEdit*>(d.control(f));
}

// Selects the item whose item data equals id as a qint64; findData compares QVariants, so the box
// must store its ids as qint64 for a match. A missing box or id fails with the box's object name,
// and QVERIFY then returns only from this helper, so the calling test goes on running.
void choose(QComboBox* box, qint64 id)
{
    QVERIFY(box);
    const int at = box->findData(QVariant::fromValue<qint64>(id));
    QVERIFY2(at >= 0, qPrintable(box->objectName()));
    box->setCurrentIndex(at);
}

// Fills the twelve controls the save button waits for. Both areas get the same text, so the check
// that refuses a cultivated area above the parcel's area passes. The yield of 5 leads to the 5 ×
// 27 = 135 checked later.
void fillRequired(ParcelDialog& d, const QString& name, const QString& area)
{
    lineOf(d, F::RolDz)->setText(name);
    lineOf(d, F::NomDz)->setText(u"301/2"_s);
    lineOf(d, F::PowHReal)->setText(area);
    lineOf(d, F::PowH)->setText(area);
    choose(qobject_cast<QComboBox*>(d.control(F::IdUprawa)), kWheat);
    lineOf(d, F::PlonT)->setText(u"5"_s);
    choose(qobject_cast<QComboBox*>(d.control(F::IdTypePlant)), 1);
    choose(qobject_cast<QComboBox*>(d.control(F::IdKatGleby)), 2);
    choose(qobject_cast<QComboBox*>(d.control(F::IdZPH)), 3);
    choose(qobject_cast<QComboBox*>(d.control(F::IdZP2O5)), 3);
    choose(qobject_cast<QComboBox*>(d.control(F::IdZK2O)), 3);
    choose(qobject_cast<QComboBox*>(d.control(F::IdZMg)), 3);
}

// Reads the text colour the grid picked for one cell; a cell with no colour set gives an invalid
// QColor, which the register test checks for.
QColor textColour(DataGrid* grid, qint64 id, const QString& field)
{
    return grid->cellStyle(id, field).textColor;
}

} // namespace

// Each slot runs against a fresh copy of the shipped database in a temporary folder, with one
// farm-year and four parcels (north, south, meadow, unsown). Tabs are built over the database and
// the farm scope. Setting the scope's farm is what fills their grids, so it works whether it
// happens before or after the tab is created.
class PlanTabsTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // Owned here and reset in cleanup, so the database closes before the temporary folder is
    // removed.
    std::unique_ptr<store::Database> db;
    app::FarmYear farm;
    PlanFarm parcels;
    // Recreated in every init, so no farm selected by one test carries into the next.
    std::unique_ptr<FarmScope> scope;

    // Counts the farm's parcels straight from the database, apart from whatever a grid happens to
    // show.
    int parcelCount()
    {
        return int(plan::loadParcels(*db, farm).size());
    }

private slots:
    void init()
    {
        // Qt Test calls init before every test slot, so each test starts from the same untouched
        // copy.
        db = openShippedCopy(dir);
        QVERIFY(db);
        farm = addFarm(*db);
        parcels = addPlanFarm(*db, farm);
        scope = std::make_unique<FarmScope>();
    }

    void cleanup()
    {
        // The tabs are locals of the test slots and are already gone here; the scope is dropped
        // before the database it was used with.
        scope.reset();
        db.reset();
    }

    void thePlanGridShowsTheParcelsWithFrozenTitlesSumsAndSorting()
    {
        PlanTab tab(*db, *scope);
        tab.resize(1400, 500);
        scope->set(farm);
        DataGrid* grid = tab.grid();
        QCOMPARE(grid->objectName(), u"DBGrid_pn"_s);
        // The four parcels of addPlanFarm.
        QCOMPARE(grid->rows().size(), 4);
        QCOMPARE(grid->frozenColumnCount(), 4);
        QVERIFY(grid->isReadOnly());
        QCOMPARE(grid->cellText(parcels.north, u"uprawa"_s), u"Pszenica ozima"_s);
        // Numbers are shown with the Polish decimal comma.
        QCOMPARE(grid->cellText(parcels.north, u"pow_h"_s), u"2,35"_s);
        // The footer sums all four parcels: 2.35 (north) + 1.2 (meadow) + 4.1 (south) + 0.8
        // (unsown) = 8.45, matching the sowing summary tested later.
        QCOMPARE(grid->footerText(u"pow_h"_s), u"8,45"_s);
        QCOMPARE(grid->footerText(u"pow_h_real"_s), u"8,45"_s);
        QVERIFY(!grid->isColumnHidden(u"col_tn_przed"_s));
        // The nitrogen requirement (6 t/ha × 27 kg N/t), the maximum and the allowed dose of each
        // parcel; a parcel without a crop has none of them.
        for (const QString& column : {u"Field_2"_s, u"Field_3"_s, u"Field_6"_s}) {
            QVERIFY2(!grid->isColumnHidden(column), qPrintable(column));
            QCOMPARE(grid->cellText(parcels.unsown, column), u"brak danych"_s);
        }
        QCOMPARE(grid->cellText(parcels.north, u"Field_2"_s), u"162,00"_s);
        QCOMPARE(grid->cellText(parcels.north, u"Field_3"_s), u"180,00"_s);
        QCOMPARE(grid->cellText(parcels.north, u"Field_6"_s), u"103,00"_s);

        // The crop title sorts in Polish order, parcels without a crop first; twice reverses.
        grid->sortByField(u"uprawa"_s, Qt::AscendingOrder);
        // The unsown parcel comes first, then the two Pszenica ozima parcels (north 2.35 + meadow
        // 1.2 = 3.55 ha in the sowing summary), then Rzepak on south.
        QCOMPARE(grid->shownRowIds(), (QList<qint64>{parcels.unsown, parcels.north, parcels.meadow, parcels.south}));
        grid->sortByField(u"uprawa"_s, Qt::DescendingOrder);
        // Descending puts Rzepak, the last title in Polish order, on top.
        QCOMPARE(grid->shownRowIds().first(), parcels.south);

        // The import, the group update and the print are commands of the tab.
        for (QAction* a : {tab.importAction(), tab.groupAction(), tab.reportAction()}) {
            QVERIFY2(tab.commands().contains(a), qPrintable(a->text()));
            QVERIFY2(a->isEnabled(), qPrintable(a->text()));
        }
        QVERIFY(tab.addAction_()->isEnabled());
        // InstantPopup opens the button's menu at once on a click instead of running a default
        // action.
        QCOMPARE(tab.deleteButton()->popupMode(), QToolButton::InstantPopup);
        // The sort is dropped so the search result below is checked over the unsorted grid.
        grid->clearSort();
        // The search panel keeps the parcels containing the text.
        QVERIFY(grid->isSearchPanelVisible());
        // The crop cell reads "Rzepak", so the search ignores case.
        grid->setSearchText(u"rzepak"_s);
        QCOMPARE(grid->shownRowIds(), QList<qint64>{parcels.south});
        grid->clearSearch();
        grid->setCurrentRowId(parcels.north);
        // The tab must be shown and exposed before the screenshot has anything painted to capture.
        tab.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tab));
        QVERIFY(saveScreenshot(&tab, u"plan-tab.png"_s));
    }

    void theToolbarsOpenTheImportsGroupChangesAndPrints()
    {
        // Here the scope is set before the tabs exist, so they must pick up a farm that is already
        // current.
        scope->set(farm);
        PlanTab plan(*db, *scope);
        RegisterTab reg(*db, *scope);
        bool opened = false;
        // Each handler notes that its dialog opened and rejects it, so trigger() returns and the
        // next command can run.
        whenModal<ParcelImportDialog>([&](ParcelImportDialog& d) { opened = true; d.reject(); });
        plan.importAction()->trigger();
        QVERIFY(opened);
        opened = false;
        whenModal<GroupParcelDialog>([&](GroupParcelDialog& d) { opened = true; d.reject(); });
        plan.groupAction()->trigger();
        QVERIFY(opened);
        opened = false;
        whenModal<GroupApplicationsDialog>([&](GroupApplicationsDialog& d) { opened = true; d.reject(); });
        reg.groupAction()->trigger();
        QVERIFY(opened);
        opened = false;
        whenModal<PracticeImportDialog>([&](PracticeImportDialog& d) { opened = true; d.reject(); });
        reg.practiceAction()->trigger();
        QVERIFY(opened);

        // The prints run their pairs from the working folder: the plan, and the register after
        // its check.
        const std::filesystem::path work = dir.path().toStdString();
        // Recursive copy fails on files that already exist, so an earlier reports folder is
        // removed first.
        std::filesystem::remove_all(work / "reports");
        std::filesystem::copy(ZENTRIX_REPORTS_SOURCE, work / "reports", std::filesystem::copy_options::recursive);
        const QString previousDir = QDir::currentPath();
        // The prints find their report files relative to the current folder. No check sits between
        // here and the restore below, so the folder and the preview hook are always put back.
        QDir::setCurrent(dir.path());
        QStringList previews;
        // Collects the title of each rendered report instead of opening a preview window; it is
        // restored to the standard hook afterwards.
        Previews::instance().show = [&](QWidget*, const std::vector<render::RenderedReport>& r, const QString&) {
            for (const auto& one : r)
                previews << one.title;
        };
        // Any message box raised during the two prints, such as a failed register check, ends up
        // in answers.shown.
        Answers answers;
        plan.grid()->setCurrentRowId(parcels.north);
        plan.reportAction()->trigger();
        reg.grid()->setCurrentRowId(parcels.north);
        reg.reportAction()->trigger();
        QDir::setCurrent(previousDir);
        Previews::instance() = Previews::standard();
        QVERIFY2(answers.shown.isEmpty(), qPrintable(answers.shown.join(u'\n')));
        // One rendered report from each print.
        QCOMPARE(previews.size(), 2);
    }

    void theParcelWindowChecksTheAreaSavesAndRecalculates()
    {
        PlanTab tab(*db, *scope);
        scope->set(farm);
        Answers answers;
        bool driven = false;
        // The handler runs while the new-parcel window is modal, driving it through refused and
        // accepted saves.
        whenModal<ParcelDialog>([&](ParcelDialog& d) {
            QCOMPARE(d.windowTitle(), u"Informacje o działce rolnej"_s);
            // Save stays disabled until every required control has a value.
            QVERIFY(!d.saveButton()->isEnabled());
            fillRequired(d, u"E"_s, u"3,5"_s);
            QVERIFY(d.saveButton()->isEnabled());
            // One of the twelve emptied disables the button again.
            lineOf(d, F::NomDz)->clear();
            QVERIFY(!d.saveButton()->isEnabled());
            lineOf(d, F::NomDz)->setText(u"301/2"_s);

            // Enter moves to the next control and does not close the window.
            typeInto(lineOf(d, F::PowH), u"3,51"_s);
            QVERIFY(d.isVisible());
            QCOMPARE(QApplication::focusWidget(), d.control(F::IdUprawa));

            // A yield that is not a number is named by its label; the control gets the focus.
            lineOf(d, F::PlonT)->setText(u"pięć"_s);
            d.saveButton()->click();
            // The message names the field by its user-facing label, taken from parcelLabel, not by
            // its column name.
            QVERIFY2(answers.shown.value(0).contains(qs(std::string(plan::parcelLabel(F::PlonT)))),
                     qPrintable(answers.shown.value(0)));
            QCOMPARE(QApplication::focusWidget(), d.control(F::PlonT));
            QVERIFY(d.isVisible());
            lineOf(d, F::PlonT)->setText(u"5"_s);
            // Cleared so the area message below is checked as the only one.
            answers.shown.clear();

            // 0.01 above the parcel's area is refused; the window keeps the input.
            d.saveButton()->click();
            QCOMPARE(answers.shown.value(0), qs(std::string(plan::kAreaTooLargeText)));
            QVERIFY(d.isVisible());
            QCOMPARE(lineOf(d, F::PowH)->text(), u"3,51"_s);
            QCOMPARE(QApplication::focusWidget(), d.control(F::PowH));
            QVERIFY(saveScreenshot(&d, u"parcel-window.png"_s));

            // Equal areas are accepted.
            answers.shown.clear();
            lineOf(d, F::PowH)->setText(u"3,5"_s);
            d.saveButton()->click();
            QVERIFY(!d.isVisible());
            driven = true;
        });
        tab.addAction_()->trigger();
        QVERIFY(driven);
        // Four shipped parcels plus the saved one.
        QCOMPARE(parcelCount(), 5);
        // After the save the tab makes the new parcel the current row.
        const auto id = tab.grid()->currentRowId();
        QVERIFY(id);
        QCOMPARE(tab.grid()->cellText(*id, u"rol_dz"_s), u"E"_s);
        // 8.45 + 3.5 = 11.95.
        QCOMPARE(tab.grid()->footerText(u"pow_h"_s), u"11,95"_s);
        // The parcel recalculation ran: 5 t of wheat × 27 kg N.
        const auto stored = plan::loadParcelRecord(*db, *id);
        QVERIFY(stored);
        QCOMPARE(stored->number(F::Field2).value_or(-1), 135.0);
        QVERIFY(stored->number(F::P2O5T).has_value());
        // What could not be computed is named with the missing reference value behind it.
        QCOMPARE(answers.shown.size(), 1);
        // Named as the adviser finds it, without the database's names.
        QVERIFY2(answers.shown[0].contains(u"Katalog upraw → Uprawa \"Pszenica ozima\" → Współczynnik uprawy - wapń (CaO)"_s),
                 qPrintable(answers.shown[0]));
        QVERIFY(!answers.shown[0].contains(u"t_culture"_s) && !answers.shown[0].contains(u"CaO_coef"_s));
        QVERIFY(!stored->number(F::CaOT).has_value());
        QCOMPARE(tab.grid()->cellText(*id, u"CaO_t"_s), qs(std::string(plan::kNoDataText)));
    }

    void closingTheParcelWindowWithoutSavingAsksThenForgetsTheParcel()
    {
        Answers answers;
        // The question text is taken from the dialog itself, so the comparison does not depend on
        // its wording.
        const QString question = QString::fromUtf8(ParcelDialog::kDiscardParcelEditsQuestion);
        PlanTab tab(*db, *scope);
        scope->set(farm);
        // The handler fills the window but never saves. The one discard question and the unchanged
        // count of four show that the window was closed without storing the parcel.
        whenModal<ParcelDialog>([&](ParcelDialog& d) { fillRequired(d, u"X"_s, u"1"_s); });
        tab.addAction_()->trigger();
        QCOMPARE(parcelCount(), 4);
        QCOMPARE(answers.asked, QStringList{question});

        // Esc on an edited parcel asks; No keeps the window and the edit, Yes forgets it.
        answers.asked.clear();
        whenModal<ParcelDialog>([&](ParcelDialog& d) {
            lineOf(d, F::RolDz)->setText(u"ZMIENIONA"_s);
            QVERIFY(d.saveButton()->isEnabled());
            answers.answer = false;
            QTest::keyClick(&d, Qt::Key_Escape);
            QCOMPARE(answers.asked, QStringList{question});
            QVERIFY(d.isVisible());
            QCOMPARE(lineOf(d, F::RolDz)->text(), u"ZMIENIONA"_s);
            answers.answer = true;
            QTest::keyClick(&d, Qt::Key_Escape);
            QVERIFY(!d.isVisible());
        });
        // Emitting the grid's signal opens the existing parcel the same way a double click does.
        emit tab.grid()->rowDoubleClicked(parcels.north);
        QCOMPARE(answers.asked.size(), 2);
        // Answering Yes threw the edit away, so the parcel keeps its name "A".
        QCOMPARE(tab.grid()->cellText(parcels.north, u"rol_dz"_s), u"A"_s);

        // Nothing edited: Esc closes without asking.
        answers.asked.clear();
        whenModal<ParcelDialog>([&](ParcelDialog& d) {
            QTest::keyClick(&d, Qt::Key_Escape);
            QVERIFY(!d.isVisible());
        });
        emit tab.grid()->rowDoubleClicked(parcels.north);
        QVERIFY(answers.asked.isEmpty());
    }

    void theParcelWindowListsWhatWasCountedAsZero()
    {
        // The parcel has no previous-crop kind and no manure under it: both count 0, and say so.
        ParcelDialog d(*db, farm, parcels.north);
        d.resize(d.sizeHint());
        QVERIFY(!d.notesLabel()->isHidden());
        const QString text = d.notesLabel()->text();
        QVERIFY2(text.contains(u"Nie podano rodzaju przedplonu: azot z przedplonu liczono jako 0."_s), qPrintable(text));
        QVERIFY2(text.contains(u"Nie podano obornika pod przedplon"_s), qPrintable(text));
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QVERIFY(saveScreenshot(&d, u"parcel-window-notes.png"_s));

        // A new parcel has nothing computed yet: no notes.
        ParcelDialog fresh(*db, farm, std::nullopt);
        QVERIFY(fresh.notesLabel()->isHidden());
    }

    void aYieldAboveTheLargestAsksAndAnExcessiveRequirementIsNamedInTheParcelWindow()
    {
        // A largest yield of 10 for the wheat crop makes the 70 entered below go over it.
        db->exec("UPDATE t_culture SET max_plon = 10 WHERE id = ?1", kWheat);
        Answers answers;
        {
            ParcelDialog d(*db, farm, parcels.north);
            QVERIFY(d.warningLabel()->isHidden());
            lineOf(d, F::PlonT)->setText(u"70"_s); // meant 7,0
            answers.answer = false;
            // The over-largest yield is asked about before storing; No leaves the dialog rejected
            // and the stored yield untouched.
            d.saveAndClose();
            QCOMPARE(answers.asked.size(), 1);
            QVERIFY2(answers.asked[0].contains(u"przekracza największy plon rośliny"_s) &&
                         answers.asked[0].endsWith(u"Czy na pewno?"_s),
                     qPrintable(answers.asked[0]));
            QCOMPARE(d.result(), int(QDialog::Rejected));
            // Still the shipped yield of 6.
            QCOMPARE(*db->scalar<double>("SELECT plon_t FROM t_plan_nawozovy WHERE id = ?1", parcels.north), 6.0);
            answers.answer = true;
            // Yes stores the yield of 70 and accepts the dialog.
            d.saveAndClose();
            QCOMPARE(d.result(), int(QDialog::Accepted));
        }
        ParcelDialog again(*db, farm, parcels.north);
        // A newly opened window reads the stored yield of 70 and shows the warning about the
        // maximum dose.
        QVERIFY(!again.warningLabel()->isHidden());
        QVERIFY2(again.warningLabel()->text().contains(u"przekracza dawkę maksymalną"_s),
                 qPrintable(again.warningLabel()->text()));
        again.show();
        QVERIFY(QTest::qWaitForWindowExposed(&again));
        QVERIFY(saveScreenshot(&again, u"parcel-window-above-maximum.png"_s));
        // The plan grid draws the yield in the warning font.
        PlanTab tab(*db, *scope);
        scope->set(farm);
        // Only north carries the too-large yield, so only its yield cell gets the warning colour.
        QCOMPARE(textColour(tab.grid(), parcels.north, u"plon_t"_s), QColor(255, 99, 71));
        QVERIFY(textColour(tab.grid(), parcels.south, u"plon_t"_s) != QColor(255, 99, 71));
    }

    void thePreviousCropManureListOffersOnlyManureWhenOpened()
    {
        // Slurry is still in the list right after construction; the list is narrowed to manure
        // only when the popup opens.
        ParcelDialog d(*db, farm, parcels.north);
        QComboBox* box = d.manureBox();
        QVERIFY(box->findText(u"Gnojowica bydlęca"_s) >= 0);
        box->showPopup();
        QCOMPARE(box->findText(u"Gnojowica bydlęca"_s), -1);
        QVERIFY(box->findText(u"Obornik bydlęcy"_s) >= 0);
        box->hidePopup();
        // The previous-crop list shows at most ten items at a time.
        QCOMPARE(qobject_cast<QComboBox*>(d.control(F::IdRodPrzed))->maxVisibleItems(), 10);
    }

    void deletingAParcelAsksAndTakesItsApplications()
    {
        PlanTab tab(*db, *scope);
        scope->set(farm);
        tab.grid()->setCurrentRowId(parcels.north);
        Answers answers;
        // No leaves all four rows in place.
        answers.answer = false;
        tab.deleteCurrentAction()->trigger();
        QCOMPARE(answers.asked, QStringList{qs(std::string(plan::kDeleteParcelQuestion))});
        QCOMPARE(tab.grid()->rows().size(), 4);

        answers.answer = true;
        tab.deleteCurrentAction()->trigger();
        QCOMPARE(tab.grid()->rows().size(), 3);
        QVERIFY(!tab.grid()->findRow(parcels.north));
        // Deleting the parcel also removes its natural-fertilizer applications.
        QCOMPARE(db->scalar<std::int64_t>("SELECT count(*) FROM t_plan_nawozovy_natural_detail WHERE id_plan_nawozovy = ?1",
                                          parcels.north),
                 std::int64_t(0));
        // The manure was spread on that parcel only: its balance is back to the whole quantity.
        QCOMPARE(db->scalar<double>("SELECT col_inv FROM t_list_natural WHERE id = ?1 AND id_info = ?2", kManure,
                                    farm.clientId),
                 0.0);

        answers.asked.clear();
        answers.answer = false;
        // Deleting all parcels has its own question, separate from the single delete.
        tab.deleteAllAction()->trigger();
        QCOMPARE(answers.asked, QStringList{qs(std::string(plan::kDeleteAllParcelsQuestion))});
        QCOMPARE(tab.grid()->rows().size(), 3);
        answers.answer = true;
        tab.deleteAllAction()->trigger();
        QCOMPARE(tab.grid()->rows().size(), 0);
    }

    void sowingSummaryAndTheCopyOfThePreviousYear()
    {
        PlanTab tab(*db, *scope);
        scope->set(farm);
        Answers answers;
        tab.sowingAction()->trigger();
        // Each crop's area on its own line, ended with "\n\r"; "Nie rozmieszczone" holds the 0.8
        // ha of the unsown parcel.
        QCOMPARE(answers.shown.value(0),
                 u"Nie rozmieszczone - 0,8 (ha)\n\rPszenica ozima - 3,55 (ha)\n\rRzepak - 4,1 (ha)\n\r"_s);

        // The farm-year has parcels: the copy is refused with its text.
        answers.shown.clear();
        // The copy asks first and is then refused because this farm-year already has parcels; the
        // grid keeps its four rows.
        tab.copyAction()->trigger();
        QCOMPARE(answers.asked.value(0), qs(std::string(plan::kCopyPreviousYearQuestion)));
        QCOMPARE(answers.shown.value(0), qs(std::string(plan::kCopyPreviousYearRefusedText)));
        QCOMPARE(tab.grid()->rows().size(), 4);
    }

    void theRegisterShowsWarningsMissingValuesAndTheCurrentParcelsApplications()
    {
        RegisterTab tab(*db, *scope);
        tab.resize(1500, 900);
        scope->set(farm);
        DataGrid* grid = tab.grid();
        QCOMPARE(grid->objectName(), u"DBGrid_rn"_s);
        // Three frozen columns here, against four on the plan grid.
        QCOMPARE(grid->frozenColumnCount(), 3);
        // The register shows the parcel name with a leading space.
        QCOMPARE(grid->cellText(parcels.north, u"rol_dz"_s), u" A"_s);
        // 10 t of manure × 5 + 25 m3 of slurry × 3.5 = 137.5 kg N; 55 m3 × 3.5 = 192.5 kg N.
        QCOMPARE(grid->cellText(parcels.north, u"Daw_nn_N_all"_s), u"137,50"_s);
        QCOMPARE(grid->cellText(parcels.meadow, u"Daw_nn_N_all"_s), u"192,50"_s);
        const QColor warning(255, 99, 71);
        // Of the two, only meadow's 192.5 kg N is drawn in the bold warning font; north's 137.5 is
        // not.
        QCOMPARE(textColour(grid, parcels.meadow, u"Daw_nn_N_all"_s), warning);
        QVERIFY(grid->cellStyle(parcels.meadow, u"Daw_nn_N_all"_s).bold);
        QVERIFY(textColour(grid, parcels.north, u"Daw_nn_N_all"_s) != warning);
        QVERIFY(grid->cellText(parcels.north, u"Field_8"_s).endsWith(u'%'));
        // Lime cannot be computed from the shipped crop factors.
        QCOMPARE(grid->cellText(parcels.north, u"CaO_t"_s), qs(std::string(plan::kNoDataText)));
        // A value that cannot be computed shows the no-data text on a coloured background.
        QVERIFY(grid->cellStyle(parcels.north, u"CaO_t"_s).background.isValid());

        // The farm as a whole: (137.5 × 2.35 + 192.5 × 1.2) / 8.45 ha.
        QCOMPARE(tab.farmNitrogenLabel()->text(),
                 u"Średnia dawka N z nawozów naturalnych w gospodarstwie: 65,58 kg N/ha (limit 170)"_s);
        // Below the limit the label is not bold.
        QVERIFY(!tab.farmNitrogenLabel()->styleSheet().contains(u"bold"_s));

        // The applications follow the current parcel.
        grid->setCurrentRowId(parcels.north);
        // North has two natural applications, the manure and the slurry, and one mineral
        // application.
        QCOMPARE(tab.naturalGrid()->rows().size(), 2);
        QCOMPARE(tab.mineralGrid()->rows().size(), 1);
        const qint64 mineralRow = tab.mineralGrid()->rows().first().id;
        QCOMPARE(tab.mineralGrid()->cellText(mineralRow, u"col_naw_mineral_tn_pow"_s), u"352,50"_s);
        const qint64 autumn = tab.naturalGrid()->rows().first().id;
        // The first natural row is drawn in its own colour; the last has no colour set.
        QCOMPARE(tab.naturalGrid()->cellText(autumn, u"data_add_natural"_s), u"15.09.2024"_s);
        QCOMPARE(textColour(tab.naturalGrid(), autumn, u"data_add_natural"_s), QColor(39, 115, 11));
        QVERIFY(!textColour(tab.naturalGrid(), tab.naturalGrid()->rows().last().id, u"data_add_natural"_s).isValid());
        // Beside them, the parcel's figures: the lime requirement has no data.
        bool limeShown = false;
        // The results grid lists label and value pairs, so the lime line is found by its label.
        for (const auto& r : tab.resultsGrid()->rows())
            if (r.value(u"label"_s).toString() == u"CaO (t/ha)"_s) {
                QCOMPARE(r.value(u"value"_s).toString(), qs(std::string(plan::kNoDataText)));
                QVERIFY(tab.resultsGrid()->cellStyle(r.id, u"value"_s).background.isValid());
                limeShown = true;
            }
        // Guards against the lime line missing entirely, which would otherwise let the checks
        // inside the loop pass by never running.
        QVERIFY(limeShown);
        // Field_5 holds this year's uptake after the recalculation, and is captioned so; the
        // nitrogen of soil, previous crop and last year's manure is its own line.
        QString uptake, supply;
        for (const auto& r : tab.resultsGrid()->rows()) {
            if (r.value(u"label"_s).toString() == u"Azot pobrany z nawozów zastosowanych w tym roku na 1 ha (kgN/ha)"_s)
                uptake = r.value(u"value"_s).toString();
            if (r.value(u"label"_s).toString() == u"Dawka azotu z gleby, przedplonu i obornika z ub.r. na 1 ha (kgN/ha)"_s)
                supply = r.value(u"value"_s).toString();
        }
        // The results line must show the same figure as the register's Field_5 cell.
        QCOMPARE(uptake, tab.grid()->cellText(parcels.north, u"Field_5"_s));
        const auto expected = plan::parcelInsight(*db, parcels.north).nitrogenSupply;
        // The expected text is either the supply in two decimals or the no-data text when
        // parcelInsight could not compute it.
        QCOMPARE(supply, expected ? qs(plan::polishTwoDecimals(*expected)) : qs(std::string(plan::kNoDataText)));
        tab.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tab));
        QVERIFY(saveScreenshot(&tab, u"register-tab.png"_s));

        // A double click opens the parcel window on that parcel.
        bool opened = false;
        whenModal<ParcelDialog>([&](ParcelDialog& d) {
            // The window opens on the double-clicked parcel, south, named "B".
            QCOMPARE(lineOf(d, F::RolDz)->text(), u"B"_s);
            opened = true;
        });
        emit grid->rowDoubleClicked(parcels.south);
        QVERIFY(opened);

        grid->setCurrentRowId(parcels.south);
        QCOMPARE(tab.naturalGrid()->rows().size(), 0);
        // With no applications on the parcel, the delete button for natural fertilizers is
        // disabled.
        QVERIFY(!tab.deleteButton(plan::ApplicationKind::Natural)->isEnabled());

        // Above 170 on the farm as a whole: the warning font.
        db->exec("UPDATE t_plan_nawozovy_natural_detail SET col_naw_natur_tn = 400 WHERE id_plan_nawozovy = ?1",
                 parcels.meadow);
        // The SQL goes around the tab, so reload is needed to read the new quantities and redraw
        // the farm line.
        tab.reload();
        QVERIFY(tab.farmNitrogenLabel()->styleSheet().contains(u"rgb(255, 99, 71)"_s));
    }

    void applicationsNeedACropAndAYieldAndAreDeletedAfterTheQuestion()
    {
        RegisterTab tab(*db, *scope);
        scope->set(farm);
        Answers answers;
        // The unsown parcel has no crop, so adding an application is refused with a message and no
        // dialog is left open.
        tab.grid()->setCurrentRowId(parcels.unsown);
        tab.addButton(plan::ApplicationKind::Natural)->click();
        QCOMPARE(answers.shown, QStringList{qs(std::string(plan::kParcelNotReadyText))});
        QVERIFY(!QApplication::activeModalWidget());

        tab.grid()->setCurrentRowId(parcels.north);
        // The first row is the manure, whose 10 t × 5 = 50 kg N goes with the deletion.
        tab.naturalGrid()->setCurrentRowId(tab.naturalGrid()->rows().first().id);
        answers.answer = false;
        tab.deleteButton(plan::ApplicationKind::Natural)->click();
        QCOMPARE(answers.asked, QStringList{qs(std::string(plan::kDeleteApplicationQuestion))});
        QCOMPARE(tab.naturalGrid()->rows().size(), 2);
        answers.answer = true;
        tab.deleteButton(plan::ApplicationKind::Natural)->click();
        // Two applications less the deleted one.
        QCOMPARE(tab.naturalGrid()->rows().size(), 1);
        // The parcel was recalculated: only the slurry is left.
        QCOMPARE(tab.grid()->cellText(parcels.north, u"Daw_nn_N_all"_s), u"87,50"_s);
    }

    void theRegisterRecalculationAsksAndItsProgressBarMoves()
    {
        // 400 more parcels, 404 in all, make the recalculation long enough for the progress bar to
        // be sampled many times.
        for (int i = 0; i < 400; ++i)
            addParcel(*db, farm, "P" + std::to_string(i), "1", 1.5, kWheat, 6);
        // A stale figure the recalculation must replace.
        db->exec("UPDATE t_plan_nawozovy SET Field_2 = 1 WHERE id_info = ?1", farm.clientId);
        RegisterTab tab(*db, *scope);
        // The tab is shown so that its progress dialog can become visible.
        tab.show();
        scope->set(farm);
        Answers answers;
        answers.answer = false;
        tab.recalculateAction()->trigger();
        QCOMPARE(answers.asked, QStringList{qs(std::string(plan::kRecalculateRegisterQuestion))});
        // Answering No leaves the stale 1 in place.
        QCOMPARE(db->scalar<double>("SELECT Field_2 FROM t_plan_nawozovy WHERE id = ?1", parcels.north), 1.0);

        // While it runs, the bar is shown and its value climbs.
        QList<int> seen;
        bool pictured = false;
        QTimer watch;
        // An interval of 0 fires each time the event loop gets control. During the recalculation
        // that happens only through the progress dialog, so each tick samples the bar.
        watch.setInterval(0);
        connect(&watch, &QTimer::timeout, &tab, [&] {
            auto* bar = tab.findChild<QProgressDialog*>(u"registerProgress"_s);
            if (!bar || !bar->isVisible())
                return;
            // Only changed values are recorded, so seen counts distinct steps of the bar.
            if (seen.isEmpty() || seen.last() != bar->value())
                seen << bar->value();
            // One picture, taken once the bar has passed half its range.
            if (!pictured && bar->value() > bar->maximum() / 2)
                pictured = saveScreenshot(bar, u"register-progress.png"_s);
        });
        watch.start();
        answers.answer = true;
        tab.recalculateAction()->trigger();
        watch.stop();
        // More than ten distinct, non-decreasing steps; the last step is above 300 of the 404
        // parcels.
        QVERIFY2(seen.size() > 10, qPrintable(QString::number(seen.size())));
        QVERIFY(std::is_sorted(seen.begin(), seen.end()));
        QVERIFY(seen.last() > 300);
        QVERIFY(pictured);
        // Rewritten from 1 to 6 t/ha × 27 = 162.
        QCOMPARE(db->scalar<double>("SELECT Field_2 FROM t_plan_nawozovy WHERE id = ?1", parcels.north), 162.0);
        // It ends on the first parcel; the missing lime factor is reported once.
        QCOMPARE(tab.grid()->currentRowId(), std::optional<qint64>(tab.grid()->shownRowIds().first()));
        // The missing lime factor affects all 404 parcels, yet only one message is shown.
        QCOMPARE(answers.shown.size(), 1);
    }

    // In the main window: both tabs show the farm of the current client, the current parcel is
    // the same on both, and a change in one shows in the other.
    void theMainWindowShowsTheSameParcelsOnBothTabs()
    {
        // The grid and panel settings files live in the temporary folder, so the test leaves no
        // settings behind.
        MainWindow w(*db, nullptr, {dir.filePath(u"grids.ini"_s), dir.filePath(u"panels.ini"_s)});
        // The window must initialise before its tabs and commands are looked up.
        QVERIFY(w.initialise());
        w.resize(1500, 950);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto* plan = w.findChild<PlanTab*>();
        auto* reg = w.findChild<RegisterTab*>();
        QVERIFY(plan && reg);
        QCOMPARE(w.tabs()->tabText(w.tabs()->indexOf(plan)), u"Plan nawożenia"_s);
        QCOMPARE(w.tabs()->tabText(w.tabs()->indexOf(reg)), u"Rejestr nawożenia"_s);
        QCOMPARE(plan->grid()->rows().size(), 4);
        QVERIFY(w.command(u"Przelicz wszystkie działki"_s)->isEnabled());
        QVERIFY(w.command(u"Dodać ziemię rolną"_s)->isEnabled());
        QVERIFY(w.command(u"Dodać obornik"_s)->isEnabled());

        w.tabs()->setCurrentWidget(plan);
        plan->grid()->setCurrentRowId(parcels.meadow);
        w.tabs()->setCurrentWidget(reg);
        // Choosing a parcel on the plan tab makes it current on the register tab too.
        QCOMPARE(reg->grid()->currentRowId(), std::optional<qint64>(parcels.meadow));
        // Meadow has a single natural application, the 55 m3 of slurry.
        QCOMPARE(reg->naturalGrid()->rows().size(), 1);
        QCOMPARE(w.fertilizerTabs()->tabText(1), u" Nawozy mineralne "_s);
        QVERIFY(saveScreenshot(&w, u"main-window-register.png"_s));

        // Deleting the parcel on the plan tab takes it from the register too.
        Answers answers;
        w.tabs()->setCurrentWidget(plan);
        // The default answer of Answers lets the deletion go ahead, as the three register rows
        // left afterwards show.
        plan->deleteCurrentAction()->trigger();
        QCOMPARE(reg->grid()->rows().size(), 3);
        QVERIFY(!reg->grid()->findRow(parcels.meadow));

        // The generation of the natural fertilizers offers the register recalculation; Yes runs
        // it and shows the register.
        db->exec("INSERT INTO t_obrot_stada (id_info, id_year, id_type_animal, gl_ob_col_sr, gl_ob_prod_og, "
                 "gl_ob_og_v_naw) VALUES (?1, ?2, 3, 10, 100, 500)",
                 farm.clientId, farm.yearId);
        w.tabs()->setCurrentWidget(w.fertilizerTabs());
        answers.asked.clear();
        w.command(u"Wygenerować dane dotyczące nawozów naturalnych w gospodarstwie"_s)->trigger();
        // The second question asked is the offer of the register recalculation.
        QCOMPARE(answers.asked.value(1),
                 u"Nawozy naturalne zostały przeliczone. Czy chcesz przeliczyć Rejestr nawożenia teraz? "_s);
        // Answering Yes ran the recalculation and switched the window to the register tab.
        QCOMPARE(w.tabs()->currentWidget(), reg);
        w.close();
    }
};

// The Q_OBJECT class is declared in this file, so its moc output is included here.
QTEST_MAIN(PlanTabsTest)
#include "test_plan_tabs.moc"
