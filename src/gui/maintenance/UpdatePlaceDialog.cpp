#include "maintenance/UpdatePlaceDialog.h"

#include "common/Questions.h"
#include "common/Text.h"
#include "maintenance/teryt_update.h"

#include <QApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace zentrix::gui {

namespace {
} // namespace

UpdatePlaceDialog::UpdatePlaceDialog(store::Database& db, QWidget* parent) : QDialog(parent), db_(db)
{
    setWindowTitle(qs(maintenance::kUpdatePlaceCaption));
    resize(720, 520);
    path_ = new QLineEdit(this);
    path_->setPlaceholderText(QStringLiteral("Wybierz plik do przesłania"));
    choose_ = new QPushButton(QStringLiteral("Wybierz plik"), this);
    // The window stays open after the load: its log lists what the update changed.
    load_ = new QPushButton(QStringLiteral("Załaduj dane do bazy danych"), this);
    load_->setEnabled(false);
    log_ = new QPlainTextEdit(this);
    log_->setReadOnly(true);
    progress_ = new QProgressBar(this);
    progress_->hide();

    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(path_, 1);
    fileRow->addWidget(choose_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fileRow);
    layout->addWidget(load_, 0, Qt::AlignLeft);
    layout->addWidget(log_, 1);
    layout->addWidget(progress_);

    connect(choose_, &QPushButton::clicked, this, [this] { chooseFile(); });
    // A path typed or pasted serves as well as one chosen.
    connect(path_, &QLineEdit::textEdited, this, [this](const QString& t) { load_->setEnabled(!t.trimmed().isEmpty()); });
    connect(load_, &QPushButton::clicked, this, [this] { loadAndMerge(); });
}

void UpdatePlaceDialog::chooseFile()
{
    log_->clear();
    load_->setEnabled(false);
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Wybierz plik"), QString(),
                                                      QStringLiteral("csv (*.csv)"));
    if (!path.isEmpty())
        setFile(path);
}

void UpdatePlaceDialog::setFile(const QString& path)
{
    path_->setText(path);
    load_->setEnabled(true);
}

void UpdatePlaceDialog::appendLog(const QString& line)
{
    log_->appendPlainText(line);
}

QStringList UpdatePlaceDialog::logLines() const
{
    QStringList lines = log_->toPlainText().split(QLatin1Char('\n'));
    if (lines.size() == 1 && lines.first().isEmpty())
        lines.clear();
    return lines;
}

bool UpdatePlaceDialog::loadAndMerge()
{
    try {
        maintenance::stageTercFile(db_, ss(path_->text()));
    } catch (const maintenance::TercFileError& e) {
        for (const QString& line : qs(e.what()).split(QLatin1Char('\n')))
            appendLog(line);
        Questions::warning(this, qs(e.what()).section(QLatin1Char('\n'), 0, 10));
        return false;
    } catch (const std::exception& e) {
        appendLog(qs(e.what()));
        Questions::warning(this, qs(e.what()));
        return false;
    }
    if (!Questions::yes(this, qs(maintenance::kUpdatePlaceQuestion)))
        return false;
    maintenance::MergeOptions options;
    try {
        maintenance::checkTercDate(db_);
    } catch (const maintenance::TercOlderError& e) {
        if (!Questions::yes(this, qs(maintenance::olderFileQuestion(e.fileDate(), e.appliedDate()))))
            return false;
        options.allowOlder = true;
    }

    maintenance::MergeHooks hooks;
    hooks.log = [this](const std::string& line) {
        appendLog(qs(line));
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    hooks.progress = [this](int done, int total) {
        progress_->setMaximum(std::max(total, 1));
        progress_->setValue(done);
        progress_->show();
        if (done % 100 == 0)
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    hooks.levelDone = [this] { progress_->hide(); };
    const auto result = maintenance::mergeTerc(db_, hooks, options);
    progress_->hide();
    return !result.failed;
}

} // namespace zentrix::gui
