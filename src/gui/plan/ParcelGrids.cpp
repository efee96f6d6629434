#include "plan/ParcelGrids.h"

#include "common/Text.h"
#include "plan/plan_messages.h"

namespace zentrix::gui::parcelgrid {

namespace {

const plan::GridColumn* find(const std::vector<plan::GridColumn>& list, const QString& field)
{
    const std::string name = ss(field);
    for (const auto& c : list)
        if (c.name == name)
            return &c;
    return nullptr;
}

int widthOf(const plan::GridColumn& c)
{
    // Long titles wrap over several lines; the column needs room for a few words.
    const auto length = static_cast<int>(qs(std::string(c.title)).section(QLatin1Char('|'), -1).size());
    return std::clamp(length * 5, 70, 160);
}

} // namespace

QList<GridColumn> columns(const std::vector<plan::GridColumn>& list)
{
    QList<GridColumn> out;
    for (const auto& c : list) {
        GridColumn g;
        g.field = qs(std::string(c.name));
        g.caption = qs(std::string(c.title));
        g.readOnly = true;
        g.width = widthOf(c);
        switch (c.format) {
        case plan::CellFormat::Text: g.kind = ColumnKind::Text; break;
        case plan::CellFormat::TwoDecimals: g.kind = ColumnKind::Real; break;
        case plan::CellFormat::TwoDecimalsPercent:
            g.kind = ColumnKind::Real;
            g.suffix = QStringLiteral("%");
            break;
        case plan::CellFormat::Number: g.kind = ColumnKind::Real; break;
        }
        if (c.alignRight)
            g.alignment = Qt::AlignRight | Qt::AlignVCenter;
        g.hidden = !c.visible;
        if (c.footerSum)
            g.footer = FooterKind::Sum;
        out.append(g);
    }
    return out;
}

GridRow toRow(const plan::ParcelRecord& record, const std::vector<plan::GridColumn>& list)
{
    GridRow row;
    row.id = record.id;
    for (const auto& c : list) {
        const auto value = plan::parcelCellValue(record, c.name);
        QVariant v;
        if (value.isNumber) {
            if (value.number)
                v = *value.number;
        } else if (value.text) {
            v = (c.leadingSpace ? QStringLiteral(" ") : QString()) + qs(*value.text);
        }
        row.values.insert(qs(std::string(c.name)), v);
    }
    return row;
}

CellStyle cellStyle(const plan::ParcelRecord& record, const QString& field,
                    const std::vector<plan::GridColumn>& list, bool registerRules)
{
    CellStyle s;
    const plan::GridColumn* column = find(list, field);
    if (!column)
        return s;
    const QString text = qs(plan::parcelCellText(record, *column));
    if (text == qs(std::string(plan::kNoDataText))) {
        s.text = text;
        s.background = noDataColor();
    }
    const auto rule = registerRules ? plan::registerCellStyle(record, column->name)
                                    : plan::planCellStyle(record, column->name);
    s.bold = rule.bold;
    if (rule.colour)
        s.textColor = QColor(rule.colour->r, rule.colour->g, rule.colour->b);
    return s;
}

} // namespace zentrix::gui::parcelgrid
