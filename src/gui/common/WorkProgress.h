#pragma once

#include <QProgressDialog>

namespace zentrix::gui {

// The modal progress window of a long recalculation: no cancel button (the work is one unit that
// either lands whole or not at all), shown at once, and closed by its owner when the work ends.
// `step` moves the bar, sets the label and lets the window repaint.
class WorkProgress {
public:
    WorkProgress(QWidget* parent, const QString& objectName, const QString& title, const QString& label);
    ~WorkProgress();
    WorkProgress(const WorkProgress&) = delete;
    WorkProgress& operator=(const WorkProgress&) = delete;

    void step(int done, int total, const QString& label);
    void close();

private:
    QProgressDialog dialog_;
};

} // namespace zentrix::gui
