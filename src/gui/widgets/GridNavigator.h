#pragma once

// The record navigator of a grid: buttons on a toolbar (any widget that shows its actions) that
// move the grid's current row and, after them, the window's own ones (edit, post, cancel,
// refresh).

#include "widgets/DataGrid.h"

#include <QStyle>

#include <functional>

namespace zentrix::gui {

// How the buttons look: icons with "Pierwszy wiersz"… as tooltips (the tabs), or the signs
// "|◀ ◀ ▶ ▶|" with "Pierwszy"… as tooltips and object names (the catalogues and contract list).
enum class NavigatorLook { Icons, Signs };

// The four move buttons, bound to the moves of the grid `grid` returns when a button is pressed
// (the grid may be made after the toolbar).
GridMoveActions addMoveButtons(QWidget* bar, QWidget* owner, NavigatorLook look, std::function<DataGrid*()> grid);

// One more navigator button: an icon (Icons) or a sign (Signs) and its hint.
QAction* addNavigatorButton(QWidget* bar, QWidget* owner, NavigatorLook look, QStyle::StandardPixmap icon,
                            const QString& sign, const QString& hint);

} // namespace zentrix::gui
