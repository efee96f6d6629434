#include "render/grid_table.h"

#include <QFont>
#include <QPainter>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace zentrix::render {

namespace {

// ---- CSS values ------------------------------------------------------------------------------

// A length in CSS pixels ("3px", "3", "2pt", "1em" of `fontPt`); nullopt when not a length.
std::optional<qreal> lengthPx(QString text, qreal fontPt)
{
    text = text.trimmed().toLower();
    qsizetype digits = 0;
    while (digits < text.size() && (text[digits].isDigit() || text[digits] == QLatin1Char('.') ||
                                    (digits == 0 && text[digits] == QLatin1Char('-'))))
        ++digits;
    bool ok = false;
    const qreal value = text.left(digits).toDouble(&ok);
    if (!ok)
        return std::nullopt;
    const QString unit = text.mid(digits).trimmed();
    if (unit.isEmpty() || unit == QLatin1String("px"))
        return value;
    if (unit == QLatin1String("pt"))
        return value * 96.0 / 72.0;
    if (unit == QLatin1String("em"))
        return value * fontPt * 96.0 / 72.0;
    if (unit == QLatin1String("mm"))
        return value * 96.0 / 25.4;
    return std::nullopt;
}

std::vector<qreal> lengthsPx(const QString& value, qreal fontPt)
{
    std::vector<qreal> out;
    for (const QString& part : value.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const auto px = lengthPx(part, fontPt);
        if (!px)
            return {};
        out.push_back(*px);
    }
    return out;
}

std::optional<QColor> colorOf(const QString& value)
{
    const QColor c = QColor::fromString(value.trimmed());
    if (!c.isValid())
        return std::nullopt;
    return c;
}

// CSS box shorthand: 1 to 4 values, top right bottom left; returned as left, top, right, bottom.
std::optional<QMarginsF> boxOf(const std::vector<qreal>& v)
{
    switch (v.size()) {
    case 1:
        return QMarginsF(v[0], v[0], v[0], v[0]);
    case 2:
        return QMarginsF(v[1], v[0], v[1], v[0]);
    case 3:
        return QMarginsF(v[1], v[0], v[1], v[2]);
    case 4:
        return QMarginsF(v[3], v[0], v[1], v[2]);
    default:
        return std::nullopt;
    }
}

bool matches(const StyleSheet::Compound& c, const StyledElement& e)
{
    if (!c.tag.isEmpty() && c.tag.compare(e.tag, Qt::CaseInsensitive) != 0)
        return false;
    return std::all_of(c.classes.begin(), c.classes.end(),
                       [&](const QString& cls) { return e.classes.contains(cls); });
}

bool matches(const std::vector<StyleSheet::Compound>& selector, const std::vector<StyledElement>& chain)
{
    if (selector.empty() || chain.empty() || !matches(selector.back(), chain.back()))
        return false;
    int j = static_cast<int>(chain.size()) - 2;
    for (int i = static_cast<int>(selector.size()) - 2; i >= 0; --i) {
        while (j >= 0 && !matches(selector[static_cast<std::size_t>(i)], chain[static_cast<std::size_t>(j)]))
            --j;
        if (j < 0)
            return false;
        --j;
    }
    return true;
}

// ---- HTML ------------------------------------------------------------------------------------

struct Attributes {
    std::vector<std::pair<QString, QString>> list;
    QString value(QLatin1StringView name, const QString& otherwise = {}) const
    {
        for (const auto& [n, v] : list)
            if (n == name)
                return v;
        return otherwise;
    }
    bool contains(QLatin1StringView name) const
    {
        return std::any_of(list.begin(), list.end(), [&](const auto& a) { return a.first == name; });
    }
};

struct Tag {
    QString name; // lower case
    bool closing = false;
    Attributes attributes;
};

Tag parseTag(const QString& text)
{
    Tag tag;
    int i = 0;
    const int n = static_cast<int>(text.size());
    if (i < n && text[i] == QLatin1Char('/')) {
        tag.closing = true;
        ++i;
    }
    const int nameStart = i;
    while (i < n && (text[i].isLetterOrNumber()))
        ++i;
    tag.name = text.mid(nameStart, i - nameStart).toLower();
    while (i < n) {
        while (i < n && (text[i].isSpace() || text[i] == QLatin1Char('/')))
            ++i;
        const int attrStart = i;
        while (i < n && !text[i].isSpace() && text[i] != QLatin1Char('=') && text[i] != QLatin1Char('/'))
            ++i;
        const QString name = text.mid(attrStart, i - attrStart).toLower();
        while (i < n && text[i].isSpace())
            ++i;
        QString value;
        if (i < n && text[i] == QLatin1Char('=')) {
            ++i;
            while (i < n && text[i].isSpace())
                ++i;
            if (i < n && (text[i] == QLatin1Char('"') || text[i] == QLatin1Char('\''))) {
                const QChar quote = text[i++];
                const int valueStart = i;
                while (i < n && text[i] != quote)
                    ++i;
                value = text.mid(valueStart, i - valueStart);
                ++i;
            } else {
                const int valueStart = i;
                while (i < n && !text[i].isSpace())
                    ++i;
                value = text.mid(valueStart, i - valueStart);
            }
        }
        if (!name.isEmpty())
            tag.attributes.list.emplace_back(name, decodeEntities(value));
    }
    return tag;
}

QStringList classesOf(const Tag& tag)
{
    return tag.attributes.value(QLatin1StringView("class")).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

struct Run {
    QString text;
    ComputedStyle style;
};
using Line = std::vector<Run>;

// One glyph piece of a laid-out line: one font and colour.
struct Piece {
    FontCache::Font* font = nullptr;
    QColor color;
    QList<quint32> indexes;
    QList<qreal> x; // from the line's start
};

struct PlacedLine {
    qreal width = 0;
    qreal ascent = 0;
    qreal height = 0;
    std::vector<Piece> pieces;
};

} // namespace

QString decodeEntities(const QString& text)
{
    if (!text.contains(QLatin1Char('&')))
        return text;
    QString out;
    out.reserve(text.size());
    const int n = static_cast<int>(text.size());
    for (int i = 0; i < n; ++i) {
        if (text[i] != QLatin1Char('&')) {
            out += text[i];
            continue;
        }
        const int semi = static_cast<int>(text.indexOf(QLatin1Char(';'), i));
        if (semi < 0 || semi - i > 10) {
            out += text[i];
            continue;
        }
        const QString name = text.mid(i + 1, semi - i - 1);
        QString decoded;
        if (name == QLatin1String("amp"))
            decoded = QStringLiteral("&");
        else if (name == QLatin1String("lt"))
            decoded = QStringLiteral("<");
        else if (name == QLatin1String("gt"))
            decoded = QStringLiteral(">");
        else if (name == QLatin1String("quot"))
            decoded = QStringLiteral("\"");
        else if (name == QLatin1String("apos"))
            decoded = QStringLiteral("'");
        else if (name == QLatin1String("nbsp"))
            decoded = QString(QChar(0x00A0));
        else if (name.startsWith(QLatin1Char('#'))) {
            bool ok = false;
            const uint code = name.size() > 1 && (name[1] == QLatin1Char('x') || name[1] == QLatin1Char('X'))
                                  ? name.mid(2).toUInt(&ok, 16)
                                  : name.mid(1).toUInt(&ok, 10);
            if (ok && code > 0 && code <= 0x10FFFF) {
                const char32_t c = code;
                decoded = QString::fromUcs4(&c, 1);
            }
        }
        if (decoded.isNull()) {
            out += text[i];
            continue;
        }
        out += decoded;
        i = semi;
    }
    return out;
}

// ---- style sheet ---------------------------------------------------------------------------

void applyDeclarations(const QString& declarations, ComputedStyle& s)
{
    for (const QString& declaration : declarations.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const auto colon = declaration.indexOf(QLatin1Char(':'));
        if (colon < 0)
            continue;
        const QString property = declaration.left(colon).trimmed().toLower();
        const QString value = declaration.mid(colon + 1).trimmed();
        const QString lower = value.toLower();
        if (property == QLatin1String("font-size")) {
            if (const auto px = lengthPx(value, s.fontPt))
                s.fontPt = *px * 72.0 / 96.0;
            else if (lower.endsWith(QLatin1Char('%')))
                s.fontPt = s.fontPt * lower.chopped(1).toDouble() / 100.0;
        } else if (property == QLatin1String("font-weight")) {
            s.bold = lower == QLatin1String("bold") || lower == QLatin1String("bolder") || lower.toInt() >= 600;
        } else if (property == QLatin1String("font-style")) {
            s.italic = lower == QLatin1String("italic") || lower == QLatin1String("oblique");
        } else if (property == QLatin1String("color")) {
            if (const auto c = colorOf(value))
                s.color = *c;
        } else if (property == QLatin1String("background-color") || property == QLatin1String("background")) {
            if (const auto c = colorOf(value))
                s.background = *c;
        } else if (property == QLatin1String("text-align")) {
            s.align = lower == QLatin1String("right")    ? Qt::AlignRight
                      : lower == QLatin1String("center") ? Qt::AlignHCenter
                                                         : Qt::AlignLeft;
        } else if (property == QLatin1String("vertical-align")) {
            s.middle = lower == QLatin1String("middle");
        } else if (property == QLatin1String("white-space")) {
            s.nowrap = lower == QLatin1String("nowrap") || lower == QLatin1String("pre");
        } else if (property == QLatin1String("padding")) {
            if (const auto box = boxOf(lengthsPx(value, s.fontPt)))
                s.paddingPx = *box;
        } else if (property.startsWith(QLatin1String("padding-"))) {
            if (const auto px = lengthPx(value, s.fontPt)) {
                QMarginsF box = s.paddingPx.value_or(QMarginsF());
                if (property == QLatin1String("padding-left"))
                    box.setLeft(*px);
                else if (property == QLatin1String("padding-top"))
                    box.setTop(*px);
                else if (property == QLatin1String("padding-right"))
                    box.setRight(*px);
                else if (property == QLatin1String("padding-bottom"))
                    box.setBottom(*px);
                s.paddingPx = box;
            }
        } else if (property == QLatin1String("border-color")) {
            if (const auto c = colorOf(value))
                s.borderColor = *c;
        } else if (property == QLatin1String("border-width")) {
            const auto v = lengthsPx(value, s.fontPt);
            if (!v.empty())
                s.borderPx = v.front();
        } else if (property == QLatin1String("border")) {
            for (const QString& part : value.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                if (const auto px = lengthPx(part, s.fontPt))
                    s.borderPx = *px;
                else if (const auto c = colorOf(part))
                    s.borderColor = *c;
            }
        } else if (property == QLatin1String("margin")) {
            if (const auto box = boxOf(lengthsPx(value, s.fontPt))) {
                s.marginTopPx = box->top();
                s.marginBottomPx = box->bottom();
            }
        } else if (property == QLatin1String("margin-top")) {
            if (const auto px = lengthPx(value, s.fontPt))
                s.marginTopPx = *px;
        } else if (property == QLatin1String("margin-bottom")) {
            if (const auto px = lengthPx(value, s.fontPt))
                s.marginBottomPx = *px;
        } else if (property == QLatin1String("page-break-before")) {
            s.breakBefore = lower == QLatin1String("always");
        } else if (property == QLatin1String("page-break-after")) {
            s.keepWithNext = lower == QLatin1String("avoid");
        }
    }
}

void StyleSheet::add(const QString& cssText)
{
    static const QRegularExpression comments(QStringLiteral("/\\*.*?\\*/"),
                                             QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression compoundRe(QStringLiteral("^([a-zA-Z0-9]*|\\*)((?:\\.[A-Za-z0-9_-]+)*)$"));
    QString css = cssText;
    css.remove(comments);
    qsizetype pos = 0;
    while (true) {
        const auto open = css.indexOf(QLatin1Char('{'), pos);
        if (open < 0)
            break;
        const auto close = css.indexOf(QLatin1Char('}'), open);
        if (close < 0)
            break;
        const QString selectors = css.mid(pos, open - pos);
        const QString declarations = css.mid(open + 1, close - open - 1);
        pos = close + 1;
        for (QString selector : selectors.simplified().split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            selector.replace(QLatin1Char('>'), QLatin1Char(' '));
            Rule rule;
            rule.order = static_cast<int>(rules_.size());
            rule.declarations = declarations;
            bool usable = true;
            for (const QString& part : selector.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                const auto m = compoundRe.match(part);
                if (!m.hasMatch()) {
                    usable = false; // ids, pseudo-classes, attributes: not for these tables
                    break;
                }
                Compound c;
                c.tag = m.captured(1) == QLatin1String("*") ? QString() : m.captured(1).toLower();
                c.classes = m.captured(2).split(QLatin1Char('.'), Qt::SkipEmptyParts);
                rule.specificity += 10 * static_cast<int>(c.classes.size()) + (c.tag.isEmpty() ? 0 : 1);
                rule.selector.push_back(std::move(c));
            }
            if (usable && !rule.selector.empty())
                rules_.push_back(std::move(rule));
        }
    }
}

ComputedStyle StyleSheet::compute(const std::vector<StyledElement>& chain, const ComputedStyle& parent,
                                  const QString& inlineStyle) const
{
    ComputedStyle s;
    s.fontPt = parent.fontPt;
    s.bold = parent.bold;
    s.italic = parent.italic;
    s.color = parent.color;
    s.align = parent.align;
    s.nowrap = parent.nowrap;
    if (!chain.empty()) {
        const QString& tag = chain.back().tag;
        if (tag == QLatin1String("th")) {
            s.bold = true;
            s.align = Qt::AlignHCenter;
        } else if (tag == QLatin1String("b") || tag == QLatin1String("strong")) {
            s.bold = true;
        } else if (tag == QLatin1String("i") || tag == QLatin1String("em")) {
            s.italic = true;
        }
    }
    std::vector<const Rule*> matching;
    for (const Rule& rule : rules_)
        if (matches(rule.selector, chain))
            matching.push_back(&rule);
    std::stable_sort(matching.begin(), matching.end(),
                     [](const Rule* a, const Rule* b) { return a->specificity < b->specificity; });
    for (const Rule* rule : matching)
        applyDeclarations(rule->declarations, s);
    if (!inlineStyle.isEmpty())
        applyDeclarations(inlineStyle, s);
    return s;
}

// ---- fonts and the page canvas ---------------------------------------------------------------

FontCache::Font& FontCache::get(qreal pt, bool bold, bool italic)
{
    const auto key = std::make_tuple(static_cast<int>(std::lround(pt * 100)), bold, italic);
    auto it = fonts_.find(key);
    if (it != fonts_.end())
        return it->second;
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(pt);
    font.setBold(bold);
    font.setItalic(italic);
    Font f;
    f.raw = QRawFont::fromFont(font);
    f.raw.setPixelSize(pt * dpi_ / 72.0);
    f.ascent = f.raw.ascent();
    f.lineHeight = f.raw.ascent() + f.raw.descent() + f.raw.leading();
    return fonts_.emplace(key, std::move(f)).first->second;
}

void PageCanvas::fill(const QRectF& rect, const QColor& color)
{
    for (auto& [c, rects] : fills_)
        if (c == color) {
            // a run of cells of one row with one colour is one rectangle
            if (!rects.empty() && rects.back().top() == rect.top() && rects.back().bottom() == rect.bottom() &&
                std::abs(rects.back().right() - rect.left()) < 0.5)
                rects.back().setRight(rect.right());
            else
                rects.push_back(rect);
            return;
        }
    fills_.push_back({color, {rect}});
}

void PageCanvas::line(const QLineF& line, const QColor& color, qreal width)
{
    for (auto& [c, w, lines] : lines_)
        if (c == color && w == width) {
            lines.push_back(line);
            return;
        }
    lines_.push_back({color, width, {line}});
}

void PageCanvas::glyphs(FontCache::Font& font, const QColor& color, const QList<quint32>& indexes,
                        const QList<QPointF>& positions)
{
    for (auto& batch : glyphs_)
        if (batch.raw == font.raw && batch.color == color) {
            batch.indexes += indexes;
            batch.positions += positions;
            return;
        }
    glyphs_.push_back({font.raw, color, indexes, positions});
}

namespace {

// Joins collinear segments that touch or overlap, so a page's grid is a few long lines.
std::vector<QLineF> joined(std::vector<QLineF> lines)
{
    std::vector<QLineF> horizontal, vertical, other;
    for (const QLineF& l : lines) {
        if (l.y1() == l.y2())
            horizontal.emplace_back(std::min(l.x1(), l.x2()), l.y1(), std::max(l.x1(), l.x2()), l.y1());
        else if (l.x1() == l.x2())
            vertical.emplace_back(l.x1(), std::min(l.y1(), l.y2()), l.x1(), std::max(l.y1(), l.y2()));
        else
            other.push_back(l);
    }
    std::vector<QLineF> out = std::move(other);
    const auto merge = [&out](std::vector<QLineF>& segs, bool isHorizontal) {
        const auto fixed = [isHorizontal](const QLineF& l) { return isHorizontal ? l.y1() : l.x1(); };
        const auto from = [isHorizontal](const QLineF& l) { return isHorizontal ? l.x1() : l.y1(); };
        const auto to = [isHorizontal](const QLineF& l) { return isHorizontal ? l.x2() : l.y2(); };
        std::sort(segs.begin(), segs.end(), [&](const QLineF& a, const QLineF& b) {
            return std::make_pair(fixed(a), from(a)) < std::make_pair(fixed(b), from(b));
        });
        for (std::size_t i = 0; i < segs.size();) {
            const qreal at = fixed(segs[i]);
            qreal start = from(segs[i]);
            qreal end = to(segs[i]);
            std::size_t j = i + 1;
            while (j < segs.size() && fixed(segs[j]) == at && from(segs[j]) <= end + 0.5) {
                end = std::max(end, to(segs[j]));
                ++j;
            }
            out.push_back(isHorizontal ? QLineF(start, at, end, at) : QLineF(at, start, at, end));
            i = j;
        }
    };
    merge(horizontal, true);
    merge(vertical, false);
    return out;
}

} // namespace

void PageCanvas::flush(QPainter& painter)
{
    painter.save();
    painter.setPen(Qt::NoPen);
    for (const auto& [color, rects] : fills_) {
        painter.setBrush(color);
        painter.drawRects(rects.data(), static_cast<int>(rects.size()));
    }
    painter.setBrush(Qt::NoBrush);
    for (auto& [color, width, lines] : lines_) {
        painter.setPen(QPen(color, width, Qt::SolidLine, Qt::SquareCap));
        const auto all = joined(std::move(lines));
        painter.drawLines(all.data(), static_cast<int>(all.size()));
    }
    for (const auto& batch : glyphs_) {
        QGlyphRun run;
        run.setRawFont(batch.raw);
        run.setGlyphIndexes(batch.indexes);
        run.setPositions(batch.positions);
        painter.setPen(batch.color);
        painter.drawGlyphRun(QPointF(0, 0), run);
    }
    painter.restore();
    fills_.clear();
    lines_.clear();
    glyphs_.clear();
}

// ---- the table -------------------------------------------------------------------------------

struct GridTable::Cell {
    int row = 0;
    int col = 0;
    int rowSpan = 1;
    int colSpan = 1;
    ComputedStyle style;
    std::optional<qreal> widthPercent;
    std::optional<qreal> widthPx;
    std::vector<Line> lines{Line{}};
    // layout
    std::vector<PlacedLine> placed;
    qreal contentHeight = 0;
    QMarginsF padding; // device pixels
};

namespace {

// Appends text to a cell's last line, collapsing white space as HTML does.
void appendText(std::vector<Line>& lines, const QString& raw, const ComputedStyle& style)
{
    Line& line = lines.back();
    QString text;
    text.reserve(raw.size());
    bool space = line.empty() || line.back().text.endsWith(QLatin1Char(' '));
    for (const QChar ch : raw) {
        if (ch == QLatin1Char(' ') || ch == QLatin1Char('\n') || ch == QLatin1Char('\t') || ch == QLatin1Char('\r')) {
            if (!space)
                text += QLatin1Char(' ');
            space = true;
        } else {
            text += ch;
            space = false;
        }
    }
    if (text.isEmpty())
        return;
    const bool sameStyle = !line.empty() && line.back().style.fontPt == style.fontPt &&
                           line.back().style.bold == style.bold && line.back().style.italic == style.italic &&
                           line.back().style.color == style.color;
    if (sameStyle)
        line.back().text += text;
    else
        line.push_back({text, style});
}

void trimLine(Line& line)
{
    while (!line.empty() && line.back().text.endsWith(QLatin1Char(' '))) {
        line.back().text.chop(1);
        if (line.back().text.isEmpty())
            line.pop_back();
    }
}

struct Word {
    FontCache::Font* font;
    QColor color;
    QList<quint32> indexes;
    QList<qreal> advances;
    qreal width = 0;
    bool space = false;
};

void measure(Word& w, const QString& text)
{
    w.indexes = w.font->raw.glyphIndexesForString(text);
    w.advances.resize(w.indexes.size());
    QList<quint32> missing;
    for (qsizetype i = 0; i < w.indexes.size(); ++i) {
        const auto it = w.font->advances.constFind(w.indexes[i]);
        if (it == w.font->advances.cend())
            missing.append(w.indexes[i]);
    }
    if (!missing.isEmpty()) {
        const auto advances = w.font->raw.advancesForGlyphIndexes(missing);
        for (qsizetype i = 0; i < missing.size(); ++i)
            w.font->advances.insert(missing[i], advances[i].x());
    }
    w.width = 0;
    for (qsizetype i = 0; i < w.indexes.size(); ++i) {
        w.advances[i] = w.font->advances.value(w.indexes[i]);
        w.width += w.advances[i];
    }
}

std::vector<Word> wordsOf(const Line& line, FontCache& fonts)
{
    std::vector<Word> words;
    for (const Run& run : line) {
        FontCache::Font& font = fonts.get(run.style.fontPt, run.style.bold, run.style.italic);
        qsizetype start = 0;
        const qsizetype n = run.text.size();
        while (start < n) {
            const bool space = run.text[start] == QLatin1Char(' ');
            qsizetype end = start;
            while (end < n && (run.text[end] == QLatin1Char(' ')) == space)
                ++end;
            Word w{&font, run.style.color, {}, {}, 0, space};
            measure(w, run.text.mid(start, end - start));
            words.push_back(std::move(w));
            start = end;
        }
    }
    return words;
}

void addTo(PlacedLine& line, const Word& w, qsizetype from, qsizetype to)
{
    if (line.pieces.empty() || line.pieces.back().font != w.font || line.pieces.back().color != w.color)
        line.pieces.push_back({w.font, w.color, {}, {}});
    Piece& piece = line.pieces.back();
    for (qsizetype i = from; i < to; ++i) {
        piece.indexes.append(w.indexes[i]);
        piece.x.append(line.width);
        line.width += w.advances[i];
    }
    line.ascent = std::max(line.ascent, w.font->ascent);
    line.height = std::max(line.height, w.font->lineHeight);
}

// Breaks one line of a cell into lines no wider than `width` (words longer than the width are cut
// between letters), unless `nowrap` and the line fits.
void wrap(const Line& line, qreal width, bool nowrap, FontCache::Font& cellFont, FontCache& fonts,
          std::vector<PlacedLine>& out)
{
    const std::vector<Word> words = wordsOf(line, fonts);
    if (nowrap) { // kept on one line as long as it fits; text is never drawn over its neighbour
        qreal whole = 0;
        for (const Word& w : words)
            whole += w.width;
        nowrap = whole <= width + 0.01;
    }
    PlacedLine current;
    const Word* pendingSpace = nullptr;
    const auto finish = [&] {
        if (current.pieces.empty()) {
            current.ascent = cellFont.ascent;
            current.height = cellFont.lineHeight;
        }
        out.push_back(std::move(current));
        current = PlacedLine{};
    };
    for (const Word& w : words) {
        if (w.space) {
            if (!current.pieces.empty())
                pendingSpace = &w;
            continue;
        }
        const qreal spaceWidth = pendingSpace ? pendingSpace->width : 0;
        if (!nowrap && !current.pieces.empty() && current.width + spaceWidth + w.width > width) {
            finish();
            pendingSpace = nullptr;
        } else if (pendingSpace) {
            addTo(current, *pendingSpace, 0, pendingSpace->indexes.size());
            pendingSpace = nullptr;
        }
        if (nowrap || current.width + w.width <= width) {
            addTo(current, w, 0, w.indexes.size());
            continue;
        }
        // a word wider than the cell: as many letters per line as fit, at least one
        qsizetype from = 0;
        while (from < w.indexes.size()) {
            qsizetype to = from;
            qreal used = current.width;
            while (to < w.indexes.size() && (to == from || used + w.advances[to] <= width)) {
                used += w.advances[to];
                ++to;
            }
            addTo(current, w, from, to);
            from = to;
            if (from < w.indexes.size())
                finish();
        }
    }
    finish();
}

} // namespace

// Reads the table's HTML into cells: the rows and columns each cell takes (rowspan and colspan
// over an occupancy grid), its style through the cascade (computed once per distinct path of
// tags, classes and style attributes), and its text as lines of styled runs.
class GridTable::Builder {
public:
    Builder(GridTable& table, const StyleSheet& styles, const ComputedStyle& body)
        : t_(table), styles_(styles), body_(body)
    {
        chain_.push_back({QStringLiteral("body"), {}});
    }

    void read(const QString& html)
    {
        const qsizetype n = html.size();
        qsizetype pos = 0;
        while (pos < n) {
            if (html[pos] != QLatin1Char('<')) {
                qsizetype end = html.indexOf(QLatin1Char('<'), pos);
                if (end < 0)
                    end = n;
                text(html.mid(pos, end - pos));
                pos = end;
                continue;
            }
            if (html.mid(pos, 4) == QLatin1String("<!--")) {
                const auto end = html.indexOf(QLatin1String("-->"), pos);
                pos = end < 0 ? n : end + 3;
                continue;
            }
            auto end = html.indexOf(QLatin1Char('>'), pos);
            if (end < 0)
                end = n;
            const Tag tag = parseTag(html.mid(pos + 1, end - pos - 1));
            pos = end + 1;
            if (tag.name == QLatin1String("table") && tag.closing)
                break;
            element(tag);
        }
        closeCell();
        // rows a rowspan reaches but no <tr> opened
        const auto total = std::max(static_cast<std::size_t>(row_ + 1), occupied_.size());
        t_.byRow_.resize(total);
        t_.keepWithNext_.resize(total, false);
        t_.rowHeights_.assign(total, 0);
    }

private:
    static constexpr int kMaxSpan = 1000;

    void element(const Tag& tag)
    {
        const QString& name = tag.name;
        if (name == QLatin1String("table"))
            table(tag);
        else if (name == QLatin1String("thead") || name == QLatin1String("tbody") || name == QLatin1String("tfoot"))
            section(tag);
        else if (name == QLatin1String("tr"))
            row(tag);
        else if (name == QLatin1String("td") || name == QLatin1String("th"))
            cell(tag);
        else if (cell_)
            inlineElement(tag);
    }

    void table(const Tag& tag)
    {
        if (started_)
            return; // a table inside a cell is not expected in a grid table
        started_ = true;
        chain_.push_back({tag.name, classesOf(tag)});
        tableStyle_ = styles_.compute(chain_, body_, tag.attributes.value(QLatin1StringView("style")));
        const QString width = tag.attributes.value(QLatin1StringView("width")).trimmed();
        if (width.endsWith(QLatin1Char('%')))
            t_.widthPercent_ = width.chopped(1).toDouble();
        else if (!width.isEmpty())
            t_.widthPx_ = width.toDouble();
        const QString align = tag.attributes.value(QLatin1StringView("align")).toLower();
        t_.align_ = align == QLatin1String("center")  ? Qt::AlignHCenter
                    : align == QLatin1String("right") ? Qt::AlignRight
                                                      : Qt::AlignLeft;
        if (tag.attributes.contains(QLatin1StringView("cellpadding")))
            t_.cellPaddingPx_ = tag.attributes.value(QLatin1StringView("cellpadding")).toDouble();
        t_.marginTopPx_ = tableStyle_.marginTopPx;
        t_.marginBottomPx_ = tableStyle_.marginBottomPx;
        t_.breakBefore_ = tableStyle_.breakBefore;
    }

    void section(const Tag& tag)
    {
        closeRow();
        if (sectionOpen_) {
            chain_.pop_back();
            sectionOpen_ = false;
        }
        sectionKey_.clear();
        inThead_ = false;
        if (tag.closing)
            return;
        inThead_ = tag.name == QLatin1String("thead");
        chain_.push_back({tag.name, classesOf(tag)});
        sectionOpen_ = true;
        sectionKey_ = keyOf(tag);
        sectionStyle_ = styleFor(sectionKey_, chain_, tableStyle_, tag.attributes.value(QLatin1StringView("style")));
    }

    void row(const Tag& tag)
    {
        closeRow();
        if (!tag.closing)
            openRow(tag);
    }

    void openRow(const Tag& tag)
    {
        ++row_;
        col_ = 0;
        if (inThead_ && row_ == t_.headerRows_)
            ++t_.headerRows_;
        chain_.push_back({tag.name, classesOf(tag)});
        rowOpen_ = true;
        rowKey_ = sectionKey_ + keyOf(tag);
        rowStyle_ = styleFor(rowKey_, chain_, sectionOpen_ ? sectionStyle_ : tableStyle_,
                             tag.attributes.value(QLatin1StringView("style")));
        t_.byRow_.resize(static_cast<std::size_t>(row_) + 1);
        t_.keepWithNext_.resize(static_cast<std::size_t>(row_) + 1, false);
        t_.keepWithNext_[static_cast<std::size_t>(row_)] = rowStyle_.keepWithNext;
    }

    void closeRow()
    {
        closeCell();
        if (rowOpen_) {
            chain_.pop_back();
            rowOpen_ = false;
        }
    }

    void cell(const Tag& tag)
    {
        closeCell();
        if (tag.closing)
            return;
        if (!rowOpen_) // a cell without its row: start one
            openRow(Tag{QStringLiteral("tr"), false, {}});
        auto c = std::make_unique<Cell>();
        while (occupied(row_, col_))
            ++col_;
        c->row = row_;
        c->col = col_;
        c->rowSpan = span(tag, QLatin1StringView("rowspan"));
        c->colSpan = span(tag, QLatin1StringView("colspan"));
        std::vector<StyledElement> cellChain = chain_;
        cellChain.push_back({tag.name, classesOf(tag)});
        cellKey_ = rowKey_ + keyOf(tag);
        c->style = styleFor(cellKey_, cellChain, rowStyle_, tag.attributes.value(QLatin1StringView("style")));
        if (!c->style.background && rowStyle_.background)
            c->style.background = rowStyle_.background;
        const QString width = tag.attributes.value(QLatin1StringView("width")).trimmed();
        if (width.endsWith(QLatin1Char('%')))
            c->widthPercent = width.chopped(1).toDouble();
        else if (!width.isEmpty())
            c->widthPx = width.toDouble();
        for (int r = row_; r < row_ + c->rowSpan; ++r)
            for (int k = col_; k < col_ + c->colSpan; ++k)
                occupy(r, k);
        t_.columns_ = std::max(t_.columns_, col_ + c->colSpan);
        col_ += c->colSpan;
        cell_ = c.get();
        t_.byRow_[static_cast<std::size_t>(row_)].push_back(cell_);
        t_.cells_.push_back(std::move(c));
        inlineChain_ = std::move(cellChain);
        inlineKey_ = cellKey_;
    }

    void closeCell()
    {
        if (!cell_)
            return;
        for (Line& l : cell_->lines)
            trimLine(l);
        cell_ = nullptr;
        inline_.clear();
        inlineChain_.clear();
        inlineKeyLengths_.clear();
        lineBreakPending_ = false;
    }

    void inlineElement(const Tag& tag)
    {
        const QString& name = tag.name;
        if (name == QLatin1String("br")) {
            newLine();
            return;
        }
        if (name == QLatin1String("p") || name == QLatin1String("div")) {
            if (!cell_->lines.back().empty())
                lineBreakPending_ = true;
            return;
        }
        if (tag.closing) {
            for (std::size_t i = inline_.size(); i-- > 0;)
                if (inline_[i].first == name) {
                    inline_.resize(i);
                    inlineChain_.resize(chain_.size() + 1 + i);
                    inlineKey_.truncate(inlineKeyLengths_[i]);
                    inlineKeyLengths_.resize(i);
                    break;
                }
            return;
        }
        static const QStringList empty{QStringLiteral("img"), QStringLiteral("hr"), QStringLiteral("wbr"),
                                       QStringLiteral("input"), QStringLiteral("meta")};
        if (empty.contains(name))
            return; // elements without an end tag style nothing after them
        inlineChain_.push_back({name, classesOf(tag)});
        const ComputedStyle& parent = inline_.empty() ? cell_->style : inline_.back().second;
        inlineKeyLengths_.push_back(inlineKey_.size());
        inlineKey_ += keyOf(tag);
        inline_.emplace_back(name, styleFor(inlineKey_, inlineChain_, parent, tag.attributes.value(QLatin1StringView("style"))));
    }

    void text(const QString& raw)
    {
        if (!cell_)
            return;
        const QString text = decodeEntities(raw);
        if (lineBreakPending_ && !text.trimmed().isEmpty()) {
            newLine();
            lineBreakPending_ = false;
        }
        appendText(cell_->lines, text, inline_.empty() ? cell_->style : inline_.back().second);
    }

    void newLine()
    {
        trimLine(cell_->lines.back());
        cell_->lines.emplace_back();
        lineBreakPending_ = false;
    }

    static int span(const Tag& tag, QLatin1StringView attribute)
    {
        return std::clamp(tag.attributes.value(attribute, QStringLiteral("1")).toInt(), 1, kMaxSpan);
    }

    static QString keyOf(const Tag& tag)
    {
        return tag.name + QChar(0x1f) + tag.attributes.value(QLatin1StringView("class")) + QChar(0x1f) +
               tag.attributes.value(QLatin1StringView("style")) + QChar(0x1e);
    }

    ComputedStyle styleFor(const QString& key, const std::vector<StyledElement>& elements,
                           const ComputedStyle& parent, const QString& inlineStyle)
    {
        const auto it = computed_.constFind(key);
        if (it != computed_.cend())
            return *it;
        const ComputedStyle style = styles_.compute(elements, parent, inlineStyle);
        computed_.insert(key, style);
        return style;
    }

    void occupy(int row, int col)
    {
        if (occupied_.size() <= static_cast<std::size_t>(row))
            occupied_.resize(static_cast<std::size_t>(row) + 1);
        auto& r = occupied_[static_cast<std::size_t>(row)];
        if (r.size() <= static_cast<std::size_t>(col))
            r.resize(static_cast<std::size_t>(col) + 1, false);
        r[static_cast<std::size_t>(col)] = true;
    }

    bool occupied(int row, int col) const
    {
        return static_cast<std::size_t>(row) < occupied_.size() &&
               static_cast<std::size_t>(col) < occupied_[static_cast<std::size_t>(row)].size() &&
               occupied_[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
    }

    GridTable& t_;
    const StyleSheet& styles_;
    const ComputedStyle& body_;
    std::vector<StyledElement> chain_; // body, table, section, row: where the reader is
    ComputedStyle tableStyle_, sectionStyle_, rowStyle_;
    std::vector<std::vector<bool>> occupied_;
    int row_ = -1;
    int col_ = 0;
    bool started_ = false;
    bool inThead_ = false;
    bool sectionOpen_ = false;
    bool rowOpen_ = false;
    Cell* cell_ = nullptr;
    std::vector<std::pair<QString, ComputedStyle>> inline_; // open inline elements of the cell
    std::vector<StyledElement> inlineChain_;
    bool lineBreakPending_ = false;
    QHash<QString, ComputedStyle> computed_;
    QString sectionKey_, rowKey_, cellKey_, inlineKey_;
    std::vector<qsizetype> inlineKeyLengths_;
};

GridTable::GridTable(const QString& html, const StyleSheet& styles, const ComputedStyle& body)
{
    Builder(*this, styles, body).read(html);
}

GridTable::~GridTable() = default;

int GridTable::rows() const
{
    return static_cast<int>(rowHeights_.size());
}

qreal GridTable::headerHeight() const
{
    qreal h = 0;
    for (int r = 0; r < headerRows_; ++r)
        h += rowHeights_[static_cast<std::size_t>(r)];
    return h;
}

namespace {

// Widens the columns below their minimum with the room the others have above theirs. Returns
// whether every minimum is met; when not, the widths change only if `partly`.
bool giveWay(std::vector<qreal>& widths, const std::vector<qreal>& minimum, bool partly)
{
    qreal deficit = 0, slack = 0;
    for (std::size_t k = 0; k < widths.size(); ++k) {
        deficit += std::max<qreal>(0, minimum[k] - widths[k]);
        slack += std::max<qreal>(0, widths[k] - minimum[k]);
    }
    if (deficit <= 0)
        return true;
    if ((deficit > slack && !partly) || slack <= 0)
        return false;
    const qreal moved = std::min(deficit, slack);
    for (std::size_t k = 0; k < widths.size(); ++k) {
        if (widths[k] < minimum[k])
            widths[k] += (minimum[k] - widths[k]) * moved / deficit;
        else
            widths[k] -= (widths[k] - minimum[k]) * moved / slack;
    }
    return moved >= deficit;
}

} // namespace

void GridTable::layout(qreal width, FontCache& fonts)
{
    pxToDevice_ = fonts.dpi() / 96.0;
    marginTop_ = marginTopPx_ * pxToDevice_;
    marginBottom_ = marginBottomPx_ * pxToDevice_;
    qreal tableWidth = width;
    if (widthPercent_)
        tableWidth = width * std::clamp(*widthPercent_, 1.0, 100.0) / 100.0;
    else if (widthPx_)
        tableWidth = std::min(width, *widthPx_ * pxToDevice_);
    left_ = align_ == Qt::AlignHCenter ? (width - tableWidth) / 2 : align_ == Qt::AlignRight ? width - tableWidth : 0;

    for (auto& c : cells_) {
        const QMarginsF px = c->style.paddingPx.value_or(
            QMarginsF(cellPaddingPx_, cellPaddingPx_, cellPaddingPx_, cellPaddingPx_));
        c->padding = px * pxToDevice_;
    }

    // column widths: the cells' own widths, the rest shared by what the columns hold
    const auto columns = static_cast<std::size_t>(columns_);
    std::vector<std::optional<qreal>> known(columns);
    std::vector<qreal> natural(columns, 0);
    std::vector<qreal> minimum(columns, 0);   // the longest word (the whole line when nowrap)
    std::vector<qreal> wordMinimum(columns, 0); // the longest word, nowrap or not
    for (const auto& c : cells_) {
        std::optional<qreal> w;
        if (c->widthPercent)
            w = tableWidth * *c->widthPercent / 100.0;
        else if (c->widthPx)
            w = *c->widthPx * pxToDevice_;
        if (c->colSpan == 1) {
            if (w)
                known[static_cast<std::size_t>(c->col)] = std::max(known[static_cast<std::size_t>(c->col)].value_or(0), *w);
            qreal longest = 0, longestWord = 0;
            for (const Line& line : c->lines) {
                qreal lw = 0;
                for (const Word& word : wordsOf(line, fonts)) {
                    lw += word.width;
                    if (!word.space)
                        longestWord = std::max(longestWord, word.width);
                }
                longest = std::max(longest, lw);
            }
            const qreal pads = c->padding.left() + c->padding.right();
            auto& n = natural[static_cast<std::size_t>(c->col)];
            n = std::max(n, longest + pads);
            auto& m = minimum[static_cast<std::size_t>(c->col)];
            m = std::max(m, (c->style.nowrap ? longest : longestWord) + pads);
            auto& wm = wordMinimum[static_cast<std::size_t>(c->col)];
            wm = std::max(wm, longestWord + pads);
        }
    }
    for (const auto& c : cells_) {
        if (c->colSpan == 1 || !(c->widthPercent || c->widthPx))
            continue;
        const qreal w = c->widthPercent ? tableWidth * *c->widthPercent / 100.0 : *c->widthPx * pxToDevice_;
        bool anyKnown = false;
        for (int k = c->col; k < c->col + c->colSpan; ++k)
            anyKnown = anyKnown || known[static_cast<std::size_t>(k)].has_value();
        if (!anyKnown)
            for (int k = c->col; k < c->col + c->colSpan; ++k)
                known[static_cast<std::size_t>(k)] = w / c->colSpan;
    }
    std::vector<qreal> widths(columns, 0);
    qreal knownSum = 0, naturalSum = 0;
    int unknown = 0;
    for (std::size_t k = 0; k < columns; ++k) {
        if (known[k]) {
            knownSum += *known[k];
        } else {
            ++unknown;
            naturalSum += std::max<qreal>(natural[k], 1);
        }
    }
    if (unknown == 0) {
        const qreal scale = knownSum > 0 ? tableWidth / knownSum : 1;
        for (std::size_t k = 0; k < columns; ++k)
            widths[k] = *known[k] * scale;
    } else {
        qreal rest = tableWidth - knownSum;
        qreal scale = 1;
        if (rest < tableWidth * 0.05 * unknown) { // the given widths leave no room: shrink them
            rest = tableWidth * 0.05 * unknown;
            scale = knownSum > 0 ? (tableWidth - rest) / knownSum : 1;
        }
        for (std::size_t k = 0; k < columns; ++k) {
            if (known[k]) {
                widths[k] = *known[k] * scale;
            } else if (naturalSum <= rest) {
                widths[k] = std::max<qreal>(natural[k], 1) + (rest - naturalSum) / unknown;
            } else {
                widths[k] = rest * std::max<qreal>(natural[k], 1) / naturalSum;
            }
        }
    }
    // no column narrower than what it holds on one line (nowrap) or its longest word, as long as
    // the others can give way; when they cannot, nowrap cells wrap too
    if (!giveWay(widths, minimum, false))
        giveWay(widths, wordMinimum, true);
    columnX_.assign(columns + 1, left_);
    for (std::size_t k = 0; k < columns; ++k)
        columnX_[k + 1] = columnX_[k] + widths[k];

    // the cells' lines and the rows' heights
    std::fill(rowHeights_.begin(), rowHeights_.end(), 0);
    for (auto& c : cells_) {
        const qreal cellWidth = columnX_[static_cast<std::size_t>(c->col + c->colSpan)] - columnX_[static_cast<std::size_t>(c->col)];
        const qreal textWidth = std::max<qreal>(1, cellWidth - c->padding.left() - c->padding.right());
        FontCache::Font& cellFont = fonts.get(c->style.fontPt, c->style.bold, c->style.italic);
        c->placed.clear();
        for (const Line& line : c->lines)
            wrap(line, textWidth, c->style.nowrap, cellFont, fonts, c->placed);
        c->contentHeight = 0;
        for (const PlacedLine& l : c->placed)
            c->contentHeight += l.height;
        if (c->rowSpan == 1) {
            qreal& h = rowHeights_[static_cast<std::size_t>(c->row)];
            h = std::max(h, c->contentHeight + c->padding.top() + c->padding.bottom());
        }
    }
    for (auto& c : cells_) {
        if (c->rowSpan == 1)
            continue;
        const int last = std::min(c->row + c->rowSpan, rows()) - 1;
        qreal spanned = 0;
        for (int r = c->row; r <= last; ++r)
            spanned += rowHeights_[static_cast<std::size_t>(r)];
        const qreal needed = c->contentHeight + c->padding.top() + c->padding.bottom();
        if (needed > spanned)
            rowHeights_[static_cast<std::size_t>(last)] += needed - spanned;
    }
}

std::vector<GridTable::RowSlice> GridTable::split(int row, qreal firstRoom, qreal room) const
{
    const auto& cells = byRow_[static_cast<std::size_t>(row)];
    std::vector<std::size_t> next(cells.size(), 0);
    std::vector<RowSlice> slices;
    const auto done = [&] {
        for (std::size_t i = 0; i < cells.size(); ++i)
            if (next[i] < cells[i]->placed.size())
                return false;
        return true;
    };
    do {
        const qreal limit = slices.empty() ? firstRoom : room;
        RowSlice slice{row, 0, std::vector<std::pair<std::size_t, std::size_t>>(cells.size())};
        qreal tallest = 0;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const Cell& c = *cells[i];
            const qreal pads = c.padding.top() + c.padding.bottom();
            const std::size_t from = next[i];
            std::size_t to = from;
            qreal used = 0;
            while (to < c.placed.size() && (to == from || used + c.placed[to].height + pads <= limit))
                used += c.placed[to++].height;
            slice.lines[i] = {from, to};
            next[i] = to;
            tallest = std::max(tallest, used + pads);
        }
        slice.height = done() ? std::min(tallest, limit) : limit;
        slices.push_back(std::move(slice));
    } while (!done());
    return slices;
}

qreal GridTable::paint(PageCanvas& canvas, qreal top, int first, int last, bool withHeader,
                       const RowSlice* slice) const
{
    qreal y = top;
    if (withHeader)
        for (int r = 0; r < headerRows_; ++r)
            y += paintRow(canvas, y, r);
    for (int r = first; r < last; ++r)
        y += paintRow(canvas, y, r);
    if (slice)
        y += paintRow(canvas, y, slice->row, slice);
    // the top edge of what this page shows
    if (y > top) {
        const int firstShown = withHeader && headerRows_ > 0 ? 0 : first < last ? first : slice ? slice->row : first;
        for (const Cell* c : byRow_[static_cast<std::size_t>(firstShown)]) {
            const QColor color = c->style.borderColor.value_or(Qt::black);
            const qreal w = c->style.borderPx.value_or(1) * pxToDevice_;
            canvas.line(QLineF(columnX_[static_cast<std::size_t>(c->col)], top,
                               columnX_[static_cast<std::size_t>(c->col + c->colSpan)], top),
                        color, w);
        }
    }
    return y - top;
}

qreal GridTable::paintRow(PageCanvas& canvas, qreal top, int row, const RowSlice* slice) const
{
    const qreal height = slice ? slice->height : rowHeights_[static_cast<std::size_t>(row)];
    const auto& cells = byRow_[static_cast<std::size_t>(row)];
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const Cell* c = cells[i];
        qreal cellHeight = 0;
        if (slice) {
            cellHeight = slice->height;
        } else {
            const int lastRow = std::min(c->row + c->rowSpan, rows());
            for (int r = c->row; r < lastRow; ++r)
                cellHeight += rowHeights_[static_cast<std::size_t>(r)];
        }
        const qreal x0 = columnX_[static_cast<std::size_t>(c->col)];
        const qreal x1 = columnX_[static_cast<std::size_t>(c->col + c->colSpan)];
        const QRectF box(x0, top, x1 - x0, cellHeight);
        if (c->style.background)
            canvas.fill(box, *c->style.background);
        const QColor border = c->style.borderColor.value_or(Qt::black);
        const qreal borderWidth = c->style.borderPx.value_or(1) * pxToDevice_;
        if (borderWidth > 0) {
            canvas.line(QLineF(x1, box.top(), x1, box.bottom()), border, borderWidth);
            canvas.line(QLineF(x0, box.bottom(), x1, box.bottom()), border, borderWidth);
            if (c->col == 0)
                canvas.line(QLineF(x0, box.top(), x0, box.bottom()), border, borderWidth);
        }
        qreal y = top + c->padding.top();
        if (c->style.middle && !slice)
            y += std::max<qreal>(0, (cellHeight - c->padding.top() - c->padding.bottom() - c->contentHeight) / 2);
        const qreal textLeft = x0 + c->padding.left();
        const qreal textWidth = x1 - x0 - c->padding.left() - c->padding.right();
        const auto [from, to] = slice ? slice->lines[i] : std::pair<std::size_t, std::size_t>{0, c->placed.size()};
        for (std::size_t l = from; l < to; ++l) {
            const PlacedLine& line = c->placed[l];
            qreal x = textLeft;
            if (c->style.align & Qt::AlignRight)
                x += textWidth - line.width;
            else if (c->style.align & Qt::AlignHCenter)
                x += (textWidth - line.width) / 2;
            const qreal baseline = y + line.ascent;
            for (const Piece& piece : line.pieces) {
                QList<QPointF> positions;
                positions.reserve(piece.x.size());
                for (const qreal px : piece.x)
                    positions.append(QPointF(x + px, baseline));
                canvas.glyphs(*piece.font, piece.color, piece.indexes, positions);
            }
            y += line.height;
        }
    }
    return height;
}

} // namespace zentrix::render
