#pragma once

// The data tables of the printed documents (<table class="grid">) laid out and drawn by the
// renderer itself instead of by QTextDocument, whose table layout costs about a millisecond per
// row and whose drawing of one page walks the whole table: a 2,000-parcel register (24,000 rows)
// took minutes. Here a row costs a few microseconds: cells are measured with the font's own
// glyph advances, pages are cut between rows, header rows (<thead>) repeat on every page, and a
// page's text, fills and lines go to the device in a few batched calls.
//
// What the tables may hold is what the templates use: thead, tr, th and td with colspan, rowspan,
// width (% or pixels) and class; b, i, span with class, and br inside cells; character entities.
// Fonts, colours, backgrounds, alignment, padding, border colour and nowrap come from the
// template's style sheet through simple selectors (tag, .class, tag.class, descendant).

#include <QColor>
#include <QGlyphRun>
#include <QHash>
#include <QMarginsF>
#include <QRawFont>
#include <QRectF>
#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <vector>

class QPainter;

namespace zentrix::render {

// Text with its character references (&amp;, &nbsp;, &#261; …) turned into characters.
QString decodeEntities(const QString& text);

// One element as a selector sees it.
struct StyledElement {
    QString tag;
    QStringList classes;
};

// The CSS declarations of one element after the cascade, with inherited ones filled in.
struct ComputedStyle {
    // inherited
    qreal fontPt = 9;
    bool bold = false;
    bool italic = false;
    QColor color = Qt::black;
    Qt::Alignment align = Qt::AlignLeft;
    bool nowrap = false;
    // not inherited
    std::optional<QColor> background;
    std::optional<QColor> borderColor;
    std::optional<qreal> borderPx;
    std::optional<QMarginsF> paddingPx; // left, top, right, bottom in CSS pixels
    bool middle = false;                 // vertical-align: middle
    qreal marginTopPx = 0;
    qreal marginBottomPx = 0;
    bool breakBefore = false;            // page-break-before: always
    bool keepWithNext = false;           // page-break-after: avoid (a row stays with the next)
};

// The rules of the template's <style> elements that the grid tables read.
class StyleSheet {
public:
    void add(const QString& css);

    // `chain` runs from the outermost element to the one styled; `parent` is its parent's
    // computed style; `inlineStyle` its style attribute.
    ComputedStyle compute(const std::vector<StyledElement>& chain, const ComputedStyle& parent,
                          const QString& inlineStyle = {}) const;

    struct Compound {
        QString tag; // empty: any
        QStringList classes;
    };
    struct Rule {
        std::vector<Compound> selector;
        int specificity = 0;
        int order = 0;
        QString declarations;
    };

private:
    std::vector<Rule> rules_;
};

// Applies one declaration block to `style` (exposed for the inline style attribute).
void applyDeclarations(const QString& declarations, ComputedStyle& style);

// Fonts at the device's resolution, one per size and weight.
class FontCache {
public:
    explicit FontCache(qreal dpi) : dpi_(dpi) {}
    struct Font {
        QRawFont raw;
        qreal ascent = 0;
        qreal lineHeight = 0;
        QHash<quint32, qreal> advances;
    };
    Font& get(qreal pt, bool bold, bool italic);
    qreal dpi() const { return dpi_; }

private:
    qreal dpi_;
    std::map<std::tuple<int, bool, bool>, Font> fonts_;
};

// What one page collects before it is drawn: fills, lines per colour and glyphs per font and
// colour, each sent to the painter in one call.
class PageCanvas {
public:
    void fill(const QRectF& rect, const QColor& color);
    void line(const QLineF& line, const QColor& color, qreal width);
    void glyphs(FontCache::Font& font, const QColor& color, const QList<quint32>& indexes,
                const QList<QPointF>& positions);
    void flush(QPainter& painter);

private:
    struct GlyphBatch {
        QRawFont raw;
        QColor color;
        QList<quint32> indexes;
        QList<QPointF> positions;
    };
    std::vector<std::pair<QColor, std::vector<QRectF>>> fills_;
    std::vector<std::tuple<QColor, qreal, std::vector<QLineF>>> lines_;
    std::vector<GlyphBatch> glyphs_;
};

class GridTable {
public:
    // `html` is the table from "<table" to its "</table>".
    GridTable(const QString& html, const StyleSheet& styles, const ComputedStyle& body);
    ~GridTable();
    GridTable(const GridTable&) = delete;
    GridTable& operator=(const GridTable&) = delete;

    // Column widths and row heights for a page `width` pixels wide.
    void layout(qreal width, FontCache& fonts);

    int headerRows() const { return headerRows_; }
    int rows() const; // all rows, header rows first
    qreal rowHeight(int row) const { return rowHeights_[static_cast<std::size_t>(row)]; }
    // A row that must not end a page (a group's heading row): page-break-after: avoid.
    bool keepsWithNext(int row) const { return keepWithNext_[static_cast<std::size_t>(row)]; }
    qreal headerHeight() const;
    qreal marginTop() const { return marginTop_; }
    qreal marginBottom() const { return marginBottom_; }
    bool breakBefore() const { return breakBefore_; }
    // The left edge of each column, then the right edge of the last one.
    const std::vector<qreal>& columnEdges() const { return columnX_; }

    // A row taller than a page is drawn in slices, one per page: each cell shows the lines
    // [from, to) of its own (per cell of the row, in order).
    struct RowSlice {
        int row = 0;
        qreal height = 0;
        std::vector<std::pair<std::size_t, std::size_t>> lines;
    };
    // Cuts `row` into slices: the first no taller than `firstRoom`, the others than `room` (at
    // least one line of each cell per slice); all but the last fill their room.
    std::vector<RowSlice> split(int row, qreal firstRoom, qreal room) const;

    // Draws rows [first, last) with their top at `top`; when `withHeader`, the header rows
    // first; then `slice` when given. Returns the height drawn.
    qreal paint(PageCanvas& canvas, qreal top, int first, int last, bool withHeader,
                const RowSlice* slice = nullptr) const;

    struct Cell;

private:
    class Builder;
    qreal paintRow(PageCanvas& canvas, qreal top, int row, const RowSlice* slice = nullptr) const;

    std::vector<std::unique_ptr<Cell>> cells_;
    std::vector<std::vector<Cell*>> byRow_; // cells starting in each row
    std::vector<qreal> rowHeights_;
    std::vector<bool> keepWithNext_;
    std::vector<qreal> columnX_;            // left edge of each column, then the right edge
    int columns_ = 0;
    int headerRows_ = 0;
    std::optional<qreal> widthPercent_;
    std::optional<qreal> widthPx_;
    Qt::Alignment align_ = Qt::AlignLeft;
    qreal cellPaddingPx_ = 1;
    qreal marginTop_ = 0;
    qreal marginBottom_ = 0;
    qreal marginTopPx_ = 0;
    qreal marginBottomPx_ = 0;
    bool breakBefore_ = false;
    qreal left_ = 0;
    qreal pxToDevice_ = 1;
};

} // namespace zentrix::render
