/*
 * Provides the group helpers used by both dialogs, which turn plan column, row, style and choice
 * data into grid and combo box content. It also provides a modal dialog that changes crop and
 * yield, or soil data, of many selected parcels at once. All parcels appear in a multi-selection
 * grid, and a radio switches between a crop page and a soil page. Przelicz is enabled only while
 * canUpdateParcels accepts the current values. It sends the selected ids to updateParcels, then
 * clears the boxes, reloads the grid, emits parcelsChanged and reports skipped parcels or an
 * incomplete recalculation.
 */
#include "plan/GroupParcelDialog.h"

#include "common/Attempt.h"
#include "common/Questions.h"
#include "common/Text.h"
#include "widgets/DataGrid.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace zentrix::gui {

namespace group {

QList<GridColumn> gridColumns(const std::vector<plan::GridColumn>& columns)
{
    QList<GridColumn> out;
    for (const auto& c : columns) {
        GridColumn g;
        g.field = qs(std::string(c.name));
        g.caption = qs(std::string(c.title));
        // Text columns become 130 px text; any other format becomes a 95 px real column.
        g.kind = c.format == plan::CellFormat::Text ? ColumnKind::Text : ColumnKind::Real;
        g.width = c.format == plan::CellFormat::Text ? 130 : 95;
        g.readOnly = true;
        out.append(g);
    }
    return out;
}

// isNumber decides whether the number or the text is read. An absent value leaves an invalid
// QVariant in the cell.
GridRow parcelRow(const plan::ParcelRecord& record, const std::vector<plan::GridColumn>& columns)
{
    GridRow row;
    row.id = record.id;
    for (const auto& c : columns) {
        const auto v = plan::parcelCellValue(record, c.name);
        QVariant value;
        if (v.isNumber && v.number)
            value = *v.number;
        else if (!v.isNumber && v.text)
            value = qs(*v.text);
        row.values.insert(qs(std::string(c.name)), value);
    }
    return row;
}

// The result is always read-only; text and background colours are set only when the plan style
// carries them.
CellStyle cellStyle(const plan::GroupCellStyle& style)
{
    CellStyle s;
    s.readOnly = true;
    s.bold = style.bold;
    if (style.colour)
        s.textColor = QColor(style.colour->r, style.colour->g, style.colour->b);
    if (style.background)
        s.background = QColor(style.background->r, style.background->g, style.background->b);
    return s;
}

// Each item's data holds its id. Index -1 leaves nothing chosen, so chosen returns nullopt until
// the user picks.
void fillChoices(QComboBox* box, const std::vector<plan::Choice>& choices)
{
    box->clear();
    for (const auto& c : choices)
        box->addItem(qs(c.text), QVariant::fromValue<qlonglong>(c.id));
    box->setCurrentIndex(-1);
}

std::optional<std::int64_t> chosen(const QComboBox* box)
{
    if (box->currentIndex() < 0)
        return std::nullopt;
    return box->currentData().toLongLong();
}

} // namespace group

namespace {

QLabel* label(std::string_view text, QWidget* parent)
{
    return new QLabel(qs(std::string(text)), parent);
}

} // namespace

GroupParcelDialog::GroupParcelDialog(store::Database& db, app::FarmYear farmYear, QWidget* parent)
    : QDialog(parent), db_(db), farmYear_(farmYear)
{
    setObjectName(QStringLiteral("GroupParcelDialog"));
    setWindowTitle(qs(std::string(plan::kGroupParcelCaption)));
    setModal(true);
    resize(1150, 560);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(qs(std::string(plan::kGroupSelectHint)), this));
    grid_ = new DataGrid(this);
    grid_->setObjectName(QStringLiteral("groupParcels"));
    grid_->setColumns(group::gridColumns(plan::parcelGroupColumns()));
    grid_->setReadOnly(true);
    grid_->setRowSelection(true);
    grid_->setMultiSelection(true);
    // Keeps the first column in view while scrolling sideways.
    grid_->setFrozenColumnCount(1);
    layout->addWidget(grid_, 1);

    // The choice and its boxes.
    auto* bottom = new QHBoxLayout;
    auto* choice = new QGroupBox(qs("  Wybierz wymagane zmiany  "), this);
    auto* choiceLayout = new QVBoxLayout(choice);
    cropChoice_ = new QRadioButton(qs("Zmienić plon i rodzaj rośliny"), choice);
    soilChoice_ = new QRadioButton(qs("Zmień informacje o glebie"), choice);
    cropChoice_->setChecked(true);
    choiceLayout->addWidget(cropChoice_);
    choiceLayout->addWidget(soilChoice_);
    choiceLayout->addStretch();
    bottom->addWidget(choice);

    pages_ = new QStackedWidget(this);
    auto* cropPage = new QWidget(pages_);
    auto* cropForm = new QFormLayout(cropPage);
    const auto& cropBoxes = plan::cropGroupBoxes();
    yield_ = new QLineEdit(cropPage);
    crop_ = new QComboBox(cropPage);
    plantKind_ = new QComboBox(cropPage);
    // Crop boxes are matched by position: entry 0 names and labels the yield edit, and entries 1
    // and 2 the crop and plant kind lists filled below.
    QWidget* cropInputs[] = {yield_, crop_, plantKind_};
    for (std::size_t i = 0; i < cropBoxes.size(); ++i) {
        cropInputs[i]->setObjectName(qs(std::string(cropBoxes[i].column)));
        cropForm->addRow(label(cropBoxes[i].label, cropPage), cropInputs[i]);
    }
    group::fillChoices(crop_, plan::parcelChoices(db_, farmYear_, cropBoxes[1].list));
    group::fillChoices(plantKind_, plan::parcelChoices(db_, farmYear_, cropBoxes[2].list));
    pages_->addWidget(cropPage);

    auto* soilPage = new QWidget(pages_);
    auto* soilForm = new QFormLayout(soilPage);
    const auto& soilBoxes = plan::soilGroupBoxes();
    // At most five soil boxes are built; values() reads them by position as soil category, pH,
    // P2O5, K2O and Mg.
    for (std::size_t i = 0; i < soilBoxes.size() && i < 5; ++i) {
        soil_[i] = new QComboBox(soilPage);
        soil_[i]->setObjectName(qs(std::string(soilBoxes[i].column)));
        group::fillChoices(soil_[i], plan::parcelChoices(db_, farmYear_, soilBoxes[i].list));
        soilForm->addRow(label(soilBoxes[i].label, soilPage), soil_[i]);
        connect(soil_[i], &QComboBox::currentIndexChanged, this, &GroupParcelDialog::updateEnabled);
    }
    pages_->addWidget(soilPage);
    bottom->addWidget(pages_, 1);

    auto* buttons = new QVBoxLayout;
    recalculate_ = new QPushButton(qs("Przelicz"), this);
    auto* close = new QPushButton(qs("Zamknij"), this);
    // Enter in a box does not press a button.
    recalculate_->setAutoDefault(false);
    close->setAutoDefault(false);
    buttons->addWidget(recalculate_);
    buttons->addWidget(close);
    buttons->addStretch();
    bottom->addLayout(buttons);
    layout->addLayout(bottom);

    // Page 0 is crop and page 1 soil. The button is re-evaluated because the mode in values()
    // changes.
    connect(cropChoice_, &QRadioButton::toggled, this, [this](bool crop) {
        pages_->setCurrentIndex(crop ? 0 : 1);
        updateEnabled();
    });
    connect(yield_, &QLineEdit::textChanged, this, &GroupParcelDialog::updateEnabled);
    connect(crop_, &QComboBox::currentIndexChanged, this, &GroupParcelDialog::updateEnabled);
    connect(plantKind_, &QComboBox::currentIndexChanged, this, &GroupParcelDialog::updateEnabled);
    connect(recalculate_, &QPushButton::clicked, this, [this] { recalculate(); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    reload();
    updateEnabled();
}

// Every box is read whatever the mode; the mode tells updateParcels which part applies.
plan::ParcelGroupValues GroupParcelDialog::values() const
{
    plan::ParcelGroupValues v;
    v.mode = cropChoice_->isChecked() ? plan::ParcelGroupMode::CropAndYield : plan::ParcelGroupMode::Soil;
    v.yieldText = ss(yield_->text().trimmed());
    v.crop = group::chosen(crop_);
    v.plantKind = group::chosen(plantKind_);
    v.soilCategory = group::chosen(soil_[0]);
    v.ph = group::chosen(soil_[1]);
    v.p2o5 = group::chosen(soil_[2]);
    v.k2o = group::chosen(soil_[3]);
    v.mg = group::chosen(soil_[4]);
    return v;
}

bool GroupParcelDialog::recalculate()
{
    const auto selected = grid_->selectedRowIds();
    if (selected.isEmpty()) {
        Questions::warning(this, qs("Nie wybrano żadnej działki."));
        return false;
    }
    std::vector<std::int64_t> ids(selected.begin(), selected.end());
    plan::GroupOutcome outcome;
    // attempt reports a failure itself; nothing is then cleared, reloaded or emitted.
    const bool done = attempt(this, [&] { outcome = plan::updateParcels(db_, farmYear_, ids, values()); });
    if (!done)
        return false;
    clearBoxes();
    reload();
    emit parcelsChanged();
    // Same note building as GroupApplicationsDialog::showOutcome, with rowsAdded false.
    std::string note = plan::groupSkippedText(outcome.skipped, false);
    if (!outcome.report.complete())
        note += (note.empty() ? "" : "\n") + plan::recalcReportText(outcome.report);
    if (!note.empty())
        Questions::info(this, qs(note));
    return true;
}

void GroupParcelDialog::reload()
{
    const auto& columns = plan::parcelGroupColumns();
    QList<GridRow> rows;
    for (const auto& r : plan::loadParcels(db_, farmYear_))
        rows.append(group::parcelRow(r, columns));
    grid_->setRows(rows);
}

// updateEnabled runs once more at the end so the button matches the emptied boxes.
void GroupParcelDialog::clearBoxes()
{
    yield_->clear();
    crop_->setCurrentIndex(-1);
    plantKind_->setCurrentIndex(-1);
    for (auto* box : soil_)
        box->setCurrentIndex(-1);
    updateEnabled();
}

void GroupParcelDialog::updateEnabled()
{
    recalculate_->setEnabled(plan::canUpdateParcels(values()));
}

} // namespace zentrix::gui
