#pragma once

// Restoring the size of a part of a splitter from a stored layout. A splitter inside a tab that
// is not shown has no real size yet, so the wanted size is applied when the splitter is shown
// (or at once when it is). A part is never made smaller than its minimum: a wanted size that does
// not fit between the part's minimum and what the other parts need (a broken stored layout) gives
// the splitter's default layout instead, the parts shared by their stretch factors.

#include <functional>

class QWidget;

namespace zentrix::gui {

// `panel` must be a direct part of a QSplitter (false, nothing done, otherwise). `wanted` is asked
// for the size along the splitter when it is applied; the last request of a splitter wins.
bool requestSplitterPart(QWidget* panel, std::function<int()> wanted);

} // namespace zentrix::gui
