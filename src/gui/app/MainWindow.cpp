#include "app/MainWindow.h"

#include "app/log.h"
#include "store/upgrade.h"

#include <QLabel>
#include <QMessageBox>
#include <QStatusBar>

namespace zentrix::gui {

MainWindow::MainWindow(store::Database& db, QWidget* parent) : QMainWindow(parent), db_(db)
{
    setWindowTitle(QStringLiteral("Plan nawozowy i rejestr nawożenia azotem"));
    status_ = new QLabel(this);
    statusBar()->addWidget(status_);
}

bool MainWindow::initialise()
{
    app::FileLog log;
    store::UpgradeOptions options;
    options.showMessage = [this](const std::string& m) {
        QMessageBox::warning(this, QString(), QString::fromStdString(m));
    };
    try {
        store::updateDataDb(db_, log, options);
    } catch (const store::DatabaseError& e) {
        QMessageBox::critical(this, QString(), QString::fromUtf8(e.what()));
        return false;
    }
    status_->setText(QStringLiteral("Program ver. ") + QString::fromStdString(store::readVersion(db_)));
    return true;
}

QString MainWindow::statusText() const
{
    return status_->text();
}

} // namespace zentrix::gui
