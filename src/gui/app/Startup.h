#pragma once

#include <QString>

class QApplication;
class QCoreApplication;

namespace zentrix::app {
class Log;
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

// Opens the database (settings, upgrade), shows the main window and runs the event loop. A
// failure before the window shows is shown as a message and ends the program with a non-zero
// status.
int runProgram(QApplication& app);

} // namespace zentrix::gui
