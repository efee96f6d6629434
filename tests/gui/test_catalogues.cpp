// The catalogue windows: the fertilizer lists with their search and edit dialogs and the
// save-on-close question, the animal-group editing rule, and the crop and soil coefficients
// entered in place with "brak danych" where a value is missing.

#include "gui_support.h"
#include "plan_support.h"

#include "app/FarmScope.h"
#include "catalogues/CatalogueDialogs.h"
#include "catalogues/CatalogueEntryDialog.h"
#include "common/WarningOffer.h"
#include "plan/RecalcReportMessage.h"
#include "plan/recalculation.h"
#include "widgets/DataGrid.h"
#include "widgets/GridTableView.h"
#include "widgets/GridModel.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QScrollBar>
#include <QTest>

using namespace zentrix;
using namespace zentrix::gui;
using namespace zentrix::gui::testing;

class CataloguesTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    std::unique_ptr<store::Database> db;

    static bool edit(DataGrid* grid, qint64 id, const QString& field, const QString& text)
    {
        auto* model = grid->findChild<GridModel*>();
        return model && model->setData(model->index(model->rowOf(id), model->columnOf(field)), text, Qt::EditRole);
    }

    std::int64_t count(const char* sql) { return db->scalar<std::int64_t>(sql).value_or(-1); }

private slots:
    void init()
    {
        db = openShippedCopy(dir);
        QVERIFY(db);
    }

    void cleanup() { db.reset(); }

    void theNaturalCatalogueSearchesAndForgetsTheSearchOnClosing()
    {
        const auto all = count("SELECT count(*) FROM t_list_natural_sprav");
        {
            FertilizerCatalogueDialog dialog(*db, catalogues::Catalogue::Natural);
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Katalog nawozów naturalnych"));
            dialog.show();
            QTest::qWait(20);
            DataGrid* grid = dialog.grid();
            QVERIFY(grid->isSearchPanelVisible());
            QCOMPARE(grid->shownRowIds().size(), all);
            QCOMPARE(grid->cellText(11001, QStringLiteral("P")), QStringLiteral("2,80"));
            // What the catalogue does not have is "brak danych", not 0,00: no N anywhere (it comes
            // from the herd), no P for slurry 14001.
            for (const auto& [id, column] : {std::pair{11001, "N"}, std::pair{14001, "P"}, std::pair{14001, "Ca"}}) {
                const auto style = grid->cellStyle(id, QString::fromLatin1(column));
                QCOMPARE(style.text.value_or(QString()), QStringLiteral("brak danych"));
                QCOMPARE(style.background, QColor(255, 204, 204));
            }
            QVERIFY(!grid->cellStyle(11001, QStringLiteral("P")).text);
            QVERIFY(saveScreenshot(&dialog, QStringLiteral("catalogue-natural.png")));
            grid->setSearchText(QStringLiteral("świnie"));
            const auto found = grid->shownRowIds().size();
            QVERIFY(found > 0 && found < all);
            dialog.reject();
            QVERIFY(grid->searchText().isEmpty());
            QCOMPARE(grid->shownRowIds().size(), all);
        }
        FertilizerCatalogueDialog again(*db, catalogues::Catalogue::Natural);
        QCOMPARE(again.grid()->shownRowIds().size(), all);
    }

    void theMineralDialogAnsweredNoOnANewRowLeavesNothing()
    {
        const auto before = count("SELECT count(*) FROM t_list_mineral_sprav");
        FertilizerCatalogueDialog dialog(*db, catalogues::Catalogue::Mineral);
        Answers answers;
        answers.answer = false;
        dialog.showEntry = [&](CatalogueEntryDialog& d) {
            QCOMPARE(d.windowTitle(), QStringLiteral("Nawozy mineralne"));
            d.edit(QStringLiteral("Name"))->setText(QStringLiteral("Nawóz próbny"));
            d.reject();
        };
        dialog.addCommand()->trigger();
        QCOMPARE(answers.asked, QStringList{QStringLiteral("Czy chcesz zapisać wprowadzone dane?")});
        QCOMPARE(count("SELECT count(*) FROM t_list_mineral_sprav"), before);

        // Yes stores the row; a value the field cannot take is named and keeps the dialog open.
        answers.answer = true;
        dialog.showEntry = [&](CatalogueEntryDialog& d) {
            d.show();
            d.edit(QStringLiteral("Name"))->setText(QStringLiteral("Nawóz próbny"));
            QTest::keyClicks(d.edit(QStringLiteral("N")), QStringLiteral("3x"));
            QVERIFY(!d.saveAndClose());
            QVERIFY(d.isVisible());
            QCOMPARE(answers.shown.last(), QStringLiteral("Nieprawidłowa wartość pola \"Poziom azotu (kg/100kg)\": \"3x\" nie "
                                                          "jest liczbą."));
            QCOMPARE(count("SELECT count(*) FROM t_list_mineral_sprav"), before);
            d.edit(QStringLiteral("N"))->setText(QStringLiteral("33,5"));
            QTest::qWait(20);
            QVERIFY(saveScreenshot(&d, QStringLiteral("catalogue-mineral-entry.png")));
            QVERIFY(d.saveAndClose());
        };
        dialog.addRow();
        QCOMPARE(count("SELECT count(*) FROM t_list_mineral_sprav"), before + 1);
        const auto id = dialog.grid()->currentRowId();
        QVERIFY(id);
        QCOMPARE(dialog.grid()->cellText(*id, QStringLiteral("Name")), QStringLiteral("Nawóz próbny"));
        QCOMPARE(dialog.grid()->cellText(*id, QStringLiteral("N")), QStringLiteral("33,50"));
        dialog.show();
        QTest::qWait(20);
        QVERIFY(saveScreenshot(&dialog, QStringLiteral("catalogue-mineral.png")));

        // Deleting asks first.
        answers.answer = false;
        dialog.deleteCommand()->trigger();
        QCOMPARE(answers.asked.last(), QStringLiteral("Czy na pewno chcesz usunąć informacje?"));
        QCOMPARE(count("SELECT count(*) FROM t_list_mineral_sprav"), before + 1);
        answers.answer = true;
        dialog.deleteCommand()->trigger();
        QCOMPARE(count("SELECT count(*) FROM t_list_mineral_sprav"), before);
    }

    void theNaturalDialogAsksForANewRowAndKeepsItsChoices()
    {
        FertilizerCatalogueDialog dialog(*db, catalogues::Catalogue::Natural);
        Answers answers;
        dialog.showEntry = [&](CatalogueEntryDialog& d) {
            QCOMPARE(d.windowTitle(), QStringLiteral("Nawozy naturalne"));
            QComboBox* kind = d.choice(QStringLiteral("id_type"));
            QVERIFY(kind);
            QStringList kinds;
            for (int i = 0; i < kind->count(); ++i)
                kinds << kind->itemText(i);
            QCOMPARE(kinds, (QStringList{QString(), QStringLiteral("Plynny"), QStringLiteral("Staly")}));
            kind->setCurrentIndex(2);
            d.edit(QStringLiteral("name"))->setText(QStringLiteral("Kompost"));
            d.show();
            QTest::qWait(20);
            QVERIFY(saveScreenshot(&d, QStringLiteral("catalogue-natural-entry.png")));
            d.reject(); // the close box on a new row asks as for an edited one
        };
        dialog.addRow();
        QCOMPARE(answers.asked, QStringList{QStringLiteral("Czy chcesz zapisać wprowadzone dane?")});
        QCOMPARE(count("SELECT count(*) FROM t_list_natural_sprav WHERE name = 'Kompost' AND id_type = 1"), 1);

        // An existing row closed unchanged asks nothing.
        dialog.showEntry = [&](CatalogueEntryDialog& d) { d.reject(); };
        dialog.editRow(11001);
        QCOMPARE(answers.asked.size(), 1);
    }

    void onlySevenGroupsChangeTheirKindOfDroppings()
    {
        AnimalGroupCatalogueDialog dialog(*db);
        dialog.resize(600, 700);
        dialog.show();
        QTest::qWait(20);
        DataGrid* grid = dialog.grid();
        const QString kind = QStringLiteral("chk_pom_odch");
        QVERIFY(!grid->isCellEditable(1, kind));
        QVERIFY(grid->cellText(1, kind).isEmpty());
        QCOMPARE(grid->cellStyle(1, kind).background, QApplication::palette().color(QPalette::Midlight));
        QVERIFY(!grid->isCellEditable(1, QStringLiteral("name")));
        QVERIFY(grid->isCellEditable(19, kind));
        QVERIFY(!grid->cellText(19, kind).isEmpty());
        QVERIFY(saveScreenshot(&dialog, QStringLiteral("catalogue-groups.png")));

        dialog.setKind(19, QStringLiteral("Gnojowica"));
        QCOMPARE(grid->cellText(19, kind), QStringLiteral("Gnojowica"));
        QCOMPARE(db->scalar<std::int64_t>("SELECT chk_pom_odch FROM t_group_animal WHERE id = 19"), 0);
        Answers answers;
        QVERIFY(edit(grid, 19, kind, QStringLiteral("Odchody stałe")));
        QCOMPARE(db->scalar<std::int64_t>("SELECT chk_pom_odch FROM t_group_animal WHERE id = 19"), 1);
        QVERIFY(answers.shown.isEmpty());
        QVERIFY(edit(grid, 19, kind, QStringLiteral("Obornik")));
        QCOMPARE(answers.shown.size(), 1);
        QCOMPARE(db->scalar<std::int64_t>("SELECT chk_pom_odch FROM t_group_animal WHERE id = 19"), 1);
    }

    void cropCoefficientsAreEnteredInPlaceAndTheRecalculationWaitsForTheRegister()
    {
        const auto fy = addFarm(*db);
        FarmScope scope;
        scope.set(fy);
        auto dialog = ReferenceCatalogueDialog::crops(*db, &scope);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Katalog upraw"));
        QCOMPARE(dialog->pages().size(), 1);
        DataGrid* grid = dialog->pages().front()->grid();
        QCOMPARE(grid->cellText(1, QStringLiteral("name")), QStringLiteral("Pszenica ozima"));
        QCOMPARE(grid->cellText(1, QStringLiteral("P2O5_coef")), QStringLiteral("0,912"));
        QCOMPARE(grid->cellText(1, QStringLiteral("pobr_skladnik")), QStringLiteral("27"));
        // Flax has no uptake group, so no phosphorus multiplier.
        QCOMPARE(grid->cellText(19, QStringLiteral("name")), QStringLiteral("Len oleisty i włóknisty"));
        QCOMPARE(grid->cellText(19, QStringLiteral("P2O5_coef")), QStringLiteral("brak danych"));
        QCOMPARE(grid->cellStyle(19, QStringLiteral("P2O5_coef")).background, QColor(255, 204, 204));
        // A multiplier shipped as 1 "bez korekty" says so in its tooltip.
        QVERIFY(grid->cellStyle(1, QStringLiteral("CaO_coef")).toolTip.startsWith(QStringLiteral("Bez korekty:")));
        QVERIFY(!grid->cellStyle(1, QStringLiteral("P2O5_coef")).toolTip.contains(QStringLiteral("bez korekty")));
        QVERIFY(!grid->isCellEditable(1, QStringLiteral("name")));
        dialog->show();
        QTest::qWait(20);
        QVERIFY(saveScreenshot(dialog.get(), QStringLiteral("catalogue-crops.png")));

        Answers answers;
        QVERIFY(edit(grid, 19, QStringLiteral("P2O5_coef"), QStringLiteral("abc")));
        QCOMPARE(answers.shown.size(), 1);
        QVERIFY(answers.shown.last().contains(QStringLiteral("\"Współczynnik uprawy - fosfor (P2O5)\"")));
        QVERIFY(!db->scalar<double>("SELECT P2O5_coef FROM t_culture WHERE id = 19"));
        QVERIFY(edit(grid, 19, QStringLiteral("P2O5_coef"), QStringLiteral("1,15")));
        QCOMPARE(db->scalar<double>("SELECT P2O5_coef FROM t_culture WHERE id = 19").value_or(-1), 1.15);
        QCOMPARE(grid->cellText(19, QStringLiteral("P2O5_coef")), QStringLiteral("1,15"));
        QVERIFY(!grid->cellStyle(19, QStringLiteral("P2O5_coef")).background.isValid());
        // Without a register recalculation handed in, nothing is asked.
        QVERIFY(answers.asked.isEmpty());

        // Given a recalculation, the changes offer it once, when the catalogue closes.
        std::optional<app::FarmYear> recalculated;
        auto offering = ReferenceCatalogueDialog::crops(
            *db, &scope, [&](store::Database&, app::FarmYear f) { recalculated = f; });
        offering->show();
        QVERIFY(edit(offering->pages().front()->grid(), 1, QStringLiteral("K2O_coef"), QStringLiteral("0,9")));
        QVERIFY(edit(offering->pages().front()->grid(), 1, QStringLiteral("MgO_coef"), QStringLiteral("0,3")));
        QVERIFY(edit(offering->pages().front()->grid(), 2, QStringLiteral("CaO_coef"), QStringLiteral("1,2")));
        QVERIFY(answers.asked.isEmpty());
        QVERIFY(offering->hasChanges());
        offering->close();
        QCOMPARE(answers.asked, QStringList{QString::fromUtf8(kReferenceRecalculationQuestion)});
        QVERIFY(recalculated && *recalculated == fy);

        // Opened and closed without a change: nothing is asked.
        recalculated.reset();
        auto unchanged = ReferenceCatalogueDialog::crops(
            *db, &scope, [&](store::Database&, app::FarmYear f) { recalculated = f; });
        unchanged->show();
        QVERIFY(!edit(unchanged->pages().front()->grid(), 1, QStringLiteral("name"), QStringLiteral("Owies")));
        unchanged->close();
        QCOMPARE(answers.asked.size(), 1);
        QVERIFY(!recalculated);
    }

    // Typing a value and leaving it with Tab stores it, moves to the next column and keeps the
    // rows where they were: far down the list the grid does not jump back to the top.
    void anEditEndedWithTabMovesOnAndKeepsThePlace()
    {
        auto dialog = ReferenceCatalogueDialog::crops(*db, nullptr);
        dialog->resize(1250, 400);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        DataGrid* grid = dialog->pages().front()->grid();
        const auto ids = grid->shownRowIds();
        QVERIFY(ids.size() > 20);
        const qint64 low = ids[ids.size() - 3];
        QVERIFY(grid->setCurrentCell(low, QStringLiteral("P2O5_coef")));
        auto* view = grid->view();
        view->scrollTo(view->currentIndex());
        QTest::qWait(20);
        const int scrolled = view->verticalScrollBar()->value();
        QVERIFY(scrolled > 0);

        QTest::keyClick(view, Qt::Key_F2);
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY(editor);
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("1,25"));
        QTest::keyClick(editor, Qt::Key_Tab);
        QTest::qWait(20);
        QCOMPARE(db->scalar<double>("SELECT P2O5_coef FROM t_culture WHERE id = ?1", static_cast<std::int64_t>(low))
                     .value_or(-1),
                 1.25);
        QCOMPARE(grid->currentRowId(), std::optional<qint64>(low));
        QCOMPARE(grid->currentField(), QStringLiteral("K2O_coef"));
        QCOMPARE(view->verticalScrollBar()->value(), scrolled);
        QCOMPARE(grid->cellText(low, QStringLiteral("P2O5_coef")), QStringLiteral("1,25"));
    }

    void soilTablesHaveOnePageEach()
    {
        auto dialog = ReferenceCatalogueDialog::soils(*db, nullptr);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Katalog gleb i zasobności"));
        QCOMPARE(dialog->tabs()->count(), 6);
        QStringList names;
        for (auto* p : dialog->pages())
            names << p->objectName();
        QCOMPARE(names, (QStringList{QStringLiteral("t_soil_category"), QStringLiteral("t_content_comp"),
                                     QStringLiteral("t_type_acidity"), QStringLiteral("t_type_plant"),
                                     QStringLiteral("t_group_culture_all"), QStringLiteral("t_group_ob_przed")}));
        dialog->show();
        for (int i = 0; i < dialog->tabs()->count(); ++i) {
            dialog->tabs()->setCurrentIndex(i);
            QTest::qWait(20);
            QVERIFY(saveScreenshot(dialog.get(), QStringLiteral("catalogue-soils-%1.png").arg(names[i])));
        }
        // The uptake groups are named and the soil variants explained.
        DataGrid* uptake = dialog->pages()[4]->grid();
        QCOMPARE(uptake->cellText(1, QStringLiteral("name")), QStringLiteral("Zboża (ziarno i słoma)"));
        QCOMPARE(uptake->cellText(5, QStringLiteral("name")), QStringLiteral("Soja"));
        QVERIFY(dialog->pages()[4]->note());
        QVERIFY(dialog->pages().front()->note());
        QVERIFY(dialog->pages().front()->note()->text().contains(QStringLiteral("„wariant 2”–„wariant 5”")));
        QVERIFY(!dialog->pages()[1]->note());

        // The soil category's mineral-nitrogen factor takes a share from 0 to 1.
        Answers answers;
        DataGrid* soil = dialog->pages().front()->grid();
        QVERIFY(edit(soil, 1, QStringLiteral("coef_n"), QStringLiteral("1,5")));
        QCOMPARE(answers.shown.size(), 1);
        QCOMPARE(db->scalar<double>("SELECT coef_n FROM t_soil_category WHERE id = 1").value_or(-1), 0.2);
    }

    void aRecalculationMessageNamesTheCatalogueRowAndOpensTheCatalogueThere()
    {
        // Winter wheat has no lime factor: the parcel's lime requirement cannot be computed.
        writePlanReference(*db);
        const auto fy = addFarm(*db);
        const auto parcel = addParcel(*db, fy, "A", "1", 2.0, kWheat, 6.0);
        const auto report = plan::recalcParcel(*db, parcel);
        QVERIFY(!report.complete());
        const auto* place = plan::firstCataloguePlace(report);
        QVERIFY(place);

        // The warning's offered button, chosen or not; what it showed is recorded.
        QStringList summaries, shown, offered;
        bool takeOffer = true;
        RecalcReportShow::handler() = [&](QWidget*, const QString& summary, const QString& details,
                                          const QString& action) {
            summaries << summary;
            shown << details;
            offered << action;
            return takeOffer;
        };
        bool opened = false;
        whenModal<ReferenceCatalogueDialog>([&](ReferenceCatalogueDialog& d) {
            opened = true;
            QVERIFY(saveScreenshot(&d, QStringLiteral("recalculation-message-catalogue.png")));
            // The page of the value, its row current.
            ReferenceTablePage* shown = d.tabs() ? qobject_cast<ReferenceTablePage*>(d.tabs()->currentWidget())
                                                 : d.pages().front();
            QVERIFY(shown);
            QCOMPARE(shown->objectName(), QString::fromStdString(place->table));
            QCOMPARE(shown->grid()->currentRowId(), std::optional<qint64>(place->rowId));
        });
        showRecalcReport(nullptr, *db, report);
        QVERIFY(opened);
        QCOMPARE(offered, QStringList{QStringLiteral("Otwórz katalog")});
        QCOMPARE(shown.size(), 1);
        // One line per parcel above the details.
        QCOMPARE(summaries.front(), QStringLiteral("Nie wszystkie wartości udało się obliczyć; są puste (brak danych).\n"
                                                   "Działka A: nie obliczono 1 wartości (\"CaO (t/ha)\")."));
        const QString text = shown.front();
        QVERIFY2(text.contains(QStringLiteral("Działka A: \"CaO (t/ha)\" – brak wartości: Katalog upraw → Uprawa "
                                              "\"Pszenica ozima\" → Współczynnik uprawy - wapń (CaO)")),
                 qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("t_culture")) && !text.contains(QStringLiteral("CaO_coef")),
                 qPrintable(text));

        // The offer declined: the warning alone, no catalogue.
        takeOffer = false;
        showRecalcReport(nullptr, *db, report);
        QCOMPARE(shown.size(), 2);
        QVERIFY(!QApplication::activeModalWidget());
        RecalcReportShow::handler() = [](QWidget*, const QString&, const QString&, const QString&) { return false; };
    }
};

QTEST_MAIN(CataloguesTest)
#include "test_catalogues.moc"
