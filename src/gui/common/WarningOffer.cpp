#include "common/WarningOffer.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace zentrix::gui {

WarningOffer::Handler& WarningOffer::handler()
{
    static Handler h = [](QWidget* parent, const QString& text, const QString& action) {
        QMessageBox box(QMessageBox::Warning, QApplication::applicationDisplayName(), text, QMessageBox::Ok, parent);
        QPushButton* chosen = box.addButton(action, QMessageBox::ActionRole);
        box.setDefaultButton(QMessageBox::Ok);
        box.exec();
        return box.clickedButton() == chosen;
    };
    return h;
}

} // namespace zentrix::gui
