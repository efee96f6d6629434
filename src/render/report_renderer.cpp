#include "render/report_renderer.h"

#include "render/grid_table.h"
#include "util/number_text.h"
#include "util/file_write.h"

#include <kainjow/mustache.hpp>

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextFrame>
#include <QTextDocument>

#include <cmath>
#include <filesystem>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <cstdio>

namespace zentrix::render {

namespace mu = kainjow::mustache;
using reports::Value;

QString polishNumber(double value, int decimals)
{
    return QString::fromStdString(util::groupedNumberText(value, decimals));
}

namespace {

std::string formatted(const Value& v)
{
    switch (v.kind) {
    case Value::Kind::Real:
        return polishNumber(v.real).toStdString();
    case Value::Kind::Integer:
        return std::to_string(v.integer);
    case Value::Kind::Text:
        return v.text;
    case Value::Kind::Null:
        break;
    }
    return {};
}

// A flag for sections: neither NULL, nor 0, nor empty text.
bool truthy(const Value& v)
{
    switch (v.kind) {
    case Value::Kind::Null:
        return false;
    case Value::Kind::Integer:
        return v.integer != 0;
    case Value::Kind::Real:
        return v.real != 0;
    case Value::Kind::Text:
        return !v.text.empty();
    }
    return false;
}

QString documentTitle(const QString& html)
{
    static const QRegularExpression re(QStringLiteral("<title>(.*?)</title>"),
                                       QRegularExpression::CaseInsensitiveOption |
                                           QRegularExpression::DotMatchesEverythingOption);
    const auto m = re.match(html);
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

bool wantsLandscape(const QString& html)
{
    static const QRegularExpression re(
        QStringLiteral("<meta\\s+name\\s*=\\s*\"orientation\"\\s+content\\s*=\\s*\"landscape\""),
        QRegularExpression::CaseInsensitiveOption);
    return re.match(html).hasMatch();
}

QPageLayout pageLayout(bool landscape)
{
    return QPageLayout(QPageSize(QPageSize::A4), landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(14, 12, 14, 10), QPageLayout::Millimeter);
}


// The names a template's tags use ({{name}}, {{#name}}, {{^name}}, {{&name}}, {{{name}}}): only
// these are put in the rows, so a register of 24,000 rows does not build three entries per
// column per row for nothing.
std::unordered_set<std::string> namesUsed(const std::string& templateText)
{
    std::unordered_set<std::string> names;
    std::size_t pos = 0;
    while ((pos = templateText.find("{{", pos)) != std::string::npos) {
        pos += 2;
        while (pos < templateText.size() && std::string_view("{#^/&!> ").find(templateText[pos]) != std::string_view::npos)
            ++pos;
        std::size_t end = pos;
        while (end < templateText.size() && templateText[end] != '}' && templateText[end] != ' ')
            ++end;
        names.insert(templateText.substr(pos, end - pos));
        pos = end;
    }
    return names;
}

} // namespace

RenderedReport prepare(const std::string& templateText, const reports::ReportData& data,
                       const std::string& sharedStyle)
{
    const auto used = namesUsed(templateText);
    const auto isUsed = [&used](const std::string& name) { return used.count(name) > 0; };
    struct Column {
        std::size_t index;
        std::string name, raw, yes;
        bool plain, rawUsed, yesUsed;
    };
    std::vector<Column> columns;
    for (std::size_t c = 0; c < data.columns.size(); ++c) {
        const std::string& name = data.columns[c];
        columns.push_back({c, name, name + "_raw", name + "_yes", isUsed(name), isUsed(name + "_raw"),
                           isUsed(name + "_yes")});
    }
    const auto setColumns = [&columns](mu::data& item, const std::vector<Value>& row, bool all) {
        for (const Column& c : columns) {
            if (all || c.plain)
                item.set(c.name, formatted(row[c.index]));
            if (all || c.rawUsed)
                item.set(c.raw, row[c.index].plain());
            if (all || c.yesUsed)
                item.set(c.yes, mu::data(truthy(row[c.index])));
        }
    };
    mu::data context{mu::data::type::object};
    mu::data list{mu::data::type::list};
    const auto grp = data.columnIndex("grp");
    const std::size_t n = data.rows.size();
    std::size_t group = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const auto& row = data.rows[i];
        mu::data item{mu::data::type::object};
        setColumns(item, row, false);
        item.set("_n", std::to_string(i + 1));
        item.set("_odd", mu::data(i % 2 == 0));
        if (grp) {
            const std::string key = row[*grp].plain();
            const bool first = i == 0 || data.rows[i - 1][*grp].plain() != key;
            if (first)
                ++group;
            item.set("_first", mu::data(first));
            item.set("_group", std::to_string(group));
            item.set("_later_group", mu::data(group > 1));
            item.set("_last", mu::data(i + 1 == n || data.rows[i + 1][*grp].plain() != key));
        }
        list.push_back(item);
        if (i == 0)
            setColumns(context, row, true);
    }
    context.set(std::string(reports::kRowsSection), list);
    context.set("style", mu::data(mu::partial([sharedStyle] { return sharedStyle; })));
    context.set("_computed", data.computedLine);
    context.set("_stale", data.staleMark);

    mu::mustache tmpl(templateText);
    if (!tmpl.is_valid())
        throw RenderError("Błąd szablonu: " + tmpl.error_message());
    const std::string html = tmpl.render(context);
    if (!tmpl.is_valid())
        throw RenderError("Błąd szablonu: " + tmpl.error_message());

    RenderedReport out;
    out.html = QString::fromStdString(html);
    out.title = documentTitle(out.html);
    out.landscape = wantsLandscape(out.html);
    out.pageMark = QString::fromStdString(data.staleMark);
    return out;
}

namespace {

// A document's body cut into what QTextDocument lays out (plain HTML) and the data tables the
// renderer lays out itself (grid tables at the top level of the body), in order.
struct Block {
    QString html;
    bool grid = false;
    bool breakBefore = false; // page-break-before: always on the block's first element
    std::unique_ptr<QTextDocument> doc;
    std::unique_ptr<GridTable> table;
    std::vector<GridTable::RowSlice> slices; // rows taller than a page, drawn page by page
    qreal height = 0; // of a plain block
};

int tableDepthChange(const QString& html)
{
    static const QRegularExpression open(QStringLiteral("<table\\b"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression close(QStringLiteral("</table\\s*>"), QRegularExpression::CaseInsensitiveOption);
    return static_cast<int>(html.count(open) - html.count(close));
}

// Plain HTML, cut before each top-level element that asks for a new page.
void addPlain(std::vector<Block>& blocks, const QString& html)
{
    static const QRegularExpression breaks(
        QStringLiteral("<[a-zA-Z][^>]*page-break-before\\s*:\\s*always[^>]*>"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression content(QStringLiteral("[^\\s]"));
    static const QRegularExpression breakProperty(QStringLiteral("page-break-before\\s*:\\s*always\\s*;?"),
                                                  QRegularExpression::CaseInsensitiveOption);
    qsizetype from = 0;
    bool breakBefore = false;
    auto it = breaks.globalMatch(html);
    const auto add = [&](qsizetype to) {
        QString part = html.mid(from, to - from);
        if (breakBefore) // the renderer starts the page; QTextDocument would add an empty one
            part.replace(breakProperty, QString());
        if (part.contains(content) || breakBefore) {
            Block b;
            b.html = part;
            b.breakBefore = breakBefore;
            blocks.push_back(std::move(b));
        }
    };
    while (it.hasNext()) {
        const auto m = it.next();
        if (tableDepthChange(html.left(m.capturedStart())) != 0)
            continue; // inside a table of the plain part: QTextDocument keeps it
        add(m.capturedStart());
        from = m.capturedStart();
        breakBefore = true;
    }
    add(html.size());
}

std::vector<Block> blocksOf(const QString& body)
{
    static const QRegularExpression tableTag(QStringLiteral("<(/?)table\\b[^>]*>"),
                                             QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression gridClass(QStringLiteral("class\\s*=\\s*[\"'][^\"']*\\bgrid\\b"),
                                              QRegularExpression::CaseInsensitiveOption);
    std::vector<Block> blocks;
    qsizetype plainFrom = 0;
    qsizetype gridStart = -1;
    int depth = 0;
    auto it = tableTag.globalMatch(body);
    while (it.hasNext()) {
        const auto m = it.next();
        const bool closing = !m.captured(1).isEmpty();
        if (!closing) {
            if (depth == 0 && m.captured(0).contains(gridClass)) {
                addPlain(blocks, body.mid(plainFrom, m.capturedStart() - plainFrom));
                gridStart = m.capturedStart();
            }
            ++depth;
        } else if (depth > 0) {
            --depth;
            if (depth == 0 && gridStart >= 0) {
                Block b;
                b.html = body.mid(gridStart, m.capturedEnd() - gridStart);
                b.grid = true;
                blocks.push_back(std::move(b));
                gridStart = -1;
                plainFrom = m.capturedEnd();
            }
        }
    }
    if (gridStart >= 0) // a grid table never closed: left to QTextDocument
        plainFrom = std::min(plainFrom, gridStart);
    addPlain(blocks, body.mid(plainFrom));
    return blocks;
}

// The top margin of a plain block's first paragraph or table, which QTextDocument leaves out at
// the top of a document; below a grid table it separates the two as it would have in one document.
qreal leadingMargin(QTextDocument& doc)
{
    const QTextFrame::iterator first = doc.rootFrame()->begin();
    if (first.atEnd())
        return 0;
    const auto* layout = doc.documentLayout();
    qreal declared = 0, actual = 0;
    if (QTextFrame* frame = first.currentFrame()) {
        declared = frame->frameFormat().topMargin();
        actual = layout->frameBoundingRect(frame).top();
    } else {
        const QTextBlock block = first.currentBlock();
        declared = block.blockFormat().topMargin();
        actual = layout->blockBoundingRect(block).top();
    }
    const qreal px = doc.documentLayout()->paintDevice() ? doc.documentLayout()->paintDevice()->logicalDpiY() / 96.0 : 1;
    return std::max<qreal>(0, declared * px - actual);
}

// What one page shows: parts of plain blocks (a band of their layout) and rows of grid tables.
struct PageItem {
    const Block* block = nullptr;
    qreal y = 0;        // top on the page
    qreal bandTop = 0;  // plain block: the band of its layout shown
    qreal bandHeight = 0;
    int first = 0;      // grid table: rows [first, last), the header rows first when withHeader
    int last = 0;
    bool withHeader = false;
    int slice = -1;     // grid table: then the slice of a row taller than a page
};
using Page = std::vector<PageItem>;

struct LaidOutReport {
    std::vector<Block> blocks;
    std::vector<Page> pages;
};

// Where the next block goes: the pages so far and the height used on the last one.
struct Flow {
    std::vector<Page>& pages;
    QSizeF page;
    qreal y = 0;

    void newPage()
    {
        pages.emplace_back();
        y = 0;
    }
    qreal room() const { return page.height() - y; }
    void add(const PageItem& item) { pages.back().push_back(item); }
};

// A grid table row by row: a page ends before the row that does not fit (or before a row that
// keeps with it), the header rows open the table and every page it goes on to, and a row
// taller than a page goes on over pages in slices.
void placeGrid(Block& block, Flow& flow)
{
    const GridTable& t = *block.table;
    if (t.breakBefore() && flow.y > 0)
        flow.newPage();
    if (flow.y > 0)
        flow.y += t.marginTop();
    const qreal header = t.headerHeight();
    bool headerShown = false; // on the current page
    const auto headerNeeded = [&] { return headerShown ? 0.0 : header; };
    const auto newPage = [&] {
        flow.newPage();
        headerShown = false;
    };
    const auto add = [&](PageItem item, qreal height) {
        item.block = &block;
        item.y = flow.y;
        item.withHeader = !headerShown;
        flow.add(item);
        flow.y += headerNeeded() + height;
        headerShown = true;
    };
    int row = t.headerRows();
    if (row >= t.rows()) { // a header and nothing else
        if (flow.y > 0 && header > flow.room())
            newPage();
        add({nullptr, 0, 0, 0, row, row}, 0);
    }
    while (row < t.rows()) {
        const qreal height = t.rowHeight(row);
        if (header + height > flow.page.height()) {
            if (flow.room() - headerNeeded() < flow.page.height() / 4) // too little left to begin it here
                newPage();
            const auto slices = t.split(row, flow.room() - headerNeeded(), flow.page.height() - header);
            for (std::size_t k = 0; k < slices.size(); ++k) {
                if (k > 0)
                    newPage();
                block.slices.push_back(slices[k]);
                PageItem item{nullptr, 0, 0, 0, row, row};
                item.slice = static_cast<int>(block.slices.size()) - 1;
                add(item, slices[k].height);
            }
            ++row;
            continue;
        }
        if (flow.y > 0 && headerNeeded() + height > flow.room()) {
            newPage();
            continue;
        }
        const int first = row;
        const qreal room = flow.room() - headerNeeded();
        qreal used = 0;
        while (row < t.rows() && header + t.rowHeight(row) <= flow.page.height() &&
               (row == first || used + t.rowHeight(row) <= room))
            used += t.rowHeight(row++);
        while (row < t.rows() && row - 1 > first && t.keepsWithNext(row - 1))
            used -= t.rowHeight(--row);
        add({nullptr, 0, 0, 0, first, row}, used);
        if (row < t.rows() && header + t.rowHeight(row) <= flow.page.height())
            newPage(); // (a row taller than a page may begin on this one)
    }
    flow.y += t.marginBottom();
}

// A plain block: on the current page when it fits, else from the top of the next; a block
// longer than a page is shown page by page as QTextDocument cut it.
void placePlain(Block& block, Flow& flow)
{
    QTextDocument& doc = *block.doc;
    const int count = doc.pageCount();
    block.height = doc.documentLayout()->blockBoundingRect(doc.lastBlock()).bottom();
    if (block.breakBefore && flow.y > 0)
        flow.newPage();
    if (flow.y > 0)
        flow.y += leadingMargin(doc);
    if (count == 1) {
        if (flow.y > 0 && block.height > flow.room())
            flow.newPage();
        flow.add({&block, flow.y, 0, flow.room(), 0, 0});
        flow.y += block.height;
        return;
    }
    if (flow.y > 0)
        flow.newPage();
    const qreal pageHeight = flow.page.height();
    for (int p = 0; p < count; ++p) {
        if (p > 0)
            flow.newPage();
        flow.add({&block, 0, p * pageHeight, pageHeight, 0, 0});
    }
    flow.y = block.height - (count - 1) * pageHeight;
}

LaidOutReport layOut(const RenderedReport& report, QPagedPaintDevice& device, const QSizeF& page, FontCache& fonts)
{
    static const QRegularExpression bodyTag(QStringLiteral("<body\\b[^>]*>"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression bodyEnd(QStringLiteral("</body\\s*>"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression styleElement(QStringLiteral("<style[^>]*>(.*?)</style>"),
                                                 QRegularExpression::CaseInsensitiveOption |
                                                     QRegularExpression::DotMatchesEverythingOption);
    const QString& html = report.html;
    const auto bodyMatch = bodyTag.match(html);
    const qsizetype bodyStart = bodyMatch.hasMatch() ? bodyMatch.capturedEnd() : 0;
    qsizetype bodyStop = html.size();
    if (const auto endMatch = bodyEnd.match(html, bodyStart); endMatch.hasMatch())
        bodyStop = endMatch.capturedStart();
    const QString head = bodyMatch.hasMatch() ? html.left(bodyStart) : QString();

    StyleSheet styles;
    for (auto it = styleElement.globalMatch(head); it.hasNext();)
        styles.add(it.next().captured(1));
    const ComputedStyle body = styles.compute({{QStringLiteral("body"), {}}}, ComputedStyle{});

    LaidOutReport out;
    out.blocks = blocksOf(html.mid(bodyStart, bodyStop - bodyStart));
    out.pages.emplace_back();
    Flow flow{out.pages, page};
    for (Block& block : out.blocks) {
        if (block.grid) {
            block.table = std::make_unique<GridTable>(block.html, styles, body);
            block.table->layout(page.width(), fonts);
            placeGrid(block, flow);
            continue;
        }
        block.doc = std::make_unique<QTextDocument>();
        QTextDocument& doc = *block.doc;
        doc.documentLayout()->setPaintDevice(&device);
        doc.setDefaultFont(QFont(QStringLiteral("DejaVu Sans"), 9));
        doc.setDocumentMargin(0);
        doc.setPageSize(page);
        doc.setHtml(head + block.html + QStringLiteral("</body></html>"));
        placePlain(block, flow);
    }
    if (out.pages.size() > 1 && out.pages.back().empty())
        out.pages.pop_back();
    return out;
}

void paintPage(QPainter& painter, const Page& items, const QSizeF& page)
{
    PageCanvas canvas;
    for (const PageItem& item : items) {
        if (item.block->table) {
            const Block& b = *item.block;
            b.table->paint(canvas, item.y, item.first, item.last, item.withHeader,
                           item.slice >= 0 ? &b.slices[static_cast<std::size_t>(item.slice)] : nullptr);
            continue;
        }
        painter.save();
        const QRectF band(0, item.bandTop, page.width(), item.bandHeight);
        painter.translate(0, item.y - item.bandTop);
        painter.setClipRect(band);
        QAbstractTextDocumentLayout::PaintContext ctx;
        ctx.clip = band;
        item.block->doc->documentLayout()->draw(&painter, ctx);
        painter.restore();
    }
    canvas.flush(painter);
}

} // namespace

int paint(const std::vector<RenderedReport>& reports, QPagedPaintDevice& device)
{
    QPainter painter;
    bool started = false;
    int pages = 0;
    for (const RenderedReport& report : reports) {
        const QPageLayout layout = pageLayout(report.landscape);
        device.setPageLayout(layout);
        if (!started) {
            if (!painter.begin(&device))
                throw RenderError("Nie można rozpocząć wydruku.");
            started = true;
        } else {
            device.newPage();
        }
        const int dpi = device.logicalDpiY();
        const QRectF area = layout.paintRectPixels(dpi);
        // The page line, about 7.5 mm, and above it the out-of-date mark when there is one.
        const qreal markHeight = report.pageMark.isEmpty() ? 0.0 : dpi * 0.22;
        const qreal footer = dpi * 0.3 + markHeight;
        const QSizeF page(area.width(), area.height() - footer);

        FontCache fonts(dpi);
        const LaidOutReport laidOut = layOut(report, device, page, fonts);
        const int count = static_cast<int>(laidOut.pages.size());
        pages += count;
        QFont footerFont(QStringLiteral("DejaVu Sans"), 7);
        for (int p = 0; p < count; ++p) {
            if (p > 0)
                device.newPage();
            paintPage(painter, laidOut.pages[static_cast<std::size_t>(p)], page);

            painter.save();
            painter.setFont(footerFont);
            painter.setPen(QPen(Qt::darkGray, dpi / 150.0));
            const qreal y = area.height() - (footer - markHeight) * 0.75;
            if (markHeight > 0) {
                QFont markFont(footerFont);
                markFont.setPointSize(9);
                markFont.setBold(true);
                painter.setFont(markFont);
                const QPen rule = painter.pen();
                painter.setPen(Qt::black);
                painter.drawText(QRectF(0, y - markHeight, area.width(), markHeight), Qt::AlignCenter,
                                 report.pageMark);
                painter.setPen(rule);
                painter.setFont(footerFont);
            }
            painter.drawLine(QPointF(0, y), QPointF(area.width(), y));
            painter.setPen(Qt::black);
            const QRectF line(0, y, area.width(), area.height() - y);
            painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, report.title);
            painter.drawText(line, Qt::AlignRight | Qt::AlignVCenter,
                             QStringLiteral("Strona %1 z %2").arg(p + 1).arg(count));
            painter.restore();
        }
    }
    if (started)
        painter.end();
    return pages;
}

namespace {

// The PDF writer's device: every byte goes into the temporary file of an AtomicFile; the first
// failure is kept (and every later write refused) so that the file is never committed.
class AtomicDevice : public QIODevice {
public:
    explicit AtomicDevice(util::AtomicFile& file) : file_(file) {}
    const std::optional<std::string>& failure() const { return failure_; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        if (failure_)
            return -1;
        try {
            file_.write(data, static_cast<std::size_t>(size));
        } catch (const util::FileWriteError& e) {
            failure_ = e.what();
            return -1;
        }
        return size;
    }

private:
    util::AtomicFile& file_;
    std::optional<std::string> failure_;
};

} // namespace

int writePdf(const std::vector<RenderedReport>& reports, const QString& path)
{
    int pages = 0;
    try {
        // The folders made for documents of a farm are the user's alone.
        util::makePrivateFolders(util::resolveWriteTarget(std::filesystem::path(path.toStdString())).parent_path());
        util::AtomicFile file{std::filesystem::path(path.toStdString())};
        AtomicDevice device(file);
        device.open(QIODevice::WriteOnly);
        {
            QPdfWriter writer(&device);
            writer.setPdfVersion(QPagedPaintDevice::PdfVersion_1_6);
            writer.setCreator(QStringLiteral("Zentrix"));
            writer.setResolution(600);
            if (!reports.empty())
                writer.setTitle(reports.front().title);
            try {
                pages = paint(reports, writer);
            } catch (const RenderError& e) {
                if (!device.failure())
                    throw RenderError(util::writeFailureMessage(file.target(), e.what()));
            }
        }
        device.close();
        if (device.failure())
            throw RenderError(*device.failure());
        file.commit();
    } catch (const util::FileWriteError& e) {
        throw RenderError(e.what());
    }
    return pages;
}

std::unique_ptr<QGuiApplication> ensureGuiApplication()
{
    if (QCoreApplication::instance())
        return nullptr;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The toolkit's own notes (a missing runtime folder and the like) would mix with the
    // program's messages on stderr; only its critical messages are kept.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type == QtCriticalMsg || type == QtFatalMsg)
            std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    });
    static int argc = 1;
    static char name[] = "zentrix-cli";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QGuiApplication>(argc, argv);
}

} // namespace zentrix::render
