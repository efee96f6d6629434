#include "common/WorkProgress.h"

#include <QApplication>

#include <algorithm>

namespace zentrix::gui {

WorkProgress::WorkProgress(QWidget* parent, const QString& objectName, const QString& title, const QString& label)
    : dialog_(label, QString(), 0, 1, parent)
{
    dialog_.setObjectName(objectName);
    dialog_.setWindowTitle(title);
    dialog_.setWindowModality(Qt::WindowModal);
    dialog_.setMinimumDuration(0);
    dialog_.setCancelButton(nullptr);
    dialog_.setAutoClose(false);
    dialog_.setAutoReset(false);
    dialog_.setValue(0);
}

WorkProgress::~WorkProgress()
{
    dialog_.close();
}

void WorkProgress::step(int done, int total, const QString& label)
{
    dialog_.setMaximum(std::max(total, 1));
    dialog_.setValue(done);
    dialog_.setLabelText(label);
    QApplication::processEvents();
}

void WorkProgress::close()
{
    dialog_.close();
}

} // namespace zentrix::gui
