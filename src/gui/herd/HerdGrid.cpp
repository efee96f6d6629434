/*
 * Implements HerdRowSet, the herd rows of one farm-year with an optional id that marks the row in
 * edit state. Windows load the rows, call set to change fields, which marks the row, and then post
 * or cancel it. Every lookup is a linear find by id. The herdgrid helpers turn the core's rows,
 * field table and cell rules into the grid's columns, rows and styles. The turnover columns come
 * from a table of Shown entries.
 */
#include "herd/HerdGrid.h"

#include "common/Text.h"

namespace zentrix::gui {

// ---- HerdRowSet ---------------------------------------------------------------------------

void HerdRowSet::load(const app::FarmYear& farmYear)
{
    // The edit state is dropped and the vector replaced, so pointers returned by find before this
    // no longer hold.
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
    // An unknown id leaves the edit state as it was.
    if (find(id))
        editing_ = id;
}

void HerdRowSet::set(qint64 id, herd::HerdField field, std::optional<double> value)
{
    herd::HerdRow* row = find(id);
    if (!row)
        return;
    // editing_ is assigned only after the row's setter returns, so a throw leaves the edit state
    // unchanged.
    row->set(field, value);
    editing_ = id;
}

void HerdRowSet::set(qint64 id, herd::HerdField field, const QString& text)
{
    herd::HerdRow* row = find(id);
    if (!row)
        return;
    // The text goes to the row under its column name, and the row parses and checks it.
    row->set(herd::columnName(field), ss(text));
    editing_ = id;
}

std::optional<herd::PostResult> HerdRowSet::post()
{
    if (!editing_)
        return std::nullopt;
    herd::HerdRow* row = find(*editing_);
    // If the edited row is no longer among the rows, the edit state ends and nothing is posted.
    if (!row) {
        editing_.reset();
        return std::nullopt;
    }
    // If post throws, the reset below is skipped and the row stays in edit state.
    const auto result = row->post();
    editing_.reset();
    return result;
}

void HerdRowSet::cancel()
{
    if (!editing_)
        return;
    // The edit state ends even when the row is no longer found.
    if (herd::HerdRow* row = find(*editing_))
        row->cancel();
    editing_.reset();
}

// ---- Grid rows ----------------------------------------------------------------------------

namespace herdgrid {

namespace {

ColumnKind kindOf(const herd::FieldInfo& info)
{
    switch (info.kind) {
    // Count shows as Integer and Flag as CheckBox; TypeKey and Real both fall through to Real.
    case herd::FieldKind::Count: return ColumnKind::Integer;
    case herd::FieldKind::Flag: return ColumnKind::CheckBox;
    case herd::FieldKind::TypeKey:
    case herd::FieldKind::Real: break;
    }
    return ColumnKind::Real;
}

// How the herd grid shows a field: its width and the grid's own decisions (read-only, sum,
// bold, hidden); the caption and kind come from the field table.
struct Shown {
    herd::HerdField field;
    int width;
    bool editable = false;
    bool sum = false;
    bool bold = false;
    bool hidden = false;
};

GridColumn fieldColumn(const Shown& s)
{
    const auto& info = herd::fieldInfo(s.field);
    GridColumn c;
    c.field = qs(std::string(info.column));
    c.caption = qs(std::string(info.gridCaption));
    c.kind = kindOf(info);
    c.width = s.width;
    c.readOnly = !s.editable;
    c.footer = s.sum ? FooterKind::Sum : FooterKind::None;
    c.bold = s.bold;
    c.hidden = s.hidden;
    // Typed numbers go to the row's own setter, which explains a refusal.
    c.typedText = s.editable && c.isNumeric();
    return c;
}

GridColumn coefficientColumn(herd::TypeCoefficient coefficient, const QString& caption, ColumnKind kind)
{
    GridColumn c;
    c.field = qs(std::string(herd::coefficientInfo(coefficient).column));
    c.caption = caption;
    c.kind = kind;
    c.width = 80;
    // Coefficient columns always show the type's value read-only at width 80.
    c.readOnly = true;
    return c;
}

} // namespace

QList<GridColumn> turnoverColumns()
{
    using F = herd::HerdField;
    GridColumn group = makeColumn("group_animal_name", "Grup zwierząt", ColumnKind::Text, 130, true);
    group.grouped = true;
    QList<GridColumn> cols = {group, makeColumn("type_animal_name", "Rodzaj zwierząt ", ColumnKind::Text, 200, true)};
    // The order of this table is the column order in the grid.
    const Shown shown[] = {
        {F::IlMiesGrup, 96},
        {F::StanNaPocz, 90, false, true, true},
        {F::PrRazem, 76, false, true},
        {F::RozRazem, 76, false, true},
        {F::StanNaKon, 90, false, true, true},
        {F::Przelotow, 76},
        {F::StanSr, 80, false, true, true},
        // The livestock units beside the average stock: on a 1366×768 screen the grid shows them
        // without scrolling (after the four housing systems they were cut off).
        {F::ColDJP, 100, false, true, true},
        {F::GlObColSr, 84, true},
        {F::PlObColSr, 84, true},
        {F::BzColSr, 84, true},
        {F::SoColSr, 84, true},
    };
    for (const auto& s : shown)
        cols.append(fieldColumn(s));
    // Present, not shown.
    cols.append(coefficientColumn(herd::TypeCoefficient::CoefDJP,
                                  qs(std::string(herd::coefficientInfo(herd::TypeCoefficient::CoefDJP).caption)),
                                  ColumnKind::Hidden));
    // The turnover movement fields are present and editable but hidden.
    for (auto f : {F::PrZUr, F::PrZPrzek, F::PrZZakup, F::RozPrzek, F::RozSprzed, F::RozPad})
        cols.append(fieldColumn({f, 80, true, false, false, true}));
    // Whether a flag may be ticked is the flag rule's decision.
    for (auto p : herd::kProducts)
        cols.append(fieldColumn({herd::productFields(p).flag, 80, true, false, false, true}));
    GridColumn w = coefficientColumn(herd::TypeCoefficient::WarKon,
                                     QStringLiteral("Zastosowany współczynnik koncentracji azotu|Współcz. odliczenia"),
                                     ColumnKind::Real);
    // WarKon keeps kind Real and is hidden by a flag, while CoefDJP above uses ColumnKind::Hidden.
    w.hidden = true;
    cols.append(w);
    return cols;
}

GridRow toGridRow(const herd::HerdRow& row)
{
    GridRow g;
    // A row not yet stored gets id 0.
    g.id = row.id().value_or(0);
    for (const auto& f : herd::herdFields())
        g.values.insert(qs(std::string(f.column)), cellValue(row.get(f.field)));
    const herd::AnimalType& t = row.type();
    // Without a type id, the group and type names are null.
    g.values.insert(kGroupName, t.id ? QVariant(qs(t.groupName)) : QVariant());
    g.values.insert(kTypeName, t.id ? QVariant(qs(t.name)) : QVariant());
    g.values.insert(QStringLiteral("id_group_animal"), cellValue(t.groupId));
    for (const auto& c : herd::typeCoefficients())
        g.values.insert(qs(std::string(c.column)), cellValue(t.coefficient(c.coefficient)));
    for (const auto& f : herd::typeFlags())
        g.values.insert(qs(std::string(f.rowAlias)), cellValue(t.flags[static_cast<std::size_t>(f.flag)]));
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
    // A column that names no herd field gives nothing, so callers skip looked-up values.
    return herd::fieldByName(ss(column));
}

CellStyle toCellStyle(const herd::HerdCellStyle& style)
{
    CellStyle s;
    s.shaded = style.shaded;
    s.readOnly = style.readOnly;
    s.blank = style.blank;
    s.bold = style.bold;
    // The colours and the text replace the defaults only when the rule sets them. The tooltip is
    // always taken from the note.
    if (style.textColour)
        s.textColor = QColor(style.textColour->r, style.textColour->g, style.textColour->b);
    if (style.background)
        s.background = QColor(style.background->r, style.background->g, style.background->b);
    if (style.text)
        s.text = qs(*style.text);
    s.toolTip = qs(style.note);
    return s;
}

CellStyle cellStyle(const herd::HerdRow& row, const QString& column)
{
    const auto field = fieldOf(column);
    // Columns that are not herd fields keep the default style.
    if (!field)
        return {};
    return toCellStyle(herd::herdCellStyle(row, *field));
}

} // namespace herdgrid

} // namespace zentrix::gui
