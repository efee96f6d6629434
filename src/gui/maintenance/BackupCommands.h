#pragma once

#include <QString>

class QWidget;

namespace zentrix::store {
class Database;
}

namespace zentrix::gui {

// "Opcje → Kopia zapasowa bazy…" and "Opcje → Przywróć z kopii…". The menu entries ask for the
// file; these do the rest and say how it went.

// Writes a copy of `db` to `file`; true when written.
bool backupDatabaseTo(QWidget* parent, store::Database& db, const QString& file);

// After the question, replaces the content of `db` by the copy in `file`; true when restored. A
// file that is no copy of the database is refused with a message and nothing changes.
bool restoreDatabaseFrom(QWidget* parent, store::Database& db, const QString& file);

// The file a new copy is offered under: the database's kopie/ folder, named by the moment.
QString suggestedBackupFile(const store::Database& db);

inline const QString kAskRestore = QStringLiteral(
    "Przywrócenie zastąpi całą bazę danych zawartością kopii. Obecna baza zostanie najpierw zapisana w folderze "
    "kopii. Czy na pewno chcesz przywrócić bazę z kopii?");

} // namespace zentrix::gui
