#include "herd/StoragePage.h"

#include "herd/CoefficientCatalogueDialog.h"

#include "app/FarmScope.h"
#include "common/Attempt.h"
#include "common/Questions.h"
#include "common/Text.h"
#include "reports/ReportPreview.h"
#include "widgets/DataGrid.h"
#include "widgets/PolishNumbers.h"
#include "util/number_text.h"

#include <QCheckBox>
#include <QEvent>
#include <QKeyEvent>
#include <QTimer>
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
    // Up to six decimals, without the trailing zeros of a typed value.
    QString t = QString::fromStdString(util::figureText(*v, 6, util::Grouping::None));
    while (t.contains(QLatin1Char(',')) && (t.endsWith(QLatin1Char('0')) || t.endsWith(QLatin1Char(','))))
        t.chop(1);
    return t;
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
        if (info.yesNo()) {
            auto* box = new QCheckBox(qs(info.question), inner);
            checks_.insert(key, box);
            questions->addWidget(box, line++, 0, 1, 2);
            connect(box, &QCheckBox::toggled, this, [this, f = info.field](bool on) {
                if (filling_ || !sizing_)
                    return;
                sizing_->setText(f, on ? "1" : "0");
                save_->setEnabled(true);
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
            edit->installEventFilter(this);
            // The text is checked when the box is left (or Enter is pressed), not at each key.
            connect(edit, &QLineEdit::textEdited, this, [this, key] {
                pending_.insert(key);
                save_->setEnabled(sizing_.has_value());
            });
        }
    }
    questions->setColumnStretch(2, 1);
    layout->addLayout(questions);

    auto* buttons = new QHBoxLayout;
    save_ = new QPushButton(QStringLiteral("Zapisz i przelicz"), inner);
    save_->setEnabled(false);
    report_ = new QPushButton(QStringLiteral("Raport"), inner);
    report_->setToolTip(QStringLiteral("Wymiary zbiorników/płyt na nawozy naturalnych"));
    connect(report_, &QPushButton::clicked, this, [this] { printReport(); });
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
    // A result that needs a reference value the data lacks: "brak danych" on light red.
    results_->setCellStyleFunction([](const GridRow& row, const QString& field) {
        CellStyle s;
        if (field != QLatin1String("title") && row.value(field).isNull()) {
            s.text = qs(std::string(herd::kNoDataText));
            s.background = QColor(255, 204, 204);
        }
        return s;
    });
    results_->setReadOnly(true);
    results_->setSearchAllowed(false);
    results_->setMinimumHeight(230);
    layout->addWidget(results_);

    auto* periods = new QFormLayout;
    periods->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    for (int i = 0; i < 3; ++i) {
        periods_[i] = new QLabel(inner);
        periods_[i]->setFont(bold);
        periods->addRow(qs(herd::kStoragePeriodTitles[static_cast<std::size_t>(i)]), periods_[i]);
    }
    layout->addLayout(periods);
    method_ = new QLabel(inner);
    method_->setObjectName(QStringLiteral("storageMethod"));
    method_->setWordWrap(true);
    method_->setVisible(false);
    layout->addWidget(method_);
    missing_ = new QLabel(inner);
    missing_->setObjectName(QStringLiteral("missingReferences"));
    missing_->setWordWrap(true);
    missing_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    missing_->setVisible(false);
    layout->addWidget(missing_);
    openCatalogue_ = new QPushButton(QStringLiteral("Otwórz katalog"), inner);
    openCatalogue_->setObjectName(QStringLiteral("openCatalogue"));
    openCatalogue_->setToolTip(QStringLiteral("Otwiera katalog na wierszu brakującej wartości"));
    openCatalogue_->setVisible(false);
    connect(openCatalogue_, &QPushButton::clicked, this, [this] { openMissingInCatalogue(); });
    layout->addWidget(openCatalogue_, 0, Qt::AlignLeft);
    layout->addStretch();

    auto* scroll = new QScrollArea(this);
    scroll->setWidget(inner);
    scroll->setWidgetResizable(true);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);

    connect(&scope_, &FarmScope::changed, this, [this] {
        // Leaving the farm-year stores its typed answers first, as the herd tab stores its row.
        storeAnswers();
        reload();
    });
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
    pending_.clear();
    setEnabled(sizing_.has_value());
    for (const auto& info : herd::storageFields()) {
        const auto value = sizing_ ? sizing_->get(info.field) : std::optional<double>();
        if (info.yesNo())
            checks_.value(static_cast<int>(info.field))->setChecked(value.value_or(0) == 1);
        else
            edits_.value(static_cast<int>(info.field))->setText(number(value));
    }
    showResults();
    save_->setEnabled(sizing_ && (sizing_->outOfDate() || sizing_->editing()));
    filling_ = false;
}

void StoragePage::showResults()
{
    const herd::StorageResults r = sizing_ ? sizing_->results() : herd::StorageResults{};
    QList<GridRow> rows;
    for (int row = 0; row < 3; ++row) {
        GridRow g;
        g.id = row + 1;
        g.values.insert(QStringLiteral("title"), qs(herd::kStorageRowTitles[static_cast<std::size_t>(row)]));
        for (int c = 0; c < 5; ++c)
            g.values.insert(QStringLiteral("c%1").arg(c), cellValue(r[herd::tableResult(row, c)]));
        rows.append(g);
    }
    results_->setRows(rows);
    for (int i = 0; i < 3; ++i) {
        const auto& v = r[herd::periodResult(i)];
        periods_[i]->setText(v ? polish::formatReal(*v, 2) : qs(std::string(herd::kNoDataText)));
        periods_[i]->setStyleSheet(v ? QString() : QStringLiteral("background-color: rgb(255, 204, 204);"));
    }
    const QString method = sizing_ ? qs(sizing_->methodNote()) : QString();
    method_->setText(method);
    method_->setVisible(!method.isEmpty());
    QStringList lacking;
    for (const auto& m : r.allMissing())
        lacking.append(QStringLiteral("• ") + qs(herd::adviserText(herd::placeOf(db_, m))));
    missing_->setText(QStringLiteral("Brak danych w katalogach:\n") + lacking.join(QLatin1Char('\n')));
    missing_->setVisible(!lacking.isEmpty());
    openCatalogue_->setVisible(!lacking.isEmpty());
}

void StoragePage::openMissingInCatalogue()
{
    if (!sizing_)
        return;
    const auto missing = sizing_->results().allMissing();
    if (missing.empty())
        return;
    const auto place = herd::placeOf(db_, missing.front());
    CoefficientCatalogueDialog dialog(db_, this);
    dialog.showReference(qs(place.table), place.rowId);
    dialog.exec();
    // A coefficient filled in there: the results follow once recalculated.
    if (dialog.storageCoefficientsChanged() || dialog.coefficientsChanged())
        markOutOfDate();
}

bool StoragePage::commitEdit(StorageField field, bool keepFocus)
{
    const int key = static_cast<int>(field);
    if (!sizing_ || !pending_.contains(key))
        return true;
    QLineEdit* edit = edits_.value(key);
    try {
        sizing_->setText(field, ss(edit->text()));
    } catch (const herd::StorageInputError& e) {
        checking_ = true;
        Questions::warning(this, qs(e.what()));
        checking_ = false;
        if (keepFocus) {
            // The box takes the focus back (with its text) until the value is corrected; the
            // focus leaving it meanwhile is not checked again.
            checking_ = true;
            QTimer::singleShot(0, edit, [this, edit] {
                edit->setFocus(Qt::OtherFocusReason);
                edit->selectAll();
                checking_ = false;
            });
        }
        return false;
    }
    pending_.remove(key);
    if (field == StorageField::U1) {
        // The manure share is copied into the liquid-manure share.
        const int u2 = static_cast<int>(StorageField::U2);
        pending_.remove(u2);
        filling_ = true;
        edits_.value(u2)->setText(number(sizing_->get(StorageField::U2)));
        filling_ = false;
    }
    save_->setEnabled(true);
    return true;
}

bool StoragePage::commitEdits(bool keepFocus)
{
    for (const auto& info : herd::storageFields())
        if (!info.yesNo() && !commitEdit(info.field, keepFocus))
            return false;
    return true;
}

bool StoragePage::eventFilter(QObject* watched, QEvent* event)
{
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (edit && !checking_ && !filling_) {
        const int key = edits_.key(edit, -1);
        if (key >= 0) {
            const bool left = event->type() == QEvent::FocusOut;
            const auto* k = event->type() == QEvent::KeyPress ? static_cast<QKeyEvent*>(event) : nullptr;
            const bool enter = k && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter);
            if (left || enter)
                commitEdit(static_cast<StorageField>(key), true);
        }
    }
    return QWidget::eventFilter(watched, event);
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
    if (!sizing_ || !commitEdits(true))
        return;
    storeAndRecalculate();
    refresh();
}

void StoragePage::storeAnswers()
{
    if (!sizing_)
        return;
    // A text that cannot be stored is named and dropped: the farm-year is being left.
    commitEdits(false);
    if (!sizing_->editing())
        return;
    storeAndRecalculate();
}

void StoragePage::storeAndRecalculate()
{
    attempt(this, [this] {
        const auto outcome = sizing_->saveAndRecalculate(db_);
        if (outcome.refused)
            Questions::warning(this, qs(outcome.message));
    });
}

} // namespace zentrix::gui

namespace zentrix::gui {

void StoragePage::printReport()
{
    // "Zapisz i przelicz" first, so that the paper shows the current answers and results.
    saveAndRecalculate();
    previewReport(this, db_, scope_.current(), QStringLiteral("Plita"));
}

} // namespace zentrix::gui
