#include "app/Startup.h"

#include "app/MainWindow.h"
#include "app/Help.h"
#include "app/locations.h"
#include "store/backup.h"
#include "util/dates.h"
#include "app/log.h"
#include "app/messages.h"
#include "app/settings.h"
#include "common/Questions.h"
#include "common/Text.h"
#include "maintenance/PasswordDialogs.h"
#include "store/password.h"
#include "store/upgrade.h"

#include <QApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLockFile>
#include <QTranslator>

#include <exception>
#include <filesystem>
#include <memory>
#include <system_error>

namespace zentrix::gui {

bool installQtTranslations(QCoreApplication& app, app::Log& log, const QString& folder)
{
    const QString dir = folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder;
    auto translator = std::make_unique<QTranslator>(&app);
    if (!translator->load(QStringLiteral("qtbase_pl"), dir)) {
        log.write("Nie znaleziono polskich tekstów Qt (qtbase_pl.qm) w folderze " + dir.toStdString() +
                  "; przyciski i okna standardowe pozostaną po angielsku.");
        return false;
    }
    QCoreApplication::installTranslator(translator.release());
    return true;
}

void usePolishLocale()
{
    QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
}

void setProgramTitle(QApplication& app)
{
    // The application title (message boxes, task bar); the main window keeps its own caption.
    app.setApplicationName(QString::fromLatin1(kProgramTitle));
    app.setApplicationDisplayName(QString::fromLatin1(kProgramTitle));
}

std::unique_ptr<QLockFile> takeInstanceLock(const app::Locations& where, app::Log& log)
{
    const auto path = app::instanceLockFile(where, app::Environment::fromEnvironment());
    auto lock = std::make_unique<QLockFile>(QString::fromStdString(path.string()));
    // Never stale by age: only when the process that wrote it is gone.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0))
        return lock;
    if (lock->error() == QLockFile::LockFailedError)
        return nullptr;
    log.write("Nie można utworzyć pliku blokady " + path.string() +
              " (uruchomienie drugiego programu na tej bazie nie zostanie wykryte).");
    return lock;
}

namespace {

int start(QApplication& app, app::Log& log)
{
    usePolishLocale();
    setProgramTitle(app);
    const auto where = app::currentLocations();
    if (where.kind == app::Locations::Kind::UserData) {
        std::error_code ec;
        std::filesystem::create_directories(where.dataFolder(), ec);
    }
    // One program per user and database: a second start is warned and ends.
    const auto lock = takeInstanceLock(where, log);
    if (!lock) {
        Questions::warning(nullptr, QString::fromUtf8(kAlreadyRunningText));
        return 0;
    }
    // Every start leaves its line in the log beside the database, so the log is where the guide
    // says it is from the first start on.
    log.write("Uruchomienie programu, baza danych: " + where.database.string());

    try {
        // An installed program's first start makes the user's copy of the shipped database.
        app::seedUserDatabase(where);
    } catch (const std::exception& e) {
        Questions::warning(nullptr, qs(e.what()));
        return 2;
    }
    const auto settings = app::databaseSettings(app::programDir());
    std::unique_ptr<store::Database> db;
    try {
        // A file that cannot be written is opened read-only (MainWindow says why).
        // The program's key, then the adviser's own password when the file has one (three tries).
        db = std::make_unique<store::Database>(store::openWithPassword(
            settings.path, settings.key,
            store::readOnlyReason(settings.path) ? store::Database::Mode::ReadOnly : store::Database::Mode::OpenExisting,
            databasePasswordSource(nullptr)));
    } catch (const store::PasswordError& e) {
        Questions::warning(nullptr, qs(app::openDatabaseFailedMessage(settings.path, e.what())) +
                                        QStringLiteral(" Program zostanie zamknięty; niczego nie zmieniono."));
        return 3;
    } catch (const store::MissingDatabaseError& e) {
        Questions::warning(nullptr, qs(app::missingDatabaseMessage(e.path())));
        return 2;
    } catch (const store::DatabaseError& e) {
        Questions::warning(nullptr, qs(app::openDatabaseFailedMessage(settings.path, e.what())));
        return 3;
    }

    // The day's automatic copy, before anything changes the file (a read-only file does not
    // change); what killed writers left goes.
    if (!db->readOnly()) {
        store::removeAbandonedFiles(where.database);
        try {
            // Under the database's own key: a database with a password has copies with it.
            store::makeDailyCopy(*db, db->key(), where.dailyCopiesFolder(), util::today());
        } catch (const std::exception& e) {
            app::FileLog(where.logFile()).write(e.what());
            Questions::warning(nullptr, qs(e.what()));
        }
    }

    app.installEventFilter(new HelpKey(&app));
    MainWindow window(*db);
    if (!window.initialise())
        return 1;
    window.showMaximized();
    return app.exec();
}

} // namespace

int runProgram(QApplication& app)
{
    app::FileLog log(app::currentLocations().logFile());
    // The engine's own texts of the failures shown in Polish go to the log.
    store::setEngineLog(&log);
    struct Unset {
        ~Unset() { store::setEngineLog(nullptr); }
    } unset;
    installQtTranslations(app, log);
    // Nothing that fails while the program starts may end it without a word.
    try {
        return start(app, log);
    } catch (const std::exception& e) {
        Questions::warning(nullptr, qs(e.what()));
    } catch (...) {
        Questions::warning(nullptr, QStringLiteral("Program napotkał nieznany błąd i zostanie zamknięty."));
    }
    return 4;
}

} // namespace zentrix::gui
