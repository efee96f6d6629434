// The renderer's own data tables: the style sheet cascade the tables read, character references,
// column widths and row heights, and whole documents written to PDF and read back with pdftotext
// (rows neither lost nor doubled across pages, header rows on every page, page breaks without
// blank pages, the text after a table below it).

#include "render/grid_table.h"
#include "render/report_renderer.h"

#include "pdf_reading.h"

#include <gtest/gtest.h>

#include <QGuiApplication>

#include <charconv>
#include <QRegularExpression>

#include <cstdio>
#include <unistd.h>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

using namespace zentrix::render;
using namespace zentrix::testpdf;
namespace fs = std::filesystem;

namespace {

// A scratch folder of the test's own.
class Scratch {
public:
    Scratch()
    {
        dir_ = fs::temp_directory_path() / ("zentrix-render-" + std::to_string(::getpid()) + "-" +
                                            std::to_string(counter_++));
        fs::create_directories(dir_);
    }
    ~Scratch() { fs::remove_all(dir_); }
    fs::path file(const std::string& name) const { return dir_ / name; }

private:
    static inline int counter_ = 0;
    fs::path dir_;
};

RenderedReport document(const QString& body, const QString& css = {}, bool landscape = false)
{
    RenderedReport r;
    r.html = QStringLiteral("<html><head><title>Próba</title><style>") + css +
             QStringLiteral("</style></head><body>") + body + QStringLiteral("</body></html>");
    r.title = QStringLiteral("Próba");
    r.landscape = landscape;
    return r;
}

const QString kStyle = QStringLiteral(
    "body { font-size: 9pt; }\n"
    "table.grid th { background-color: #dfe8d8; font-size: 7pt; vertical-align: middle; border-color: #555555; }\n"
    "table.grid td { font-size: 8pt; border-color: #888888; padding: 2px 3px; }\n"
    "td.num { text-align: right; white-space: nowrap; }\n"
    "tr.odd td { background-color: #f6f8f4; }\n"
    ".warn { color: #c0392b; font-weight: bold; }\n"
    "#id td { color: #00ff00; }\n"
    "td:first-child { color: #0000ff; }\n");

} // namespace

TEST(GridStyle, TheCascadeGivesEachCellItsLook)
{
    StyleSheet styles;
    styles.add(kStyle);
    const StyledElement body{QStringLiteral("body"), {}};
    const StyledElement table{QStringLiteral("table"), {QStringLiteral("grid")}};
    const StyledElement plainTable{QStringLiteral("table"), {}};
    const StyledElement tr{QStringLiteral("tr"), {}};
    const StyledElement odd{QStringLiteral("tr"), {QStringLiteral("odd")}};
    const StyledElement td{QStringLiteral("td"), {}};
    const StyledElement num{QStringLiteral("td"), {QStringLiteral("num")}};
    const StyledElement th{QStringLiteral("th"), {}};
    const ComputedStyle root = styles.compute({body}, ComputedStyle{});
    ASSERT_EQ(root.fontPt, 9);

    struct Case {
        const char* what;
        std::vector<StyledElement> chain;
        QString inlineStyle;
        qreal fontPt;
        bool bold;
        Qt::Alignment align;
        bool nowrap;
        QString background; // empty: none
        QColor color;
    };
    const Case cases[] = {
        {"a grid cell", {body, table, tr, td}, {}, 8, false, Qt::AlignLeft, false, {}, Qt::black},
        {"a number cell", {body, table, tr, num}, {}, 8, false, Qt::AlignRight, true, {}, Qt::black},
        {"a cell of an odd row", {body, table, odd, td}, {}, 8, false, Qt::AlignLeft, false, QStringLiteral("#f6f8f4"), Qt::black},
        {"a header cell: bold and centred by default", {body, table, tr, th}, {}, 7, true, Qt::AlignHCenter, false, QStringLiteral("#dfe8d8"), Qt::black},
        {"a cell of another table inherits the body", {body, plainTable, tr, td}, {}, 9, false, Qt::AlignLeft, false, {}, Qt::black},
        {"the style attribute has the last word", {body, table, tr, num}, QStringLiteral("font-size: 12pt; text-align: center"), 12, false, Qt::AlignHCenter, true, {}, Qt::black},
        {"em is relative to the inherited size", {body, table, tr, td}, QStringLiteral("font-size: 1.5em"), 12, false, Qt::AlignLeft, false, {}, Qt::black},
    };
    for (const Case& c : cases) {
        const ComputedStyle s = styles.compute(c.chain, root, c.inlineStyle);
        EXPECT_DOUBLE_EQ(s.fontPt, c.fontPt) << c.what;
        EXPECT_EQ(s.bold, c.bold) << c.what;
        EXPECT_EQ(s.align, c.align) << c.what;
        EXPECT_EQ(s.nowrap, c.nowrap) << c.what;
        EXPECT_EQ(s.background ? s.background->name() : QString(), c.background) << c.what;
        EXPECT_EQ(s.color, c.color) << c.what << " (id and pseudo-class rules are not for these tables)";
    }

    // inherited properties pass to a span, a background does not
    const ComputedStyle cell = styles.compute({body, table, odd, num}, root);
    const ComputedStyle warn =
        styles.compute({body, table, odd, num, {QStringLiteral("span"), {QStringLiteral("warn")}}}, cell);
    EXPECT_TRUE(warn.bold);
    EXPECT_EQ(warn.color, QColor(0xc0, 0x39, 0x2b));
    EXPECT_DOUBLE_EQ(warn.fontPt, 8);
    EXPECT_TRUE(warn.nowrap);
    EXPECT_FALSE(warn.background.has_value());
}

TEST(GridStyle, CharacterReferencesBecomeCharacters)
{
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("A &amp; B"), QStringLiteral("A & B")},
        {QStringLiteral("&lt;b&gt; &quot;x&quot; &#39;y&#39;"), QStringLiteral("<b> \"x\" 'y'")},
        {QStringLiteral("&#261;&#x119;&#X142;"), QStringLiteral("ąęł")},
        {QStringLiteral("1&nbsp;000"), QStringLiteral("1") + QChar(0xA0) + QStringLiteral("000")},
        {QStringLiteral("a & b; &bogus; &#;"), QStringLiteral("a & b; &bogus; &#;")},
        {QStringLiteral("&#0; &#1114112;"), QStringLiteral("&#0; &#1114112;")},
        {QStringLiteral("bez odnośników"), QStringLiteral("bez odnośników")},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(decodeEntities(in), out) << in.toStdString();
}

TEST(GridLayout, SpansPlaceCellsInTheirColumnsAndWidthsFollowTheTemplate)
{
    StyleSheet styles;
    styles.add(kStyle);
    const ComputedStyle body = styles.compute({{QStringLiteral("body"), {}}}, ComputedStyle{});
    FontCache fonts(96);

    // two header rows under a rowspan and a colspan; 25 % + 2 × 37.5 %
    GridTable spans(QStringLiteral("<table class=\"grid\" width=\"100%\"><thead>"
                                   "<tr><th rowspan=\"2\" width=\"25%\">A</th><th colspan=\"2\">B</th></tr>"
                                   "<tr><th width=\"37.5%\">C</th><th width=\"37.5%\">D</th></tr></thead>"
                                   "<tr><td>1</td><td>2</td><td>3</td></tr></table>"),
                    styles, body);
    spans.layout(1000, fonts);
    EXPECT_EQ(spans.headerRows(), 2);
    EXPECT_EQ(spans.rows(), 3);
    ASSERT_EQ(spans.columnEdges().size(), 4u);
    EXPECT_NEAR(spans.columnEdges()[1], 250, 0.01);
    EXPECT_NEAR(spans.columnEdges()[2], 625, 0.01);
    EXPECT_NEAR(spans.columnEdges()[3], 1000, 0.01);

    // a centred table of 60 %; columns without widths share it by what they hold
    GridTable centred(QStringLiteral("<table class=\"grid\" width=\"60%\" align=\"center\">"
                                     "<tr><td>krótki</td><td>znacznie dłuższy tekst kolumny</td></tr></table>"),
                      styles, body);
    centred.layout(1000, fonts);
    EXPECT_NEAR(centred.columnEdges().front(), 200, 0.01);
    EXPECT_NEAR(centred.columnEdges().back(), 800, 0.01);
    EXPECT_GT(centred.columnEdges()[2] - centred.columnEdges()[1], centred.columnEdges()[1] - centred.columnEdges()[0]);

    // a column of 2 % is widened to its longest word; the table keeps its width
    GridTable narrow(QStringLiteral("<table class=\"grid\" width=\"100%\">"
                                    "<tr><td width=\"2%\">Wyprodukowano</td><td width=\"98%\">x</td></tr></table>"),
                     styles, body);
    narrow.layout(1000, fonts);
    const QRawFont& raw = fonts.get(8, false, false).raw;
    qreal word = 0;
    for (const QPointF& a : raw.advancesForGlyphIndexes(raw.glyphIndexesForString(QStringLiteral("Wyprodukowano"))))
        word += a.x();
    EXPECT_GE(narrow.columnEdges()[1] - narrow.columnEdges()[0], word + 6 - 0.01) << "the word and its padding";
    EXPECT_NEAR(narrow.columnEdges().back(), 1000, 0.01);
}

TEST(GridLayout, LongTextWrapsAndNowrapDoesNot)
{
    StyleSheet styles;
    styles.add(kStyle);
    const ComputedStyle body = styles.compute({{QStringLiteral("body"), {}}}, ComputedStyle{});
    FontCache fonts(96);
    const QString words = QStringLiteral("Saletra amonowa granulowana z dodatkiem siarki i magnezu");
    const auto table = [&](const QString& cellClass) {
        return QStringLiteral("<table class=\"grid\" width=\"100%\">"
                              "<tr><td width=\"20%\">jeden</td><td width=\"80%\">wiersz</td></tr>"
                              "<tr><td") + cellClass + QStringLiteral(">") + words +
               QStringLiteral("</td><td>wiersz</td></tr>"
                              "<tr><td>jeden<br>dwa<br>trzy</td><td>wiersz</td></tr></table>");
    };
    GridTable wrapped(table({}), styles, body);
    wrapped.layout(400, fonts);
    const qreal one = wrapped.rowHeight(0);
    EXPECT_GT(one, 0);
    EXPECT_GE(wrapped.rowHeight(1), 3 * one * 0.9) << "80 px cannot hold the name on fewer than three lines";
    EXPECT_GT(wrapped.rowHeight(2), 2.5 * one * 0.9) << "each <br> starts a line";
    EXPECT_LT(wrapped.rowHeight(2), 3.5 * one);

    // a nowrap cell stays one line: its column takes the room from the other one
    GridTable kept(table(QStringLiteral(" class=\"num\"")), styles, body);
    kept.layout(400, fonts);
    EXPECT_DOUBLE_EQ(kept.rowHeight(1), one);
    EXPECT_NEAR(kept.columnEdges().back(), 400, 0.01);

    // when every column holds nowrap text that cannot fit on one line, it wraps at spaces
    // rather than run over the next column
    QString crowded = QStringLiteral("<table class=\"grid\" width=\"100%\"><tr>");
    for (int k = 0; k < 10; ++k)
        crowded += QStringLiteral("<td class=\"num\" width=\"10%\">brak danych</td>");
    GridTable full(crowded + QStringLiteral("</tr></table>"), styles, body);
    full.layout(400, fonts);
    EXPECT_GT(full.rowHeight(0), 1.5 * one);
    const QRawFont& raw = fonts.get(8, false, false).raw;
    qreal word = 0;
    for (const QPointF& a : raw.advancesForGlyphIndexes(raw.glyphIndexesForString(QStringLiteral("danych"))))
        word += a.x();
    for (std::size_t k = 0; k + 1 < full.columnEdges().size(); ++k)
        EXPECT_GE(full.columnEdges()[k + 1] - full.columnEdges()[k], word) << "column " << k;
}

TEST(GridPages, EveryRowOnceInOrderWithItsHeaderOnEveryPage)
{
    Scratch scratch;
    QString rows;
    for (int i = 1; i <= 300; ++i)
        rows += QStringLiteral("<tr%1><td>wiersz %2<br>dalej %2</td><td class=\"num\">%3</td></tr>\n")
                    .arg(i % 2 ? QStringLiteral(" class=\"odd\"") : QString())
                    .arg(i)
                    .arg(polishNumber(i * 1.5));
    const QString body = QStringLiteral("<h1>Długi wykaz</h1><p>Wstęp przed tabelą.</p>"
                                        "<table class=\"grid\" width=\"100%\" cellpadding=\"3\"><thead>"
                                        "<tr><th width=\"70%\">Opis pozycji</th><th width=\"30%\">Wartość zł</th></tr>"
                                        "</thead>") +
                         rows + QStringLiteral("</table><p>Koniec wykazu.</p>");
    const fs::path pdf = scratch.file("wykaz.pdf");
    const int written = writePdf({document(body, kStyle)}, QString::fromStdString(pdf.string()));
    const int pages = pageCount(pdf);
    ASSERT_EQ(written, pages);
    ASSERT_GE(pages, 3);

    std::map<int, int> pageOfRow, pageOfContinuation;
    std::vector<int> order;
    static const QRegularExpression rowRe(QStringLiteral("wiersz (\\d+)"));
    static const QRegularExpression contRe(QStringLiteral("dalej (\\d+)"));
    for (int p = 1; p <= pages; ++p) {
        const QString text = QString::fromStdString(pdfText(pdf, p));
        EXPECT_TRUE(text.contains(QStringLiteral("Opis pozycji")) && text.contains(QStringLiteral("Wartość zł")))
            << "page " << p << " lacks the header";
        EXPECT_TRUE(text.contains(QStringLiteral("Strona %1 z %2").arg(p).arg(pages))) << p;
        for (auto it = rowRe.globalMatch(text); it.hasNext();) {
            const int n = it.next().captured(1).toInt();
            order.push_back(n);
            EXPECT_EQ(pageOfRow.count(n), 0u) << "row " << n << " twice";
            pageOfRow[n] = p;
        }
        for (auto it = contRe.globalMatch(text); it.hasNext();)
            pageOfContinuation[it.next().captured(1).toInt()] = p;
    }
    ASSERT_EQ(order.size(), 300u);
    for (int i = 0; i < 300; ++i)
        EXPECT_EQ(order[static_cast<std::size_t>(i)], i + 1);
    for (const auto& [n, p] : pageOfRow)
        EXPECT_EQ(pageOfContinuation[n], p) << "row " << n << " split between pages";
    const std::string first = pdfText(pdf, 1);
    EXPECT_LT(first.find("Wstęp przed tabelą."), first.find("Opis pozycji"));
    EXPECT_TRUE(has(pdfText(pdf, pages), "Koniec wykazu."));
    EXPECT_TRUE(has(pdfText(pdf), "450,00"));
}

TEST(GridPages, AGroupHeadingNeverEndsAPage)
{
    Scratch scratch;
    // groups of a heading and three rows of differing heights, so that headings land at every
    // position of a page
    QString rows;
    for (int g = 1; g <= 80; ++g) {
        rows += QStringLiteral("<tr class=\"group\"><td colspan=\"2\">Grupa %1</td></tr>").arg(g);
        for (int k = 1; k <= 3; ++k)
            rows += QStringLiteral("<tr><td>pozycja %1.%2%3</td><td class=\"num\">1,00</td></tr>")
                        .arg(g)
                        .arg(k)
                        .arg((g + k) % 4 == 0 ? QStringLiteral("<br>ciąg dalszy") : QString());
    }
    const QString css = kStyle + QStringLiteral("tr.group { page-break-after: avoid; }\n");
    const fs::path pdf = scratch.file("grupy.pdf");
    writePdf({document(QStringLiteral("<table class=\"grid\" width=\"100%\"><thead><tr><th>Opis</th><th>Ilość</th></tr>"
                                      "</thead>") + rows + QStringLiteral("</table>"),
                       css)},
             QString::fromStdString(pdf.string()));
    const int pages = pageCount(pdf);
    ASSERT_GE(pages, 4);
    std::map<int, int> headingPage, firstRowPage;
    static const QRegularExpression headingRe(QStringLiteral("Grupa (\\d+)"));
    static const QRegularExpression rowRe(QStringLiteral("pozycja (\\d+)\\.1"));
    for (int p = 1; p <= pages; ++p) {
        const QString text = QString::fromStdString(pdfText(pdf, p));
        for (auto it = headingRe.globalMatch(text); it.hasNext();)
            headingPage[it.next().captured(1).toInt()] = p;
        for (auto it = rowRe.globalMatch(text); it.hasNext();)
            firstRowPage[it.next().captured(1).toInt()] = p;
    }
    ASSERT_EQ(headingPage.size(), 80u);
    for (const auto& [g, p] : headingPage)
        EXPECT_EQ(firstRowPage[g], p) << "group " << g << " is parted from its heading";
}

TEST(GridPages, ARowTallerThanAPageGoesOnOverThePagesWithoutLosingALine)
{
    Scratch scratch;
    QString lines;
    for (int i = 1; i <= 250; ++i)
        lines += QStringLiteral("działka %1<br>").arg(i);
    const QString body = QStringLiteral("<table class=\"grid\" width=\"100%\"><thead><tr><th>Działki ewidencyjne</th>"
                                        "<th>Uwagi</th></tr></thead>"
                                        "<tr><td>przed</td><td>a</td></tr>"
                                        "<tr><td>") + lines + QStringLiteral("</td><td>krótka uwaga</td></tr>"
                                        "<tr><td>po wierszu</td><td>b</td></tr></table>");
    const fs::path pdf = scratch.file("dlugi.pdf");
    writePdf({document(body, kStyle)}, QString::fromStdString(pdf.string()));
    const int pages = pageCount(pdf);
    ASSERT_GE(pages, 3);
    std::vector<int> seen;
    static const QRegularExpression lineRe(QStringLiteral("działka (\\d+)"));
    for (int p = 1; p <= pages; ++p) {
        const QString text = QString::fromStdString(pdfText(pdf, p));
        EXPECT_TRUE(text.contains(QStringLiteral("Działki ewidencyjne"))) << "page " << p << " lacks the header";
        for (auto it = lineRe.globalMatch(text); it.hasNext();)
            seen.push_back(it.next().captured(1).toInt());
    }
    ASSERT_EQ(seen.size(), 250u);
    for (int i = 0; i < 250; ++i)
        EXPECT_EQ(seen[static_cast<std::size_t>(i)], i + 1);
    const std::string all = pdfText(pdf);
    EXPECT_LT(all.find("przed"), all.find("działka 1"));
    EXPECT_TRUE(has(pdfText(pdf, pages), "po wierszu"));
    EXPECT_TRUE(has(all, "krótka uwaga"));
}

TEST(GridPages, APageBreakStartsOnePageAndTheTextAfterATableIsBelowIt)
{
    Scratch scratch;
    QString body;
    for (int k = 1; k <= 3; ++k) {
        body += QStringLiteral("<h1 style=\"margin-top: 20px;%1\">Umowa %2</h1>")
                    .arg(k > 1 ? QStringLiteral(" page-break-before: always;") : QString())
                    .arg(k);
        body += QStringLiteral("<table class=\"grid\" width=\"100%\"><thead><tr><th>Nawóz</th><th>Ilość</th></tr></thead>"
                               "<tr><td>Obornik</td><td class=\"num\">10,00</td></tr>"
                               "<tr><td>Razem</td><td class=\"num\">10,00</td></tr></table>"
                               "<p style=\"margin-top: 24px;\">Tekst pod tabelą %1.</p>")
                    .arg(k);
    }
    const fs::path pdf = scratch.file("umowy.pdf");
    writePdf({document(body, kStyle)}, QString::fromStdString(pdf.string()));
    ASSERT_EQ(pageCount(pdf), 3) << "one page per contract, none empty";
    for (int p = 1; p <= 3; ++p)
        EXPECT_TRUE(has(pdfText(pdf, p), "Umowa " + std::to_string(p))) << p;

    // word boxes of page 1: the paragraph starts its 24 px (18 pt) below the table's last row
    const std::string boxes = capture("pdftotext -bbox -f 1 -l 1 " + quoted(pdf) + " - 2>/dev/null");
    const auto yOf = [&boxes](const std::string& word, const char* edge) {
        const std::regex re("<word xMin=\"[0-9.]+\" yMin=\"([0-9.]+)\" xMax=\"[0-9.]+\" yMax=\"([0-9.]+)\">" + word + "</word>");
        std::smatch m;
        if (!std::regex_search(boxes, m, re))
            return -1.0;
        const std::string number = m[std::string(edge) == "min" ? 1 : 2];
        double value = -1.0; // from_chars reads a point whatever the locale (stod would stop at it under pl_PL)
        std::from_chars(number.data(), number.data() + number.size(), value);
        return value;
    };
    const double tableBottom = yOf("Razem", "max");
    const double paragraphTop = yOf("Tekst", "min");
    ASSERT_GT(tableBottom, 0);
    ASSERT_GT(paragraphTop, 0);
    EXPECT_GT(paragraphTop - tableBottom, 15.0) << "the paragraph's top margin is kept below the table";
}

int main(int argc, char** argv)
{
    const auto app = ensureGuiApplication();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
