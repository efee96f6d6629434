#include "maintenance/BackupCommands.h"

#include "app/locations.h"
#include "app/log.h"
#include "app/settings.h"
#include "common/Questions.h"
#include "common/Text.h"
#include "maintenance/PasswordDialogs.h"
#include "store/backup.h"

#include <QDateTime>

namespace zentrix::gui {

namespace {
std::filesystem::path path(const QString& file)
{
    return std::filesystem::path(file.toStdString());
}

// The program's key (a database without a password of its own has it).
std::string programKey()
{
    return app::databaseSettings(app::programDir()).key;
}

std::filesystem::path copiesFolder(const store::Database& db)
{
    return db.path().parent_path() / "kopie";
}
} // namespace

QString suggestedBackupFile(const store::Database& db)
{
    const QDateTime now = QDateTime::currentDateTime();
    const QDate d = now.date();
    const QTime t = now.time();
    const auto name = store::copyFileName({d.year(), d.month(), d.day()}, t.hour(), t.minute(), t.second());
    return qs((copiesFolder(db) / name).string());
}

bool backupDatabaseTo(QWidget* parent, store::Database& db, const QString& file)
{
    try {
        // Under the database's own key: the copy has the database's password.
        store::copyDatabase(db, db.key(), path(file));
    } catch (const std::exception& e) {
        Questions::warning(parent, qs(e.what()));
        return false;
    }
    Questions::info(parent, QStringLiteral("Zapisano kopię zapasową bazy danych w pliku \"%1\".").arg(file));
    return true;
}

bool restoreDatabaseFrom(QWidget* parent, store::Database& db, const QString& file)
{
    if (!Questions::yes(parent, kAskRestore))
        return false;
    app::FileLog log(db.path().parent_path() / "log.txt");
    try {
        const auto r =
            store::restoreDatabase(db, programKey(), path(file), copiesFolder(db), log, copyPasswordSource(parent, file));
        Questions::info(parent, QStringLiteral("Przywrócono bazę danych z pliku \"%1\". Poprzednia baza jest w pliku \"%2\".")
                                    .arg(file, qs(r.setAside.string())));
    } catch (const std::exception& e) {
        Questions::warning(parent, qs(e.what()));
        return false;
    }
    return true;
}

} // namespace zentrix::gui
