#pragma once

class QApplication;

namespace zentrix::gui {

// Opens the database (settings, upgrade), shows the main window and runs the event loop.
int runProgram(QApplication& app);

} // namespace zentrix::gui
