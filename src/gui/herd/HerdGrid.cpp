#include "herd/HerdGrid.h"

#include "common/Text.h"

namespace zentrix::gui {

// ---- HerdRowSet ---------------------------------------------------------------------------

void HerdRowSet::load(const app::FarmYear& farmYear)
{
    editing_.reset();
    rows_ = herd::HerdRow::loadAll(db_, farmYear);
}

void HerdRowSet::clear()
{
    editing_.reset();
    rows_.clear();
}

herd::HerdRow* HerdRowSet::find(qint64 id)
{
    for (auto& r : rows_)
        if (r.id() == id)
            return &r;
    return nullptr;
}

const herd::HerdRow* HerdRowSet::find(qint64 id) const
{
    for (const auto& r : rows_)
        if (r.id() == id)
            return &r;
    return nullptr;
}

void HerdRowSet::edit(qint64 id)
{
    if (find(id))
        editing_ = id;
}

void HerdRowSet::set(qint64 id, herd::HerdField field, std::optional<double> value)
{
    herd::HerdRow* row = find(id);
    if (!row)
        return;
    row->set(field, value);
    editing_ = id;
}

std::optional<herd::PostResult> HerdRowSet::post()
{
    if (!editing_)
        return std::nullopt;
    herd::HerdRow* row = find(*editing_);
    if (!row) {
        editing_.reset();
        return std::nullopt;
    }
    const auto result = row->post();
    editing_.reset();
    return result;
}

void HerdRowSet::cancel()
{
    if (!editing_)
        return;
    if (herd::HerdRow* row = find(*editing_))
        row->cancel();
    editing_.reset();
}

// ---- Grid rows ----------------------------------------------------------------------------

namespace herdgrid {

namespace {

GridColumn column(const char* field, const char* caption, ColumnKind kind, int width, bool readOnly = true)
{
    return makeColumn(field, caption, kind, width, readOnly);
}

GridColumn summed(GridColumn c, bool bold)
{
    c.footer = FooterKind::Sum;
    c.bold = bold;
    return c;
}

GridColumn hidden(GridColumn c)
{
    c.hidden = true;
    return c;
}

QVariant number(const std::optional<double>& v)
{
    return v ? QVariant(*v) : QVariant();
}

QVariant number(const std::optional<std::int64_t>& v)
{
    return v ? QVariant(static_cast<qlonglong>(*v)) : QVariant();
}

} // namespace

QList<GridColumn> turnoverColumns()
{
    using K = ColumnKind;
    GridColumn group = column("group_animal_name", "Grup zwierząt", K::Text, 130);
    group.grouped = true;
    const char* system = "SYSTEM UTRZYMANIA liczba w szt. st. średniorocznego|";
    const char* applied = "Zastosowany współczynnik koncentracji azotu|";
    auto systemColumn = [&](const char* field, const char* caption) {
        return column(field, (std::string(system) + caption).c_str(), K::Real, 84, false);
    };
    auto flagColumn = [&](const char* field, const char* caption) {
        // Whether a flag may be ticked is the flag rule's decision.
        return hidden(column(field, (std::string(applied) + caption).c_str(), K::CheckBox, 80, false));
    };
    return {
        group,
        column("type_animal_name", "Rodzaj zwierząt ", K::Text, 230),
        column("Il_mies_grup", "Okres przebywania w grupie w miesiącach", K::Real, 96),
        summed(column("stan_na_pocz", "Stan na początku roku (w sztukach)", K::Integer, 90), true),
        summed(column("pr_razem", "Przychody razem", K::Integer, 76), false),
        summed(column("roz_razem", "Rozchody razem", K::Integer, 76), false),
        summed(column("stan_na_kon", "Stan na koniec roku (w sztukach)", K::Integer, 90), true),
        column("przelotow", "Stan przelotowy", K::Real, 76),
        summed(column("stan_sr", "Stan średnio- roczny", K::Real, 80), true),
        systemColumn("gl_ob_col_sr", "Głęboka ściółka"),
        systemColumn("pl_ob_col_sr", "Płytka ściółka"),
        systemColumn("bz_col_sr", "Bezściół kowo"),
        systemColumn("so_col_sr", "System otwarty"),
        summed(column("col_DJP", "Ilość DJP", K::Real, 76), true),
        // Present, not shown.
        column("coef_DJP", "Wsp. przelicznia na DJP", K::Hidden, 80),
        hidden(column("pr_z_ur", "Przychody (w sztukach)|urodzenia", K::Integer, 80, false)),
        hidden(column("pr_z_przek", "Przychody (w sztukach)|z przeklaso- wania", K::Integer, 80, false)),
        hidden(column("pr_z_zakup", "Przychody (w sztukach)|zakup", K::Integer, 80, false)),
        hidden(column("roz_przek", "Rozchody (w sztukach)|na przklaso- wanie", K::Integer, 80, false)),
        hidden(column("roz_sprzed", "Rozchody (w sztukach)|sprzedaż, uboje na własny użytek", K::Integer, 80, false)),
        hidden(column("roz_pad", "Rozchody (w sztukach)|upadki, uboje z konieczności", K::Integer, 80, false)),
        flagColumn("w_og", "Głęboka ściółka"),
        flagColumn("w_op", "Płytka ściółka|Obornik"),
        flagColumn("w_opg", "Płytka ściółka|Gnojówka"),
        flagColumn("w_bz", "Bezściół kowo"),
        flagColumn("w_so", "System otwarty"),
        hidden(column("war_kon", "Zastosowany współczynnik koncentracji azotu|Współcz. odliczenia", K::Real, 80)),
    };
}

GridRow toGridRow(const herd::HerdRow& row)
{
    GridRow g;
    g.id = row.id().value_or(0);
    for (const auto& f : herd::herdFields())
        g.values.insert(qs(std::string(f.column)), number(row.get(f.field)));
    const herd::HerdType& t = row.type();
    g.values.insert(kGroupName, t.id ? QVariant(qs(t.groupName)) : QVariant());
    g.values.insert(kTypeName, t.id ? QVariant(qs(t.name)) : QVariant());
    g.values.insert(QStringLiteral("id_group_animal"), number(t.groupId));
    g.values.insert(QStringLiteral("coef_DJP"), number(t.coefDJP));
    g.values.insert(QStringLiteral("war_kon"), number(t.warKon));
    g.values.insert(QStringLiteral("G_c"), number(t.gC));
    g.values.insert(QStringLiteral("P_c"), number(t.pC));
    g.values.insert(QStringLiteral("Bz_c"), number(t.bzC));
    g.values.insert(QStringLiteral("So_c"), number(t.soC));
    g.values.insert(QStringLiteral("chk_visible_w_og"), number(t.wOg));
    g.values.insert(QStringLiteral("chk_visible_w_op"), number(t.wOp));
    g.values.insert(QStringLiteral("chk_visible_w_opg"), number(t.wOpg));
    g.values.insert(QStringLiteral("chk_visible_w_bz"), number(t.wBz));
    g.values.insert(QStringLiteral("chk_visible_w_so"), number(t.wSo));
    return g;
}

QList<GridRow> toGridRows(const std::vector<herd::HerdRow>& rows)
{
    QList<GridRow> out;
    out.reserve(static_cast<qsizetype>(rows.size()));
    for (const auto& r : rows)
        out.append(toGridRow(r));
    return out;
}

std::optional<herd::HerdField> fieldOf(const QString& column)
{
    return herd::fieldByName(ss(column));
}

CellStyle toCellStyle(const herd::HerdCellStyle& style)
{
    CellStyle s;
    s.shaded = style.shaded;
    s.readOnly = style.readOnly;
    s.blank = style.blank;
    s.bold = style.bold;
    if (style.textColour)
        s.textColor = QColor(style.textColour->r, style.textColour->g, style.textColour->b);
    if (style.text)
        s.text = qs(*style.text);
    return s;
}

CellStyle cellStyle(const herd::HerdRow& row, const QString& column)
{
    const auto field = fieldOf(column);
    if (!field)
        return {};
    return toCellStyle(herd::herdCellStyle(row, *field));
}

} // namespace herdgrid

} // namespace zentrix::gui
