#pragma once

// The vocabulary of the data grid: how a grid declares its columns, what a row is, and how a
// cell rule tells the grid to draw a cell. Every grid of the program is a DataGrid with a list
// of GridColumn and, where it has cell rules, a CellStyleFunction.

#include <QColor>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <optional>

namespace zentrix::gui {

enum class ColumnKind {
    Text,
    Integer,  // whole numbers, no group separator
    Real,     // Polish decimal comma, `decimals` places (two by default)
    CheckBox, // 0/1 shown as a check box
    Hidden,   // present in the rows and the layout, never shown
};

enum class FooterKind {
    None,
    Sum,    // total of the rows the grid shows, formatted like the column
    Text,   // the fixed text GridColumn::footerText
    Custom, // a value the caller sets with DataGrid::setFooterValue
};

struct GridColumn {
    QString field;                 // key of the value in GridRow::values
    QString caption;               // "|" starts the next lower title level: "Upper|Lower"
    ColumnKind kind = ColumnKind::Text;
    int width = 100;               // pixels
    Qt::Alignment alignment = {};  // empty: numbers right, check boxes centred, text left
    bool readOnly = false;
    FooterKind footer = FooterKind::None;
    QString footerText;            // for FooterKind::Text
    bool grouped = false;          // a value equal to the one of the row above is not shown
    bool sortable = false;         // clicking the title sorts by this column
    bool hidden = false;           // a typed column (check box, real…) that is not shown
    bool bold = false;             // the whole column in a bold font
    int decimals = 2;              // Real only
    QString suffix;                // appended to numbers, e.g. "%"
    // The editor hands the text as typed (a QString) to cellEdited, unparsed: the owner's core
    // setter checks it and explains a refusal. Otherwise a number column drops text that is not
    // a number.
    bool typedText = false;

    bool isHidden() const { return hidden || kind == ColumnKind::Hidden; }
    bool isNumeric() const { return kind == ColumnKind::Integer || kind == ColumnKind::Real; }
    Qt::Alignment effectiveAlignment() const
    {
        if (alignment & Qt::AlignHorizontal_Mask)
            return alignment;
        if (isNumeric())
            return Qt::AlignRight;
        if (kind == ColumnKind::CheckBox)
            return Qt::AlignHCenter;
        return Qt::AlignLeft;
    }
};

// A number as a grid cell holds it; no value is an empty cell ("brak danych" where the column
// says so), never 0.
inline QVariant cellValue(const std::optional<double>& v)
{
    return v ? QVariant(*v) : QVariant();
}
inline QVariant cellValue(const std::optional<std::int64_t>& v)
{
    return v ? QVariant(static_cast<qlonglong>(*v)) : QVariant();
}

// A column declared by its field, caption (UTF-8), kind and width; the rest as the defaults.
inline GridColumn makeColumn(const char* field, const char* caption, ColumnKind kind = ColumnKind::Text,
                             int width = 100, bool readOnly = false)
{
    GridColumn c;
    c.field = QString::fromUtf8(field);
    c.caption = QString::fromUtf8(caption);
    c.kind = kind;
    c.width = width;
    c.readOnly = readOnly;
    return c;
}

// One row as core hands it over: plain values keyed by field name, and the row's key.
struct GridRow {
    qint64 id = 0;
    QHash<QString, QVariant> values;

    QVariant value(const QString& field) const { return values.value(field); }
};

// How one cell is drawn. The default draws the value as the column says.
struct CellStyle {
    bool shaded = false;          // grey background: the cell does not apply
    bool readOnly = false;        // no editing, no check-box toggling
    bool blank = false;           // nothing is shown (the value stays in the row)
    bool bold = false;
    QColor textColor;             // invalid: the palette's
    QColor background;            // invalid: the palette's (or grey when shaded)
    std::optional<QString> text;  // shown instead of the formatted value
    QString toolTip;              // shown when the mouse rests on the cell (empty: none)

    // The program's conventions.
    static QColor warningColor() { return QColor(255, 99, 71); }
    static QColor goodColor() { return QColor(43, 110, 21); }
    static QColor shadedColor() { return QColor(224, 224, 224); }

    // A cell that does not apply: shaded, read-only and blank.
    static CellStyle notApplicable()
    {
        CellStyle s;
        s.shaded = s.readOnly = s.blank = true;
        return s;
    }
    // The warning font: bold red.
    static CellStyle warning()
    {
        CellStyle s;
        s.bold = true;
        s.textColor = warningColor();
        return s;
    }
    // A value in its good range: bold green.
    static CellStyle good()
    {
        CellStyle s;
        s.bold = true;
        s.textColor = goodColor();
        return s;
    }
};

// The cell rule of a grid: called for a cell as it is drawn or edited.
using CellStyleFunction = std::function<CellStyle(const GridRow& row, const QString& field)>;

} // namespace zentrix::gui
