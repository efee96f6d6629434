#include "common/FlowToolBar.h"

#include <QAction>
#include <QActionEvent>
#include <QFrame>
#include <QLayout>
#include <QStyle>
#include <QToolButton>
#include <QWidgetAction>

namespace zentrix::gui {

namespace {

// Lays its items out left to right and starts a new row when the next one would not fit.
class FlowLayout : public QLayout {
public:
    explicit FlowLayout(QWidget* parent) : QLayout(parent) {}
    ~FlowLayout() override
    {
        while (QLayoutItem* item = takeAt(0))
            delete item;
    }

    void addItem(QLayoutItem* item) override { items_.append(item); }
    void insertWidgetAt(int index, QWidget* w)
    {
        addChildWidget(w);
        items_.insert(index, new QWidgetItem(w));
        invalidate();
    }
    int count() const override { return int(items_.size()); }
    QLayoutItem* itemAt(int index) const override { return items_.value(index); }
    QLayoutItem* takeAt(int index) override
    {
        return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
    }
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    void setGeometry(const QRect& rect) override
    {
        QLayout::setGeometry(rect);
        arrange(rect, true);
    }
    QSize sizeHint() const override
    {
        // One row of everything.
        int w = 0;
        int h = 0;
        for (QLayoutItem* item : items_) {
            if (item->isEmpty())
                continue;
            w += item->sizeHint().width() + spacing();
            h = std::max(h, item->sizeHint().height());
        }
        const QMargins m = contentsMargins();
        return {w + m.left() + m.right(), h + m.top() + m.bottom()};
    }
    QSize minimumSize() const override
    {
        // The widest single item, so the bar can always be made narrow.
        QSize size;
        for (QLayoutItem* item : items_)
            if (!item->isEmpty())
                size = size.expandedTo(item->minimumSize());
        const QMargins m = contentsMargins();
        return size + QSize(m.left() + m.right(), m.top() + m.bottom());
    }

private:
    int arrange(const QRect& rect, bool place) const
    {
        const QMargins m = contentsMargins();
        const QRect area = rect.marginsRemoved(m);
        int x = area.x();
        int y = area.y();
        int rowHeight = 0;
        for (QLayoutItem* item : items_) {
            if (item->isEmpty())
                continue;
            const QSize hint = item->sizeHint();
            if (x > area.x() && x + hint.width() > area.right() + 1) {
                x = area.x();
                y += rowHeight + spacing();
                rowHeight = 0;
            }
            if (place)
                item->setGeometry(QRect(QPoint(x, y), hint));
            x += hint.width() + spacing();
            rowHeight = std::max(rowHeight, hint.height());
        }
        return y + rowHeight - rect.y() + m.bottom();
    }

    QList<QLayoutItem*> items_;
};

} // namespace

FlowToolBar::FlowToolBar(QWidget* parent) : QWidget(parent)
{
    auto* layout = new FlowLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(2);
    const int icon = style()->pixelMetric(QStyle::PM_ToolBarIconSize);
    iconSize_ = QSize(icon, icon);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void FlowToolBar::setToolButtonStyle(Qt::ToolButtonStyle style)
{
    style_ = style;
    for (QWidget* w : widgets_)
        if (auto* b = qobject_cast<QToolButton*>(w))
            b->setToolButtonStyle(style);
}

void FlowToolBar::setIconSize(const QSize& size)
{
    iconSize_ = size;
    for (QWidget* w : widgets_)
        if (auto* b = qobject_cast<QToolButton*>(w))
            b->setIconSize(size);
}

QAction* FlowToolBar::addSeparator()
{
    auto* a = new QAction(this);
    a->setSeparator(true);
    addAction(a);
    return a;
}

QWidget* FlowToolBar::widgetForAction(QAction* action) const
{
    const auto i = order_.indexOf(action);
    return i < 0 ? nullptr : widgets_.at(i);
}

QAction* FlowToolBar::addWidget(QWidget* widget)
{
    auto* action = new QWidgetAction(this);
    action->setDefaultWidget(widget);
    addAction(action);
    return action;
}

QWidget* FlowToolBar::makeWidget(QAction* action)
{
    if (auto* own = qobject_cast<QWidgetAction*>(action))
        return own->requestWidget(this);
    if (action->isSeparator()) {
        auto* line = new QFrame(this);
        line->setFrameShape(QFrame::VLine);
        line->setFrameShadow(QFrame::Sunken);
        line->setFixedWidth(6);
        return line;
    }
    auto* button = new QToolButton(this);
    button->setAutoRaise(true);
    button->setToolButtonStyle(style_);
    button->setIconSize(iconSize_);
    button->setDefaultAction(action);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

void FlowToolBar::actionEvent(QActionEvent* event)
{
    auto* flow = static_cast<FlowLayout*>(layout());
    QAction* action = event->action();
    switch (event->type()) {
    case QEvent::ActionAdded: {
        const auto before = event->before() ? order_.indexOf(event->before()) : -1;
        const int at = before < 0 ? int(order_.size()) : int(before);
        QWidget* w = makeWidget(action);
        order_.insert(at, action);
        widgets_.insert(at, w);
        flow->insertWidgetAt(at, w);
        w->setVisible(action->isVisible());
        break;
    }
    case QEvent::ActionChanged:
        if (QWidget* w = widgetForAction(action)) {
            w->setVisible(action->isVisible());
            flow->invalidate();
        }
        break;
    case QEvent::ActionRemoved: {
        const auto i = order_.indexOf(action);
        if (i >= 0) {
            QWidget* w = widgets_.takeAt(i);
            order_.removeAt(i);
            flow->removeWidget(w);
            if (auto* own = qobject_cast<QWidgetAction*>(action))
                own->releaseWidget(w);
            else
                delete w;
        }
        break;
    }
    default:
        break;
    }
    QWidget::actionEvent(event);
}

} // namespace zentrix::gui
