#include "herd/StoragePage.h"

#include "app/FarmScope.h"
#include "common/Questions.h"
#include "common/Text.h"
#include "widgets/DataGrid.h"
#include "widgets/PolishNumbers.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zentrix::gui {

using herd::StorageField;

namespace {

QString number(const std::optional<double>& v)
{
    if (!v)
        return {};
    QString t = QString::number(*v, 'f', 6);
    while (t.contains(QLatin1Char('.')) && (t.endsWith(QLatin1Char('0')) || t.endsWith(QLatin1Char('.'))))
        t.chop(1);
    return t.replace(QLatin1Char('.'), QLatin1Char(','));
}

} // namespace

StoragePage::StoragePage(store::Database& db, FarmScope& scope, QWidget* parent)
    : QWidget(parent), db_(db), scope_(scope)
{
    auto* inner = new QWidget;
    auto* layout = new QVBoxLayout(inner);
    auto* note = new QLabel(qs(std::string(herd::kStorageNote)), inner);
    note->setWordWrap(true);
    QFont bold = note->font();
    bold.setBold(true);
    note->setFont(bold);
    layout->addWidget(note);

    auto* questions = new QGridLayout;
    int line = 0;
    for (const auto& info : herd::storageFields()) {
        const int key = static_cast<int>(info.field);
        if (info.yesNo) {
            auto* box = new QCheckBox(qs(info.question), inner);
            checks_.insert(key, box);
            questions->addWidget(box, line++, 0, 1, 2);
            connect(box, &QCheckBox::toggled, this, [this, f = info.field](bool on) {
                if (!filling_)
                    onEdited(f, on ? QStringLiteral("1") : QStringLiteral("0"));
            });
        } else {
            auto* label = new QLabel(qs(info.question), inner);
            label->setWordWrap(true);
            auto* edit = new QLineEdit(inner);
            edit->setObjectName(qs(info.column));
            edit->setMaximumWidth(120);
            edits_.insert(key, edit);
            questions->addWidget(label, line, 0);
            questions->addWidget(edit, line++, 1);
            connect(edit, &QLineEdit::textEdited, this,
                    [this, f = info.field](const QString& t) { onEdited(f, t); });
        }
    }
    questions->setColumnStretch(2, 1);
    layout->addLayout(questions);

    auto* buttons = new QHBoxLayout;
    save_ = new QPushButton(QStringLiteral("Zapisz i przelicz"), inner);
    save_->setEnabled(false);
    report_ = new QPushButton(QStringLiteral("Raport"), inner);
    report_->setEnabled(false);
    report_->setToolTip(notReadyHint());
    buttons->addWidget(save_);
    buttons->addWidget(report_);
    buttons->addStretch();
    layout->addLayout(buttons);
    connect(save_, &QPushButton::clicked, this, [this] { saveAndRecalculate(); });

    results_ = new DataGrid(inner);
    results_->setObjectName(QStringLiteral("gridPlita"));
    QList<GridColumn> cols;
    GridColumn title;
    title.field = QStringLiteral("title");
    title.caption = QStringLiteral("Obiekty do gromadzenia Nawozów Naturalnych");
    title.width = 260;
    title.readOnly = true;
    cols.append(title);
    const QString old = QStringLiteral("Wykorzystano stare współczynniki dla porównania.");
    const QString current = QStringLiteral("Wykorzystano aktualne współczynniki");
    for (int c = 0; c < 5; ++c) {
        GridColumn col;
        col.field = QStringLiteral("c%1").arg(c);
        const QString heading = qs(herd::kStorageColumnTitles[static_cast<std::size_t>(c)]);
        col.caption = c == 0 ? heading : (c <= 2 ? old : current) + QLatin1Char('|') + heading;
        col.kind = ColumnKind::Real;
        col.width = 170;
        col.readOnly = true;
        cols.append(col);
    }
    results_->setColumns(cols);
    results_->setReadOnly(true);
    results_->setSearchAllowed(false);
    results_->setMinimumHeight(230);
    layout->addWidget(results_);

    auto* periods = new QFormLayout;
    for (int i = 0; i < 3; ++i) {
        periods_[i] = new QLabel(inner);
        periods_[i]->setFont(bold);
        periods->addRow(qs(herd::kStoragePeriodTitles[static_cast<std::size_t>(i)]), periods_[i]);
    }
    layout->addLayout(periods);
    layout->addStretch();

    auto* scroll = new QScrollArea(this);
    scroll->setWidget(inner);
    scroll->setWidgetResizable(true);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);

    connect(&scope_, &FarmScope::changed, this, [this] { reload(); });
    reload();
}

void StoragePage::reload()
{
    sizing_.reset();
    if (scope_.valid()) {
        try {
            sizing_ = herd::StorageSizing::load(db_, scope_.current());
            if (isVisible())
                sizing_->show();
        } catch (const std::exception& e) {
            Questions::warning(this, qs(e.what()));
        }
    }
    refresh();
}

void StoragePage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Showing the page proposes the height of 2 m when it is empty or 0.
    if (sizing_) {
        sizing_->show();
        refresh();
    }
}

void StoragePage::refresh()
{
    filling_ = true;
    setEnabled(sizing_.has_value());
    for (const auto& info : herd::storageFields()) {
        const auto value = sizing_ ? sizing_->get(info.field) : std::optional<double>();
        if (info.yesNo)
            checks_.value(static_cast<int>(info.field))->setChecked(value.value_or(0) == 1);
        else
            edits_.value(static_cast<int>(info.field))->setText(number(value));
    }
    const herd::StorageResults r = sizing_ ? sizing_->results() : herd::StorageResults{};
    QList<GridRow> rows;
    for (int row = 0; row < 3; ++row) {
        GridRow g;
        g.id = row + 1;
        g.values.insert(QStringLiteral("title"), qs(herd::kStorageRowTitles[static_cast<std::size_t>(row)]));
        for (int c = 0; c < 5; ++c)
            g.values.insert(QStringLiteral("c%1").arg(c), r.at(row, c));
        rows.append(g);
    }
    results_->setRows(rows);
    const double periods[] = {r.x16, r.x17, r.x18};
    for (int i = 0; i < 3; ++i)
        periods_[i]->setText(polish::formatReal(periods[i], 2));
    save_->setEnabled(sizing_ && (sizing_->outOfDate() || sizing_->editing()));
    filling_ = false;
}

void StoragePage::onEdited(StorageField field, const QString& text)
{
    if (!sizing_)
        return;
    std::optional<double> value;
    if (!text.trimmed().isEmpty()) {
        const auto parsed = polish::parseReal(text);
        if (!parsed) {
            Questions::warning(this, QStringLiteral("Nieprawidłowa liczba: %1").arg(text));
            refresh();
            return;
        }
        value = *parsed;
    }
    sizing_->set(field, value);
    if (field == StorageField::U1) {
        // The manure share is copied into the liquid-manure share.
        filling_ = true;
        edits_.value(static_cast<int>(StorageField::U2))->setText(number(sizing_->get(StorageField::U2)));
        filling_ = false;
    }
    save_->setEnabled(true);
}

void StoragePage::markOutOfDate()
{
    if (!sizing_)
        return;
    sizing_->markOutOfDate();
    save_->setEnabled(true);
}

void StoragePage::saveAndRecalculate()
{
    if (!sizing_)
        return;
    try {
        const auto outcome = sizing_->saveAndRecalculate(db_);
        if (outcome.refused)
            Questions::warning(this, qs(outcome.message));
    } catch (const std::exception& e) {
        Questions::warning(this, qs(e.what()));
    }
    refresh();
}

} // namespace zentrix::gui
