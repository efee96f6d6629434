#pragma once

#include <QString>

#include <memory>

class QApplication;
class QCoreApplication;
class QLockFile;

namespace zentrix::app {
class Log;
struct Locations;
}

namespace zentrix::gui {

// Installs Qt's own Polish texts (qtbase_pl.qm: the standard buttons "Tak"/"Nie", the file and
// colour dialogs) whatever the machine's locale: the program speaks Polish. When the file is not
// in `folder` (Qt's translations folder by default) the program goes on with Qt's English texts
// and the log says so; the result is false then.
bool installQtTranslations(QCoreApplication& app, app::Log& log, const QString& folder = {});

// The program's own locale is Polish whatever the machine's: the date picker's months and days,
// and every widget that follows the default locale, speak Polish.
void usePolishLocale();

// The program's name as the user sees it: the title of every message box and of the task bar.
inline constexpr const char* kProgramTitle = "Zentrix";
// Gives the application that title (message boxes are titled by it).
void setProgramTitle(QApplication& app);

// What a second start of the program on the same database by the same user says before it ends.
inline constexpr const char* kAlreadyRunningText = "Program jest już uruchomiony. Bądź ostrożny!";

// The single-instance lock of the database in `where` for this user (app::instanceLockFile),
// held while the returned object lives. Nullptr when a running program already holds it; a lock
// left behind by a program that ended without releasing it (killed, crashed) is taken over.
// When the lock file cannot be made at all the program goes on: the log says why.
std::unique_ptr<QLockFile> takeInstanceLock(const app::Locations& where, app::Log& log);

// Opens the database (settings, upgrade), shows the main window and runs the event loop. A
// failure before the window shows is shown as a message and ends the program with a non-zero
// status.
int runProgram(QApplication& app);

} // namespace zentrix::gui
