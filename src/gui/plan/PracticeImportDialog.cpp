#include "plan/PracticeImportDialog.h"

#include "common/ImportRows.h"
#include "common/Questions.h"
#include "common/Text.h"
#include "widgets/DataGrid.h"
#include "widgets/GridTableView.h"
#include "widgets/PolishNumbers.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace zentrix::gui {

namespace {

const QString kDesignation = QStringLiteral("n_dz");
const QString kCrop = QStringLiteral("cult");
const QString kDate = QStringLiteral("data_1");
const QString kTerm = QStringLiteral("term");
const QString kFertilizer = QStringLiteral("naw");
const QString kDose = QStringLiteral("col");
const QString kType = QStringLiteral("type_naw");

} // namespace

PracticeImportDialog::PracticeImportDialog(store::Database& db, app::FarmYear farmYear,
                                           std::function<void()> openGroupChange, QWidget* parent)
    : QDialog(parent), db_(db), farmYear_(farmYear), openGroupChange_(std::move(openGroupChange)),
      practice_(db, farmYear)
{
    build();
    onKindChanged();
}

void PracticeImportDialog::build()
{
    setWindowTitle(qs(plan::kPracticeImportCaption));
    resize(1100, 640);

    const FileRow fileRow = makeFileRow(this, qs(plan::kImportFileHint), QStringLiteral("csv (prak*.csv)"),
                                        [this](const QString& path) { setFile(path); });
    file_ = fileRow.edit;
    choose_ = fileRow.choose;

    const FarmNumberRow numberRow = makeFarmNumberRow(this, qs(plan::kImportFarmNumberLabel), false);
    number_ = numberRow.number;
    period_ = new QLabel(qs(plan::practicePeriodText(db_, farmYear_)), this);
    period_->setObjectName(QStringLiteral("period"));

    auto* kindBox = new QGroupBox(QStringLiteral(" Rodzaj obornika "), this);
    solid_ = new QRadioButton(QStringLiteral(" Nawóz stały"), kindBox);
    liquid_ = new QRadioButton(QStringLiteral(" Nawozy płynne"), kindBox);
    liquid_->setChecked(true);
    auto* kindLayout = new QHBoxLayout(kindBox);
    kindLayout->addWidget(solid_);
    kindLayout->addWidget(liquid_);
    auto* kinds = new QButtonGroup(this);
    kinds->addButton(solid_);
    kinds->addButton(liquid_);

    auto* hint = new QLabel(qs(plan::kPracticeSelectHint), this);
    grid_ = new DataGrid(this);
    grid_->setObjectName(QStringLiteral("practiceGrid"));
    grid_->setColumns({
        makeColumn("n_dz", "Ozn. działki rolnej", ColumnKind::Text, 120, true),
        makeColumn("cult", "Zasiew", ColumnKind::Text, 200, true),
        makeColumn("data_1", "Data zastosowania nawozu", ColumnKind::Text, 110, true),
        makeColumn("term", "Termin naw.", ColumnKind::Text, 90, true),
        makeColumn("naw", "Planowany rodzaj nawozu", ColumnKind::Text, 260, true),
        makeColumn("col", "Ilość w t/ha lub m3/ha", ColumnKind::Real, 110, true),
        makeColumn("type_naw", "Rodzaj nawozu", ColumnKind::Text, 90, true),
    });
    grid_->setReadOnly(true);
    grid_->setRowSelection(true);
    grid_->setMultiSelection(true);
    grid_->setCellStyleFunction([this](const GridRow& row, const QString& field) {
        CellStyle s;
        const auto* r = practice_.row(static_cast<int>(row.id));
        if (!r)
            return s;
        if (!r->complete())
            s.background = QColor(plan::kIncompleteRowColour.r, plan::kIncompleteRowColour.g,
                                  plan::kIncompleteRowColour.b);
        if (field == kDesignation && unmatched_.contains(r->id)) {
            s.bold = true;
            s.textColor = CellStyle::warningColor();
            s.toolTip = QStringLiteral("Nie ma takiej działki rolnej w planie: wiersz nie zostanie zapisany.");
        } else if (refused_.contains(r->id)) {
            s.textColor = CellStyle::warningColor();
            s.toolTip = refused_.value(r->id);
        }
        return s;
    });

    auto* fertilizerCaption = new QLabel(QStringLiteral("Planowany rodzaj nawozu naturalnego"), this);
    fertilizer_ = new QComboBox(this);
    fertilizer_->setMinimumWidth(320);
    auto* fertilizerView = new QTableView(fertilizer_);
    fertilizerView->setSelectionBehavior(QAbstractItemView::SelectRows);
    fertilizerView->verticalHeader()->hide();
    fertilizerView->horizontalHeader()->setStretchLastSection(true);
    fertilizerView->setMinimumWidth(420);
    fertilizer_->setModel(new QStandardItemModel(0, 2, fertilizer_));
    fertilizer_->setView(fertilizerView);
    auto* doseCaption = new QLabel(QStringLiteral("Ilość w t/ha lub m3/ha"), this);
    dose_ = new QLineEdit(this);
    assign_ = new QPushButton(QStringLiteral("Dodaj wybrane"), this);
    remove_ = new QPushButton(QStringLiteral("Usuń"), this);
    store_ = new QPushButton(QStringLiteral("Załaduj dane do bazy danych i zamknij"), this);
    for (auto* b : {assign_, remove_})
        b->setMinimumWidth(b->fontMetrics().horizontalAdvance(b->text()) + 32);
    assign_->setEnabled(false);
    remove_->setEnabled(false);
    store_->setEnabled(false);

    auto* editRow = new QHBoxLayout;
    auto* fertilizerColumn = new QVBoxLayout;
    fertilizerColumn->addWidget(fertilizerCaption);
    fertilizerColumn->addWidget(fertilizer_);
    auto* doseColumn = new QVBoxLayout;
    doseColumn->addWidget(doseCaption);
    doseColumn->addWidget(dose_);
    editRow->addLayout(fertilizerColumn, 2);
    editRow->addLayout(doseColumn, 1);
    editRow->addWidget(assign_, 0, Qt::AlignBottom);
    editRow->addWidget(remove_, 0, Qt::AlignBottom);
    editRow->addStretch();

    notes_ = new QPlainTextEdit(this);
    notes_->setReadOnly(true);
    notes_->setMaximumHeight(110);
    notes_->hide();

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fileRow.layout);
    layout->addLayout(numberRow.layout);
    layout->addWidget(period_);
    layout->addWidget(kindBox, 0, Qt::AlignLeft);
    layout->addWidget(hint);
    layout->addWidget(grid_, 1);
    layout->addWidget(notes_);
    layout->addLayout(editRow);
    layout->addWidget(store_, 0, Qt::AlignRight);

    connect(file_, &QLineEdit::returnPressed, this, [this] { setFile(file_->text()); });
    connect(kinds, &QButtonGroup::buttonToggled, this, [this](QAbstractButton*, bool checked) {
        if (checked)
            onKindChanged();
    });
    connect(fertilizer_, &QComboBox::currentIndexChanged, this, [this] { updateButtons(); });
    connect(dose_, &QLineEdit::textChanged, this, [this] { updateButtons(); });
    connect(grid_->view()->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { updateButtons(); });
    connect(assign_, &QPushButton::clicked, this, [this] { assignSelected(); });
    connect(remove_, &QPushButton::clicked, this, [this] { removeSelected(); });
    connect(store_, &QPushButton::clicked, this, [this] { storeRows(); });
}

bool PracticeImportDialog::setFile(const QString& path)
{
    // Another file replaces the rows: unstored assignments are given up only when the user agrees.
    if (practice_.hasAssignments() && !Questions::yes(this, qs(plan::kUnstoredPracticeReloadQuestion))) {
        file_->setText(shownPath_);
        return false;
    }
    shownPath_ = path;
    refused_.clear();
    file_->setText(path);
    number_->setText(qs(plan::practiceFileFarmNumber(localPath(path))));
    store_->setEnabled(false);
    leftOut_.clear();
    notes_->clear();
    notes_->hide();
    bool read = false;
    try {
        leftOut_ = practice_.load(localPath(path));
        read = true;
    } catch (const plan::PlanImportError& e) {
        if (e.kind() == plan::PlanImportError::Kind::FarmNumberMismatch)
            number_->clear();
        if (e.kind() == plan::PlanImportError::Kind::BadLines) {
            QStringList lines{QStringLiteral("Błędne wiersze pliku (nic nie wczytano):")};
            for (const auto& p : e.problems())
                lines << qs(p.text);
            notes_->setPlainText(lines.join(QLatin1Char('\n')));
            notes_->show();
        }
        Questions::warning(this, qs(e.what()));
    } catch (const std::exception& e) {
        Questions::warning(this, qs(e.what()));
    }
    liquid_->setChecked(true);
    onKindChanged();
    store_->setEnabled(read);
    return read;
}

void PracticeImportDialog::setKind(plan::PracticeKind kind)
{
    (kind == plan::PracticeKind::Solid ? solid_ : liquid_)->setChecked(true);
}

void PracticeImportDialog::onKindChanged()
{
    const auto kind = solid_->isChecked() ? plan::PracticeKind::Solid : plan::PracticeKind::Liquid;
    practice_.setKind(kind);
    auto* model = static_cast<QStandardItemModel*>(fertilizer_->model());
    model->clear();
    model->setHorizontalHeaderLabels({QStringLiteral("Nawóz"), QStringLiteral("Saldo")});
    for (const auto& f : plan::practiceFertilizers(db_, farmYear_, kind)) {
        auto* name = new QStandardItem(qs(f.name));
        name->setData(static_cast<qlonglong>(f.id), Qt::UserRole);
        auto* saldo = new QStandardItem(f.saldo ? polish::formatReal(*f.saldo) : qs(plan::kNoDataText));
        saldo->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        model->appendRow({name, saldo});
    }
    // The names whole in the drop-down: its columns as wide as their texts.
    if (auto* view = qobject_cast<QTableView*>(fertilizer_->view())) {
        view->resizeColumnsToContents();
        view->setMinimumWidth(std::max(420, view->columnWidth(0) + view->columnWidth(1) + 24));
    }
    fertilizer_->setCurrentIndex(-1);
    dose_->clear();
    showRows();
    grid_->view()->clearSelection();
    updateButtons();
}

void PracticeImportDialog::showRows()
{
    unmatched_.clear();
    if (!practice_.rows().empty())
        for (const auto id : practice_.unmatchedRowIds())
            unmatched_.insert(id);
    QList<GridRow> rows;
    for (const auto& r : practice_.shownRows()) {
        GridRow g;
        g.id = r.id;
        g.values.insert(kDesignation, qs(r.nDz));
        g.values.insert(kCrop, qs(r.cult));
        g.values.insert(kDate, qs(r.date));
        g.values.insert(kTerm, qs(r.termName));
        g.values.insert(kFertilizer, qs(r.fertilizerName));
        g.values.insert(kDose, r.dose);
        g.values.insert(kType, qs(r.typeNaw));
        rows.append(g);
    }
    grid_->setRows(rows);
    grid_->restyle();
    showNotes(leftOut_);
}

void PracticeImportDialog::showNotes(const std::vector<plan::ImportLineProblem>& leftOut)
{
    if (practice_.rows().empty())
        return;
    QStringList lines;
    for (const auto& r : practice_.rows())
        if (unmatched_.contains(r.id))
            lines << QStringLiteral("wiersz %1: nie ma działki rolnej \"%2\" w planie; wiersz nie zostanie zapisany")
                         .arg(r.id)
                         .arg(qs(r.nDz));
    for (const auto& r : practice_.rows())
        if (refused_.contains(r.id))
            lines << refused_.value(r.id);
    for (const auto& l : leftOut)
        lines << qs(l.text);
    notes_->setPlainText(lines.join(QLatin1Char('\n')));
    notes_->setVisible(!lines.isEmpty());
}

void PracticeImportDialog::updateButtons()
{
    assign_->setEnabled(fertilizer_->currentIndex() >= 0 && !dose_->text().isEmpty());
    remove_->setEnabled(!grid_->selectedRowIds().isEmpty());
}

void PracticeImportDialog::selectRows(const QList<qint64>& ids)
{
    auto* selection = grid_->view()->selectionModel();
    selection->clearSelection();
    const auto shown = grid_->shownRowIds();
    for (const auto id : ids) {
        const auto row = shown.indexOf(id);
        if (row >= 0)
            selection->select(grid_->view()->model()->index(static_cast<int>(row), 0),
                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

void PracticeImportDialog::chooseFertilizer(qint64 id)
{
    auto* model = static_cast<QStandardItemModel*>(fertilizer_->model());
    for (int i = 0; i < model->rowCount(); ++i)
        if (model->item(i, 0)->data(Qt::UserRole).toLongLong() == id) {
            fertilizer_->setCurrentIndex(i);
            return;
        }
    fertilizer_->setCurrentIndex(-1);
}

bool PracticeImportDialog::assignSelected()
{
    std::vector<int> ids;
    for (const auto id : grid_->selectedRowIds())
        ids.push_back(static_cast<int>(id));
    std::optional<std::int64_t> fertilizer;
    if (fertilizer_->currentIndex() >= 0)
        fertilizer = fertilizer_->currentData(Qt::UserRole).toLongLong();
    bool done = true;
    try {
        practice_.assign(ids, fertilizer, ss(dose_->text()));
    } catch (const std::exception& e) {
        Questions::warning(this, qs(e.what()));
        done = false;
    }
    const auto selected = grid_->selectedRowIds();
    showRows();
    selectRows(selected);
    fertilizer_->setCurrentIndex(-1);
    dose_->clear();
    return done;
}

bool PracticeImportDialog::removeSelected()
{
    const auto selected = grid_->selectedRowIds();
    if (selected.isEmpty() || !Questions::yes(this, qs(plan::kRemovePracticeRowsQuestion)))
        return false;
    std::vector<int> ids;
    for (const auto id : selected)
        ids.push_back(static_cast<int>(id));
    practice_.remove(ids);
    showRows();
    grid_->view()->clearSelection();
    updateButtons();
    return true;
}

void PracticeImportDialog::reject()
{
    if (practice_.hasAssignments() && !Questions::yes(this, qs(plan::kUnstoredPracticeQuestion)))
        return;
    QDialog::reject();
}

bool PracticeImportDialog::storeRows()
{
    plan::PracticeStoreResult result;
    try {
        // Above 170 kg N/ha from natural fertilizers, above 100 % coverage or beyond a balance:
        // asked as for an application typed in the dialog, naming the parcels.
        if (const auto question = practice_.storeQuestion(); question && !Questions::yes(this, qs(*question)))
            return false;
        result = practice_.store();
    } catch (const std::exception& e) {
        Questions::warning(this, qs(plan::kPracticeStoreFailedText) + QStringLiteral("\nNiczego nie zapisano: ") +
                                     qs(e.what()));
        return false;
    }
    QString message = qs(plan::practiceStoreSummary(result));
    if (const auto report = plan::recalcReportText(result.report); !report.empty())
        message += QStringLiteral("\n\n") + qs(report).trimmed();
    if (result.stored > 0)
        emit registerChanged();
    if (result.stored == 0 || !result.refused.empty()) {
        // The window stays: the stored rows leave it, the refused ones stay with their reasons and
        // their fertilizer and dose, to be mended in the plan and stored again.
        practice_.remove(result.storedRows);
        refused_.clear();
        for (const auto& p : result.refused)
            refused_.insert(p.line, qs(p.text));
        showRows();
        updateButtons();
        Questions::warning(this, message);
        return false;
    }
    accept();
    QWidget* owner = parentWidget();
    Questions::info(owner, message);
    if (Questions::yes(owner, qs(plan::kPracticeLoadedQuestion)) && openGroupChange_)
        openGroupChange_();
    return true;
}

} // namespace zentrix::gui
