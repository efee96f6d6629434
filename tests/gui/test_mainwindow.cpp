// The main window driven as a user would: clients, the year, the tabs, the layout file.

#include "gui_support.h"
#include "plan_support.h"

#include "app/AddClientDialog.h"
#include "app/ClientListPanel.h"
#include "app/FarmInfoTab.h"
#include "app/HeaderLine.h"
#include "app/MainWindow.h"
#include "app/Startup.h"
#include "app/clients.h"
#include "app/locations.h"
#include "app/log.h"
#include "store/create.h"
#include "store/upgrade.h"
#include "common/FlowToolBar.h"
#include "common/PolishOrder.h"
#include "plan/ParcelDialog.h"
#include "plan/PlanTab.h"
#include "widgets/DataGrid.h"
#include "widgets/GridTableView.h"
#include "widgets/SplitterSizes.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTranslator>

#include <QLockFile>

#include <functional>

#include <sys/wait.h>
#include <unistd.h>

using namespace zentrix;
using namespace zentrix::gui;
using namespace zentrix::gui::testing;
using namespace Qt::StringLiterals;

// Drives the main window through its public accessors against a fresh copy of the shipped database
// for each test. The temporary folder lives as long as the test object, so the layout files
// written by one session can be read by a reopened window in the same test. init removes those
// files first, so every test starts as a first start.
class MainWindowTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // Opened again by init before each test. The window is built on a reference to it, so it must
    // outlive the window.
    std::unique_ptr<store::Database> db;
    // Owned here so a test can close a session and open another with window.reset() followed by
    // open(). A replaced window is destroyed before the next one reads the layout files.
    std::unique_ptr<MainWindow> window;

    // Both layout files sit in the shared temporary folder: "grids.ini" for grid settings and
    // "panels.ini" for panel sizes. Reopening within a test therefore reads what the previous
    // session wrote.
    OptionsFiles options() const
    {
        return {dir.filePath(QStringLiteral("grids.ini")), dir.filePath(QStringLiteral("panels.ini"))};
    }

    // Builds the window on the current database and layout files and stops the whole run through
    // qFatal if initialise() reports failure. It then gives the window a fixed 1400×900 size and
    // shows it. The 20 ms wait lets the queued show and layout events run before the caller
    // measures anything. The returned reference is valid until window is reset or reassigned.
    MainWindow& open()
    {
        window = std::make_unique<MainWindow>(*db, nullptr, options());
        if (!window->initialise())
            qFatal("start-up failed");
        window->resize(1400, 900);
        window->show();
        QTest::qWait(20);
        return *window;
    }

private slots:
    // QtTest runs this before each test function. Removing the layout files makes restoreLayout
    // find nothing unless the test itself has closed a window first.
    void init()
    {
        QFile::remove(options().grids);
        QFile::remove(options().panels);
        db = openShippedCopy(dir);
        QVERIFY(db);
    }

    // The window goes first because it holds a reference to the database; the reverse order would
    // leave it pointing at a destroyed object.
    void cleanup()
    {
        window.reset();
        db.reset();
    }

    // An empty client table leaves the tabs and the print command disabled, with client id 0 and
    // an empty header. Adding the first client through the dialog enables them.
    void emptyDatabaseDisablesTheWorkspaceUntilTheFirstClient()
    {
        // Created before the window so every message or question raised from here on is recorded
        // in shown or asked instead of blocking the test.
        Answers answers;
        auto& w = open();
        QCOMPARE(w.statusText(), QStringLiteral("Program ver. 1.8.11"));
        QCOMPARE(w.windowTitle(), QStringLiteral("Plan nawozowy i rejestr nawożenia azotem"));
        QVERIFY(!w.tabs()->isEnabled());
        QVERIFY(!w.command(QStringLiteral("Wydruki"))->isEnabled());
        QCOMPARE(w.clientId(), 0);
        QVERIFY(w.headerText().isEmpty());
        QCOMPARE(w.clientList()->searchBox()->placeholderText(), QStringLiteral("Wprowadź nazwę klienta"));

        // The add dialog: "Dodaj" waits for the six fields, a wrong number keeps it open.
        AddClientDialog dialog(*db, &w);
        // The button stays disabled until the number, the name, the year and the three address
        // boxes are all filled.
        QVERIFY(!dialog.addButton()->isEnabled());
        // keyClicks types character by character, so the name box's upper-casing is exercised as a
        // user would meet it, as the next check shows.
        QTest::keyClicks(dialog.identEdit(), QStringLiteral("123456789"));
        QTest::keyClicks(dialog.nameEdit(), QStringLiteral("kowalski jan"));
        QCOMPARE(dialog.nameEdit()->text(), QStringLiteral("KOWALSKI JAN"));
        dialog.yearBox()->setCurrentIndex(dialog.yearBox()->findText(QStringLiteral("2025")));
        // The voivodeship is chosen by the id stored as item data rather than by its text.
        dialog.wojBox()->setCurrentIndex(dialog.wojBox()->findData(QVariant::fromValue<qint64>(30)));
        // The year and the voivodeship alone are not enough; the county and commune boxes are
        // still empty.
        QVERIFY(!dialog.addButton()->isEnabled());
        // Index 0 takes the first county offered for the chosen voivodeship. Choosing it fills the
        // commune box that the next line picks from.
        dialog.powBox()->setCurrentIndex(0);
        dialog.gminaBox()->setCurrentIndex(0);
        QVERIFY(dialog.addButton()->isEnabled());
        dialog.show();
        QVERIFY(saveScreenshot(&dialog, QStringLiteral("add-client-dialog.png")));
        // With number 123456789 the click shows the error, leaves the dialog unaccepted and stores
        // no client.
        dialog.addButton()->click();
        QCOMPARE(answers.shown, QStringList{QStringLiteral("Numer identyfikacyjny gospodarstwa jest nieprawidłowy!")});
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(app::listClients(*db, app::ClientFilter::all()).empty());

        // setText replaces the whole field, unlike keyClicks, which would append to the refused
        // number.
        dialog.identEdit()->setText(QStringLiteral("123456781"));
        dialog.addButton()->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // The dialog was built here rather than through the window's own command, so the window is
        // handed the new id directly. This enables the tabs and makes the client current on the
        // first tab.
        w.addClientDone(dialog.newClientId());
        QVERIFY(w.tabs()->isEnabled());
        QCOMPARE(w.clientId(), dialog.newClientId());
        // Header layout: "ROK GOSPODARCZY: " and the year, two spaces, the farm number in
        // parentheses, one space, then the name.
        QCOMPARE(w.headerText(), QStringLiteral("ROK GOSPODARCZY: 2025  (123456781) KOWALSKI JAN"));
        QCOMPARE(w.tabs()->currentIndex(), 0);
        QVERIFY(saveScreenshot(&w, QStringLiteral("main-window.png")));
    }

    // The two clients differ only in the last argument given to newClient, and their reporting
    // periods start in March and in July. Each period runs twelve months and ends the day before
    // its start a year later: 2023-03-01 gives 2024-02-29, because 2024 is a leap year.
    void thePeriodLabelFollowsYearAndPeriodStart()
    {
        app::addClient(*db, newClient(*db, "123456781", "MARZEC", 30, 1));
        app::addClient(*db, newClient(*db, "000000001", "LIPIEC", 30, 0));
        auto& w = open();
        QCOMPARE(w.farmInfo()->periodLabel(),
                 QString::fromUtf8("Okres raportowania dla obrotu stada od 2023-03-01 do 2024-02-29"));
        // Row ids follow insertion order in the fresh copy, so 2 is the second client added.
        // Moving the grid's current row switches the window's client and refreshes the farm tab.
        w.clientList()->grid()->setCurrentRowId(2);
        QCOMPARE(w.clientId(), 2);
        QCOMPARE(w.farmInfo()->periodLabel(),
                 QString::fromUtf8("Okres raportowania dla obrotu stada od 2023-07-01 do 2024-06-30"));
    }

    // On opening, the first visible client in the list becomes current, so the hidden first client
    // is skipped. Hiding the only visible one leaves no current client: id 0 and an empty header.
    void aHiddenClientNeverBecomesCurrent()
    {
        const auto first = app::addClient(*db, newClient(*db, "123456781", "KOWALSKI JAN"));
        const auto second = app::addClient(*db, newClient(*db, "000000001", "NOWAK ANNA"));
        app::hideClient(*db, first);
        auto& w = open();
        QCOMPARE(w.clientId(), second);
        QCOMPARE(w.clientList()->clients().size(), size_t(1));
        // Hiding asks first. The default answer of Answers lets it proceed, as the emptied list
        // shows.
        Answers answers;
        w.hideCurrentClient();
        QCOMPARE(w.clientId(), 0);
        QVERIFY(w.headerText().isEmpty());
        QVERIFY(w.clientList()->clients().empty());
    }

    // "Usuń klienta" hides the client: the question says so, No keeps it on the list, Yes takes
    // it off the list and keeps its data.
    void removingAClientAsksToHideItAndKeepsItsData()
    {
        // The only client, so it is current as soon as the window opens.
        const auto kow = app::addClient(*db, newClient(*db, "123456781", "KOWALSKI JAN"));
        auto& w = open();
        QCOMPARE(w.clientId(), kow);
        // Command enabling follows the current row only after this refresh, so the enabled check
        // below would read a stale state without it.
        w.clientList()->updatePopupActions();
        QAction* remove = w.command(QStringLiteral("Usuń klienta"));
        QVERIFY(remove && remove->isEnabled());

        Answers answers;
        // With No nothing changes: one question is asked and the client stays listed.
        answers.answer = false;
        remove->trigger();
        QCOMPARE(answers.asked.size(), 1);
        // The question must speak of hiding ("ukryć") and never of deleting ("usunąć"), because
        // the data is kept.
        QVERIFY2(answers.asked[0].contains(QStringLiteral("ukryć")), qPrintable(answers.asked[0]));
        QVERIFY2(!answers.asked[0].contains(QStringLiteral("usunąć")), qPrintable(answers.asked[0]));
        QCOMPARE(w.clientList()->clients().size(), size_t(1));

        answers.answer = true;
        remove->trigger();
        QVERIFY(w.clientList()->clients().empty());
        // The hidden client still loads by id with its name intact. Only the list leaves it out
        // until hidden clients are shown.
        const auto kept = app::loadClient(*db, kow);
        QVERIFY(kept);
        QCOMPARE(QString::fromStdString(kept->name), QStringLiteral("KOWALSKI JAN"));
        w.setShowHidden(true);
        QCOMPARE(w.clientList()->clients().size(), size_t(1));
    }

    // One program per user and database: the lock lies beside the database, a second start on
    // it says so and ends with status 0, and a lock left by a killed program is taken over.
    void aSecondStartOnTheDatabaseIsRefusedAndALeftLockIsTakenOver()
    {
        // A separate folder so the lock file appears beside this copy and is removed along with
        // it.
        QTemporaryDir work;
        const QString file = work.filePath(QStringLiteral("db.db"));
        QVERIFY(QFile::copy(QStringLiteral(ZENTRIX_SHIPPED_DB), file));
        // The copy may keep the source's read-only bits, so the owner is given read and write
        // access before the program opens it.
        QFile(file).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        app::Locations where;
        where.kind = app::Locations::Kind::Given;
        where.database = file.toStdString();
        // The lock name is "zentrix-" plus the database file name plus ".lock", in the database's
        // folder: db.db gives zentrix-db.db.lock.
        const auto lockPath = app::instanceLockFile(where, app::Environment::fromEnvironment());
        QCOMPARE(QString::fromStdString(lockPath.string()), work.filePath(QStringLiteral("zentrix-db.db.lock")));

        MemoryLog log;
        // Returns a held QLockFile, or nothing when another holder has it. The log receives
        // anything worth reporting; the last check expects no lines from these successful calls.
        auto first = takeInstanceLock(where, log);
        QVERIFY(first && first->isLocked());
        QVERIFY(QFile::exists(QString::fromStdString(lockPath.string())));
        // Another database of the same user is not shut out.
        app::Locations other = where;
        other.database = work.filePath(QStringLiteral("inny.db")).toStdString();
        // A second database path gets its own lock file, so it is granted while the first lock is
        // still held.
        QVERIFY(takeInstanceLock(other, log));

        // runProgram takes its database from this variable, so the full start-up meets the lock
        // held above. It must show the "already running" text and return 0 rather than an error
        // status.
        qputenv("ZENTRIX_DB", file.toLocal8Bit());
        {
            // Scoped to the block so it stops capturing once the refused run has been checked.
            Answers answers;
            QCOMPARE(runProgram(*qApp), 0);
            QCOMPARE(answers.shown, QStringList{QString::fromUtf8(kAlreadyRunningText)});
        }
        qunsetenv("ZENTRIX_DB");
        // Any translators the run left installed on the application are removed, so later tests
        // begin without them.
        removeTranslators();
        // The lock held by first refuses another taker in the same process. Releasing it deletes
        // the file.
        QVERIFY(!takeInstanceLock(where, log));
        first.reset();
        QVERIFY(!QFile::exists(QString::fromStdString(lockPath.string())));

        // A program killed while it held the lock leaves the file with its process number.
        const pid_t child = ::fork();
        if (child == 0) {
            QLockFile held(QString::fromStdString(lockPath.string()));
            ::_exit(held.tryLock(0) ? 0 : 1);
        }
        int status = -1;
        // Waiting reaps the child, so its process number names no living process when the parent
        // tries the stale lock.
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        QVERIFY(QFile::exists(QString::fromStdString(lockPath.string())));
        // The lock left behind is taken over rather than refused. It now records this process's
        // number, and nothing is written to the log.
        auto taken = takeInstanceLock(where, log);
        QVERIFY(taken && taken->isLocked());
        qint64 pid = 0;
        QVERIFY(taken->getLockInfo(&pid, nullptr, nullptr));
        QCOMPARE(pid, QCoreApplication::applicationPid());
        QVERIFY(log.lines.empty());
    }

    void searchFindsHiddenClientsAndResetBringsBackTheVisibleList()
    {
        // Two names contain "kow" and one of them is hidden. NOWAK ANNA does not match.
        const auto kow = app::addClient(*db, newClient(*db, "123456781", "KOWALSKI JAN"));
        app::addClient(*db, newClient(*db, "000000001", "NOWAK ANNA"));
        const auto hidden = app::addClient(*db, newClient(*db, "DE1234567", "KOWALCZYK PIOTR"));
        app::hideClient(*db, hidden);
        auto& w = open();
        // The search is case-insensitive and also reaches hidden clients: "kow" finds KOWALSKI JAN
        // and the hidden KOWALCZYK PIOTR. The first match stays current.
        w.searchClients(QStringLiteral("kow"));
        QCOMPARE(w.clientList()->clients().size(), size_t(2));
        QCOMPARE(w.clientId(), kow);
        // A hidden client found by the search may become current here, unlike on the plain list.
        w.clientList()->grid()->setCurrentRowId(hidden);
        QCOMPARE(w.clientId(), hidden);
        // For a hidden client the restore command is enabled and the remove (hide) command is not.
        w.clientList()->updatePopupActions();
        QVERIFY(w.command(QStringLiteral("Przywróć klienta"))->isEnabled());
        QVERIFY(!w.command(QStringLiteral("Usuń klienta"))->isEnabled());
        // Resetting returns to the visible list: KOWALSKI and NOWAK, without the hidden match.
        w.resetFilter();
        QCOMPARE(w.clientList()->clients().size(), size_t(2));
        for (const auto& c : w.clientList()->clients())
            QVERIFY(c.visible);
        // Showing hidden clients brings all three onto the list.
        w.setShowHidden(true);
        QCOMPARE(w.clientList()->clients().size(), size_t(3));
    }

    void yearChangeFollowedByNoRestoresThePreviousYear()
    {
        const auto id = app::addClient(*db, newClient(*db, "123456781", "KOWALSKI JAN"));
        auto& w = open();
        // yearIdOf maps a calendar year to its row id in the year table; both years exist in the
        // shipped copy.
        const qint64 y2025 = *app::yearIdOf(*db, 2025);
        const qint64 y2024 = *app::yearIdOf(*db, 2024);
        QCOMPARE(w.yearId(), y2025);
        w.farmInfo()->yearBox()->setCurrentIndex(w.farmInfo()->yearBox()->findText(QStringLiteral("2024")));
        QCOMPARE(w.yearId(), y2024); // the farm views follow at once, before anything is stored
        QVERIFY(w.farmInfo()->saveButton()->isEnabled());
        QVERIFY(w.headerText().startsWith(QStringLiteral("ROK GOSPODARCZY: 2024")));
        // Until the farm edit is saved, the stored client keeps its old year while the window
        // already shows the new one.
        QCOMPARE(app::loadClient(*db, id)->yearId, y2025);

        Answers answers;
        answers.answer = false;
        // Leaving the farm tab with an unsaved edit asks to save it. No discards the edit and
        // restores the stored year in the window, the year box and the save button.
        w.tabs()->setCurrentIndex(1);
        QCOMPARE(answers.asked,
                 QStringList{QStringLiteral("Zmieniono dane w zakładce \"Informacje o gospodarstwie\". Zapisać zmiany?")});
        QCOMPARE(w.yearId(), y2025);
        QCOMPARE(w.farmInfo()->yearBox()->currentText(), QStringLiteral("2025"));
        QVERIFY(!w.farmInfo()->saveButton()->isEnabled());
        QCOMPARE(app::loadClient(*db, id)->yearId, y2025);

        // Yes stores the year.
        w.tabs()->setCurrentIndex(0);
        // The same edit again, now answered Yes when moving to the fertilizer tab. That stores the
        // year, and the fertilizer sub-tabs open at their first page.
        w.farmInfo()->yearBox()->setCurrentIndex(w.farmInfo()->yearBox()->findText(QStringLiteral("2024")));
        answers.answer = true;
        w.tabs()->setCurrentIndex(2);
        QCOMPARE(app::loadClient(*db, id)->yearId, y2024);
        QCOMPARE(w.fertilizerTabs()->currentIndex(), 0);
    }

    void closingTheWindowAsksAboutAnUnsavedFarmEdit()
    {
        const auto id = app::addClient(*db, newClient(*db, "123456781", "KOWALSKI JAN"));
        const qint64 y2024 = *app::yearIdOf(*db, 2024);
        const qint64 y2025 = *app::yearIdOf(*db, 2025);
        const QString question =
            QStringLiteral("Zmieniono dane w zakładce \"Informacje o gospodarstwie\". Zapisać zmiany?");
        Answers answers;
        // Changing the year box puts the farm tab into editing state. A failing QVERIFY here
        // returns only from the lambda, although the test still counts as failed.
        auto edit = [](MainWindow& w) {
            w.farmInfo()->yearBox()->setCurrentIndex(w.farmInfo()->yearBox()->findText(QStringLiteral("2024")));
            QVERIFY(w.farmInfo()->isEditing());
        };

        const QString closeQuestion = QStringLiteral("Czy na pewno chcesz zamknąć program?");
        // The close box asks as the menu command does: No keeps the window and the edit.
        auto* w = &open();
        edit(*w);
        answers.answer = false;
        // Declining the close question makes close() return false. The window stays shown and the
        // edit survives.
        QVERIFY(!w->close());
        QCOMPARE(answers.asked, QStringList{closeQuestion});
        QVERIFY(w->isVisible());
        QVERIFY(w->farmInfo()->isEditing());

        // Yes to closing, No to the edit: the edit is forgotten and the window closes.
        answers.asked.clear();
        // Answers each question by its text: Yes to closing, No to anything else, so the save
        // question that follows is declined.
        answers.decide = [&](const QString& t) { return t == closeQuestion; };
        QVERIFY(w->close());
        // The close question comes first and the save question second. The declined save leaves
        // the stored year at 2025.
        QCOMPARE(answers.asked, (QStringList{closeQuestion, question}));
        QCOMPARE(app::loadClient(*db, id)->yearId, y2025);
        // Cleared so later questions are answered by the plain answer flag again.
        answers.decide = nullptr;

        // The menu command: after "Czy na pewno chcesz zamknąć program?" the same question; Yes saves.
        window.reset();
        answers.asked.clear();
        w = &open();
        // The first menu-bar entry is the "Plik" menu, and the close command is one of its
        // actions.
        QAction* fileMenu = w->menuBar()->actions().value(0);
        QVERIFY(fileMenu && fileMenu->menu());
        QCOMPARE(fileMenu->text(), QStringLiteral("Plik"));
        QVERIFY(fileMenu->menu()->actions().contains(w->command(QStringLiteral("Zamknij program"))));
        edit(*w);
        answers.answer = true;
        // The menu command asks the same two questions in the same order as the close box. Yes to
        // both hides the window and stores 2024.
        w->command(QStringLiteral("Zamknij program"))->trigger();
        QCOMPARE(answers.asked, (QStringList{QStringLiteral("Czy na pewno chcesz zamknąć program?"), question}));
        QVERIFY(!w->isVisible());
        QCOMPARE(app::loadClient(*db, id)->yearId, y2024);

        // Without an edit nothing more is asked.
        window.reset();
        answers.asked.clear();
        w = &open();
        // No unsaved edit, so only the close question is asked.
        QVERIFY(w->close());
        QCOMPARE(answers.asked, QStringList{closeQuestion});
    }

    void farmRecordEditsCascadeAndAreStoredWhenLeavingTheClient()
    {
        const auto first = app::addClient(*db, newClient(*db, "123456781", "KOWALSKI JAN"));
        const auto second = app::addClient(*db, newClient(*db, "000000001", "NOWAK ANNA"));
        auto& w = open();
        QCOMPARE(w.clientId(), first);
        // The farm tab's boxes are kept as pointers because the tab is reused when the current
        // client changes.
        FarmInfoTab* tab = w.farmInfo();
        QVERIFY(tab->powBox()->currentIndex() >= 0);
        // A new voivodeship empties the county and commune choices and refills the county list
        // with that voivodeship's counties.
        tab->wojBox()->setCurrentIndex(tab->wojBox()->findData(QVariant::fromValue<qint64>(2)));
        QCOMPARE(tab->powBox()->currentIndex(), -1);
        QCOMPARE(tab->gminaBox()->currentIndex(), -1);
        QVERIFY2(tab->powBox()->count() > 0, "the counties of the new voivodeship are offered");
        // The stored record before any edit. The refused save below must leave it equal field by
        // field.
        const auto before = *app::loadClient(*db, first);
        // Typed after the existing name and upper-cased as typed.
        QTest::keyClicks(tab->nameEdit(), QStringLiteral(" senior"));
        QCOMPARE(tab->nameEdit()->text(), QStringLiteral("KOWALSKI JAN SENIOR"));

        // Moving to another client stores the edit first, without asking; an address without
        // county and commune breaks the client rule: said, and nothing stored.
        Answers answers;
        // Moving to another client saves the pending edit without a question. With county and
        // commune empty the save is refused with a message naming both fields, nothing is stored,
        // and the move still happens.
        w.clientList()->grid()->setCurrentRowId(second);
        QVERIFY(answers.asked.isEmpty());
        QCOMPARE(answers.shown, QStringList{QStringLiteral("Wypełnij pola: \"Powiat\", \"Gmina\".")});
        QCOMPARE(*app::loadClient(*db, first), before);
        QCOMPARE(w.clientId(), second);

        // Back on the first client, a complete edit: the new voivodeship's county and commune.
        w.clientList()->grid()->setCurrentRowId(first);
        tab->wojBox()->setCurrentIndex(tab->wojBox()->findData(QVariant::fromValue<qint64>(2)));
        tab->powBox()->setCurrentIndex(0);
        tab->gminaBox()->setCurrentIndex(0);
        // The trailing spaces are dropped on save, as the stored name shows.
        QTest::keyClicks(tab->nameEdit(), QStringLiteral(" senior  "));
        answers.shown.clear();
        w.clientList()->grid()->setCurrentRowId(second);
        QVERIFY(answers.shown.isEmpty());
        const auto stored = *app::loadClient(*db, first);
        QCOMPARE(QString::fromStdString(stored.name), QStringLiteral("KOWALSKI JAN SENIOR"));
        QCOMPARE(stored.woj, 2);
        QVERIFY(stored.pow != 0);
        QVERIFY(stored.place != 0);
        // The client list is refreshed with the saved name; the first client is still the first
        // row.
        QCOMPARE(w.clientList()->clients().front().name, std::string("KOWALSKI JAN SENIOR"));
        QCOMPARE(w.clientId(), second);
    }

    void theFarmTabAndTheAddDialogFollowOneClientRule()
    {
        const auto id = app::addClient(*db, newClient(*db, "123456781", "KOWALSKI JAN"));
        auto& w = open();
        Answers answers;

        // The add dialog: a name of spaces leaves "Dodaj" disabled; spaces around are dropped.
        AddClientDialog dialog(*db, &w);
        dialog.identEdit()->setText(QStringLiteral("000000001"));
        dialog.yearBox()->setCurrentIndex(dialog.yearBox()->findText(QStringLiteral("2025")));
        dialog.wojBox()->setCurrentIndex(0);
        dialog.powBox()->setCurrentIndex(0);
        dialog.gminaBox()->setCurrentIndex(0);
        // A name made only of spaces does not count as filled, so adding stays disabled.
        QTest::keyClicks(dialog.nameEdit(), QStringLiteral("   "));
        QVERIFY(!dialog.addButton()->isEnabled());
        // Appended to the three spaces, giving "   NOWAK  ". Stored trimmed as "NOWAK".
        QTest::keyClicks(dialog.nameEdit(), QStringLiteral("nowak  "));
        QVERIFY(dialog.addButton()->isEnabled());
        dialog.addButton()->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(app::loadClient(*db, dialog.newClientId())->name, std::string("NOWAK"));

        // A number already in use: asked first; No keeps the dialog open and stores nothing.
        AddClientDialog again(*db, &w);
        again.identEdit()->setText(QStringLiteral("123456781"));
        again.nameEdit()->setText(QStringLiteral("KOWALSKI ADAM"));
        again.yearBox()->setCurrentIndex(0);
        again.wojBox()->setCurrentIndex(0);
        again.powBox()->setCurrentIndex(0);
        again.gminaBox()->setCurrentIndex(0);
        // A number already in use asks before adding. No leaves the dialog unaccepted with two
        // clients; Yes adds a third client with the same number.
        answers.answer = false;
        again.addButton()->click();
        QCOMPARE(answers.asked,
                 QStringList{QStringLiteral("Klient o numerze 123456781 już istnieje. Czy na pewno dodać drugiego?")});
        QCOMPARE(again.result(), int(QDialog::Rejected));
        QCOMPARE(app::listClients(*db, app::ClientFilter::all()).size(), std::size_t(2));
        answers.answer = true;
        again.addButton()->click();
        QCOMPARE(again.result(), int(QDialog::Accepted));
        QCOMPARE(app::listClients(*db, app::ClientFilter::all()).size(), std::size_t(3));

        // The farm tab: the name erased cannot be saved; the edit stays to be completed.
        QCOMPARE(w.clientId(), id);
        FarmInfoTab* tab = w.farmInfo();
        answers.shown.clear();
        tab->nameEdit()->selectAll();
        // The name is cleared and replaced by two spaces, which count as empty.
        QTest::keyClick(tab->nameEdit(), Qt::Key_Delete);
        QTest::keyClicks(tab->nameEdit(), QStringLiteral("  "));
        // The refused save names the missing field, keeps the tab in editing state and leaves the
        // stored name unchanged.
        tab->saveButton()->click();
        QCOMPARE(answers.shown,
                 QStringList{QStringLiteral("Wypełnij pole: \"Imię i nazwisko rolnika (Nazwa)\".")});
        QVERIFY(tab->isEditing());
        QCOMPARE(app::loadClient(*db, id)->name, std::string("KOWALSKI JAN"));
        // Leaving the tab with Yes: refused again, and the tab stays.
        w.tabs()->setCurrentIndex(1);
        QCOMPARE(w.tabs()->currentIndex(), 0);
        QVERIFY(tab->isEditing());
        // Typed after the two spaces. Trimming and upper-casing store "KOWALSKA EWA", and the
        // field shows the stored form.
        QTest::keyClicks(tab->nameEdit(), QStringLiteral("kowalska ewa "));
        tab->saveButton()->click();
        QVERIFY(!tab->isEditing());
        QCOMPARE(app::loadClient(*db, id)->name, std::string("KOWALSKA EWA"));
        QCOMPARE(tab->nameEdit()->text(), QStringLiteral("KOWALSKA EWA"));
    }

    void aClientWithoutAYearOfTheYearTableHasNoFarmYear()
    {
        const auto id = app::addClient(*db, newClient(*db, "123456781", "KOWALSKI JAN"));
        // Both 0 and an id absent from the year table must leave the window with no farm year and
        // an invalid scope rather than failing to open.
        for (const std::int64_t bad : {std::int64_t(0), std::int64_t(999999)}) {
            // Written straight into the client row, past the program's own checks.
            db->exec("UPDATE t_info SET id_year = ?1 WHERE id = ?2", bad, id);
            auto& w = open();
            QCOMPARE(w.clientId(), id);
            QCOMPARE(w.yearId(), 0);
            QVERIFY(!w.scope()->valid());
            // Each pass opens a new window, so the next one reads the changed row.
            window.reset();
        }
    }

    void aLongNameIsCutShortAndTheYearAndNumberStay()
    {
        const std::string longName =
            "GOSPODARSTWO ROLNE KOWALSKI JAN I SYNOWIE SPÓŁKA CYWILNA HODOWLA BYDŁA MLECZNEGO I TRZODY CHLEWNEJ "
            "ORAZ PRODUKCJA ROŚLINNA W ZAKRESIE ZBÓŻ I RZEPAKU";
        app::addClient(*db, newClient(*db, "123456781", longName));
        const auto shortId = app::addClient(*db, newClient(*db, "000000001", "NOWAK ANNA"));
        auto& w = open();
        // 1366×768 narrows the header so that the long name cannot fit.
        w.resize(1366, 768);
        QTest::qWait(50);
        HeaderLine* header = w.header();
        // The year and number sit in their own label, which is shown whole and never elided.
        QLabel* fixed = header->yearAndNumberLabel();
        QCOMPARE(fixed->text(), QStringLiteral("ROK GOSPODARCZY: 2025  (123456781)"));
        QVERIFY(fixed->isVisible());
        QVERIFY2(header->rect().contains(fixed->geometry()), "the year and the number are inside the header");
        QVERIFY2(fixed->width() >= fixed->sizeHint().width(), "and not cut");
        ElidedLabel* name = header->nameLabel();
        QVERIFY(name->isVisible());
        // The name label ends with an ellipsis (U+2026) and is shorter than the full name. The
        // full name stays in the tooltip and in headerText().
        QVERIFY(name->text().endsWith(QChar(0x2026)));
        QVERIFY(name->text().size() < int(QString::fromStdString(longName).size()));
        QVERIFY(header->rect().contains(name->geometry()));
        QCOMPARE(name->toolTip(), QString::fromStdString(longName));
        QCOMPARE(w.headerText(),
                 QStringLiteral("ROK GOSPODARCZY: 2025  (123456781) ") + QString::fromStdString(longName));
        QVERIFY(saveScreenshot(&w, QStringLiteral("header-long-name.png")));

        // A name that fits shows whole.
        w.clientList()->grid()->setCurrentRowId(shortId);
        QTest::qWait(20);
        QCOMPARE(name->text(), QStringLiteral("NOWAK ANNA"));
        QCOMPARE(w.headerText(), QStringLiteral("ROK GOSPODARCZY: 2025  (000000001) NOWAK ANNA"));
    }

    void everyToolbarCommandIsVisibleAt1366x768()
    {
        app::addClient(*db, newClient(*db, "123456781", "KOWALSKI JAN"));
        auto& w = open();
        // The narrow screen size at which every toolbar must still show each of its buttons.
        w.resize(1366, 768);
        QTest::qWait(50);
        // Each page with a toolbar: the tab and, for the fertilizer pages, the sub-tab (the storage
        // page has push buttons, no toolbar).
        struct Page {
            // Index of the main tab.
            int tab;
            int subTab; // -1: none
            // File name of the screenshot saved for this page.
            const char* shot;
        };
        // Fertilizer sub-tab 2 is left out because that page uses push buttons rather than a
        // toolbar.
        const Page pages[] = {{1, -1, "window-1366x768.png"},
                              {2, 0, "window-1366x768-nawozy-naturalne.png"},
                              {2, 1, "window-1366x768-nawozy-mineralne.png"},
                              {2, 3, "window-1366x768-umowy.png"},
                              {3, -1, "window-1366x768-plan.png"},
                              {4, -1, "window-1366x768-rejestr.png"}};
        for (const Page& p : pages) {
            w.tabs()->setCurrentIndex(p.tab);
            if (p.subTab >= 0)
                w.fertilizerTabs()->setCurrentIndex(p.subTab);
            QTest::qWait(30);
            QVERIFY(saveScreenshot(&w, QString::fromUtf8(p.shot)));
            // Every button of a visible action is shown whole inside its bar, and no bar has
            // its "»" overflow button.
            int checked = 0;
            // Checks one bar. A hidden bar is skipped, and so are separators and hidden actions.
            // Every remaining action's widget must be visible, lie inside the bar and end left of
            // the window's right edge. A bar with no room would show its "»" extension button, so
            // that button must be absent or hidden.
            auto check = [&](QWidget* bar, const std::function<QWidget*(QAction*)>& widgetFor) {
                if (!bar->isVisible())
                    return;
                for (QAction* a : bar->actions()) {
                    if (a->isSeparator() || !a->isVisible())
                        continue;
                    // Actions without text are named by their tooltip in failure messages.
                    const QString what = QStringLiteral("%1 on %2").arg(a->text().isEmpty() ? a->toolTip() : a->text(),
                                                                       QString::fromUtf8(p.shot));
                    QWidget* button = widgetFor(a);
                    QVERIFY2(button && button->isVisible(), qPrintable(what + QStringLiteral(" is hidden")));
                    QVERIFY2(bar->rect().contains(button->geometry()),
                             qPrintable(what + QStringLiteral(" is outside its toolbar")));
                    QVERIFY2(bar->mapTo(&w, button->geometry().bottomRight()).x() < w.width(),
                             qPrintable(what + QStringLiteral(" is outside the window")));
                    ++checked;
                }
                // QToolBar gives its overflow button this object name; FlowToolBar has none, so
                // the lookup finds nothing there.
                auto* overflow = bar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
                QVERIFY2(!overflow || !overflow->isVisible(),
                         qPrintable(QStringLiteral("\u00bb shown on ") + QString::fromUtf8(p.shot)));
            };
            // QToolBar and FlowToolBar are found separately. std::function lets the one checker
            // take either bar's widgetForAction.
            for (QToolBar* bar : w.findChildren<QToolBar*>())
                check(bar, [bar](QAction* a) { return bar->widgetForAction(a); });
            for (FlowToolBar* bar : w.findChildren<FlowToolBar*>())
                check(bar, [bar](QAction* a) { return bar->widgetForAction(a); });
            // More than three checked buttons: the client list's three plus at least one of the
            // page's own.
            QVERIFY2(checked > 3, p.shot); // the client list's three and the page's own
            // The figures an adviser reads first are not cut: the herd's livestock units, the
            // mineral applications' dose on the parcel.
            for (DataGrid* grid : w.findChildren<DataGrid*>()) {
                // A column must lie entirely within the grid's viewport. Grids that are hidden,
                // lack the field, or hide that column are skipped.
                for (const QString& field : {u"col_DJP"_s, u"col_naw_mineral_tn_pow"_s}) {
                    const int column = grid->columnIndex(field);
                    if (!grid->isVisible() || column < 0 || grid->view()->isColumnHidden(column))
                        continue;
                    // The column's right edge in viewport coordinates: its left position plus its
                    // width.
                    const int right = grid->view()->columnViewportPosition(column) + grid->view()->columnWidth(column);
                    QVERIFY2(right <= grid->view()->viewport()->width(),
                             qPrintable(field + u" cut on "_s + QString::fromUtf8(p.shot)));
                }
            }
        }
    }

    void theAddressBoxesAreInPolishOrder()
    {
        app::addClient(*db, newClient(*db, "123456781", "KOWALSKI JAN"));
        auto& w = open();
        QComboBox* woj = w.farmInfo()->wojBox();
        QStringList names;
        for (int i = 0; i < woj->count(); ++i)
            names << woj->itemText(i);
        // Polish alphabetical order, where Ł follows L and Ś follows S, so ŁÓDZKIE comes after
        // LUBUSKIE and ŚLĄSKIE after POMORSKIE.
        const QStringList expected = {
            QStringLiteral("DOLNOŚLĄSKIE"), QStringLiteral("KUJAWSKO-POMORSKIE"), QStringLiteral("LUBELSKIE"),
            QStringLiteral("LUBUSKIE"), QStringLiteral("ŁÓDZKIE"), QStringLiteral("MAŁOPOLSKIE"),
            QStringLiteral("MAZOWIECKIE"), QStringLiteral("OPOLSKIE"), QStringLiteral("PODKARPACKIE"),
            QStringLiteral("PODLASKIE"), QStringLiteral("POMORSKIE"), QStringLiteral("ŚLĄSKIE"),
            QStringLiteral("ŚWIĘTOKRZYSKIE"), QStringLiteral("WARMIŃSKO-MAZURSKIE"), QStringLiteral("WIELKOPOLSKIE"),
            QStringLiteral("ZACHODNIOPOMORSKIE")};
        QCOMPARE(names, expected);
        // Counties and communes too, for every voivodeship, in the window's collation.
        for (int i = 0; i < woj->count(); ++i) {
            woj->setCurrentIndex(i);
            for (QComboBox* box : {w.farmInfo()->powBox()}) {
                for (int k = 1; k < box->count(); ++k)
                    QVERIFY2(!polishBefore(box->itemText(k), box->itemText(k - 1)),
                             qPrintable(box->itemText(k - 1) + QStringLiteral(" / ") + box->itemText(k)));
            }
            // Choosing the first county fills the commune box checked below.
            w.farmInfo()->powBox()->setCurrentIndex(0);
            QComboBox* gmina = w.farmInfo()->gminaBox();
            for (int k = 1; k < gmina->count(); ++k)
                QVERIFY2(!polishBefore(gmina->itemText(k), gmina->itemText(k - 1)),
                         qPrintable(gmina->itemText(k - 1) + QStringLiteral(" / ") + gmina->itemText(k)));
        }
        // Dropping the edit made by the loop leaves no unsaved change to ask about at teardown.
        w.farmInfo()->discard();

        // The open list, as the user sees it.
        woj->showPopup();
        QTest::qWait(100);
        // The open list is a separate top-level window, so grabbing the main window alone would
        // leave it out.
        QWidget* popup = woj->view()->window();
        QVERIFY(popup->isVisible());
        QPixmap shot = w.grab();
        {
            QPainter painter(&shot);
            // The popup's grab is painted at its offset from the window's top-left corner, both
            // taken in global coordinates.
            painter.drawPixmap(popup->mapToGlobal(QPoint(0, 0)) - w.mapToGlobal(QPoint(0, 0)), popup->grab());
        }
        QVERIFY(shot.save(screenshotFile(QStringLiteral("voivodeships-sorted.png"))));
        woj->hidePopup();
    }

    void layoutIsRestoredOnlyFromAWrittenFile()
    {
        // Kept in scope because closing the window asks, and the question must be answered without
        // blocking.
        Answers answers; // closing asks
        app::addClient(*db, newClient(*db, "123456781", "KOWALSKI JAN"));
        auto* w = &open();
        w->tabs()->setCurrentIndex(4);
        QTest::qWait(20);
        // First start, so there is no panel file and restoreLayout changes nothing. Panel3 must
        // stay more than 20 pixels away from half the page's height.
        w->restoreLayout(); // first start: no file, nothing restored, nothing halved
        auto* page = w->tabs()->widget(4);
        auto* panel3 = w->findChild<QWidget*>(QStringLiteral("Panel3"));
        QVERIFY(panel3);
        QVERIFY(qAbs(panel3->height() - page->height() / 2) > 20);
        // Closing writes the panel file that the next session restores.
        w->close();
        QVERIFY(QFile::exists(options().panels));

        window.reset();
        w = &open();
        w->tabs()->setCurrentIndex(4);
        QTest::qWait(20);
        // The second session restores from the written file. Panel3 comes back to half the page's
        // height and Panel10 to half of Panel6's width, each within one pixel.
        w->restoreLayout();
        page = w->tabs()->widget(4);
        panel3 = w->findChild<QWidget*>(QStringLiteral("Panel3"));
        QTest::qWait(20);
        QVERIFY2(qAbs(panel3->height() - page->height() / 2) <= 1,
                 qPrintable(QStringLiteral("%1 vs %2").arg(panel3->height()).arg(page->height() / 2)));
        auto* panel6 = w->findChild<QWidget*>(QStringLiteral("Panel6"));
        auto* panel10 = w->findChild<QWidget*>(QStringLiteral("Panel10"));
        QVERIFY(qAbs(panel10->width() - panel6->width() / 2) <= 1);
    }

    // The register tab is never visited in the first session; the second finds it whole: the
    // stored sizes of parts never laid out, or broken by hand, do not collapse any part.
    void theRegisterTabIsWholeAfterARestartAndABrokenLayout()
    {
        Answers answers; // closing asks
        app::addClient(*db, newClient(*db, "123456781", "KOWALSKI JAN"));
        // Given the open window, restores the layout before the register tab has been shown, then
        // shows it. Each panel must keep at least its minimum size, Panel6 more than a quarter of
        // the page, and Panel3 half the page within a pixel. The nutrient register menu must offer
        // exactly the four registers, in order.
        auto checkWhole = [this](const QString& shot) {
            auto& w = *window;
            w.resize(1366, 768);
            w.restoreLayout(); // activation, with the register tab not shown yet
            w.tabs()->setCurrentIndex(4);
            QTest::qWait(50);
            auto* page = w.tabs()->widget(4);
            auto* panel3 = w.findChild<QWidget*>(QStringLiteral("Panel3"));
            auto* panel6 = w.findChild<QWidget*>(QStringLiteral("Panel6"));
            auto* panel10 = w.findChild<QWidget*>(QStringLiteral("Panel10"));
            auto* results = w.findChild<QWidget*>(QStringLiteral("parcelResults"));
            QVERIFY(panel3 && panel6 && panel10 && results);
            QVERIFY2(saveScreenshot(&w, shot), qPrintable(shot));
            // The measured sizes, used as the message of every check below.
            const QString sizes = QStringLiteral("page %1, Panel3 %2, Panel6 %3, Panel10 %4, results %5")
                                      .arg(page->height())
                                      .arg(panel3->height())
                                      .arg(panel6->height())
                                      .arg(panel10->width())
                                      .arg(results->width());
            QVERIFY2(panel6->height() >= panel6->minimumHeight() && panel6->height() > page->height() / 4,
                     qPrintable(sizes));
            QVERIFY2(panel3->height() >= panel3->minimumHeight(), qPrintable(sizes));
            QVERIFY2(panel10->width() >= panel10->minimumWidth() && results->width() >= results->minimumWidth(),
                     qPrintable(sizes));
            QVERIFY2(qAbs(panel3->height() - page->height() / 2) <= 1, qPrintable(sizes));
            // The registers of P, K, Mg and lime are offered on the toolbar.
            auto* registers = page->findChild<QToolButton*>(QStringLiteral("nutrientRegisters"));
            QVERIFY(registers && registers->isVisible() && registers->menu());
            QStringList entries;
            for (QAction* a : registers->menu()->actions())
                entries << a->text();
            QCOMPARE(entries, (QStringList{QStringLiteral("Rejestr fosforu"), QStringLiteral("Rejestr potasu"),
                                           QStringLiteral("Rejestr magnezu"), QStringLiteral("Rejestr wapna")}));
        };

        // First session on the first tab only, closed: the register's parts were never laid out.
        open();
        // A session spent on the first tab only. Its close still writes the file, including sizes
        // for register panels that were never laid out.
        window->close();
        QVERIFY(QFile::exists(options().panels));
        window.reset();
        open();
        checkWhole(QStringLiteral("register-after-restart.png"));
        window->close();
        window.reset();

        // A layout broken by hand: parts of 5 pixels, larger than the window, not numbers.
        {
            // The block ends the QSettings object, which writes the file before the next window
            // opens and reads it.
            QSettings panels(options().panels, QSettings::IniFormat);
            // Every panel is set to 5×5 pixels. Panel3's height is then raised to 99999, beyond
            // any window.
            for (const char* name : {"Panel1", "Panel4", "Panel5", "Panel3", "Panel6", "Panel10"}) {
                panels.setValue(QString::fromLatin1(name) + QStringLiteral("/width"), 5);
                panels.setValue(QString::fromLatin1(name) + QStringLiteral("/height"), 5);
            }
            panels.setValue(QStringLiteral("Panel3/height"), 99999);
        }
        open();
        checkWhole(QStringLiteral("register-broken-layout.png"));
    }

    // The register's application panels after the sequence an adviser met: a close before the
    // register tab was ever shown, a restart, the register (whole), a parcel saved from the plan
    // tab, and the register again. Neither the file nor the window ever holds a panel below its
    // minimum.
    void theApplicationPanelsStayWholeAfterTheParcelWindow()
    {
        Answers answers;
        // A farm and a plan holding parcels. The update gives the unsown parcel a crop and a yield
        // of 6 in the plan table.
        const auto fy = addFarm(*db);
        const auto parcels = addPlanFarm(*db, fy);
        db->exec("UPDATE t_plan_nawozovy SET id_uprawa = ?1, plon_t = 6 WHERE id = ?2", kWheat, parcels.unsown);
        const QStringList names = {u"Panel1"_s, u"Panel3"_s, u"Panel4"_s, u"Panel5"_s, u"Panel6"_s, u"Panel10"_s};
        // Reads the panel file back and requires each of the six panels to be stored at no less
        // than the minimum that panelMinimum reports for it in the open window.
        auto storedAtLeastMinimum = [&](const QString& when) {
            QSettings panels(options().panels, QSettings::IniFormat);
            for (const QString& name : names) {
                const QSize minimum = panelMinimum(window->findChild<QWidget*>(name));
                const QSize stored(panels.value(name + u"/width"_s).toInt(), panels.value(name + u"/height"_s).toInt());
                QVERIFY2(stored.width() >= minimum.width() && stored.height() >= minimum.height(),
                         qPrintable(u"%1: %2 stored %3x%4, minimum %5x%6"_s.arg(when, name)
                                        .arg(stored.width()).arg(stored.height())
                                        .arg(minimum.width()).arg(minimum.height())));
            }
        };
        // Opens at the narrow screen size and calls restoreLayout as the window's activation at
        // start-up would.
        auto start = [&] {
            open();
            window->resize(1366, 768);
            QTest::qWait(20);
            window->restoreLayout(); // the activation at start-up
        };
        // The register's two application panels, Panel4 and Panel5. They are looked up again only
        // here, because the same window lasts until the final close.
        auto applicationPanels = [&] {
            return std::pair{window->findChild<QWidget*>(u"Panel4"_s), window->findChild<QWidget*>(u"Panel5"_s)};
        };

        // The first session closes before the register tab was ever shown.
        start();
        window->close();
        // Checked right after the first close, before any session has shown the register.
        storedAtLeastMinimum(u"first close"_s);
        window.reset();

        // Restart; the register's panels are whole.
        start();
        window->tabs()->setCurrentIndex(4);
        QTest::qWait(50);
        auto [natural, mineral] = applicationPanels();
        QVERIFY(natural && mineral);
        const QSize naturalWhole = natural->size();
        const QSize mineralWhole = mineral->size();
        // The whole size seen here is the reference that the panels must keep after the parcel
        // window.
        QVERIFY2(naturalWhole.height() >= panelMinimum(natural).height() && naturalWhole.width() > 300,
                 qPrintable(u"%1x%2"_s.arg(naturalWhole.width()).arg(naturalWhole.height())));

        // "Plan nawożenia": parcel D, "Zapisz i zamknij"; the window is active again.
        window->tabs()->setCurrentIndex(3);
        QTest::qWait(20);
        auto* plan = window->findChild<PlanTab*>();
        QVERIFY(plan);
        bool saved = false;
        // Registered before the double click. It runs once the parcel dialog is modal, saves and
        // closes it, and records that the save button closed it.
        whenModal<ParcelDialog>([&](ParcelDialog& d) {
            d.saveButton()->click();
            saved = !d.isVisible();
        });
        // A double click on a plan row opens the parcel dialog for that parcel and returns after
        // the handler has closed it.
        emit plan->grid()->rowDoubleClicked(parcels.unsown);
        QVERIFY(saved);
        // Closing the dialog reactivates the main window, which is restored as that activation
        // would do.
        window->restoreLayout(); // the activation after the dialog closed
        QTest::qWait(20);

        // Back on the register: the panels are as they were.
        window->tabs()->setCurrentIndex(4);
        QTest::qWait(50);
        QVERIFY(saveScreenshot(window.get(), u"register-after-parcel-window.png"_s));
        // The exact sizes must match those seen before the dialog opened.
        QCOMPARE(natural->size(), naturalWhole);
        QCOMPARE(mineral->size(), mineralWhole);
        window->close();
        // The file written by the second close must also hold every panel at its minimum or above.
        storedAtLeastMinimum(u"second close"_s);
    }

    void theHideButtonSitsAboveTheBottomLeftCorner()
    {
        auto& w = open();
        w.resize(1200, 800);
        QTest::qWait(20);
        // Fixed 10 pixels from the left and 127 pixels above the window's bottom edge: at a height
        // of 800 that is y = 673.
        QCOMPARE(w.hideListButton()->pos(), QPoint(10, w.height() - 127));
        QCOMPARE(w.hideListButton()->toolTip(), QStringLiteral("Ukryj rejestr klientów"));
        // The button hides the client list; the "Rejestr klientów" command shows it again.
        w.hideListButton()->click();
        QVERIFY(!w.clientList()->isVisible());
        w.command(QStringLiteral("Rejestr klientów"))->trigger();
        QVERIFY(w.clientList()->isVisible());
    }

    void onlyTheOldDistributionWaitsEveryOtherCommandWorks()
    {
        // Opened on the empty database: the commands checked below do not wait for a client.
        auto& w = open();
        // The older add-only group distribution need not be built.
        for (const char* caption : {"Dystrybucja grupowa nawozów w trybie ręcznym"}) {
            QAction* a = w.command(QString::fromUtf8(caption));
            QVERIFY2(a, caption);
            QVERIFY2(!a->isEnabled(), caption);
            // A disabled command still explains itself through this tooltip, which no working
            // command carries.
            QCOMPARE(a->toolTip(), QStringLiteral("Funkcja w przygotowaniu"));
        }
        // Every other command works: the tabs' imports, group changes and prints among them.
        for (const char* caption : {"Aktualizacja danych TERYT", "O programie", "Ładowanie z pliku CSV_Praktyka",
                                    "Masowa zmiana danych", "Raport druku", "Rejestr fosforu",
                                    "Grupowa modyfikacja danych w trybie ręcznym", "Katalog upraw"}) {
            QAction* a = w.command(QString::fromUtf8(caption));
            QVERIFY2(a && a->isEnabled(), caption);
            QVERIFY2(a->toolTip() != QStringLiteral("Funkcja w przygotowaniu"), caption);
        }
        // This command is a toggle, so it carries a checked state.
        QVERIFY(w.command(QStringLiteral("Pokaż ukrytych klientów"))->isCheckable());
        QVERIFY(w.command(QStringLiteral("Zamknij program"))->isEnabled());
    }

    // The date picker speaks Polish on a machine whose locale is English: the program's own
    // locale is Polish.
    void theDatePickerIsPolishWhateverTheSystemLocale()
    {
        // The default locale before the test, restored at the end so later tests run under it.
        const QLocale before;
        // An English default stands for an English system. usePolishLocale must override it for
        // the program's own widgets.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        usePolishLocale();
        QDateEdit edit;
        edit.setCalendarPopup(true);
        edit.setDate(QDate(2025, 3, 10));
        QCalendarWidget* calendar = edit.calendarWidget();
        QVERIFY(calendar);
        QCOMPARE(calendar->locale().language(), QLocale::Polish);
        // Month 3 as a standalone name, and day 1 (Monday) in short form, use the Polish locale's
        // wording; the week starts on Monday.
        QCOMPARE(calendar->locale().standaloneMonthName(3), u"marzec"_s);
        QCOMPARE(calendar->locale().dayName(1, QLocale::ShortFormat), u"pon."_s);
        QCOMPARE(calendar->firstDayOfWeek(), Qt::Monday);
        // The picker as it opens, on a window of its own for the picture.
        QCalendarWidget shown;
        QCOMPARE(shown.locale().language(), QLocale::Polish);
        shown.setSelectedDate(QDate(2025, 3, 10));
        shown.resize(340, 240);
        shown.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shown));
        QVERIFY(saveScreenshot(&shown, u"date-picker-polish.png"_s));
        QLocale::setDefault(before);
    }

    // Qt's own Polish texts: a question box answers "Tak"/"Nie"; without the file the program
    // goes on and the log says why.
    void questionBoxesSpeakPolish()
    {
        MemoryLog missingLog;
        QTemporaryDir empty;
        // An empty folder holds no Qt translation: the call fails, writes one log line naming
        // qtbase_pl.qm, and the buttons keep Qt's English "&Yes".
        QVERIFY(!installQtTranslations(*qApp, missingLog, empty.path()));
        QCOMPARE(missingLog.lines.size(), std::size_t(1));
        QVERIFY(QString::fromStdString(missingLog.lines[0]).contains(QStringLiteral("qtbase_pl.qm")));
        QCOMPARE(QMessageBox(QMessageBox::Question, QString(), QString(), QMessageBox::Yes).button(QMessageBox::Yes)->text(),
                 QStringLiteral("&Yes"));

        MemoryLog log;
        // Qt's default translations folder must provide qtbase_pl.qm; on success nothing is
        // logged.
        QVERIFY2(installQtTranslations(*qApp, log), "qtbase_pl.qm in Qt's translations folder (qt6-translations-l10n)");
        QVERIFY(log.lines.empty());

        // Message boxes are titled by the program's name, as the questions of the program are.
        setProgramTitle(*qApp);
        QString title;
        QStringList captions;
        QTimer poll;
        // QMessageBox::question blocks in its own event loop, so this timer looks for the visible
        // box every 10 ms. It records the title and the button captions without "&" mnemonics,
        // saves a picture and answers No, which ends the loop.
        connect(&poll, &QTimer::timeout, this, [&] {
            QMessageBox* box = nullptr;
            for (auto* w : QApplication::topLevelWidgets())
                if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible())
                    box = b;
            if (!box)
                return;
            poll.stop();
            title = box->windowTitle();
            for (auto* b : box->buttons())
                captions << b->text().remove(QLatin1Char('&'));
            saveScreenshot(box, QStringLiteral("question-tak-nie.png"));
            box->button(QMessageBox::No)->click();
        });
        poll.start(10);
        const auto answer = QMessageBox::question(nullptr, QApplication::applicationDisplayName(),
                                                  QStringLiteral("Czy na pewno chcesz usunąć rekord z tabeli?"),
                                                  QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(answer, QMessageBox::No);
        QCOMPARE(title, QStringLiteral("Zentrix"));
        // The order of dialog buttons depends on the platform's button layout, so the captions are
        // compared sorted.
        captions.sort();
        QCOMPARE(captions, (QStringList{QStringLiteral("Nie"), QStringLiteral("Tak")}));
        QVERIFY(QFile::exists(screenshotFile(QStringLiteral("question-tak-nie.png"))));
        // The translators installed above are removed so later tests run without them.
        removeTranslators();
    }

    // A start-up that cannot go on shows why and ends with a non-zero status, whatever failed.
    void aFailingStartUpIsShownAndEndsTheProgram()
    {
        struct Case {
            // Name of the case, used in failure messages.
            const char* what;
            // Upgrade version at which the built database stops. Empty means no database file is
            // created at all.
            QString version;   // the database is built up to it; empty: no database file
            QString sabotage;  // SQL run on it
            bool backupFolderIsAFile; // the copies folder beside the database
            // Texts the last shown message must contain.
            QStringList inMessage;
        };
        // Three failures: a missing file; a copies folder blocked by a file while an upgrade is
        // pending from 1.8.0; and an upgrade from 1.5.1 broken by an added El_1 column, after
        // which the error names El_2.
        const QList<Case> cases = {
            {"no database file", QString(), QString(), false,
             {QStringLiteral("Nie znaleziono pliku bazy danych: ")}},
            {"the copies folder taken by a file", QStringLiteral("1.8.0"), QString(), true,
             {QStringLiteral("przerwana przy wersji \"1.8.0\""),
              QStringLiteral("Nie udało się zapisać kopii zapasowej bazy danych w folderze \""),
              QStringLiteral("/Data/kopie\"")}},
            {"a group without error handling", QStringLiteral("1.5.1"),
             QStringLiteral("alter table t_list_natural_sprav add El_1 REAL;"), false,
             {QStringLiteral("przerwana przy wersji \"1.5.1\""),
              QStringLiteral("table t_list_natural_sprav has no column named El_2")}},
        };
        // The working folder and TMPDIR are saved so each case can point them at its own folder
        // and put them back.
        const QString previousDir = QDir::currentPath();
        const QByteArray previousTmp = qgetenv("TMPDIR");
        for (const auto& c : cases) {
            QTemporaryDir work;
            const QString data = work.filePath(QStringLiteral("Data"));
            QVERIFY(QDir().mkpath(data));
            const std::filesystem::path file = (data + QStringLiteral("/db.db")).toStdString();
            if (!c.version.isEmpty()) {
                // A new database built through upgrades up to the case's version, with the
                // upgrade's own backup turned off.
                auto built = store::Database::open(file, kKey, store::Database::Mode::Create);
                store::createBaseDatabase(built);
                MemoryLog log;
                store::UpgradeOptions o;
                o.backup = false;
                o.stopAt = c.version.toStdString();
                store::updateDataDb(built, log, o);
                // The sabotage runs after the build, so it shapes only the upgrade run by the
                // start-up.
                if (!c.sabotage.isEmpty())
                    built.execScript(c.sabotage.toStdString());
            }
            if (c.backupFolderIsAFile) {
                // An empty file named "kopie" takes the place of the copies folder beside the
                // database.
                QFile f(data + QStringLiteral("/kopie"));
                QVERIFY(f.open(QIODevice::WriteOnly));
            }
            // Its own database, lock and log.
            qputenv("ZENTRIX_DB", file.string().c_str());
            qputenv("TMPDIR", work.path().toLocal8Bit());
            QDir::setCurrent(work.path());

            Answers answers;
            const int status = runProgram(*qApp);

            // Restored before any check, because a failing QVERIFY returns at once and would leave
            // the environment pointing at this case's folder.
            QDir::setCurrent(previousDir);
            qunsetenv("ZENTRIX_DB");
            qputenv("TMPDIR", previousTmp);
            removeTranslators();

            // The start must end with a non-zero status in every case.
            QVERIFY2(status != 0, c.what);
            // The start is in the log beside the database, whatever happened after it.
            QFile logFile(data + QStringLiteral("/log.txt"));
            QVERIFY2(logFile.open(QIODevice::ReadOnly), c.what);
            QVERIFY2(QString::fromUtf8(logFile.readAll())
                         .contains(QStringLiteral("Uruchomienie programu, baza danych: ") + QString::fromStdString(file.string())),
                     c.what);
            // No case asks a question. Only messages are shown.
            QVERIFY2(answers.asked.isEmpty(), c.what);
            // With the copies folder taken, the day's copy is refused first (shown, the start goes
            // on), then the copy before the upgrade ends the start.
            QCOMPARE(answers.shown.size(), c.backupFolderIsAFile ? 2 : 1);
            for (const auto& part : c.inMessage)
                QVERIFY2(answers.shown.last().contains(part), qPrintable(answers.shown.last()));
            // The failed start leaves the database at the version it was built to.
            if (!c.version.isEmpty()) {
                auto after = store::Database::open(file, kKey);
                QCOMPARE(QString::fromStdString(store::readVersion(after)), c.version);
            }
        }
    }

private:
    // A log that keeps every written message in memory, so a test can count its lines and search
    // their text.
    struct MemoryLog : app::Log {
        std::vector<std::string> lines;
        void write(std::string_view m) override { lines.emplace_back(m); }
    };

    // Removes from the application every translator object owned by qApp and deletes it, so
    // translations installed by one test do not reach another.
    static void removeTranslators()
    {
        for (auto* t : qApp->findChildren<QTranslator*>()) {
            QCoreApplication::removeTranslator(t);
            delete t;
        }
    }
};

// Creates the application object the tests reach through qApp and runs each private slot as a
// test, with init and cleanup around each one.
QTEST_MAIN(MainWindowTest)
#include "test_mainwindow.moc"
