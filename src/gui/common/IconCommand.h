#pragma once

// A toolbar command known by its hint: the button shows only the icon, the hint is its tooltip.

#include <QAction>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

namespace zentrix::gui {

inline QAction* addIconCommand(QToolBar* bar, QWidget* owner, QStyle::StandardPixmap icon, const QString& hint)
{
    auto* a = new QAction(owner->style()->standardIcon(icon), hint, owner);
    a->setToolTip(hint);
    auto* b = new QToolButton(bar);
    b->setDefaultAction(a);
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    bar->addWidget(b);
    return a;
}

} // namespace zentrix::gui
