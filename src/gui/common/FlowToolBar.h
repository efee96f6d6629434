#pragma once

#include <QList>
#include <QSize>
#include <QWidget>

class QAction;
class QActionEvent;
class QToolButton;

namespace zentrix::gui {

// A tool bar whose buttons wrap onto a further row when the page is too narrow for them, so no
// command ever hides behind a "»" button. Used like QToolBar: addAction, addSeparator, the button
// style and the icon size; each action gets one tool button, each separator a thin line.
class FlowToolBar : public QWidget {
    Q_OBJECT
public:
    explicit FlowToolBar(QWidget* parent = nullptr);

    void setToolButtonStyle(Qt::ToolButtonStyle style);
    void setIconSize(const QSize& size);
    QAction* addSeparator();
    // A widget of its own among the buttons (a drop-down button, say), as QToolBar::addWidget.
    QAction* addWidget(QWidget* widget);
    using QWidget::addAction;

    // The button (or separator line) that shows `action`; nothing for an action not on the bar.
    QWidget* widgetForAction(QAction* action) const;

protected:
    void actionEvent(QActionEvent* event) override;

private:
    QWidget* makeWidget(QAction* action);

    Qt::ToolButtonStyle style_ = Qt::ToolButtonTextOnly;
    QSize iconSize_;
    QList<QAction*> order_;
    QList<QWidget*> widgets_;
};

} // namespace zentrix::gui
