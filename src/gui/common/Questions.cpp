#include "common/Questions.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QWidget>

namespace zentrix::gui {

Questions& Questions::instance()
{
    static Questions q{
        [](QWidget* parent, const QString& text) {
            return QMessageBox::question(parent, QApplication::applicationDisplayName(), text,
                                         QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
        },
        [](QWidget* parent, const QString& text) {
            QMessageBox::information(parent, QApplication::applicationDisplayName(), text);
        },
        [](QWidget* parent, const QString& text) {
            QMessageBox::warning(parent, QApplication::applicationDisplayName(), text);
        },
    };
    return q;
}

namespace {

class EnterMovesFocus : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            return false;
        auto* w = qobject_cast<QWidget*>(watched);
        if (!w || qobject_cast<QAbstractItemView*>(w) || w->inherits("QAbstractItemView"))
            return false;
        // Inside a grid (its editors, its viewport) the grid decides.
        for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
            if (qobject_cast<QAbstractItemView*>(p))
                return false;
        // The same as Tab: the next control in the focus chain.
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(w, &tab);
        return true;
    }
};

} // namespace

void installEnterMovesFocus(QWidget* root)
{
    auto* filter = new EnterMovesFocus(root);
    const auto children = root->findChildren<QWidget*>();
    for (QWidget* w : children)
        if (w->focusPolicy() != Qt::NoFocus)
            w->installEventFilter(filter);
}

} // namespace zentrix::gui
