#include "app/Startup.h"

#include "app/MainWindow.h"
#include "app/log.h"
#include "app/messages.h"
#include "app/settings.h"
#include "common/Questions.h"
#include "common/Text.h"
#include "store/upgrade.h"

#include <QApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QLockFile>
#include <QTranslator>

#include <exception>
#include <memory>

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

void setProgramTitle(QApplication& app)
{
    // The application title (message boxes, task bar); the main window keeps its own caption.
    app.setApplicationName(QString::fromLatin1(kProgramTitle));
    app.setApplicationDisplayName(QString::fromLatin1(kProgramTitle));
}

namespace {

int start(QApplication& app)
{
    setProgramTitle(app);
    // A second start is warned against, not prevented.
    QLockFile lock(QDir::temp().filePath(QStringLiteral("Velmoran.lock")));
    lock.setStaleLockTime(0);
    if (!lock.tryLock(0)) {
        Questions::warning(nullptr, QStringLiteral("Program jest już uruchomiony. Bądź ostrożny!"));
        return 0;
    }

    const auto settings = app::databaseSettings(app::programDir());
    std::unique_ptr<store::Database> db;
    try {
        db = std::make_unique<store::Database>(store::Database::open(settings.path, settings.key));
    } catch (const store::MissingDatabaseError& e) {
        Questions::warning(nullptr, qs(app::missingDatabaseMessage(e.path())));
        return 2;
    } catch (const store::DatabaseError& e) {
        Questions::warning(nullptr, qs(app::openDatabaseFailedMessage(settings.path, e.what())));
        return 3;
    }

    MainWindow window(*db);
    if (!window.initialise())
        return 1;
    window.showMaximized();
    return app.exec();
}

} // namespace

int runProgram(QApplication& app)
{
    app::FileLog log;
    installQtTranslations(app, log);
    // Nothing that fails while the program starts may end it without a word.
    try {
        return start(app);
    } catch (const std::exception& e) {
        Questions::warning(nullptr, qs(e.what()));
    } catch (...) {
        Questions::warning(nullptr, QStringLiteral("Program napotkał nieznany błąd i zostanie zamknięty."));
    }
    return 4;
}

} // namespace zentrix::gui
