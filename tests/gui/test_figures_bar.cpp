// The window tells the adviser when a farm-year's figures are out of date: a bar above the
// client's tabs with "Przelicz", and a mark on the client in the list.

#include "gui_support.h"

#include "app/ClientListPanel.h"
#include "app/FiguresBar.h"
#include "app/MainWindow.h"
#include "plan/figures_state.h"
#include "plan/recalc_all.h"

#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace zentrix;
using namespace zentrix::gui;
using namespace zentrix::gui::testing;

class FiguresBarTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    std::unique_ptr<store::Database> db;
    app::FarmYear fy;

    OptionsFiles options() const
    {
        return {dir.filePath(QStringLiteral("grids.ini")), dir.filePath(QStringLiteral("panels.ini"))};
    }

private slots:
    // Each case: a fresh copy with one farm of 50 dairy cows on deep litter.
    void init()
    {
        db = openShippedCopy(dir);
        QVERIFY(db);
        fy = addFarm(*db);
        db->exec("INSERT INTO t_obrot_stada (id_info, id_year, id_type_animal, stan_na_pocz, Il_mies_grup, "
                 "gl_ob_col_sr) VALUES (?1, ?2, 3, 50, 12, 50)",
                 fy.clientId, fy.yearId);
    }

    void theBarAndTheMarkFollowTheFiguresAndPrzeliczBringsThemUpToDate()
    {
        Answers answers;
        QVERIFY(db);
        plan::recalcFarmYear(*db, fy);
        QVERIFY(plan::figuresState(*db, fy)->current());

        MainWindow w(*db, nullptr, options());
        QVERIFY(w.initialise());
        w.resize(1366, 768);
        w.show();
        QTRY_COMPARE(w.clientId(), fy.clientId);
        FiguresBar* bar = w.figuresBar();
        QVERIFY(bar);
        QVERIFY(!bar->isVisible());
        QVERIFY(!w.clientList()->staleMarked(fy.clientId));

        // Another program (or another tab) changes the herd: the record is marked by the database,
        // the bar and the list show it.
        db->exec("UPDATE t_obrot_stada SET gl_ob_col_sr = 80 WHERE id_info = ?1", fy.clientId);
        bar->refresh();
        QVERIFY(bar->isVisible());
        QVERIFY2(bar->text().startsWith(QStringLiteral("Obliczenia nieaktualne od ")), qPrintable(bar->text()));
        QVERIFY2(bar->text().contains(QStringLiteral("obrót stada")), qPrintable(bar->text()));
        QVERIFY(bar->text().endsWith(QStringLiteral(" — Przelicz")));
        QVERIFY(w.clientList()->staleMarked(fy.clientId));
        QVERIFY(saveScreenshot(&w, QStringLiteral("figures-out-of-date.png")));

        const double before =
            db->scalar<double>("SELECT gl_ob_og_v_naw FROM t_obrot_stada WHERE id_info = ?1", fy.clientId).value_or(-1);
        QTest::mouseClick(bar->recalcButton(), Qt::LeftButton);
        QVERIFY(!bar->isVisible());
        QVERIFY(!w.clientList()->staleMarked(fy.clientId));
        QVERIFY(plan::figuresState(*db, fy)->current());
        const double after =
            db->scalar<double>("SELECT gl_ob_og_v_naw FROM t_obrot_stada WHERE id_info = ?1", fy.clientId).value_or(-1);
        QVERIFY2(after > before, "the herd's nitrogen follows the 80 head");
    }

    void aFailingRecalculationIsShownAndKeepsTheMark()
    {
        Answers answers;
        QVERIFY(db);
        // A file damaged for this farm: its herd row cannot be written.
        db->execScript("CREATE TRIGGER damaged BEFORE UPDATE ON t_obrot_stada BEGIN "
                       "SELECT RAISE(ABORT, 'uszkodzony wiersz obrotu stada'); END;");
        MainWindow w(*db, nullptr, options());
        QVERIFY(w.initialise());
        w.show();
        QTRY_COMPARE(w.clientId(), fy.clientId);
        FiguresBar* bar = w.figuresBar();
        bar->refresh();
        QVERIFY(bar->isVisible());
        QTest::mouseClick(bar->recalcButton(), Qt::LeftButton);
        QVERIFY(!answers.shown.isEmpty());
        QCOMPARE(answers.shown.last(), QStringLiteral("Nie przeliczono: uszkodzony wiersz obrotu stada"));
        QVERIFY(bar->isVisible());
        QVERIFY(w.clientList()->staleMarked(fy.clientId));
    }
};

QTEST_MAIN(FiguresBarTest)
#include "test_figures_bar.moc"
