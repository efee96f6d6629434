#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace zentrix::gui {

// A warning with a button for what can be done about it besides OK ("Otwórz katalog"): true when
// that button was chosen. The window shows a message box; the tests replace the handler to answer
// and to record what was shown.
struct WarningOffer {
    using Handler = std::function<bool(QWidget* parent, const QString& text, const QString& action)>;
    static Handler& handler();
    static bool show(QWidget* parent, const QString& text, const QString& action)
    {
        return handler()(parent, text, action);
    }
};

} // namespace zentrix::gui
