#include "herd/HerdImportDialog.h"

#include "app/clients.h"
#include "common/ImportRows.h"
#include "common/Questions.h"
#include "common/Text.h"
#include "herd/herd_messages.h"
#include "widgets/DataGrid.h"

#include <QApplication>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace zentrix::gui {

namespace {

QString field(herd::SummaryColumn c)
{
    for (const auto& info : herd::summaryColumns())
        if (info.column == c)
            return qs(info.key);
    return {};
}

// At most this many bad lines in the message; the list under the buttons has them all.
constexpr std::size_t kLinesInMessage = 10;

} // namespace

HerdImportDialog::HerdImportDialog(store::Database& db, const app::FarmYear& farmYear, QWidget* parent)
    : QDialog(parent), db_(db), farmYear_(farmYear)
{
    if (const auto client = app::loadClient(db_, farmYear_.clientId))
        storedPOs_ = client->pOs;
    build();
    onPeriodChanged();
}

void HerdImportDialog::build()
{
    setWindowTitle(qs(herd::kHerdImportCaption));
    resize(1180, 620);

    const FileRow fileRow = makeFileRow(this, QStringLiteral("Wybierz plik do przesłania"), QStringLiteral("csv (*.csv)"),
                                        [this](const QString& path) { setFile(path); });
    file_ = fileRow.edit;
    choose_ = fileRow.choose;

    load_ = new QPushButton(QStringLiteral("Załaduj dane z pliku "), this);
    load_->setEnabled(false);

    const FarmNumberRow numberRow = makeFarmNumberRow(this, qs(herd::kFarmNumberLabel), true);
    numberCaption_ = numberRow.caption;
    number_ = numberRow.number;

    auto* periodCaption = new QLabel(QStringLiteral(" Początek okresu obliczeniowego dla obrotu stada z  "), this);
    july_ = new QRadioButton(QStringLiteral("lipca"), this);
    march_ = new QRadioButton(QStringLiteral("marca"), this);
    auto* group = new QButtonGroup(this);
    group->addButton(july_, 0);
    group->addButton(march_, 1);
    (storedPOs_ == 1 ? march_ : july_)->setChecked(true);
    auto* periodRow = new QHBoxLayout;
    periodRow->addWidget(periodCaption);
    periodRow->addWidget(july_);
    periodRow->addWidget(march_);
    periodRow->addStretch();
    period_ = new QLabel(this);
    period_->setObjectName(QStringLiteral("periodText"));

    progress_ = new QProgressBar(this);
    progress_->hide();
    problems_ = new QPlainTextEdit(this);
    problems_->setReadOnly(true);
    problems_->setMaximumHeight(140);
    problems_->hide();

    grid_ = new DataGrid(this);
    grid_->setObjectName(QStringLiteral("summaryGrid"));
    QList<GridColumn> columns;
    for (const auto& c : herd::summaryColumns()) {
        GridColumn col;
        col.field = qs(c.key);
        col.caption = qs(c.caption);
        col.readOnly = true;
        if (c.column == herd::SummaryColumn::Group) {
            col.grouped = true;
            col.width = 130;
        } else if (c.column == herd::SummaryColumn::Name) {
            col.width = 250;
        } else {
            col.kind = c.real ? ColumnKind::Real : ColumnKind::Integer;
            col.width = c.real ? 130 : 90;
            col.footer = !c.total ? FooterKind::None : c.real ? FooterKind::Custom : FooterKind::Sum;
        }
        columns.append(col);
    }
    grid_->setColumns(columns);
    grid_->setReadOnly(true);
    grid_->setRowSelection(true);
    grid_->setCellStyleFunction([](const GridRow& row, const QString& f) {
        CellStyle s;
        const bool real = f == field(herd::SummaryColumn::StanSr) || f == field(herd::SummaryColumn::Djp);
        if (real && row.value(f).isNull())
            s.text = qs(herd::kMissingValueText);
        return s;
    });
    connect(grid_, &DataGrid::contextMenuRequested, this,
            [this](qint64 id, const QString&, const QPoint& pos) { showContextMenu(id, pos); });

    import_ = new QPushButton(QStringLiteral("Załaduj dane  (Metoda 1) do bazy danych i zamknij"), this);
    import_->setEnabled(false);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fileRow.layout);
    layout->addWidget(load_, 0, Qt::AlignLeft);
    layout->addLayout(numberRow.layout);
    layout->addLayout(periodRow);
    layout->addWidget(period_);
    layout->addWidget(progress_);
    layout->addWidget(problems_);
    layout->addWidget(grid_, 1);
    layout->addWidget(import_, 0, Qt::AlignRight);

    // A path typed or pasted serves as well as one chosen.
    connect(file_, &QLineEdit::textEdited, this, [this](const QString& t) { load_->setEnabled(!t.trimmed().isEmpty()); });
    connect(load_, &QPushButton::clicked, this, [this] { load(); });
    connect(import_, &QPushButton::clicked, this, [this] { importToDatabase(); });
    connect(group, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked)
            onPeriodChanged();
    });
}

void HerdImportDialog::setFile(const QString& path)
{
    file_->setText(path);
    load_->setEnabled(true);
    numberCaption_->hide();
    number_->hide();
}

int HerdImportDialog::periodStart() const
{
    return march_->isChecked() ? 1 : 0;
}

void HerdImportDialog::setPeriodStart(int pOs)
{
    (pOs == 1 ? march_ : july_)->setChecked(true);
}

void HerdImportDialog::onPeriodChanged()
{
    try {
        period_->setText(qs(herd::importPeriodText(herd::importPeriod(db_, farmYear_, periodStart()))));
    } catch (const std::exception&) {
        period_->clear();
    }
    // The summary belongs to the period it was made for: a loaded file is read again.
    if (loaded_)
        load();
}

void HerdImportDialog::showLines(const QString& title, const std::vector<herd::LineProblem>& lines)
{
    QStringList all{title};
    for (const auto& l : lines)
        all << qs(l.text);
    problems_->setPlainText(all.join(QLatin1Char('\n')));
    problems_->show();
}

bool HerdImportDialog::load()
{
    loaded_ = false;
    import_->setEnabled(false);
    problems_->clear();
    problems_->hide();
    grid_->setRows({});
    progress_->setValue(0);
    progress_->show();
    std::optional<herd::LoadResult> result;
    try {
        result = herd::loadHerdFile(db_, farmYear_, ss(file_->text()), periodStart(), [this](int done, int total) {
            progress_->setMaximum(total);
            progress_->setValue(done);
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
    } catch (const herd::HerdImportError& e) {
        progress_->hide();
        const auto& lines = e.problems();
        QString message = qs(herd::kReadErrorText);
        if (!lines.empty()) {
            showLines(QStringLiteral("Błędne wiersze pliku (nic nie załadowano):"), lines);
            for (std::size_t i = 0; i < lines.size() && i < kLinesInMessage; ++i)
                message += QLatin1Char('\n') + qs(lines[i].text);
            if (lines.size() > kLinesInMessage)
                message += QStringLiteral("\n… i jeszcze %1 (lista w oknie)").arg(lines.size() - kLinesInMessage);
        } else {
            message = qs(e.what());
        }
        Questions::warning(this, message);
        return false;
    } catch (const std::exception& e) {
        progress_->hide();
        Questions::warning(this, qs(e.what()));
        return false;
    }
    progress_->hide();
    numberCaption_->show();
    number_->setText(qs(result->keeper));
    number_->show();
    if (!result->leftOut.empty())
        showLines(QStringLiteral("Pominięte zwierzęta:"), result->leftOut);
    if (result->otherFarm) {
        number_->setStyleSheet(QStringLiteral("color: rgb(255, 0, 0);"));
        Questions::warning(this, qs(herd::kOtherFarmText));
        return false;
    }
    number_->setStyleSheet(QString());
    loaded_ = true;
    showSummary(result->summary);
    import_->setEnabled(true);
    return true;
}

void HerdImportDialog::showSummary(const std::vector<herd::ClassSummaryRow>& rows)
{
    QList<GridRow> gridRows;
    for (const auto& r : rows) {
        GridRow g;
        g.id = r.classId;
        for (const auto& c : herd::summaryColumns()) {
            const QString key = qs(c.key);
            if (c.column == herd::SummaryColumn::Group)
                g.values.insert(key, qs(r.group));
            else if (c.column == herd::SummaryColumn::Name)
                g.values.insert(key, qs(r.name));
            else if (const auto v = herd::summaryValue(r, c.column))
                g.values.insert(key, *v);
            else
                g.values.insert(key, QVariant());
        }
        gridRows.append(g);
    }
    grid_->setRows(gridRows);
    const auto total = herd::summaryTotal(rows, herd::SummaryColumn::Djp);
    grid_->setFooterValue(field(herd::SummaryColumn::Djp),
                          total ? QVariant(*total) : QVariant(qs(herd::kMissingValueText)));
}

QString HerdImportDialog::moveCommand(int classId) const
{
    const auto move = herd::classMove(classId);
    return move ? qs(move->command) : QString();
}

bool HerdImportDialog::moveClass(int classId)
{
    const auto move = herd::classMove(classId);
    if (!move || !loaded_)
        return false;
    if (!Questions::yes(this, qs(move->question)))
        return false;
    try {
        herd::moveClass(db_, farmYear_, classId);
        showSummary(herd::classSummary(db_, farmYear_, periodStart()));
    } catch (const std::exception& e) {
        Questions::warning(this, qs(e.what()));
        return false;
    }
    return true;
}

void HerdImportDialog::showContextMenu(qint64 classId, const QPoint& pos)
{
    const QString command = moveCommand(static_cast<int>(classId));
    if (command.isEmpty() || !loaded_)
        return;
    QMenu menu(this);
    QAction* move = menu.addAction(command);
    if (menu.exec(pos) == move)
        moveClass(static_cast<int>(classId));
}

bool HerdImportDialog::importToDatabase()
{
    if (!loaded_)
        return false;
    try {
        auto result = herd::importHerd(db_, farmYear_, periodStart(), false);
        if (result.outcome == herd::ImportOutcome::NeedsConfirmation) {
            if (!Questions::yes(this, qs(herd::replaceHerdQuestion(result.replacedRows))))
                return false;
            result = herd::importHerd(db_, farmYear_, periodStart(), true);
        }
    } catch (const std::exception& e) {
        Questions::warning(this, qs(e.what()));
        return false;
    }
    emit imported(periodStartChanged());
    accept();
    return true;
}

} // namespace zentrix::gui
