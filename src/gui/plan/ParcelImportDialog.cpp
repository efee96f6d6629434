#include "plan/ParcelImportDialog.h"

#include "common/ImportRows.h"
#include "common/Questions.h"
#include "common/Text.h"
#include "plan/plan_import.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zentrix::gui {

ParcelImportDialog::ParcelImportDialog(store::Database& db, app::FarmYear farmYear, QWidget* parent)
    : QDialog(parent), db_(db), farmYear_(farmYear)
{
    build();
}

void ParcelImportDialog::build()
{
    setWindowTitle(qs(plan::kParcelImportCaption));
    resize(900, 560);

    const FileRow fileRow = makeFileRow(this, qs(plan::kImportFileHint), QStringLiteral("csv (*.csv);;txt (*.txt)"),
                                        [this](const QString& path) { setFile(path); });
    file_ = fileRow.edit;
    choose_ = fileRow.choose;

    const FarmNumberRow numberRow = makeFarmNumberRow(this, qs(plan::kImportFarmNumberLabel), true);
    numberCaption_ = numberRow.caption;
    number_ = numberRow.number;

    load_ = new QPushButton(QStringLiteral("Załaduj dane z pliku "), this);
    load_->setEnabled(false);
    memo_ = new QPlainTextEdit(this);
    memo_->setReadOnly(true);
    memo_->setLineWrapMode(QPlainTextEdit::NoWrap);
    import_ = new QPushButton(QStringLiteral("Załaduj dane do bazy danych i zamknij"), this);
    import_->setEnabled(false);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fileRow.layout);
    layout->addLayout(numberRow.layout);
    layout->addWidget(load_, 0, Qt::AlignLeft);
    layout->addWidget(memo_, 1);
    layout->addWidget(import_, 0, Qt::AlignRight);

    // A path typed or pasted serves as well as one chosen.
    connect(file_, &QLineEdit::textEdited, this, [this](const QString& t) { load_->setEnabled(!t.trimmed().isEmpty()); });
    connect(load_, &QPushButton::clicked, this, [this] { load(); });
    connect(import_, &QPushButton::clicked, this, [this] { importToDatabase(); });
}

void ParcelImportDialog::setFile(const QString& path)
{
    file_->setText(path);
    number_->setText(qs(plan::parcelFileFarmNumber(localPath(path))));
    numberCaption_->show();
    number_->show();
    load_->setEnabled(true);
}

bool ParcelImportDialog::load()
{
    import_->setEnabled(false);
    memo_->clear();
    try {
        const auto staged = plan::stageParcelFile(db_, farmYear_, localPath(file_->text()));
        QStringList lines{qs(staged.text)};
        for (const auto& l : staged.lines)
            lines << qs(plan::stagedLineText(l));
        memo_->setPlainText(lines.join(QLatin1Char('\n')));
    } catch (const plan::PlanImportError& e) {
        if (e.kind() == plan::PlanImportError::Kind::BadLines) {
            QStringList lines{QStringLiteral("Błędne wiersze pliku (nic nie załadowano):")};
            for (const auto& p : e.problems())
                lines << qs(p.text);
            memo_->setPlainText(lines.join(QLatin1Char('\n')));
        }
        Questions::warning(this, qs(e.what()));
        return false;
    } catch (const std::exception& e) {
        Questions::warning(this, qs(e.what()));
        return false;
    }
    import_->setEnabled(true);
    return true;
}

bool ParcelImportDialog::importToDatabase()
{
    try {
        auto result = plan::createParcelsFromStaging(db_, farmYear_, false);
        if (result.outcome == plan::ParcelImportOutcome::NeedsConfirmation) {
            if (!Questions::yes(this, qs(plan::kReplaceParcelsQuestion)))
                return false;
            result = plan::createParcelsFromStaging(db_, farmYear_, true);
        }
        if (result.outcome == plan::ParcelImportOutcome::NothingStaged) {
            Questions::warning(this, QStringLiteral("Plik nie zawiera żadnej działki; niczego nie zmieniono."));
            return false;
        }
    } catch (const std::exception& e) {
        Questions::warning(this, qs(e.what()));
        return false;
    }
    emit parcelsChanged();
    accept();
    return true;
}

} // namespace zentrix::gui
