/*
 * Shows the animal-type catalogue in a grid on the first tab, with the storage-coefficient and
 * nitrogen-equivalent pages on the tabs after it. reload reads the types, sorts them in Polish
 * order and fills the grid. The cell style function asks herd::catalogueCell about each cell,
 * passing opened_, so the cells stay read-only until the Open action sets that flag and restyles
 * the grid. Each edit reaches onEdited, which calls a core setter inside attempt and records any
 * success in changed_. done() then uses changed_ to offer a herd recalculation once. types_ must
 * match the grid rows, because the style function and onEdited look rows up in it by id.
 */
#include "herd/CoefficientCatalogueDialog.h"

#include "common/Attempt.h"
#include "common/Questions.h"
#include "common/Text.h"
#include "herd/herd_messages.h"
#include "herd/StorageCoefficientPages.h"
#include "herd/herd_store.h"
#include "herd/type_catalogue.h"
#include "widgets/DataGrid.h"

#include <QAction>
#include <QCollator>
#include <QHBoxLayout>
#include <QLocale>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace zentrix::gui {

namespace {

// The catalogue's columns: the group and the name, every coefficient of the type under its
// catalogue caption, and the type flags as hidden check boxes.
QList<GridColumn> catalogueColumns()
{
    // Grouped on the group name; the constructor freezes the first two columns, so these two must
    // stay first.
    auto group = makeColumn("groupName", "Grup zwierząt", ColumnKind::Text, 160);
    group.grouped = true;
    QList<GridColumn> cols = {group, makeColumn("name", "Rodzaj zwierząt", ColumnKind::Text, 220)};
    // Whether a cell can be edited is the catalogue's cell rule; typed numbers go to the core
    // setter, which explains a refusal.
    for (const auto& c : herd::typeCoefficients()) {
        GridColumn col;
        col.field = qs(c.column);
        col.caption = qs(c.caption);
        col.kind = ColumnKind::Real;
        col.width = 90;
        col.decimals = 3;
        // Typed numbers reach onEdited as a QString, which sends them to the text overload of
        // setAnimalTypeNumber for parsing and refusal messages.
        col.typedText = true;
        cols.append(col);
    }
    for (const auto& f : herd::typeFlags()) {
        GridColumn col;
        col.field = qs(f.column);
        // The caption is the bare column name, since these check boxes are hidden anyway.
        col.caption = qs(f.column);
        col.kind = ColumnKind::CheckBox;
        col.width = 40;
        col.hidden = true;
        cols.append(col);
    }
    return cols;
}

} // namespace

CoefficientCatalogueDialog::CoefficientCatalogueDialog(store::Database& db, QWidget* parent,
                                                       std::optional<app::FarmYear> farmYear)
    : QDialog(parent), db_(db), farmYear_(farmYear)
{
    setObjectName(QStringLiteral("TInfoCalcNaw"));
    setWindowTitle(QStringLiteral("Katalog współczynników do obliczania nawozów naturalnych"));
    grid_ = new DataGrid(this);
    grid_->setObjectName(QStringLiteral("DBGridCoefficients"));
    grid_->setColumns(catalogueColumns());
    grid_->setFrozenColumnCount(2);
    grid_->setAlternatingRowColors(true);
    grid_->showSearchPanel();
    grid_->setCellStyleFunction([this](const GridRow& row, const QString& field) {
        CellStyle s;
        // A linear search by id in types_; a grid row with no matching type keeps the default
        // style.
        const auto it = std::find_if(types_.begin(), types_.end(), [&](const auto& t) { return t.id == row.id; });
        if (it == types_.end())
            return s;
        // opened_ is passed in, so the same cell can be read-only before Open and editable after
        // it.
        const auto cell = herd::catalogueCell(*it, ss(field), opened_);
        s.shaded = cell.shaded;
        s.blank = cell.blank;
        s.readOnly = cell.readOnly;
        // A missing coefficient replaces the shown value with the missing-value text on the core's
        // background colour.
        if (cell.missing) {
            const auto& c = herd::kMissingValueBackground;
            s.text = qs(herd::kMissingValueText);
            s.background = QColor(c.r, c.g, c.b);
        }
        // Origin marks are applied only to cells that are drawn.
        if (!cell.blank)
            origins_.apply(s, row.id, field);
        return s;
    });
    connect(grid_, &DataGrid::cellEdited, this,
            [this](qint64 id, const QString& f, const QVariant& v) { onEdited(id, f, v); });

    // The "Open" command: its shortcut, and the visible button beside it.
    open_ = new QAction(QStringLiteral("Open"), this);
    // The action is added to the dialog because it sits in no menu. WindowShortcut lets the key
    // work wherever focus is inside this window.
    open_->setShortcut(QKeySequence(Qt::SHIFT | Qt::ALT | Qt::Key_Backspace));
    open_->setShortcutContext(Qt::WindowShortcut);
    addAction(open_);
    edit_ = new QPushButton(QStringLiteral("Edytuj współczynniki"), this);
    // Without this, the button could become the default and Enter typed in the grid would press
    // it.
    edit_->setAutoDefault(false);
    connect(edit_, &QPushButton::clicked, open_, &QAction::trigger);
    // Opening only goes one way: nothing resets opened_ or enables the button again. restyle
    // reruns the style function so the cells become editable.
    connect(open_, &QAction::triggered, this, [this] {
        opened_ = true;
        edit_->setEnabled(false);
        grid_->restyle();
    });

    // The animal types first; the storage coefficients and the nitrogen equivalents beside them.
    auto* typesPage = new QWidget(this);
    auto* typesLayout = new QVBoxLayout(typesPage);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(edit_);
    buttons->addStretch();
    typesLayout->addLayout(buttons);
    typesLayout->addWidget(grid_);
    // Both were created with the dialog as parent; they are moved to the page that holds them.
    grid_->setParent(typesPage);
    edit_->setParent(typesPage);

    pages_ = new QTabWidget(this);
    pages_->addTab(typesPage, QStringLiteral("Rodzaje zwierząt"));
    // The cast gives both pages one element type for the initializer list. Their
    // coefficientChanged signal sets only storageChanged_, never changed_, so it never leads to
    // the recalculation question.
    for (StorageCoefficientPage* page : {static_cast<StorageCoefficientPage*>(new ContainerCoefficientPage(db_, pages_)),
                                         static_cast<StorageCoefficientPage*>(new NitrogenEquivalentPage(db_, pages_))}) {
        pages_->addTab(page, page->title());
        connect(page, &StorageCoefficientPage::coefficientChanged, this, [this] { storageChanged_ = true; });
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages_);
    resize(1300, 680); // within 1366×768 with the frame and the task bar
    reload();
}

void CoefficientCatalogueDialog::showType(qint64 typeId)
{
    grid_->setCurrentRowId(typeId);
}

// Index 0 is the types page. Any other table is matched against the objectName of the pages after
// it; an unknown table returns false.
bool CoefficientCatalogueDialog::showReference(const QString& table, qint64 rowId)
{
    if (table == QLatin1String("t_type_animal")) {
        pages_->setCurrentIndex(0);
        return grid_->setCurrentRowId(rowId);
    }
    for (int i = 1; i < pages_->count(); ++i)
        if (auto* page = qobject_cast<StorageCoefficientPage*>(pages_->widget(i)); page && page->objectName() == table) {
            pages_->setCurrentIndex(i);
            return page->grid()->setCurrentRowId(rowId);
        }
    return false;
}

GridRow CoefficientCatalogueDialog::rowOf(const herd::AnimalType& t) const
{
    GridRow r;
    r.id = t.id;
    r.values.insert(QStringLiteral("groupName"), qs(t.groupName));
    r.values.insert(QStringLiteral("name"), qs(t.name));
    for (const auto& c : herd::typeCoefficients()) {
        r.values.insert(qs(c.column), cellValue(t.coefficient(c.coefficient)));
    }
    for (const auto& f : herd::typeFlags())
        r.values.insert(qs(f.column), static_cast<int>(t.flag(f.flag)));
    return r;
}

void CoefficientCatalogueDialog::reload()
{
    // The current id is taken before the rows are replaced, so the selection outlives the reload.
    const auto current = grid_->currentRowId();
    types_ = herd::loadAnimalTypes(db_);
    origins_.load(db_, "t_type_animal");
    // Groups, and the types within a group, in Polish order.
    QCollator polish{QLocale(QLocale::Polish, QLocale::Poland)};
    // The comparator orders by group, then name, then id, which gives a total order: two types
    // with the same group and name keep a fixed order by id.
    std::stable_sort(types_.begin(), types_.end(), [&](const herd::AnimalType& a, const herd::AnimalType& b) {
        if (const int g = polish.compare(qs(a.groupName), qs(b.groupName)))
            return g < 0;
        if (const int n = polish.compare(qs(a.name), qs(b.name)))
            return n < 0;
        return a.id < b.id;
    });
    QList<GridRow> rows;
    for (const auto& t : types_)
        rows.append(rowOf(t));
    grid_->setRows(rows);
    if (current)
        grid_->setCurrentRowId(*current);
    else if (!types_.empty())
        grid_->setCurrentRowId(types_.front().id);
}

void CoefficientCatalogueDialog::onEdited(qint64 id, const QString& field, const QVariant& value)
{
    // attempt reports an error itself and returns whether the lambda finished. The branches run in
    // order: name, then a flag column, then typed text, and last a non-text value, where null
    // clears the number.
    const bool stored = attempt(this, [&] {
        const std::string f = ss(field);
        if (f == "name")
            herd::setAnimalTypeName(db_, id, ss(value.toString()));
        else if (herd::typeFlagByName(f))
            herd::setAnimalTypeFlag(db_, id, f, value.toInt());
        else if (value.typeId() == QMetaType::QString)
            herd::setAnimalTypeNumber(db_, id, f, std::string_view(ss(value.toString())));
        else
            herd::setAnimalTypeNumber(db_, id, f,
                                      value.isNull() ? std::nullopt : std::optional<double>(value.toDouble()));
    });
    // Once true, changed_ stays true for the life of the dialog.
    changed_ = changed_ || stored;
    if (field == QLatin1String("name")) {
        reload(); // the row may move to its new place in the order
        return;
    }
    // Only the edited row is shown anew (stored, or back to what is stored when refused): the grid
    // keeps its position and a Tab that ended the edit moves on.
    std::vector<herd::AnimalType> fresh;
    // Reading back from the database also restores the stored value after a refused edit. If
    // reading fails, fresh stays empty and the check below falls back to a full reload.
    attempt(this, [&] {
        fresh = herd::loadAnimalTypes(db_);
        origins_.load(db_, "t_type_animal"); // the edited value's changed mark
    });
    const auto inDb = std::find_if(fresh.begin(), fresh.end(), [id](const herd::AnimalType& t) { return t.id == id; });
    const auto shown = std::find_if(types_.begin(), types_.end(), [id](const herd::AnimalType& t) { return t.id == id; });
    // If the row is missing from either list, a full reload brings grid and types_ back into line.
    if (inDb == fresh.end() || shown == types_.end()) {
        reload();
        return;
    }
    *shown = *inDb;
    grid_->updateRow(rowOf(*shown));
}

void CoefficientCatalogueDialog::done(int result)
{
    // The assignment inside the condition makes sure the question is asked at most once, even if
    // done runs again. It is reached only when something changed and a farm-year was given.
    if (changed_ && farmYear_ && !asked_ && (asked_ = true)
        && Questions::yes(this, qs(herd::kRecalculateHerdQuestion))) {
        // recalculated_ takes the result's storageSizingOutOfDate flag; a failure shows its
        // message and leaves the flag false.
        attempt(this, [&] { recalculated_ = herd::recalculateHerd(db_, *farmYear_).storageSizingOutOfDate; });
    }
    // The dialog closes whatever the answer and whether or not the recalculation succeeded.
    QDialog::done(result);
}

} // namespace zentrix::gui
