#include "widgets/GridNavigator.h"

#include <QAction>
#include <QWidget>

namespace zentrix::gui {

QAction* addNavigatorButton(QWidget* bar, QWidget* owner, NavigatorLook look, QStyle::StandardPixmap icon,
                            const QString& sign, const QString& hint)
{
    auto* a = look == NavigatorLook::Icons ? new QAction(owner->style()->standardIcon(icon), QString(), owner)
                                           : new QAction(sign, owner);
    a->setToolTip(hint);
    if (look == NavigatorLook::Signs)
        a->setObjectName(hint);
    bar->addAction(a);
    return a;
}

GridMoveActions addMoveButtons(QWidget* bar, QWidget* owner, NavigatorLook look, std::function<DataGrid*()> grid)
{
    const bool icons = look == NavigatorLook::Icons;
    const auto button = [&](QStyle::StandardPixmap icon, const char* sign, const char* word) {
        const QString hint = QString::fromUtf8(word) + (icons ? QStringLiteral(" wiersz") : QString());
        return addNavigatorButton(bar, owner, look, icon, QString::fromUtf8(sign), hint);
    };
    GridMoveActions moves;
    moves.first = button(QStyle::SP_MediaSkipBackward, "|◀", "Pierwszy");
    moves.prior = button(QStyle::SP_MediaSeekBackward, "◀", "Poprzedni");
    moves.next = button(QStyle::SP_MediaSeekForward, "▶", "Następny");
    moves.last = button(QStyle::SP_MediaSkipForward, "▶|", "Ostatni");
    for (const auto& [action, move] : moves.moves())
        QObject::connect(action, &QAction::triggered, owner, [grid, move = move] {
            if (DataGrid* g = grid())
                g->moveCurrent(move);
        });
    return moves;
}

} // namespace zentrix::gui
