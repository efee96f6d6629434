#include "herd/CoefficientCatalogueDialog.h"

#include "common/Questions.h"
#include "common/Text.h"
#include "widgets/DataGrid.h"

#include <QAction>
#include <QVBoxLayout>

namespace zentrix::gui {

namespace {

GridColumn column(const char* field, const char* caption, ColumnKind kind = ColumnKind::Real, int width = 90)
{
    // Whether a cell can be edited is the catalogue's cell rule.
    GridColumn c = makeColumn(field, caption, kind, width);
    if (kind == ColumnKind::Real)
        c.decimals = 3;
    return c;
}

} // namespace

CoefficientCatalogueDialog::CoefficientCatalogueDialog(store::Database& db, QWidget* parent)
    : QDialog(parent), db_(db)
{
    setWindowTitle(QStringLiteral("Katalog współczynników do obliczania nawozów naturalnych"));
    grid_ = new DataGrid(this);
    grid_->setObjectName(QStringLiteral("DBGridCoefficients"));

    auto group = column("groupName", "Grup zwierząt", ColumnKind::Text, 160);
    group.grouped = true;
    QList<GridColumn> cols = {
        group,
        column("name", "Rodzaj zwierząt", ColumnKind::Text, 220),
        column("coef_DJP", "Wsp. przelicznia na DJP"),
        column("war_kon", "Wartość współczynnika odliczania koncentracji"),
        column("time_p", "Ilość miesięcy przeby wania"),
        column("gl_ob_prod_sz", "Głęboka ściółka|Obornik z głębokiej ściółki|Produkcja od sztuki (t/rok)"),
        column("gl_ob_zaw", "Głęboka ściółka|Obornik z głębokiej ściółki|Zawartość (kgN/t)"),
        column("pl_ob_prod_sz", "Płytka ściółka|Obornik z płytkiej ściółki|Produkcja od sztuki (t/rok)"),
        column("pl_ob_zaw", "Płytka ściółka|Obornik z płytkiej ściółki|Zawartość (kgN/t)"),
        column("pl_ob_g_prod_sz", "Płytka ściółka|Gnojówka|Produkcja od sztuki (m3/rok)"),
        column("pl_ob_g_zaw", "Płytka ściółka|Gnojówka|Zawartość (kgN/m3)"),
        column("bz_gpo_sz", "Bezściółkowo|Gnojowica/pomiot/ odchody|Produkcja od sztuki (m3/rok lub t/rok)"),
        column("bz_gpo_zaw", "Bezściółkowo|Gnojowica/pomiot/ odchody|Zawartość (kgN/m3 lub kgN/t)"),
        column("So_od_prod_sz", "System otwarty|Odchody (obornik / pomiot)|Produkcja od sztuki (m3/rok lub t/rok)"),
        column("So_od_zaw", "System otwarty|Odchody (obornik / pomiot)|Zawartość (kgN/m3 lub kgN/t)"),
    };
    for (const char* f : {"w_og", "w_op", "w_opg", "w_bz", "w_so", "G_c", "P_c", "Bz_c"}) {
        auto c = column(f, f, ColumnKind::CheckBox, 40);
        c.hidden = true;
        cols.append(c);
    }
    grid_->setColumns(cols);
    grid_->setFrozenColumnCount(2);
    grid_->setAlternatingRowColors(true);
    grid_->showSearchPanel();
    grid_->setCellStyleFunction([this](const GridRow& row, const QString& field) {
        CellStyle s;
        const auto it = std::find_if(types_.begin(), types_.end(), [&](const auto& t) { return t.id == row.id; });
        if (it == types_.end())
            return s;
        const auto cell = herd::catalogueCell(*it, ss(field), opened_);
        s.shaded = cell.shaded;
        s.blank = cell.blank;
        s.readOnly = cell.readOnly;
        if (cell.missing) {
            s.text = qs(herd::kMissingValueText);
            s.background = QColor(255, 204, 204);
        }
        return s;
    });
    connect(grid_, &DataGrid::cellEdited, this,
            [this](qint64 id, const QString& f, const QVariant& v) { onEdited(id, f, v); });

    // The "Open" command is not shown; only its shortcut reaches it.
    open_ = new QAction(QStringLiteral("Open"), this);
    open_->setShortcut(QKeySequence(Qt::SHIFT | Qt::ALT | Qt::Key_Backspace));
    open_->setShortcutContext(Qt::WindowShortcut);
    addAction(open_);
    connect(open_, &QAction::triggered, this, [this] {
        opened_ = true;
        grid_->restyle();
    });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid_);
    resize(1300, 700);
    reload();
}

GridRow CoefficientCatalogueDialog::rowOf(const herd::AnimalType& t) const
{
    GridRow r;
    r.id = t.id;
    r.values.insert(QStringLiteral("groupName"), qs(t.groupName));
    r.values.insert(QStringLiteral("name"), qs(t.name));
    for (const auto& [f, v] : t.numbers)
        r.values.insert(qs(f), v ? QVariant(*v) : QVariant());
    for (const auto& [f, v] : t.flags)
        r.values.insert(qs(f), v);
    return r;
}

void CoefficientCatalogueDialog::reload()
{
    const auto current = grid_->currentRowId();
    types_ = herd::loadAnimalTypes(db_);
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
    try {
        const std::string f = ss(field);
        if (f == "name")
            herd::setAnimalTypeName(db_, id, ss(value.toString()));
        else if (f == "w_og" || f == "w_op" || f == "w_opg" || f == "w_bz" || f == "G_c")
            herd::setAnimalTypeFlag(db_, id, f, value.toInt());
        else
            herd::setAnimalTypeNumber(db_, id, f,
                                      value.isNull() ? std::nullopt : std::optional<double>(value.toDouble()));
    } catch (const std::exception& e) {
        Questions::warning(this, qs(e.what()));
    }
    reload();
}

} // namespace zentrix::gui
