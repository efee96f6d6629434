#include "plan/ParcelImportDialog.h"

#include "common/ImportRows.h"
#include "common/Questions.h"
#include "common/Text.h"
#include "plan/plan_import.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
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

    unmatched_ = new QLabel(this);
    unmatched_->setObjectName(QStringLiteral("unmatchedCrops"));
    unmatched_->setWordWrap(true);
    unmatched_->setStyleSheet(QStringLiteral("color: rgb(180, 0, 0);"));
    unmatched_->hide();
    crops_ = new QTableWidget(0, 3, this);
    crops_->setObjectName(QStringLiteral("fileCrops"));
    crops_->setHorizontalHeaderLabels(
        {QStringLiteral("Uprawa w pliku"), QStringLiteral("Działek"), QStringLiteral("Uprawa z listy upraw")});
    crops_->verticalHeader()->hide();
    crops_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    crops_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    crops_->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    crops_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    crops_->hide();

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fileRow.layout);
    layout->addLayout(numberRow.layout);
    layout->addWidget(load_, 0, Qt::AlignLeft);
    layout->addWidget(memo_, 2);
    layout->addWidget(unmatched_);
    layout->addWidget(crops_, 1);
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

QComboBox* ParcelImportDialog::cropBox(const QString& fileCrop) const
{
    for (int r = 0; r < crops_->rowCount(); ++r)
        if (crops_->item(r, 0) && crops_->item(r, 0)->text() == fileCrop)
            return qobject_cast<QComboBox*>(crops_->cellWidget(r, 2));
    return nullptr;
}

void ParcelImportDialog::showCrops()
{
    const auto staged = plan::stagedCrops(db_);
    const auto choices = plan::parcelChoices(db_, farmYear_, plan::ParcelLookup::Culture);
    crops_->setRowCount(0);
    QStringList unmatched;
    for (const auto& c : staged) {
        const int r = crops_->rowCount();
        crops_->insertRow(r);
        crops_->setItem(r, 0, new QTableWidgetItem(qs(c.fileCrop)));
        auto* count = new QTableWidgetItem(QString::number(c.parcels));
        count->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        crops_->setItem(r, 1, count);
        auto* box = new QComboBox(crops_);
        box->addItem(QString(), QVariant::fromValue<qint64>(0));
        for (const auto& choice : choices)
            box->addItem(qs(choice.text), QVariant::fromValue<qint64>(choice.id));
        if (c.crop)
            box->setCurrentIndex(box->findData(QVariant::fromValue<qint64>(*c.crop)));
        else
            unmatched << QStringLiteral("„%1”").arg(qs(c.fileCrop));
        crops_->setCellWidget(r, 2, box);
    }
    crops_->setVisible(!staged.empty());
    unmatched_->setText(unmatched.isEmpty() ? QString()
                                            : QStringLiteral("Nie rozpoznano upraw z pliku: %1. Wybierz uprawę z listy; "
                                                             "działki bez wybranej uprawy powstaną bez uprawy.")
                                                  .arg(unmatched.join(QStringLiteral(", "))));
    unmatched_->setVisible(!unmatched.isEmpty());
}

bool ParcelImportDialog::load()
{
    import_->setEnabled(false);
    memo_->clear();
    crops_->setRowCount(0);
    crops_->hide();
    unmatched_->hide();
    try {
        const auto staged = plan::stageParcelFile(db_, farmYear_, localPath(file_->text()));
        QStringList lines{qs(staged.text)};
        for (const auto& l : staged.lines)
            lines << qs(plan::stagedLineText(l));
        memo_->setPlainText(lines.join(QLatin1Char('\n')));
        showCrops();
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
    plan::CropPicks picks;
    for (int r = 0; r < crops_->rowCount(); ++r)
        if (auto* box = qobject_cast<QComboBox*>(crops_->cellWidget(r, 2)))
            picks[crops_->item(r, 0)->text().toStdString()] = box->currentData().toLongLong();
    try {
        auto result = plan::createParcelsFromStaging(db_, farmYear_, false, {}, picks);
        if (result.outcome == plan::ParcelImportOutcome::NeedsConfirmation) {
            if (!Questions::yes(this, qs(plan::kReplaceParcelsQuestion)))
                return false;
            result = plan::createParcelsFromStaging(db_, farmYear_, true, {}, picks);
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
