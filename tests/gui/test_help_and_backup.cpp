// The guide behind F1 ("Pomoc → Podręcznik" and each dialog's own chapter) and the database
// copies of the "Opcje" menu.
#include "gui_support.h"

#include "app/AddClientDialog.h"
#include "app/Help.h"
#include "app/MainWindow.h"
#include "app/locations.h"
#include "maintenance/BackupCommands.h"
#include "plan/MineralFertilizerDialog.h"
#include "plan/ParcelDialog.h"
#include "plan/farm_fertilizers.h"
#include "plan/plan_import.h"
#include "plan/recalc_all.h"
#include "reports/AboutDialog.h"
#include "reports/ReportPreview.h"
#include "widgets/DataGrid.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <fstream>

using namespace zentrix;
using namespace zentrix::gui;
using namespace zentrix::gui::testing;

class HelpAndBackupTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    std::unique_ptr<store::Database> db;
    QStringList opened;

    static QString page(const QString& address) { return QUrl(address).fileName(); }

    std::int64_t clients() { return db->scalar<std::int64_t>("SELECT count(*) FROM t_info").value_or(-1); }

private slots:
    void init()
    {
        db = openShippedCopy(dir);
        QVERIFY(db);
        opened.clear();
        Previews::instance().open = [this](const QString& address) { opened << address; };
    }

    void cleanup() { db.reset(); }

    void f1OpensTheChapterOfTheWindow()
    {
        Answers answers;
        const app::FarmYear farm = addFarm(*db);
        // The farm of the guide's pictures, on the shipped data only: the parcels of the guide's
        // sample file (renamed to the farm's number, as the guide tells), one planned yield and a
        // mineral fertilizer of the shipped catalogue.
        const QString sample = dir.filePath(QStringLiteral("123456781_dzialki.csv"));
        QVERIFY(QFile::copy(QStringLiteral(ZENTRIX_GUIDE_SAMPLES "/123456781_dzialki.csv"), sample));
        plan::stageParcelFile(*db, farm, sample.toStdString());
        QCOMPARE(plan::createParcelsFromStaging(*db, farm, false).created, 3);
        db->exec("UPDATE t_plan_nawozovy SET plon_t = CASE rol_dz WHEN 'A' THEN 6 ELSE 3.5 END, id_type_plant = 1 "
                 "WHERE id_info = ?1 AND rol_dz IN ('A', 'B')",
                 farm.clientId);
        auto mineral = plan::MineralFertilizerRow::create(*db, farm);
        mineral.set("Name", "Saletrzak");
        mineral.set("col", "500");
        mineral.save([](std::string_view) { return false; });
        // 50 dairy cows on deep litter, as typed in the herd row window.
        db->exec("INSERT INTO t_obrot_stada (id_info, id_year, id_type_animal, stan_na_pocz, Il_mies_grup, "
                 "gl_ob_col_sr) VALUES (?1, ?2, 3, 50, 12, 50)",
                 farm.clientId, farm.yearId);
        // "Przelicz": the figures are up to date, so the pictures show no out-of-date bar.
        plan::recalcFarmYear(*db, farm);
        MainWindow w(*db, nullptr,
                     {dir.filePath(QStringLiteral("grids.ini")), dir.filePath(QStringLiteral("panels.ini"))});
        QVERIFY(w.initialise());
        w.resize(1200, 800);
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QTRY_COMPARE(w.clientId(), farm.clientId);

        QAction* guide = w.command(QStringLiteral("Podręcznik"));
        QVERIFY(guide);
        QCOMPARE(guide->shortcut(), QKeySequence(Qt::Key_F1));
        bool inHelpMenu = false;
        for (QAction* menu : w.menuBar()->actions())
            if (menu->text() == QStringLiteral("Pomoc") && menu->menu())
                inHelpMenu = menu->menu()->actions().contains(guide);
        QVERIFY(inHelpMenu);

        // The copies are commands of the "Opcje" menu.
        QMenu* options = nullptr;
        for (QAction* menu : w.menuBar()->actions())
            if (menu->text() == QStringLiteral("Opcje"))
                options = menu->menu();
        QVERIFY(options);
        QStringList entries;
        for (QAction* a : options->actions())
            entries << a->text();
        QVERIFY2(entries.contains(QStringLiteral("Kopia zapasowa bazy…")), qPrintable(entries.join(u'|')));
        QVERIFY2(entries.contains(QStringLiteral("Przywróć z kopii…")), qPrintable(entries.join(u'|')));
        options->popup(w.mapToGlobal(QPoint(0, 0)));
        QVERIFY(QTest::qWaitForWindowExposed(options));
        QVERIFY(saveScreenshot(options, QStringLiteral("options-menu.png")));
        options->hide();

        // The main window: the chapter of the tab in front; on "Nawozy w gospodarstwie" that of its
        // page in front. The guide's pictures of the tabs are taken here, on the shipped data.
        struct Case {
            const char* tab;
            const char* subTab; // a page of "Nawozy w gospodarstwie", or nullptr
            const char* page;
            const char* shot;   // the guide's picture of the window, or nullptr
            int row = 0;        // the parcel made current in the register before its picture
        };
        const Case cases[] = {
            {"Informacje o gospodarstwie", nullptr, "klienci.html", nullptr},
            {"Obrót stada", nullptr, "stado.html", "guide-herd.png"},
            {"Nawozy w gospodarstwie", " Nawozy naturalne ", "stado.html", nullptr},
            {"Nawozy w gospodarstwie", " Nawozy mineralne ", "nawozy-mineralne.html", "guide-mineral-fertilizers.png"},
            {"Nawozy w gospodarstwie", "Składowanie nawozów naturalnych", "przechowywanie.html", nullptr},
            {"Nawozy w gospodarstwie", "Umowy zbycia nawozów naturalnych", "umowy.html", nullptr},
            {"Plan nawożenia", nullptr, "plan.html", "guide-plan.png"},
            // The rape parcel: its nitrogen balance waits for a value the shipped data lacks.
            {"Rejestr nawożenia", nullptr, "rejestr.html", "guide-register.png", 1},
        };
        for (const Case& c : cases) {
            for (int i = 0; i < w.tabs()->count(); ++i)
                if (w.tabs()->tabText(i) == QString::fromUtf8(c.tab))
                    w.tabs()->setCurrentIndex(i);
            QCOMPARE(w.tabs()->tabText(w.tabs()->currentIndex()), QString::fromUtf8(c.tab));
            if (c.subTab) {
                QTabWidget* inner = w.fertilizerTabs();
                QVERIFY(inner);
                for (int i = 0; i < inner->count(); ++i)
                    if (inner->tabText(i) == QString::fromUtf8(c.subTab))
                        inner->setCurrentIndex(i);
                QCOMPARE(inner->tabText(inner->currentIndex()), QString::fromUtf8(c.subTab));
            }
            opened.clear();
            QTest::keyClick(&w, Qt::Key_F1);
            QCOMPARE(opened.size(), 1);
            QVERIFY2(page(opened.front()) == QString::fromUtf8(c.page), qPrintable(opened.front()));
            // The page is there: the build made the guide.
            QVERIFY2(QFile::exists(QUrl(opened.front()).toLocalFile()), qPrintable(opened.front()));
            if (c.row) {
                auto* registerGrid = w.findChild<DataGrid*>(QStringLiteral("DBGrid_rn"));
                QVERIFY(registerGrid);
                QVERIFY(registerGrid->shownRowIds().size() > c.row);
                registerGrid->setCurrentRowId(registerGrid->shownRowIds().at(c.row));
            }
            if (c.shot)
                QVERIFY(saveScreenshot(&w, QString::fromUtf8(c.shot)));
        }
        // The register's picture shows what "brak danych" looks like: the rape's nitrogen balance
        // needs the nitrogen uptake of its crop group, which the shipped data does not have.
        auto* results = w.findChild<DataGrid*>(QStringLiteral("parcelResults"));
        QVERIFY(results);
        QString balance;
        for (const qint64 id : results->shownRowIds())
            if (results->cellText(id, QStringLiteral("label")) == QStringLiteral("Bilans N (kg/ha)"))
                balance = results->cellText(id, QStringLiteral("value"));
        QCOMPARE(balance, QStringLiteral("brak danych"));
        QVERIFY(answers.shown.isEmpty());

        // The pictures show the sample's parcels as imported: its crop names matched to the list
        // ("Rzepak ozimy" is "Rzepak"), and the mineral fertilizer with the catalogue's contents.
        auto* planGrid = w.findChild<DataGrid*>(QStringLiteral("DBGrid_pn"));
        QVERIFY(planGrid);
        QCOMPARE(planGrid->shownRowIds().size(), 3);
        QStringList crops;
        for (const qint64 id : planGrid->shownRowIds())
            crops << planGrid->cellText(id, QStringLiteral("uprawa"));
        QCOMPARE(crops, (QStringList{QStringLiteral("Pszenica ozima"), QStringLiteral("Rzepak"),
                                     QStringLiteral("Kukurydza na ziarno")}));
        auto* mineralGrid = w.findChild<DataGrid*>(QStringLiteral("DBGridEh3"));
        QVERIFY(mineralGrid);
        QCOMPARE(mineralGrid->shownRowIds().size(), 1);
        QCOMPARE(mineralGrid->cellText(mineralGrid->shownRowIds().front(), QStringLiteral("N")), QStringLiteral("27,00"));

        // The parcel window of the sample's wheat, as the guide shows it.
        {
            const qint64 wheat = planGrid->shownRowIds().front();
            ParcelDialog parcel(*db, farm, wheat, &w);
            parcel.show();
            QVERIFY(QTest::qWaitForWindowExposed(&parcel));
            QVERIFY(saveScreenshot(&parcel, QStringLiteral("guide-parcel-window.png")));
            parcel.close();
        }

        // A dialog's F1 opens the dialog's own chapter.
        HelpKey key;
        qApp->installEventFilter(&key);
        AboutDialog about(*db, &w);
        about.show();
        QVERIFY(QTest::qWaitForWindowActive(&about));
        opened.clear();
        QTest::keyClick(&about, Qt::Key_F1);
        QCOMPARE(opened.size(), 1);
        QCOMPARE(page(opened.front()), QStringLiteral("kopie-zapasowe.html"));
        about.close();

        // The mineral fertilizer's window opens the chapter of the farm's mineral fertilizers.
        MineralFertilizerDialog mineralWindow(*db, farm, std::nullopt, &w);
        mineralWindow.show();
        QVERIFY(QTest::qWaitForWindowActive(&mineralWindow));
        opened.clear();
        QTest::keyClick(&mineralWindow, Qt::Key_F1);
        QCOMPARE(opened.size(), 1);
        QCOMPARE(page(opened.front()), QStringLiteral("nawozy-mineralne.html"));
        mineralWindow.close();

        AddClientDialog add(*db, &w);
        add.show();
        QVERIFY(QTest::qWaitForWindowActive(&add));
        opened.clear();
        QTest::keyClick(add.identEdit(), Qt::Key_F1);
        QCOMPARE(opened.size(), 1);
        QCOMPARE(page(opened.front()), QStringLiteral("klienci.html"));
        add.close();
        qApp->removeEventFilter(&key);

        // The contents page, and every chapter a window points at, exist.
        QVERIFY(QFile::exists(QUrl(guideAddress()).toLocalFile()));
        for (const char* chapter : {"pierwsze-uruchomienie", "klienci", "stado", "przechowywanie", "plan",
                                    "nawozy-mineralne", "rejestr", "obliczenia", "zmiany-grupowe", "importy",
                                    "umowy", "wydruki", "wspolczynniki", "kopie-zapasowe", "wiersz-polecen"})
            QVERIFY2(QFile::exists(QUrl(guideAddress(QString::fromUtf8(chapter))).toLocalFile()), chapter);
    }

    // Without xdg-open (no xdg-utils) F1 used to do nothing and say nothing: the window's own
    // opener says that nothing started. Here nothing can start: the offscreen platform opens no
    // document, and on a real display the emptied PATH holds no xdg-open.
    void whenNoProgramOpensTheGuideTheWindowSaysSo()
    {
        QTemporaryDir emptyPath;
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", emptyPath.path().toLocal8Bit());
        Answers answers;
        const QString address = guideAddress(QStringLiteral("klienci"));
        Previews::standard().open(address);
        qputenv("PATH", path);
        QCOMPARE(answers.shown, QStringList{QString::fromUtf8(kNothingOpenedText).arg(address)});
        QVERIFY(answers.shown.front().contains(QStringLiteral("xdg-utils")));
    }

    void theUsersDataFolderIsTheOneQtNamesForThisProgram()
    {
        // The window and the command line compute it alike; Qt's rules give the same folder.
        qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("xdg")).toUtf8());
        const auto ours = app::userDataFolder(app::Environment::fromEnvironment());
        QCOMPARE(QString::fromStdString(ours.string()),
                 QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/zentrix"));
        qunsetenv("XDG_DATA_HOME");
        QCOMPARE(QString::fromStdString(app::userDataFolder(app::Environment::fromEnvironment()).string()),
                 QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/zentrix"));
    }

    void backupAndRestoreRoundTripAndRefuseAFileThatIsNoCopy()
    {
        Answers answers;
        const QString copy = dir.filePath(QStringLiteral("kopia.db"));
        QVERIFY(backupDatabaseTo(nullptr, *db, copy));
        QCOMPARE(answers.shown.size(), 1);
        QVERIFY(answers.shown.front().contains(copy));
        QVERIFY(suggestedBackupFile(*db).startsWith(dir.filePath(QStringLiteral("kopie/db-"))));

        addFarm(*db);
        const auto withFarm = clients();

        // "Nie" to the question: nothing happens.
        answers.answer = false;
        QVERIFY(!restoreDatabaseFrom(nullptr, *db, copy));
        QCOMPARE(answers.asked, QStringList{kAskRestore});
        QCOMPARE(clients(), withFarm);

        // A file that is no copy: said, and nothing changes.
        answers.answer = true;
        answers.shown.clear();
        std::ofstream(dir.filePath(QStringLiteral("lista.db")).toStdString()) << "WOJ;POW;GMI\n";
        QVERIFY(!restoreDatabaseFrom(nullptr, *db, dir.filePath(QStringLiteral("lista.db"))));
        QCOMPARE(answers.shown.size(), 1);
        QVERIFY2(answers.shown.front().contains(QStringLiteral("nie jest kopią bazy danych programu")),
                 qPrintable(answers.shown.front()));
        QCOMPARE(clients(), withFarm);

        // The copy: the farm added after it is gone, and the database as it was is set aside.
        answers.shown.clear();
        QVERIFY(restoreDatabaseFrom(nullptr, *db, copy));
        QCOMPARE(clients(), withFarm - 1);
        QCOMPARE(answers.shown.size(), 1);
        QVERIFY(answers.shown.front().contains(dir.filePath(QStringLiteral("kopie/przed-przywroceniem-"))));
    }
};

QTEST_MAIN(HelpAndBackupTest)
#include "test_help_and_backup.moc"
