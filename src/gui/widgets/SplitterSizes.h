#pragma once

// Restoring the size of a part of a splitter from a stored layout. A splitter inside a tab that
// is not shown has no real size yet, so the wanted size is applied when the splitter is shown
// (or at once when it is). A part is never made smaller than its minimum: a wanted size that does
// not fit between the part's minimum and what the other parts need (a broken stored layout) gives
// the splitter's default layout instead, the parts shared by their stretch factors.

#include <QSize>

#include <functional>
#include <optional>

class QWidget;

namespace zentrix::gui {

// `panel` must be a direct part of a QSplitter (false, nothing done, otherwise). `wanted` is asked
// for the size along the splitter when it is applied; the last request of a splitter wins.
bool requestSplitterPart(QWidget* panel, std::function<int()> wanted);

// The smallest size a panel may have: its minimum size or what its contents need, the larger.
QSize panelMinimum(const QWidget* panel);

// Marks `panel` as laid out once it has been shown. A panel of a tab never shown has the size Qt
// gives every widget before its first layout (100 x 30), which is no size of the user's.
void watchPanelLayout(QWidget* panel);
bool panelWasLaidOut(const QWidget* panel);

// Applies a stored panel size: a part of a splitter through requestSplitterPart; a panel placed by
// its parent's layout keeps the share the layout gives it (resizing it by hand would hold until
// the layout next runs, which a hidden tab never asks for); any other panel is resized. A size
// below the panel's minimum is never applied.
void applyPanelSize(QWidget* panel, int width, int height);

// The size to store for a panel: its own when it was laid out, else `stored` when that is a valid
// size, never below the panel's minimum.
QSize panelSizeToStore(const QWidget* panel, std::optional<QSize> stored);

} // namespace zentrix::gui
