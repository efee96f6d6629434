// The guide behind F1 ("Pomoc → Podręcznik" and each dialog's own chapter) and the database
// copies of the "Opcje" menu.
#include "gui_support.h"

#include "app/AddClientDialog.h"
#include "app/Help.h"
#include "app/MainWindow.h"
#include "app/locations.h"
#include "maintenance/BackupCommands.h"
#include "reports/AboutDialog.h"
#include "reports/ReportPreview.h"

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
        addFarm(*db);
        MainWindow w(*db, nullptr,
                     {dir.filePath(QStringLiteral("grids.ini")), dir.filePath(QStringLiteral("panels.ini"))});
        QVERIFY(w.initialise());
        w.resize(1200, 800);
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));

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

        // The main window: the chapter of the tab in front.
        struct Case {
            const char* tab;
            const char* page;
        };
        for (const Case c : {Case{"Informacje o gospodarstwie", "klienci.html"}, Case{"Obrót stada", "stado.html"},
                             Case{"Plan nawożenia", "plan.html"}, Case{"Rejestr nawożenia", "rejestr.html"}}) {
            for (int i = 0; i < w.tabs()->count(); ++i)
                if (w.tabs()->tabText(i) == QString::fromUtf8(c.tab))
                    w.tabs()->setCurrentIndex(i);
            QCOMPARE(w.tabs()->tabText(w.tabs()->currentIndex()), QString::fromUtf8(c.tab));
            opened.clear();
            QTest::keyClick(&w, Qt::Key_F1);
            QCOMPARE(opened.size(), 1);
            QCOMPARE(page(opened.front()), QString::fromUtf8(c.page));
            // The page is there: the build made the guide.
            QVERIFY2(QFile::exists(QUrl(opened.front()).toLocalFile()), qPrintable(opened.front()));
        }
        QVERIFY(answers.shown.isEmpty());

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
        for (const char* chapter : {"pierwsze-uruchomienie", "klienci", "stado", "przechowywanie", "plan", "rejestr",
                                    "zmiany-grupowe", "importy", "umowy", "wydruki", "wspolczynniki",
                                    "kopie-zapasowe", "wiersz-polecen"})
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
