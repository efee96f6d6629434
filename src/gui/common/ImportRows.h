#pragma once

// The rows every import window opens with: the file (a path typed or chosen with "Wybierz plik")
// and the farm number read from it (hidden until a file is read, when the window wants that).

#include <QString>

#include <functional>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace zentrix::gui {

struct FileRow {
    QLineEdit* edit = nullptr;
    QPushButton* choose = nullptr;
    QHBoxLayout* layout = nullptr;
};

// "Wybierz plik" asks the desktop's file dialog for a file matching `filter` and hands the
// chosen path to `chosen`; a cancelled dialog changes nothing.
FileRow makeFileRow(QWidget* owner, const QString& placeholder, const QString& filter,
                    std::function<void(const QString&)> chosen);

struct FarmNumberRow {
    QLabel* caption = nullptr;
    QLabel* number = nullptr; // object name "farmNumber"
    QHBoxLayout* layout = nullptr;
};

FarmNumberRow makeFarmNumberRow(QWidget* owner, const QString& caption, bool hiddenUntilRead);

} // namespace zentrix::gui
