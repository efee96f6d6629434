#pragma once

#include "store/database.h"

#include <QMainWindow>

class QLabel;

namespace zentrix::gui {

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(store::Database& db, QWidget* parent = nullptr);

    // Runs the database upgrade and reads what the window shows; false when the start-up must end.
    bool initialise();

    QString statusText() const;

private:
    store::Database& db_;
    QLabel* status_ = nullptr;
};

} // namespace zentrix::gui
