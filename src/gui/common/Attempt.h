#pragma once

#include "common/Questions.h"
#include "common/Text.h"

#include <exception>

class QWidget;

namespace zentrix::gui {

// Runs `work`; when it throws, the message is shown as a warning over `parent` and the result is
// false (what `work` did before it threw stays done).
template <typename Work>
bool attempt(QWidget* parent, Work&& work)
{
    try {
        work();
        return true;
    } catch (const std::exception& e) {
        Questions::warning(parent, qs(e.what()));
        return false;
    }
}

} // namespace zentrix::gui
