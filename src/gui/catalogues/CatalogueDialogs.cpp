/*
 * Builds the catalogue windows: a read-only list of a fertilizer catalogue whose rows are added
 * and changed through CatalogueEntryDialog, a list of animal groups where only the fertilizer kind
 * can be changed, and reference-table pages whose values are edited in place. Each window reads
 * its rows through the catalogues layer and turns them into DataGrid rows. Every store, delete or
 * edit is followed by a reload, so the grid shows what the database holds. Database calls run
 * inside attempt; onEdited uses its boolean result to tell a stored value from a refused one.
 * ReferenceCatalogueDialog gathers the valueChanged signals of its pages in one flag and offers
 * the register recalculation when it closes.
 */
#include "catalogues/CatalogueDialogs.h"

#include "app/FarmScope.h"
#include "catalogues/CatalogueEntryDialog.h"
#include "common/Attempt.h"
#include "common/Questions.h"
#include "common/Text.h"
#include "herd/storage_coefficients.h"
#include "widgets/DataGrid.h"
#include "widgets/GridNavigator.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPalette>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace zentrix::gui {

using catalogues::FieldKind;

namespace {

// Background of a missing value, used by both the fertilizer list and the reference pages under
// the no-data text.
const QColor kMissingBackground(255, 204, 204);

} // namespace

// --- Fertilizer catalogues ------------------------------------------------------------------

FertilizerCatalogueDialog::FertilizerCatalogueDialog(store::Database& db, catalogues::Catalogue catalogue,
                                                     QWidget* parent)
    : QDialog(parent), db_(db), catalogue_(catalogue)
{
    const auto& info = catalogues::catalogueInfo(catalogue_);
    setWindowTitle(qs(info.title));
    setObjectName(catalogue_ == catalogues::Catalogue::Natural ? QStringLiteral("TKatalog_nn")
                                                               : QStringLiteral("TKatalog_nm"));
    // By default the entry dialog is shown modally. run() reads the dialog's stored id only after
    // this returns, so a replacement must also have finished with the dialog by then.
    showEntry = [](CatalogueEntryDialog& d) { d.exec(); };

    auto* bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The record navigator: first, prior, next, last, edit, post, cancel, refresh. Rows are edited
    // in the edit dialog, so "edit" opens it; post and cancel belong to that dialog.
    const auto look = NavigatorLook::Signs;
    // The move buttons get a getter rather than grid_ itself, because grid_ is still null here and
    // is created further down. The getter is read only when a button acts. Each move action is
    // appended to navigator_ in order.
    for (const auto& [action, move] : addMoveButtons(bar, this, look, [this] { return grid_; }).moves())
        navigator_.append(action);
    QAction* edit = addNavigatorButton(bar, this, look, {}, QStringLiteral("✎"), QStringLiteral("Edytuj"));
    // Edit does nothing when the grid has no current row.
    connect(edit, &QAction::triggered, this, [this] {
        if (const auto id = grid_->currentRowId())
            editRow(*id);
    });
    navigator_.append(edit);
    for (const auto& [sign, hint] : {std::pair{"✔", "Zatwierdź"}, std::pair{"✖", "Anuluj"}}) {
        QAction* a = addNavigatorButton(bar, this, look, {}, qs(sign), qs(hint));
        a->setEnabled(false); // nothing is edited in the list itself
        navigator_.append(a);
    }
    QAction* refresh = addNavigatorButton(bar, this, look, {}, QStringLiteral("↻"), QStringLiteral("Odśwież"));
    connect(refresh, &QAction::triggered, this, [this] { reload(); });
    navigator_.append(refresh);
    bar->addSeparator();
    // Add and delete stand after the separator and are not part of navigator_.
    add_ = new QAction(QStringLiteral("Dodaj"), this);
    add_->setToolTip(QStringLiteral("Dodaj"));
    delete_ = new QAction(QStringLiteral("Usuń"), this);
    delete_->setToolTip(QStringLiteral("Usuń"));
    bar->addAction(add_);
    bar->addAction(delete_);

    grid_ = new DataGrid(this);
    grid_->setObjectName(catalogue_ == catalogues::Catalogue::Natural ? QStringLiteral("DBGridKatalogNN")
                                                                     : QStringLiteral("DBGridKatalogNM"));
    QList<GridColumn> cols;
    for (const auto& f : info.fields) {
        // A field with an empty list caption is left out of the list; the edit dialog still shows
        // it.
        if (!*f.listCaption)
            continue;
        // The name gets a wide text column, and every other listed field gets a numeric one.
        if (f.kind == FieldKind::Name)
            cols.append(makeColumn(f.column, f.listCaption, ColumnKind::Text, 320, true));
        else
            cols.append(makeColumn(f.column, f.listCaption, ColumnKind::Real, 110, true));
    }
    grid_->setColumns(cols);
    // The list is never edited in place: every change goes through the edit dialog opened by
    // run().
    grid_->setReadOnly(true);
    grid_->setRowSelection(true);
    grid_->setAlternatingRowColors(true);
    grid_->showSearchPanel();
    // A value the catalogue does not have: "brak danych", not 0,00.
    grid_->setCellStyleFunction([this](const GridRow& row, const QString& field) {
        CellStyle s;
        // The field is looked up by column name on each paint; a field that is not a Number keeps
        // the default style.
        const auto* f = catalogues::catalogueInfo(catalogue_).field(ss(field));
        if (!f || f->kind != FieldKind::Number)
            return s;
        const QVariant v = row.value(field);
        // An invalid or null cell reaches catalogueValueUnknown as nullopt rather than 0, so a
        // missing value and a stored 0 are handled apart.
        const std::optional<double> value = v.isValid() && !v.isNull() ? std::optional<double>(v.toDouble()) : std::nullopt;
        if (catalogues::catalogueValueUnknown(catalogue_, f->column, value)) {
            s.text = qs(std::string(herd::kNoDataText));
            s.background = kMissingBackground;
        }
        return s;
    });
    // A double click on a row opens it in the edit dialog, like the edit button.
    connect(grid_, &DataGrid::rowDoubleClicked, this, [this](qint64 id) { editRow(id); });
    connect(add_, &QAction::triggered, this, [this] { addRow(); });
    connect(delete_, &QAction::triggered, this, [this] { deleteCurrent(); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(bar);
    layout->addWidget(grid_, 1);
    resize(1000, 600);
    reload();
}

void FertilizerCatalogueDialog::reload()
{
    const auto& info = catalogues::catalogueInfo(catalogue_);
    std::vector<catalogues::CatalogueRow> list;
    // If loading fails, list stays empty and the grid is cleared rather than left showing stale
    // rows.
    attempt(this, [&] { list = catalogues::loadCatalogue(db_, catalogue_); });
    QList<GridRow> rows;
    for (const auto& r : list) {
        GridRow g;
        g.id = r.id;
        for (const auto& f : info.fields) {
            // Only Name and Number fields get a value in the row; a Choice field has none.
            if (f.kind == FieldKind::Name)
                g.values.insert(qs(f.column), qs(r.name));
            else if (f.kind == FieldKind::Number)
                g.values.insert(qs(f.column), cellValue(r.number(f.column)));
        }
        rows.append(g);
    }
    grid_->setRows(rows);
    // Delete is disabled while the catalogue has no rows.
    delete_->setEnabled(!list.empty());
}

void FertilizerCatalogueDialog::run(catalogues::CatalogueRecord record)
{
    // Both add and edit pass through here. The dialog is shown, the list is reloaded whether or
    // not anything was saved, and then the stored row is made current.
    CatalogueEntryDialog dialog(db_, std::move(record), this);
    showEntry(dialog);
    reload();
    // The position moves only when the dialog stored a row; otherwise the grid keeps the current
    // row that reload left.
    if (dialog.storedId())
        grid_->setCurrentRowId(dialog.storedId());
}

void FertilizerCatalogueDialog::addRow()
{
    run(catalogues::CatalogueRecord::create(catalogue_));
}

void FertilizerCatalogueDialog::editRow(qint64 id)
{
    // If CatalogueRecord::edit throws for the id, its message is shown and no dialog opens.
    try {
        run(catalogues::CatalogueRecord::edit(db_, catalogue_, id));
    } catch (const std::exception& e) {
        Questions::warning(this, qs(e.what()));
    }
}

void FertilizerCatalogueDialog::deleteCurrent()
{
    const auto id = grid_->currentRowId();
    // With no current row, or a No answer, the catalogue is left untouched.
    if (!id || !Questions::yes(this, qs(std::string(catalogues::kDeleteQuestion))))
        return;
    // The reload runs even when the delete fails, so the grid matches the database either way.
    attempt(this, [&] { catalogues::deleteCatalogueRow(db_, catalogue_, *id); });
    reload();
}

void FertilizerCatalogueDialog::done(int result)
{
    // The next opening shows every row again.
    grid_->clearSearch();
    QDialog::done(result);
}

// --- Animal groups ------------------------------------------------------------------------

AnimalGroupCatalogueDialog::AnimalGroupCatalogueDialog(store::Database& db, QWidget* parent)
    : QDialog(parent), db_(db)
{
    setWindowTitle(QStringLiteral("Katalog grup zwierząt"));
    setObjectName(QStringLiteral("TKatalog_group_animal"));
    grid_ = new DataGrid(this);
    grid_->setObjectName(QStringLiteral("DBGridGroupAnimal"));
    grid_->setColumns({makeColumn("name", "Nazwa grupy", ColumnKind::Text, 380, true),
                       makeColumn("chk_pom_odch", "Rodzaj nawozu", ColumnKind::Text, 160)});
    // Whether the kind can be edited depends on the row id alone. A group that cannot change its
    // kind shows a blank, read-only kind cell.
    grid_->setCellStyleFunction([](const GridRow& row, const QString& field) {
        CellStyle s;
        if (field == QLatin1String("chk_pom_odch") && !catalogues::groupKindEditable(row.id)) {
            s.readOnly = true;
            s.blank = true;
            s.background = QApplication::palette().color(QPalette::Midlight);
        }
        return s;
    });
    // The edited value is taken as the kind text and goes through the same path as the drop-down.
    connect(grid_, &DataGrid::cellEdited, this,
            [this](qint64 id, const QString&, const QVariant& v) { setKind(id, v.toString()); });
    // The cell's drop-down: the two kinds.
    connect(grid_, &DataGrid::rowDoubleClicked, this, [this](qint64 id) {
        // The menu opens only for a double click on the kind cell of a group whose kind can be
        // edited.
        if (grid_->currentField() != QLatin1String("chk_pom_odch") || !catalogues::groupKindEditable(id))
            return;
        QMenu menu(this);
        for (auto text : {catalogues::kGroupKindSolid, catalogues::kGroupKindSlurry}) {
            auto* a = menu.addAction(qs(std::string(text)));
            // Each choice sets the kind from its own caption, so the stored text is exactly the
            // menu entry.
            connect(a, &QAction::triggered, this, [this, id, a] { setKind(id, a->text()); });
        }
        // exec blocks until a choice is picked or the menu is dismissed; dismissing changes
        // nothing.
        menu.exec(QCursor::pos());
    });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid_);
    resize(600, 650);
    reload();
}

void AnimalGroupCatalogueDialog::reload()
{
    // If loading throws, groups_ keeps its previous contents, and the grid is rebuilt from those.
    attempt(this, [&] { groups_ = catalogues::loadAnimalGroups(db_); });
    QList<GridRow> rows;
    for (const auto& g : groups_) {
        GridRow r;
        r.id = g.id;
        r.values = {{QStringLiteral("name"), qs(g.name)},
                    {QStringLiteral("chk_pom_odch"), qs(catalogues::groupKindText(g))}};
        rows.append(r);
    }
    grid_->setRows(rows);
}

void AnimalGroupCatalogueDialog::setKind(qint64 groupId, const QString& text)
{
    // The reload runs even when the kind is refused, so the cell shows the stored kind again. The
    // same group's kind cell is then made current.
    attempt(this, [&] { catalogues::setGroupKind(db_, groupId, ss(text)); });
    reload();
    grid_->setCurrentCell(groupId, QStringLiteral("chk_pom_odch"));
}

// --- Reference tables -----------------------------------------------------------------------

ReferenceTablePage::ReferenceTablePage(store::Database& db, catalogues::ReferenceTable table, QWidget* parent)
    : QWidget(parent), db_(db), table_(table)
{
    const auto& info = catalogues::referenceTable(table_);
    // The object name is the table name; showReference finds the page by it.
    setObjectName(qs(info.name));
    grid_ = new DataGrid(this);
    grid_->setObjectName(QStringLiteral("DBGrid_") + qs(info.name));
    QList<GridColumn> cols;
    // The row id is shown as "Nr", read-only.
    cols.append(makeColumn("id", "Nr", ColumnKind::Integer, 40, true));
    const bool named = catalogues::showsRowNames(table_);
    if (named)
        cols.append(makeColumn("name", "Nazwa", ColumnKind::Text, 260, true));
    for (const auto& c : info.values) {
        // The value goes to core as typed: a text column, aligned as a number.
        GridColumn col = makeColumn(c.column, c.caption, ColumnKind::Text, 120);
        col.alignment = Qt::AlignRight | Qt::AlignVCenter;
        cols.append(col);
    }
    grid_->setColumns(cols);
    // "Nr", and "Nazwa" when shown, stay in view while the value columns scroll.
    grid_->setFrozenColumnCount(named ? 2 : 1);
    grid_->setAlternatingRowColors(true);
    grid_->setCellStyleFunction([this](const GridRow& row, const QString& field) {
        CellStyle s;
        const auto& info = catalogues::referenceTable(table_);
        // Fields that are not value columns of the table, that is Nr and Nazwa, are read-only.
        if (!info.column(ss(field))) {
            s.readOnly = true;
            return s;
        }
        // An empty text stands for a missing value, because referenceGridRow writes an empty
        // string for a value the row lacks.
        if (row.value(field).toString().isEmpty()) {
            s.text = qs(std::string(herd::kNoDataText));
            s.background = kMissingBackground;
        }
        // The origin marks are applied last, on top of the missing-value styling.
        origins_.apply(s, row.id, field);
        return s;
    });
    connect(grid_, &DataGrid::cellEdited, this,
            [this](qint64 id, const QString& f, const QVariant& v) { onEdited(id, f, v); });
    auto* layout = new QVBoxLayout(this);
    // The note label exists only for a table with a non-empty note; otherwise note_ stays null.
    if (const auto note = catalogues::referenceTableNote(table_); !note.empty()) {
        note_ = new QLabel(qs(note), this);
        note_->setObjectName(QStringLiteral("note"));
        note_->setWordWrap(true);
        layout->addWidget(note_);
    }
    layout->addWidget(grid_);
    reload();
}

QString ReferenceTablePage::title() const
{
    return qs(catalogues::referenceTable(table_).title);
}

namespace {

// Builds a grid row holding the id both as row id and as "Nr", the name, and each value as text.
// r.values is indexed in step with info.values, so it needs at least as many entries as the table
// has value columns.
GridRow referenceGridRow(const catalogues::ReferenceTableInfo& info, const catalogues::ReferenceRow& r)
{
    GridRow g;
    g.id = r.id;
    g.values.insert(QStringLiteral("id"), static_cast<qint64>(r.id));
    g.values.insert(QStringLiteral("name"), qs(r.name));
    for (std::size_t i = 0; i < info.values.size(); ++i) {
        const auto& v = r.values[i];
        // An absent value becomes an empty string, which the cell style then shows as missing.
        g.values.insert(qs(info.values[i].column), v ? qs(catalogues::referenceValueText(info.values[i], *v)) : QString());
    }
    return g;
}

} // namespace

void ReferenceTablePage::reload()
{
    const auto& info = catalogues::referenceTable(table_);
    std::vector<catalogues::ReferenceRow> list;
    // The rows and the value-origin marks are read together, so the marks match the rows shown.
    attempt(this, [&] {
        list = catalogues::loadReference(db_, table_);
        origins_.load(db_, info.name);
    });
    // The current row is taken before setRows and set again after, so a reload keeps the position
    // while that row still exists.
    const auto current = grid_->currentRowId();
    QList<GridRow> rows;
    for (const auto& r : list)
        rows.append(referenceGridRow(info, r));
    grid_->setRows(rows);
    if (current)
        grid_->setCurrentRowId(*current);
}

void ReferenceTablePage::onEdited(qint64 id, const QString& field, const QVariant& value)
{
    // Whether the value was stored decides below whether valueChanged is emitted.
    const bool stored =
        attempt(this, [&] { catalogues::setReferenceValue(db_, table_, id, ss(field), ss(value.toString())); });
    // Only the edited row is shown anew (stored, or back to what is stored when refused): the grid
    // keeps its position and a Tab that ended the edit moves on.
    // The changed-value marks are read anew with the row, so the edited cell shows its origin.
    std::vector<catalogues::ReferenceRow> list;
    // The whole table is read again to find the one row, together with fresh origin marks.
    attempt(this, [&] {
        list = catalogues::loadReference(db_, table_);
        origins_.load(db_, catalogues::referenceTable(table_).name);
    });
    const auto row = std::find_if(list.begin(), list.end(), [id](const catalogues::ReferenceRow& r) { return r.id == id; });
    // If the row is gone from the table, the whole page is reloaded instead.
    if (row != list.end())
        grid_->updateRow(referenceGridRow(catalogues::referenceTable(table_), *row));
    else
        reload();
    // Only a stored value counts as a change; a refused edit just shows the stored value back.
    if (stored)
        emit valueChanged();
}

ReferenceCatalogueDialog::ReferenceCatalogueDialog(store::Database& db, const QString& title,
                                                   const std::vector<catalogues::ReferenceTable>& tables,
                                                   const FarmScope* scope, RegisterRecalculation recalculate,
                                                   QWidget* parent)
    : QDialog(parent), db_(db), scope_(scope), recalculate_(std::move(recalculate))
{
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    auto* hint = new QLabel(QStringLiteral("Źródło wartości pokazuje podpowiedź komórki; wartości zmienione przez "
                                           "doradcę są pogrubione; brakujące współczynniki są oznaczone jako "
                                           "„brak danych”."),
                            this);
    hint->setWordWrap(true);
    layout->addWidget(hint);
    // A single table is placed directly without tabs, leaving tabs_ null; showReference checks for
    // that.
    if (tables.size() == 1) {
        auto* page = new ReferenceTablePage(db_, tables.front(), this);
        pages_.append(page);
        layout->addWidget(page, 1);
    } else {
        tabs_ = new QTabWidget(this);
        for (auto t : tables) {
            auto* page = new ReferenceTablePage(db_, t, tabs_);
            pages_.append(page);
            tabs_->addTab(page, page->title());
        }
        layout->addWidget(tabs_, 1);
    }
    for (auto* page : pages_)
        connect(page, &ReferenceTablePage::valueChanged, this, [this] { changed_ = true; });
    resize(1250, 650);
}

bool ReferenceCatalogueDialog::showReference(const QString& table, qint64 rowId)
{
    // The page is matched by its object name, the table name. The result is whatever the page's
    // grid reports for the row id.
    for (auto* page : pages_)
        if (page->objectName() == table) {
            if (tabs_)
                tabs_->setCurrentWidget(page);
            return page->grid()->setCurrentRowId(rowId);
        }
    return false;
}

void ReferenceCatalogueDialog::done(int result)
{
    // Asked once, when the catalogue closes, and only when something was stored.
    if (changed_) {
        // The flag is cleared before asking, so a repeated done() does not ask again.
        changed_ = false;
        offerRecalculation();
    }
    QDialog::done(result);
}

std::unique_ptr<ReferenceCatalogueDialog> ReferenceCatalogueDialog::crops(store::Database& db, const FarmScope* scope,
                                                                          RegisterRecalculation recalculate,
                                                                          QWidget* parent)
{
    // One Culture page, so the dialog shows no tabs.
    return std::make_unique<ReferenceCatalogueDialog>(db, QStringLiteral("Katalog upraw"),
                                                      std::vector{catalogues::ReferenceTable::Culture}, scope,
                                                      std::move(recalculate), parent);
}

std::unique_ptr<ReferenceCatalogueDialog> ReferenceCatalogueDialog::soils(store::Database& db, const FarmScope* scope,
                                                                          RegisterRecalculation recalculate,
                                                                          QWidget* parent)
{
    // One page per entry of kSoilTables, shown as tabs when there is more than one.
    return std::make_unique<ReferenceCatalogueDialog>(
        db, QStringLiteral("Katalog gleb i zasobności"),
        std::vector<catalogues::ReferenceTable>(std::begin(catalogues::kSoilTables), std::end(catalogues::kSoilTables)),
        scope, std::move(recalculate), parent);
}

void ReferenceCatalogueDialog::offerRecalculation()
{
    // Without a scope, or with one that is not valid, there is no current farm to recalculate.
    if (!scope_ || !scope_->valid())
        return;
    // The main window hands in the register recalculation; without one there is nothing to offer.
    if (!recalculate_)
        return;
    // On Yes, the given recalculation runs for the scope's current selection; a failure is handled
    // by attempt.
    if (Questions::yes(this, qs(kReferenceRecalculationQuestion)))
        attempt(this, [&] { recalculate_(db_, scope_->current()); });
}

} // namespace zentrix::gui
