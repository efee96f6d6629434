#pragma once

#include <QObject>
#include <QString>

class QWidget;

namespace zentrix::gui {

// The user guide: one HTML page per chapter in the guide folder of the shared files
// (guide/<chapter>.html; guide/index.html lists them).

// The address of a chapter's page (the contents for an empty chapter).
QString guideAddress(const QString& chapter = {});

// The chapter of a window: the dialog's own, the main window's by its current tab.
QString chapterOf(const QWidget* window);

// Opens the chapter with the desktop; a guide that is not there is said.
void openGuide(QWidget* parent, const QString& chapter = {});

// F1 in any window of the program opens that window's chapter.
class HelpKey : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace zentrix::gui
