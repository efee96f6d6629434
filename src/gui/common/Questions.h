#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace zentrix::gui {

// How the program asks Yes/No questions and shows messages. The window uses message boxes; the
// tests replace both to answer and to record what was shown.
struct Questions {
    std::function<bool(QWidget* parent, const QString& text)> ask;
    std::function<void(QWidget* parent, const QString& text)> inform;
    std::function<void(QWidget* parent, const QString& text)> warn;

    static Questions& instance();
    static bool yes(QWidget* parent, const QString& text) { return instance().ask(parent, text); }
    static void info(QWidget* parent, const QString& text) { instance().inform(parent, text); }
    static void warning(QWidget* parent, const QString& text) { instance().warn(parent, text); }
};

// Makes the Enter key move the focus to the next control in every input below `root`
// (grids keep their own handling).
void installEnterMovesFocus(QWidget* root);

} // namespace zentrix::gui
