#include "app/Startup.h"

#include "app/MainWindow.h"
#include "app/log.h"
#include "app/messages.h"
#include "app/settings.h"
#include "store/upgrade.h"

#include <QApplication>
#include <QDir>
#include <QLocale>
#include <QLockFile>
#include <QMessageBox>

#include <memory>

namespace zentrix::gui {

namespace {
QString qs(const std::string& s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
} // namespace

int runProgram(QApplication& app)
{
    // A second start is warned against, not prevented.
    QLockFile lock(QDir::temp().filePath(QStringLiteral("Velmoran.lock")));
    lock.setStaleLockTime(0);
    if (!lock.tryLock(0)) {
        QMessageBox::warning(nullptr, QString(), QStringLiteral("Program jest już uruchomiony. Bądź ostrożny!"));
        return 0;
    }

    // The application title (message boxes, task bar); the main window keeps its own caption.
    QApplication::setApplicationName(QStringLiteral("Velmoran"));

    const auto settings = app::databaseSettings(app::programDir());
    std::unique_ptr<store::Database> db;
    try {
        db = std::make_unique<store::Database>(store::Database::open(settings.path, settings.key));
    } catch (const store::MissingDatabaseError& e) {
        QMessageBox::critical(nullptr, QString(), qs(app::missingDatabaseMessage(e.path())));
        return 2;
    } catch (const store::DatabaseError& e) {
        QMessageBox::critical(nullptr, QString(), qs(app::openDatabaseFailedMessage(settings.path, e.what())));
        return 3;
    }

    MainWindow window(*db);
    if (!window.initialise())
        return 1;
    window.showMaximized();
    return app.exec();
}

} // namespace zentrix::gui
