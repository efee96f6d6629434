// The reusable data grid: titles, frozen columns, footer, cell rules, grouping, search, sorting,
// layout persistence, Polish numbers, Enter navigation and cell drops.

#include "gui_support.h"

#include "widgets/DataGrid.h"
#include "widgets/GridDelegate.h"
#include "widgets/GridFooter.h"
#include "widgets/GridHeaderView.h"
#include "widgets/GridTableView.h"
#include "widgets/HeaderLayout.h"
#include "widgets/PolishNumbers.h"

#include <QApplication>
#include <QDropEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;
using namespace zentrix::gui;
using namespace zentrix::gui::testing;

namespace {

GridRow row(qint64 id, std::initializer_list<std::pair<QString, QVariant>> values)
{
    GridRow r;
    r.id = id;
    for (const auto& [field, value] : values)
        r.values.insert(field, value);
    return r;
}

// The editor open in a view's cells, if any.
QLineEdit* openEditor(const QTableView* view)
{
    for (QLineEdit* edit : view->viewport()->findChildren<QLineEdit*>())
        if (edit->isVisible())
            return edit;
    return nullptr;
}

QString describe(const HeaderCell& c)
{
    return u"%1+%2:%3-%4:%5%6"_s.arg(c.level).arg(c.levelSpan).arg(c.first).arg(c.last).arg(c.text,
                                                                                           c.isLeaf ? u"*"_s : u""_s);
}

QStringList describe(const HeaderLayout& layout)
{
    QStringList cells;
    for (const HeaderCell& c : layout.cells)
        cells.append(describe(c));
    cells.sort();
    return cells;
}

// Replaces a row's value the way the caller's edit buffer would, so that the grid shows it.
void applyEdits(DataGrid& grid)
{
    QObject::connect(&grid, &DataGrid::cellEdited, &grid, [&grid](qint64 id, const QString& field, const QVariant& v) {
        GridRow r = *grid.findRow(id);
        r.values.insert(field, v);
        grid.updateRow(r);
    });
}

void showGrid(DataGrid& grid, QSize size = {700, 300})
{
    grid.resize(size);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QCoreApplication::processEvents();
}

QPoint titleCenter(GridHeaderView* header, int column)
{
    const HeaderLayout layout = header->currentLayout();
    const int position = int(header->shownSections().indexOf(column));
    for (const HeaderCell& c : layout.cells)
        if (c.isLeaf && c.first == position)
            return header->cellRect(c).center();
    return {};
}

} // namespace

class DataGridTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void headerLayout_data();
    void headerLayout();
    void headerSpansFollowShownColumns();

    void polishNumbers_data();
    void polishNumbers();

    void footerSumsFollowRowsAndEdits();
    void footerCellsFollowColumns();
    void frozenColumnsStayWhenScrolled();
    void cellStyleRules();
    void checkBoxColumns();
    void groupedColumnHidesRepeats();
    void searchFiltersAndClears();
    void titleClickSorts();
    void currentRowAndDoubleClick();
    void layoutRoundTrip();
    void layoutMissingSectionChangesNothing();
    void enterMovesToNextColumn();
    void cellDropOnSameRow();

    void screenshot();
};

void DataGridTest::initTestCase()
{
    // The machine's locale must not matter: the grid shows Polish numbers anyway.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QCOMPARE(QLocale().toString(1234.5, 'f', 2), u"1,234.50"_s);
}

// --- Multi-level titles --------------------------------------------------------------------

void DataGridTest::headerLayout_data()
{
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<int>("minLevels");
    QTest::addColumn<int>("levels");
    QTest::addColumn<QStringList>("cells"); // level+span:first-last:text, * for a column title

    QTest::newRow("one level") << QStringList{u"A"_s, u"B"_s} << 1 << 1
                               << QStringList{u"0+1:0-0:A*"_s, u"0+1:1-1:B*"_s};
    QTest::newRow("two levels share the upper cell")
        << QStringList{u"X"_s, u"G|a"_s, u"G|b"_s, u"Y"_s} << 1 << 2
        << QStringList{u"0+1:1-2:G"_s, u"0+2:0-0:X*"_s, u"1+1:1-1:a*"_s, u"1+1:2-2:b*"_s, u"0+2:3-3:Y*"_s};
    QTest::newRow("three levels")
        << QStringList{u"Grupa"_s, u"S|Głęboka"_s, u"S|Płytka|Obornik"_s, u"S|Płytka|Gnojówka"_s, u"S|Bez"_s}
        << 1 << 3
        << QStringList{u"0+1:1-4:S"_s,        u"1+1:2-3:Płytka"_s,    u"0+3:0-0:Grupa*"_s, u"1+2:1-1:Głęboka*"_s,
                       u"2+1:2-2:Obornik*"_s, u"2+1:3-3:Gnojówka*"_s, u"1+2:4-4:Bez*"_s};
    QTest::newRow("equal upper texts apart are two cells")
        << QStringList{u"P|a"_s, u"Q|b"_s, u"P|c"_s} << 1 << 2
        << QStringList{u"0+1:0-0:P"_s,  u"0+1:1-1:Q"_s,  u"0+1:2-2:P"_s,
                       u"1+1:0-0:a*"_s, u"1+1:1-1:b*"_s, u"1+1:2-2:c*"_s};
    QTest::newRow("equal middle texts under different tops")
        << QStringList{u"A|M|x"_s, u"B|M|y"_s} << 1 << 3
        << QStringList{u"0+1:0-0:A"_s, u"0+1:1-1:B"_s, u"1+1:0-0:M"_s, u"1+1:1-1:M"_s, u"2+1:0-0:x*"_s,
                       u"2+1:1-1:y*"_s};
    QTest::newRow("blanks around parts do not split a group")
        << QStringList{u"Przychody (w sztukach)|urodzenia"_s, u"Przychody (w sztukach) | zakup"_s} << 1 << 2
        << QStringList{u"0+1:0-1:Przychody (w sztukach)"_s, u"1+1:0-0:urodzenia*"_s, u"1+1:1-1:zakup*"_s};
    QTest::newRow("a part of a deeper header") << QStringList{u"A"_s, u"B|c"_s} << 3 << 3
                                               << QStringList{u"0+1:1-1:B"_s, u"0+3:0-0:A*"_s, u"1+2:1-1:c*"_s};
}

void DataGridTest::headerLayout()
{
    QFETCH(QStringList, captions);
    QFETCH(int, minLevels);
    QFETCH(int, levels);
    QFETCH(QStringList, cells);
    const HeaderLayout layout = HeaderLayout::build(captions, minLevels);
    QCOMPARE(layout.levelCount, levels);
    cells.sort();
    QCOMPARE(describe(layout), cells);
}

void DataGridTest::headerSpansFollowShownColumns()
{
    DataGrid grid;
    grid.setColumns({
        {.field = u"g"_s, .caption = u"Grupa"_s, .width = 90},
        {.field = u"a"_s, .caption = u"SYSTEM|Głęboka ściółka"_s, .width = 70},
        {.field = u"h"_s, .caption = u"SYSTEM|ukryta"_s, .kind = ColumnKind::Hidden},
        {.field = u"b"_s, .caption = u"SYSTEM|Płytka|Obornik"_s, .width = 60},
        {.field = u"c"_s, .caption = u"SYSTEM|Płytka|Gnojówka"_s, .width = 80},
        {.field = u"d"_s, .caption = u"Ilość DJP"_s, .width = 50},
    });
    grid.setFrozenColumnCount(1);
    showGrid(grid);
    GridHeaderView* header = grid.header();

    // The hidden column does not split the group: one "SYSTEM" cell over a, b, c.
    QStringList expected{u"0+1:1-3:SYSTEM"_s, u"1+1:2-3:Płytka"_s, u"0+3:0-0:Grupa*"_s, u"1+2:1-1:Głęboka ściółka*"_s,
                         u"2+1:2-2:Obornik*"_s, u"2+1:3-3:Gnojówka*"_s, u"0+3:4-4:Ilość DJP*"_s};
    expected.sort();
    QCOMPARE(describe(header->currentLayout()), expected);

    // The spanning cell covers its columns exactly; a column title reaches the header's bottom.
    const HeaderLayout layout = header->currentLayout();
    const auto system = std::find_if(layout.cells.begin(), layout.cells.end(),
                                     [](const HeaderCell& c) { return c.text == u"SYSTEM"_s; });
    const QRect systemRect = header->cellRect(*system);
    QCOMPARE(systemRect.left(), header->sectionViewportPosition(1));
    QCOMPARE(systemRect.right() + 1, header->sectionViewportPosition(4) + header->sectionSize(4));
    const QList<int> heights = header->levelHeights();
    QCOMPARE(heights.size(), 3);
    QCOMPARE(header->sizeHint().height(), heights[0] + heights[1] + heights[2]);
    QCOMPARE(header->cellRect(layout.cells.last()).bottom(), header->height() - 1);

    // The frozen part's header is as tall as the main one and draws its one-level title over
    // all three levels.
    QCOMPARE(grid.frozenHeader()->height(), header->height());
    QCOMPARE(describe(grid.frozenHeader()->currentLayout()), QStringList{u"0+3:0-0:Grupa*"_s});

    // A long title in a narrow column on a desktop with a larger font (the herd grid's months
    // column) gets every one of its lines, not the first few.
    {
        DataGrid big;
        QFont font = big.font();
        font.setPointSizeF(font.pointSizeF() * 2);
        big.setFont(font);
        const QString months = u"Okres przebywania w grupie w miesiącach"_s;
        big.setColumns({{.field = u"m"_s, .caption = months, .width = 96}, {.field = u"n"_s, .caption = u"Ilość"_s, .width = 60}});
        showGrid(big);
        const QFontMetrics fm(big.header()->font());
        const int lines = fm.boundingRect(QRect(0, 0, 96 - 2 * 3, 100 * fm.height()), Qt::AlignCenter | Qt::TextWordWrap, months)
                              .height() / fm.height();
        QVERIFY2(lines > 5, qPrintable(QString::number(lines))); // a title of more than five lines
        QVERIFY2(big.header()->height() >= lines * fm.height(), qPrintable(QString::number(big.header()->height())));
    }

    // Moving a column between the two "Płytka" columns splits that cell.
    header->moveSection(header->visualIndex(5), header->visualIndex(4));
    QStringList moved = describe(header->currentLayout());
    QVERIFY2(moved.contains(u"1+1:2-2:Płytka"_s) && moved.contains(u"1+1:4-4:Płytka"_s), qPrintable(moved.join(u' ')));
    QVERIFY(moved.contains(u"0+1:1-2:SYSTEM"_s) && moved.contains(u"0+1:4-4:SYSTEM"_s));
}

// --- Numbers ---------------------------------------------------------------------------------

void DataGridTest::polishNumbers_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<double>("read");

    QTest::newRow("thousands grouped") << 1234.5 << u"1\u00a0234,50"_s << u"1 234,5"_s << true << 1234.5;
    QTest::newRow("point typed") << 0.25 << u"0,25"_s << u"0.25"_s << true << 0.25;
    QTest::newRow("as the double holds it") << 2.675 << u"2,67"_s << u"2,675"_s << true << 2.675;
    QTest::newRow("exact half") << 0.125 << u"0,13"_s << u",125"_s << true << 0.125;
    QTest::newRow("no negative zero") << -0.001 << u"0,00"_s << u"-0,001"_s << true << -0.001;
    QTest::newRow("negative") << -1500.0 << u"-1\u00a0500,00"_s << u"-1500"_s << true << -1500.0;
    QTest::newRow("two separators") << 1.0 << u"1,00"_s << u"1,234.5"_s << false << 0.0;
    QTest::newRow("not a number") << 1.0 << u"1,00"_s << u"abc"_s << false << 0.0;
    QTest::newRow("empty") << 1.0 << u"1,00"_s << u" "_s << false << 0.0;
}

void DataGridTest::polishNumbers()
{
    QFETCH(double, value);
    QFETCH(QString, shown);
    QFETCH(QString, typed);
    QFETCH(bool, readable);
    QFETCH(double, read);
    QCOMPARE(polish::formatReal(value), shown);
    const auto parsed = polish::parseReal(typed);
    QCOMPARE(parsed.has_value(), readable);
    if (readable)
        QCOMPARE(*parsed, read);
}

// --- Footer ----------------------------------------------------------------------------------

void DataGridTest::footerSumsFollowRowsAndEdits()
{
    DataGrid grid;
    grid.setColumns({
        {.field = u"name"_s, .caption = u"Nazwa"_s, .footer = FooterKind::Text, .footerText = u"Razem"_s},
        {.field = u"head"_s, .caption = u"Sztuki"_s, .kind = ColumnKind::Integer, .footer = FooterKind::Sum},
        {.field = u"area"_s, .caption = u"Pow. (ha)"_s, .kind = ColumnKind::Real, .footer = FooterKind::Sum},
        {.field = u"note"_s, .caption = u"Uwagi"_s, .kind = ColumnKind::Real, .footer = FooterKind::Custom},
    });
    applyEdits(grid);
    grid.setRows({row(1, {{u"name"_s, u"Krowy"_s}, {u"head"_s, 10}, {u"area"_s, 1000.25}}),
                  row(2, {{u"name"_s, u"Jałówki"_s}, {u"head"_s, 5}, {u"area"_s, 234.25}}),
                  row(3, {{u"name"_s, u"Cielęta"_s}, {u"head"_s, QVariant()}, {u"area"_s, 0.1}})});
    showGrid(grid);
    QVERIFY(grid.hasFooter());
    QVERIFY(grid.footer()->isVisible());

    QCOMPARE(grid.footerText(u"name"_s), u"Razem"_s);
    QCOMPARE(grid.footerText(u"head"_s), u"15"_s);
    QCOMPARE(grid.footerText(u"area"_s), u"1\u00a0234,60"_s);
    QCOMPARE(grid.cellText(1, u"area"_s), u"1\u00a0000,25"_s);
    QCOMPARE(grid.footerText(u"note"_s), QString());
    grid.setFooterValue(u"note"_s, 7.5);
    QCOMPARE(grid.footerText(u"note"_s), u"7,50"_s);

    // An empty cell shown as "brak danych" (a missing reference figure): its total cannot be
    // told, where an empty cell that is simply empty adds nothing.
    grid.setCellStyleFunction([](const GridRow& r, const QString& field) {
        CellStyle s;
        if (field == u"head"_s && !r.value(field).isValid())
            s.text = u"brak danych"_s;
        return s;
    });
    QCOMPARE(grid.footerText(u"head"_s), u"brak danych"_s);
    QCOMPARE(grid.footerText(u"area"_s), u"1\u00a0234,60"_s);
    grid.setCellStyleFunction([](const GridRow&, const QString&) { return CellStyle(); });

    // A refreshed row from the caller.
    grid.updateRow(row(3, {{u"name"_s, u"Cielęta"_s}, {u"head"_s, 4}, {u"area"_s, 0.4}}));
    QCOMPARE(grid.footerText(u"head"_s), u"19"_s);
    QCOMPARE(grid.footerText(u"area"_s), u"1\u00a0234,90"_s);

    // An edit typed in the cell, with a decimal comma, then with a point.
    QSignalSpy edited(&grid, &DataGrid::cellEdited);
    const int areaColumn = grid.columnIndex(u"area"_s);
    for (const auto& [typed, expected] : {std::pair{u"0,35"_s, 0.35}, std::pair{u"1.1"_s, 1.1}}) {
        QVERIFY(grid.setCurrentCell(2, u"area"_s));
        grid.view()->edit(grid.view()->currentIndex());
        QLineEdit* editor = openEditor(grid.view());
        QVERIFY(editor);
        QCOMPARE(editor->text(), polish::formatReal(grid.findRow(2)->value(u"area"_s).toDouble()));
        editor->setText(typed);
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_VERIFY(!openEditor(grid.view()));
        QCOMPARE(grid.findRow(2)->value(u"area"_s).toDouble(), expected);
        QCOMPARE(grid.view()->currentIndex().column(), areaColumn);
    }
    QCOMPARE(edited.size(), 2);
    QCOMPARE(edited.last().at(0).toLongLong(), 2);
    QCOMPARE(edited.last().at(1).toString(), u"area"_s);
    QCOMPARE(grid.footerText(u"area"_s), u"1\u00a0001,75"_s);

    // Text that is not a number is not reported.
    grid.view()->edit(grid.view()->currentIndex());
    QLineEdit* editor = openEditor(grid.view());
    QVERIFY(editor);
    editor->setText(u"dużo"_s);
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY(!openEditor(grid.view()));
    QCOMPARE(edited.size(), 2);

    // The sums cover the rows shown.
    grid.setSearchText(u"krowy"_s);
    QCOMPARE(grid.footerText(u"head"_s), u"10"_s);
    QCOMPARE(grid.footerText(u"area"_s), u"1\u00a0000,25"_s);
}

void DataGridTest::footerCellsFollowColumns()
{
    DataGrid grid;
    QList<GridColumn> columns;
    for (int i = 0; i < 12; ++i)
        columns.append({.field = u"c%1"_s.arg(i), .caption = u"Kolumna %1"_s.arg(i), .kind = ColumnKind::Real,
                        .width = 90, .footer = FooterKind::Sum});
    grid.setColumns(columns);
    grid.setFrozenColumnCount(1);
    QList<GridRow> rows;
    for (int r = 0; r < 5; ++r) {
        GridRow gr;
        gr.id = r + 1;
        for (int i = 0; i < 12; ++i)
            gr.values.insert(u"c%1"_s.arg(i), r + i);
        rows.append(gr);
    }
    grid.setRows(rows);
    showGrid(grid, {500, 250});
    GridHeaderView* header = grid.header();
    GridFooter* footer = grid.footer();

    // The footer sits right under the cells.
    QCOMPARE(footer->geometry().top(), grid.view()->viewport()->geometry().bottom() + 1);
    QCOMPARE(footer->width(), grid.view()->viewport()->width());

    auto aligned = [&](int column) {
        return footer->cellRect(column).left() == header->sectionViewportPosition(column)
            && footer->cellRect(column).width() == header->sectionSize(column);
    };
    QVERIFY(aligned(2));
    grid.view()->setColumnWidth(1, 150);
    QVERIFY(aligned(2));
    QCOMPARE(footer->cellRect(2).left(), 90 + 150);
    header->moveSection(header->visualIndex(5), 1);
    QVERIFY(aligned(5));
    QVERIFY(aligned(2));
    grid.view()->horizontalScrollBar()->setValue(200);
    QCOMPARE(header->sectionViewportPosition(3), 90 + 90 + 150 + 90 - 200);
    QVERIFY(aligned(3));
    // The frozen column's footer cell stays at the left.
    QCOMPARE(footer->cellRect(0).left(), 0);
}

// --- Frozen columns --------------------------------------------------------------------------

void DataGridTest::frozenColumnsStayWhenScrolled()
{
    DataGrid grid;
    QList<GridColumn> columns{
        {.field = u"group"_s, .caption = u"Grupa"_s, .width = 110, .sortable = true},
        {.field = u"months"_s, .caption = u"Miesiące"_s, .kind = ColumnKind::Integer, .width = 70},
    };
    for (int i = 0; i < 10; ++i)
        columns.append({.field = u"v%1"_s.arg(i), .caption = u"Wartości|Kolumna %1"_s.arg(i),
                        .kind = ColumnKind::Real, .width = 90});
    grid.setColumns(columns);
    grid.setFrozenColumnCount(2);
    QList<GridRow> rows;
    for (int r = 0; r < 40; ++r) {
        GridRow gr;
        gr.id = 100 + r;
        gr.values.insert(u"group"_s, u"Grupa %1"_s.arg(r, 2, 10, QChar(u'0')));
        gr.values.insert(u"months"_s, 12);
        for (int i = 0; i < 10; ++i)
            gr.values.insert(u"v%1"_s.arg(i), r * 10 + i + 0.5);
        rows.append(gr);
    }
    grid.setRows(rows);
    applyEdits(grid);
    showGrid(grid, {520, 320});

    GridTableView* view = grid.view();
    GridTableView* frozen = grid.frozenView();
    QVERIFY(frozen->isVisible());
    QCOMPARE(frozen->width(), 110 + 70);
    QVERIFY(grid.isColumnFrozen(u"months"_s) && !grid.isColumnFrozen(u"v0"_s));
    QCOMPARE(frozen->horizontalHeader()->height(), view->horizontalHeader()->height());

    const QRect frozenArea(frozen->mapTo(&grid, QPoint(0, 0)), QSize(frozen->width() - 1, frozen->height()));
    const QRect scrollingArea(frozenArea.right() + 5, frozenArea.top(), 150, frozenArea.height());
    const QImage before = grid.grab().toImage();
    view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->maximum());
    QVERIFY(view->horizontalScrollBar()->value() > 300);
    QCoreApplication::processEvents();
    const QImage after = grid.grab().toImage();
    QCOMPARE(after.copy(frozenArea), before.copy(frozenArea));
    QVERIFY(after.copy(scrollingArea) != before.copy(scrollingArea));
    QCOMPARE(frozen->columnViewportPosition(0), 0);
    QVERIFY(view->columnViewportPosition(0) < 0);

    // Rows scroll together, and have the same heights.
    view->setRowHeight(17, 40);
    QCOMPARE(frozen->rowHeight(17), 40);
    view->verticalScrollBar()->setValue(15);
    QCOMPARE(frozen->verticalScrollBar()->value(), 15);
    QCOMPARE(frozen->rowViewportPosition(20), view->rowViewportPosition(20));

    // A current cell in a scrolling column is never left under the frozen part.
    grid.setCurrentCell(120, u"v0"_s);
    QVERIFY(view->columnViewportPosition(grid.columnIndex(u"v0"_s)) >= frozen->width());

    // Typing in a frozen cell edits it in the frozen part, where it can be seen.
    grid.setCurrentCell(120, u"months"_s);
    view->setFocus();
    QTest::keyClick(view, Qt::Key_6);
    QLineEdit* editor = openEditor(frozen);
    QVERIFY(editor);
    QVERIFY(!openEditor(view));
    QCOMPARE(editor->text(), u"6"_s);
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE(grid.findRow(120)->value(u"months"_s).toLongLong(), 6LL);

    // Sorting from the frozen part's title keeps both parts on the same rows.
    QTest::mouseClick(grid.frozenHeader()->viewport(), Qt::LeftButton, {},
                      titleCenter(grid.frozenHeader(), grid.columnIndex(u"group"_s)));
    QCOMPARE(grid.sortField(), u"group"_s);
    QTest::mouseClick(grid.frozenHeader()->viewport(), Qt::LeftButton, {},
                      titleCenter(grid.frozenHeader(), grid.columnIndex(u"group"_s)));
    QCOMPARE(grid.sortOrder(), Qt::DescendingOrder);
    QCOMPARE(grid.shownRowIds().first(), qint64(139));
    QCOMPARE(frozen->model()->index(0, 0).data().toString(), u"Grupa 39"_s);
    QCOMPARE(frozen->rowViewportPosition(5), view->rowViewportPosition(5));
}

// --- Cell rules ------------------------------------------------------------------------------

void DataGridTest::cellStyleRules()
{
    DataGrid grid;
    grid.setColumns({
        {.field = u"name"_s, .caption = u"Rodzaj"_s},
        {.field = u"avg"_s, .caption = u"Stan średnio- roczny"_s, .kind = ColumnKind::Real},
        {.field = u"deep"_s, .caption = u"System|Głęboka ściółka"_s, .kind = ColumnKind::Real},
        {.field = u"total"_s, .caption = u"Razem"_s, .kind = ColumnKind::Real, .readOnly = true},
    });
    grid.setCellStyleFunction([](const GridRow& r, const QString& field) {
        if (field == u"deep"_s && r.value(u"flag"_s).toInt() == 0)
            return CellStyle::notApplicable();
        if (field == u"deep"_s && r.value(u"deep"_s).isNull()) {
            CellStyle s;
            s.text = u"0,00"_s;
            return s;
        }
        if (field == u"avg"_s)
            return r.value(u"avg"_s).toDouble() == r.value(u"deep"_s).toDouble() ? CellStyle::good()
                                                                                   : CellStyle::warning();
        return CellStyle{};
    });
    grid.setRows({row(1, {{u"name"_s, u"Krowy"_s}, {u"avg"_s, 10.0}, {u"deep"_s, 10.0}, {u"flag"_s, 1}}),
                  row(2, {{u"name"_s, u"Kury"_s}, {u"avg"_s, 3.0}, {u"deep"_s, 7.0}, {u"flag"_s, 0}}),
                  row(3, {{u"name"_s, u"Owce"_s}, {u"avg"_s, 2.0}, {u"flag"_s, 1}})});
    QSignalSpy edited(&grid, &DataGrid::cellEdited);
    showGrid(grid);

    // Not applicable: shaded, blank, and no editor opens (neither on request nor by typing).
    QCOMPARE(grid.cellText(2, u"deep"_s), QString());
    QVERIFY(grid.cellStyle(2, u"deep"_s).shaded);
    QVERIFY(!grid.isCellEditable(2, u"deep"_s));
    QVERIFY(grid.setCurrentCell(2, u"deep"_s));
    const QModelIndex shaded = grid.view()->currentIndex();
    QCOMPARE(shaded.data(Qt::BackgroundRole).value<QBrush>().color(), CellStyle::shadedColor());
    QTest::keyClick(grid.view(), Qt::Key_F2);
    QTest::keyClick(grid.view(), Qt::Key_5);
    QVERIFY(!openEditor(grid.view()));
    QCOMPARE(edited.size(), 0);

    // A read-only column, whatever the rule says.
    QVERIFY(!grid.isCellEditable(1, u"total"_s));
    QVERIFY(grid.setCurrentCell(1, u"total"_s));
    QTest::keyClick(grid.view(), Qt::Key_F2);
    QVERIFY(!openEditor(grid.view()));

    // Display text from the rule, and the two fonts of the conventions.
    QCOMPARE(grid.cellText(3, u"deep"_s), u"0,00"_s);
    QVERIFY(grid.isCellEditable(3, u"deep"_s));
    QVERIFY(grid.setCurrentCell(1, u"avg"_s));
    const QModelIndex good = grid.view()->currentIndex();
    QCOMPARE(good.data(Qt::ForegroundRole).value<QBrush>().color(), QColor(43, 110, 21));
    QVERIFY(good.data(Qt::FontRole).value<QFont>().bold());
    QVERIFY(grid.setCurrentCell(2, u"avg"_s));
    QCOMPARE(grid.view()->currentIndex().data(Qt::ForegroundRole).value<QBrush>().color(), QColor(255, 99, 71));
    QVERIFY(!grid.view()->currentIndex().data(Qt::BackgroundRole).isValid());

    // An editable cell opens an editor and reports the edit.
    QVERIFY(grid.setCurrentCell(3, u"deep"_s));
    QTest::keyClick(grid.view(), Qt::Key_F2);
    QLineEdit* editor = openEditor(grid.view());
    QVERIFY(editor);
    editor->setText(u"2"_s);
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE(edited.size(), 1);
    QCOMPARE(edited.first().at(2).toDouble(), 2.0);

    // The whole grid read-only.
    grid.setReadOnly(true);
    QVERIFY(!grid.isCellEditable(3, u"deep"_s));
}

void DataGridTest::checkBoxColumns()
{
    DataGrid grid;
    grid.setColumns({
        {.field = u"name"_s, .caption = u"Rodzaj"_s},
        {.field = u"w_og"_s, .caption = u"Współczynnik|Głęboka ściółka"_s, .kind = ColumnKind::CheckBox, .width = 80},
        {.field = u"flag"_s, .caption = u"Flaga"_s, .kind = ColumnKind::CheckBox, .hidden = true},
    });
    grid.setCellStyleFunction([](const GridRow& r, const QString& field) {
        CellStyle s;
        if (field == u"w_og"_s && r.value(u"flag"_s).toInt() == 0)
            s.shaded = s.readOnly = true;
        return s;
    });
    grid.setRows({row(1, {{u"name"_s, u"Krowy"_s}, {u"w_og"_s, 0}, {u"flag"_s, 1}}),
                  row(2, {{u"name"_s, u"Kury"_s}, {u"w_og"_s, 1}, {u"flag"_s, 0}})});
    QSignalSpy edited(&grid, &DataGrid::cellEdited);
    showGrid(grid);
    QVERIFY(grid.isColumnHidden(u"flag"_s));

    GridTableView* view = grid.view();
    auto boxCenter = [&](qint64 id) {
        grid.setCurrentCell(id, u"w_og"_s);
        QStyleOptionViewItem option;
        option.rect = view->visualRect(view->currentIndex());
        option.direction = view->layoutDirection();
        return GridDelegate::checkBoxRect(option, view).center();
    };
    QCOMPARE(view->model()->index(0, 1).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    QCOMPARE(view->model()->index(1, 1).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QCOMPARE(grid.cellText(2, u"w_og"_s), QString()); // no "1" beside the box

    // A click on the box of the read-only cell does nothing; on the editable one it reports 1.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, boxCenter(2));
    QCOMPARE(edited.size(), 0);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, boxCenter(1));
    QCOMPARE(edited.size(), 1);
    QCOMPARE(edited.first().at(0).toLongLong(), 1);
    QCOMPARE(edited.first().at(1).toString(), u"w_og"_s);
    QCOMPARE(edited.first().at(2).toInt(), 1);
    // Space toggles as well.
    grid.updateRow(row(1, {{u"name"_s, u"Krowy"_s}, {u"w_og"_s, 1}, {u"flag"_s, 1}}));
    grid.setCurrentCell(1, u"w_og"_s);
    QTest::keyClick(view, Qt::Key_Space);
    QCOMPARE(edited.size(), 2);
    QCOMPARE(edited.last().at(2).toInt(), 0);
}

// --- Grouping, search, sorting ---------------------------------------------------------------

void DataGridTest::groupedColumnHidesRepeats()
{
    DataGrid grid;
    grid.setColumns({
        {.field = u"group"_s, .caption = u"Grupa zwierząt"_s, .grouped = true},
        {.field = u"type"_s, .caption = u"Rodzaj zwierząt"_s, .sortable = true},
    });
    grid.setRows({row(1, {{u"group"_s, u"Bydło"_s}, {u"type"_s, u"Krowy"_s}}),
                  row(2, {{u"group"_s, u"Bydło"_s}, {u"type"_s, u"Jałówki"_s}}),
                  row(3, {{u"group"_s, u"Trzoda"_s}, {u"type"_s, u"Tuczniki"_s}}),
                  row(4, {{u"group"_s, u"Trzoda"_s}, {u"type"_s, u"Lochy"_s}}),
                  row(5, {{u"group"_s, u"Bydło"_s}, {u"type"_s, u"Buhaje"_s}})});
    auto groups = [&] {
        QStringList shown;
        for (qint64 id : grid.shownRowIds())
            shown.append(grid.cellText(id, u"group"_s));
        return shown;
    };
    QCOMPARE(groups(), (QStringList{u"Bydło"_s, u""_s, u"Trzoda"_s, u""_s, u"Bydło"_s}));
    QCOMPARE(grid.cellText(2, u"type"_s), u"Jałówki"_s); // other columns keep their repeats

    // A run is decided in the order shown.
    grid.sortByField(u"type"_s, Qt::AscendingOrder); // Buhaje, Jałówki, Krowy, Lochy, Tuczniki
    QCOMPARE(grid.shownRowIds(), (QList<qint64>{5, 2, 1, 4, 3}));
    QCOMPARE(groups(), (QStringList{u"Bydło"_s, u""_s, u""_s, u"Trzoda"_s, u""_s}));
    grid.setSearchText(u"ki"_s); // Jałówki and Tuczniki: Jałówki now opens its run
    QCOMPARE(grid.shownRowIds(), (QList<qint64>{2, 3}));
    QCOMPARE(groups(), (QStringList{u"Bydło"_s, u"Trzoda"_s}));
    grid.clearSearch();
    grid.clearSort();

    // A changed row changes the run of the row below it.
    grid.updateRow(row(2, {{u"group"_s, u"Owce"_s}, {u"type"_s, u"Maciorki"_s}}));
    QCOMPARE(groups(), (QStringList{u"Bydło"_s, u"Owce"_s, u"Trzoda"_s, u""_s, u"Bydło"_s}));
}

void DataGridTest::searchFiltersAndClears()
{
    DataGrid grid;
    grid.setColumns({
        {.field = u"name"_s, .caption = u"Nazwa"_s},
        {.field = u"area"_s, .caption = u"Pow."_s, .kind = ColumnKind::Real},
        {.field = u"secret"_s, .caption = u"Ukryta"_s, .kind = ColumnKind::Hidden},
    });
    grid.setRows({row(1, {{u"name"_s, u"Pszenica ozima"_s}, {u"area"_s, 12.5}, {u"secret"_s, u"kukurydza"_s}}),
                  row(2, {{u"name"_s, u"Kukurydza"_s}, {u"area"_s, 3.0}}),
                  row(3, {{u"name"_s, u"Pszenżyto"_s}, {u"area"_s, 112.5}})});
    showGrid(grid);
    grid.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&grid));

    QVERIFY(!grid.isSearchPanelVisible());
    grid.view()->setFocus();
    QTest::keyClick(grid.view(), Qt::Key_F, Qt::ControlModifier);
    QVERIFY(grid.isSearchPanelVisible());
    QVERIFY(grid.searchEdit()->hasFocus());

    QTest::keyClicks(grid.searchEdit(), u"PSZEN"_s);
    QCOMPARE(grid.shownRowIds(), (QList<qint64>{1, 3}));
    grid.searchEdit()->clear();
    QTest::keyClicks(grid.searchEdit(), u"kukurydza"_s); // the hidden column does not count
    QCOMPARE(grid.shownRowIds(), QList<qint64>{2});
    grid.setSearchText(u"12,5"_s); // as the number is shown
    QCOMPARE(grid.shownRowIds(), (QList<qint64>{1, 3}));

    auto* clear = grid.searchPanel()->findChild<QToolButton*>(u"searchClear"_s);
    QVERIFY(clear);
    QTest::mouseClick(clear, Qt::LeftButton);
    QCOMPARE(grid.searchEdit()->text(), QString());
    QCOMPARE(grid.shownRowIds(), (QList<qint64>{1, 2, 3}));

    // Escape in the search box clears it and closes the panel.
    QTest::keyClicks(grid.searchEdit(), u"ozima"_s);
    QCOMPARE(grid.shownRowIds(), QList<qint64>{1});
    QTest::keyClick(grid.searchEdit(), Qt::Key_Escape);
    QVERIFY(!grid.isSearchPanelVisible());
    QCOMPARE(grid.shownRowIds().size(), 3);

    // A grid without a search panel ignores Ctrl+F.
    grid.setSearchAllowed(false);
    grid.view()->setFocus();
    QTest::keyClick(grid.view(), Qt::Key_F, Qt::ControlModifier);
    QVERIFY(!grid.isSearchPanelVisible());
}

void DataGridTest::titleClickSorts()
{
    DataGrid grid;
    grid.setColumns({
        {.field = u"name"_s, .caption = u"Działka|Nazwa"_s, .sortable = true},
        {.field = u"area"_s, .caption = u"Działka|Pow."_s, .kind = ColumnKind::Real, .sortable = true},
        {.field = u"crop"_s, .caption = u"Uprawa"_s},
    });
    grid.setRows({row(1, {{u"name"_s, u"Marchew"_s}, {u"area"_s, 10.0}, {u"crop"_s, u"b"_s}}),
                  row(2, {{u"name"_s, u"łąka"_s}, {u"area"_s, 9.0}, {u"crop"_s, u"a"_s}}),
                  row(3, {{u"name"_s, u"Lucerna"_s}, {u"area"_s, QVariant()}, {u"crop"_s, u"c"_s}}),
                  row(4, {{u"name"_s, u"Ćwikła"_s}, {u"area"_s, 100.0}, {u"crop"_s, u"d"_s}})});
    QSignalSpy sorted(&grid, &DataGrid::sortChanged);
    showGrid(grid);
    grid.setCurrentRowId(2);
    GridHeaderView* header = grid.header();
    auto click = [&](int column) { QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, titleCenter(header, column)); };

    click(0); // Polish alphabetical order, letter case ignored
    QCOMPARE(grid.shownRowIds(), (QList<qint64>{4, 3, 2, 1}));
    QCOMPARE(header->sortMarkerSection(), 0);
    QCOMPARE(header->sortMarkerOrder(), Qt::AscendingOrder);
    QCOMPARE(grid.currentRowId(), std::optional<qint64>(2));
    click(0);
    QCOMPARE(grid.shownRowIds(), (QList<qint64>{1, 2, 3, 4}));
    QCOMPARE(header->sortMarkerOrder(), Qt::DescendingOrder);
    click(1); // numbers as numbers, empty first
    QCOMPARE(grid.shownRowIds(), (QList<qint64>{3, 2, 1, 4}));
    QCOMPARE(header->sortMarkerSection(), 1);
    QCOMPARE(sorted.size(), 3);
    QCOMPARE(sorted.last().at(0).toString(), u"area"_s);

    // The navigator's moves follow the shown order (3, 2, 1, 4) and keep the current column.
    QVERIFY(grid.setCurrentCell(2, u"crop"_s));
    using Move = DataGrid::Move;
    const struct {
        Move move;
        qint64 lands;
    } moves[] = {{Move::Prior, 3}, {Move::Next, 2}, {Move::Next, 1}, {Move::Last, 4}, {Move::First, 3}};
    for (const auto& m : moves) {
        QVERIFY(grid.moveCurrent(m.move));
        QCOMPARE(grid.currentRowId(), std::optional<qint64>(m.lands));
        QCOMPARE(grid.currentField(), u"crop"_s);
    }
    // at the first row: nowhere to go back to; the other moves are open
    QVERIFY(!grid.canMove(Move::First) && !grid.canMove(Move::Prior));
    QVERIFY(!grid.moveCurrent(Move::Prior));
    QVERIFY(grid.canMove(Move::Next) && grid.canMove(Move::Last));
    grid.moveCurrent(Move::Last);
    QVERIFY(!grid.canMove(Move::Next) && !grid.canMove(Move::Last) && grid.canMove(Move::First));

    // Neither a title that is not sortable nor the shared upper cell sorts.
    click(2);
    const HeaderCell upper = header->currentLayout().cellsAt(0).first();
    QVERIFY(!upper.isLeaf);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, header->cellRect(upper).center());
    QCOMPARE(grid.sortField(), u"area"_s);
    QCOMPARE(grid.sortOrder(), Qt::AscendingOrder);
    QCOMPARE(sorted.size(), 3);
}

void DataGridTest::currentRowAndDoubleClick()
{
    DataGrid grid;
    grid.setColumns({{.field = u"name"_s, .caption = u"Nazwa"_s}, {.field = u"n"_s, .caption = u"N"_s}});
    QSignalSpy current(&grid, &DataGrid::currentRowChanged);
    QSignalSpy cleared(&grid, &DataGrid::currentRowCleared);
    QSignalSpy doubled(&grid, &DataGrid::rowDoubleClicked);
    grid.setRows({row(7, {{u"name"_s, u"a"_s}}), row(8, {{u"name"_s, u"b"_s}}), row(9, {{u"name"_s, u"c"_s}})});
    showGrid(grid);
    QCOMPARE(grid.currentRowId(), std::optional<qint64>(7)); // the first row is current
    QCOMPARE(current.size(), 1);

    QVERIFY(grid.setCurrentCell(9, u"n"_s));
    QCOMPARE(current.last().at(0).toLongLong(), 9);
    // New rows keep the current row and column when they still hold it…
    grid.setRows({row(8, {{u"name"_s, u"b"_s}}), row(9, {{u"name"_s, u"c2"_s}})});
    QCOMPARE(grid.currentRowId(), std::optional<qint64>(9));
    QCOMPARE(grid.currentField(), u"n"_s);
    QCOMPARE(current.size(), 2);
    // …else the first row becomes current; no rows, no current row.
    grid.setRows({row(1, {{u"name"_s, u"x"_s}})});
    QCOMPARE(current.last().at(0).toLongLong(), 1);
    grid.setRows({});
    QCOMPARE(cleared.size(), 1);
    QVERIFY(!grid.currentRowId());
    grid.setRows({row(5, {{u"name"_s, u"y"_s}}), row(6, {{u"name"_s, u"z"_s}})});
    QCOMPARE(grid.currentRowId(), std::optional<qint64>(5));

    const QRect second = grid.view()->visualRect(grid.view()->model()->index(1, 1));
    // The events of a real double click: press, release, press, double click, release.
    QTest::mousePress(grid.view()->viewport(), Qt::LeftButton, {}, second.center());
    QTest::mouseRelease(grid.view()->viewport(), Qt::LeftButton, {}, second.center());
    QTest::mousePress(grid.view()->viewport(), Qt::LeftButton, {}, second.center());
    QTest::mouseDClick(grid.view()->viewport(), Qt::LeftButton, {}, second.center());
    QTest::mouseRelease(grid.view()->viewport(), Qt::LeftButton, {}, second.center());
    QCOMPARE(doubled.size(), 1);
    QCOMPARE(doubled.first().at(0).toLongLong(), 6);
    QVERIFY(!openEditor(grid.view())); // a double click is the caller's, not an edit
}

// --- Layout persistence ----------------------------------------------------------------------

namespace {

QList<GridColumn> layoutColumns()
{
    return {
        {.field = u"rol_dz"_s, .caption = u"Ozn. działki rolnej"_s, .width = 80},
        {.field = u"nom_dz"_s, .caption = u"Num. dz."_s, .width = 90},
        {.field = u"pow_h"_s, .caption = u"Pow."_s, .kind = ColumnKind::Real, .width = 60},
        {.field = u"Field_1"_s, .caption = u"Ukryta"_s, .kind = ColumnKind::Hidden, .width = 40},
        {.field = u"uprawa"_s, .caption = u"Uprawa"_s, .width = 120},
    };
}

} // namespace

void DataGridTest::layoutRoundTrip()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"Options.ini"_s);
    {
        QSettings ini(path, QSettings::IniFormat);
        ini.setValue(u"DBGrid_pn/Stale"_s, 1); // an old key: the section is written afresh
        ini.setValue(u"Panel3/width"_s, 300);  // another section stays
    }
    {
        DataGrid grid;
        grid.setObjectName(u"DBGrid_pn"_s);
        grid.setColumns(layoutColumns());
        grid.setFrozenColumnCount(1);
        showGrid(grid);
        grid.header()->moveSection(grid.header()->visualIndex(4), 1); // uprawa second
        grid.view()->setColumnWidth(grid.columnIndex(u"pow_h"_s), 75);
        grid.setColumnWidth(u"Field_1"_s, 33);
        QSettings ini(path, QSettings::IniFormat);
        grid.saveLayout(ini);
    }
    QSettings ini(path, QSettings::IniFormat);
    QVERIFY(!ini.contains(u"DBGrid_pn/Stale"_s));
    QCOMPARE(ini.value(u"Panel3/width"_s).toInt(), 300);

    DataGrid restored;
    restored.setObjectName(u"dbgrid_PN"_s); // names match without regard to letter case
    restored.setColumns(layoutColumns());
    restored.setFrozenColumnCount(1);
    showGrid(restored);
    restored.restoreLayout(ini);
    QCOMPARE(restored.columnOrder(),
             (QStringList{u"rol_dz"_s, u"uprawa"_s, u"nom_dz"_s, u"pow_h"_s, u"Field_1"_s}));
    QCOMPARE(restored.columnWidth(u"pow_h"_s), 75);
    QCOMPARE(restored.header()->sectionSize(restored.columnIndex(u"pow_h"_s)), 75);
    QCOMPARE(restored.columnWidth(u"Field_1"_s), 33);
    QVERIFY(restored.isColumnHidden(u"Field_1"_s));
    QCOMPARE(restored.columnWidth(u"rol_dz"_s), 80);
    // A restored order moves the frozen part along.
    restored.setColumnOrder({u"nom_dz"_s});
    QVERIFY(restored.isColumnFrozen(u"nom_dz"_s) && !restored.isColumnFrozen(u"rol_dz"_s));
    QCOMPARE(restored.frozenView()->width(), 90);

    // A grid whose columns are not set up yet leaves its section as it is.
    DataGrid empty;
    empty.setObjectName(u"DBGrid_pn"_s);
    empty.saveLayout(ini);
    QCOMPARE(ini.value(u"DBGrid_pn/pow_h.Width"_s).toInt(), 75);
}

void DataGridTest::layoutMissingSectionChangesNothing()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"Options.ini"_s);
    {
        QSettings ini(path, QSettings::IniFormat);
        ini.setValue(u"DBGrid_rn/ColumnOrder"_s, u"uprawa;pow_h"_s);
        ini.setValue(u"DBGrid_obrot_stada/nom_dz.Width"_s, 55); // only a width, an odd one
        ini.setValue(u"DBGrid_obrot_stada/uprawa.Width"_s, u"szeroka"_s);
        ini.setValue(u"DBGrid_obrot_stada/ColumnOrder"_s, u"nieznana;pow_h"_s);
    }
    QSettings ini(path, QSettings::IniFormat);
    const QStringList declared{u"rol_dz"_s, u"nom_dz"_s, u"pow_h"_s, u"Field_1"_s, u"uprawa"_s};

    DataGrid missing;
    missing.setObjectName(u"DBGrid_pn"_s);
    missing.setColumns(layoutColumns());
    missing.restoreLayout(ini);
    QCOMPARE(missing.columnOrder(), declared);
    QCOMPARE(missing.columnWidth(u"nom_dz"_s), 90);

    DataGrid partial;
    partial.setObjectName(u"DBGrid_obrot_stada"_s);
    partial.setColumns(layoutColumns());
    partial.restoreLayout(ini);
    QCOMPARE(partial.columnWidth(u"nom_dz"_s), 55);
    QCOMPARE(partial.columnWidth(u"uprawa"_s), 120);
    QCOMPARE(partial.columnOrder(), (QStringList{u"pow_h"_s, u"rol_dz"_s, u"nom_dz"_s, u"Field_1"_s, u"uprawa"_s}));
}

// --- Keyboard and drag -----------------------------------------------------------------------

void DataGridTest::enterMovesToNextColumn()
{
    DataGrid grid;
    grid.setColumns({
        {.field = u"a"_s, .caption = u"A"_s},
        {.field = u"b"_s, .caption = u"B"_s, .kind = ColumnKind::Integer},
        {.field = u"h"_s, .caption = u"H"_s, .kind = ColumnKind::Hidden},
        {.field = u"c"_s, .caption = u"C"_s},
    });
    grid.setRows({row(1, {{u"a"_s, u"x"_s}}), row(2, {{u"a"_s, u"y"_s}})});
    applyEdits(grid);
    QSignalSpy entered(&grid, &DataGrid::enterPressed);
    showGrid(grid);
    GridTableView* view = grid.view();
    auto at = [&] { return std::pair{*grid.currentRowId(), grid.currentField()}; };

    grid.setCurrentCell(1, u"a"_s);
    QTest::keyClick(view, Qt::Key_Return);
    QCOMPARE(entered.size(), 1);
    QCOMPARE(entered.first().at(1).toString(), u"a"_s);
    QCOMPARE(at(), (std::pair{qint64(1), u"a"_s})); // off by default

    grid.setEnterMovesToNextColumn(true);
    QTest::keyClick(view, Qt::Key_Return);
    QCOMPARE(at(), (std::pair{qint64(1), u"b"_s}));
    QTest::keyClick(view, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(at(), (std::pair{qint64(1), u"c"_s})); // the hidden column is skipped
    QTest::keyClick(view, Qt::Key_Return);
    QCOMPARE(at(), (std::pair{qint64(2), u"a"_s}));

    // The Enter that ends an edit moves on as well.
    grid.setCurrentCell(2, u"b"_s);
    view->edit(view->currentIndex());
    QLineEdit* editor = openEditor(view);
    QVERIFY(editor);
    editor->setText(u"12"_s);
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE(at(), (std::pair{qint64(2), u"c"_s}));
    QCOMPARE(grid.findRow(2)->value(u"b"_s).toLongLong(), 12LL);
    QTest::keyClick(view, Qt::Key_Return); // the last cell of the grid: stay
    QCOMPARE(at(), (std::pair{qint64(2), u"c"_s}));
}

void DataGridTest::cellDropOnSameRow()
{
    DataGrid grid;
    grid.setColumns({
        {.field = u"stan_sr"_s, .caption = u"Stan średnio- roczny"_s, .kind = ColumnKind::Real},
        {.field = u"gl_ob_col_sr"_s, .caption = u"SYSTEM|Głęboka ściółka"_s, .kind = ColumnKind::Real},
        {.field = u"so_col_sr"_s, .caption = u"SYSTEM|System otwarty"_s, .kind = ColumnKind::Real},
    });
    grid.setRows({row(1, {{u"stan_sr"_s, 12.5}}), row(2, {{u"stan_sr"_s, 4.0}})});
    QSignalSpy dropped(&grid, &DataGrid::cellDropped);
    showGrid(grid);
    GridTableView* view = grid.view();
    const auto token = reinterpret_cast<quintptr>(&grid);

    auto drop = [&](const CellDragData& data, int row, int column) {
        std::unique_ptr<QMimeData> mime(makeCellDragData(data));
        const QPointF pos = view->visualRect(view->model()->index(row, column)).center();
        QDragEnterEvent enter(pos.toPoint(), Qt::CopyAction, mime.get(), Qt::LeftButton, {});
        QApplication::sendEvent(view->viewport(), &enter);
        QDragMoveEvent move(pos.toPoint(), Qt::CopyAction, mime.get(), Qt::LeftButton, {});
        QApplication::sendEvent(view->viewport(), &move);
        QDropEvent event(pos, Qt::CopyAction, mime.get(), Qt::LeftButton, {});
        QApplication::sendEvent(view->viewport(), &event);
        return move.isAccepted() && event.isAccepted();
    };

    // Disabled by default.
    QVERIFY(!drop({token, 1, u"stan_sr"_s}, 0, 1));
    grid.setCellDragEnabled(true);
    QVERIFY(drop({token, 1, u"stan_sr"_s}, 0, 1));
    QCOMPARE(dropped.size(), 1);
    QCOMPARE(dropped.first(), (QList<QVariant>{qint64(1), u"stan_sr"_s, u"gl_ob_col_sr"_s}));
    // Not onto another row, not onto the cell itself, not from another grid.
    QVERIFY(!drop({token, 1, u"stan_sr"_s}, 1, 2));
    QVERIFY(!drop({token, 2, u"stan_sr"_s}, 1, 0));
    QVERIFY(!drop({token + 1, 2, u"stan_sr"_s}, 1, 2));
    QCOMPARE(dropped.size(), 1);
    QVERIFY(drop({token, 2, u"stan_sr"_s}, 1, 2));
    QCOMPARE(dropped.last(), (QList<QVariant>{qint64(2), u"stan_sr"_s, u"so_col_sr"_s}));
}

// --- A picture to look at --------------------------------------------------------------------

void DataGridTest::screenshot()
{
    const QString system = u"SYSTEM UTRZYMANIA liczba w szt. st. średniorocznego|"_s;
    DataGrid grid;
    grid.setObjectName(u"DBGrid_obrot_stada"_s);
    grid.setColumns({
        {.field = u"group"_s, .caption = u"Grup zwierząt"_s, .width = 110, .readOnly = true,
         .footer = FooterKind::Text, .footerText = u"Razem"_s, .grouped = true, .sortable = true},
        {.field = u"type"_s, .caption = u"Rodzaj zwierząt "_s, .width = 150},
        {.field = u"start"_s, .caption = u"Stan na początku roku (w sztukach)"_s, .kind = ColumnKind::Integer,
         .width = 80, .readOnly = true, .footer = FooterKind::Sum, .bold = true},
        {.field = u"stan_sr"_s, .caption = u"Stan średnio- roczny"_s, .kind = ColumnKind::Real, .width = 80,
         .readOnly = true, .footer = FooterKind::Sum, .bold = true},
        {.field = u"gl"_s, .caption = system + u"Głęboka ściółka"_s, .kind = ColumnKind::Real, .width = 75},
        {.field = u"pl"_s, .caption = system + u"Płytka ściółka|Obornik"_s, .kind = ColumnKind::Real, .width = 75},
        {.field = u"plg"_s, .caption = system + u"Płytka ściółka|Gnojówka"_s, .kind = ColumnKind::Real, .width = 75},
        {.field = u"bz"_s, .caption = system + u"Bezściół kowo"_s, .kind = ColumnKind::Real, .width = 75},
        {.field = u"w_og"_s, .caption = u"Współcz.|Głęboka ściółka"_s, .kind = ColumnKind::CheckBox, .width = 70},
        {.field = u"djp"_s, .caption = u"Ilość DJP"_s, .kind = ColumnKind::Real, .width = 70, .readOnly = true,
         .footer = FooterKind::Sum, .bold = true},
    });
    grid.setFrozenColumnCount(2);
    grid.setCellStyleFunction([](const GridRow& r, const QString& field) {
        if ((field == u"pl"_s || field == u"plg"_s) && r.value(u"P_c"_s).toInt() == 0)
            return CellStyle::notApplicable();
        if (field == u"w_og"_s && r.value(u"P_c"_s).toInt() == 0) {
            CellStyle s;
            s.shaded = s.readOnly = true;
            return s;
        }
        if (field == u"stan_sr"_s) {
            const double split = r.value(u"gl"_s).toDouble() + r.value(u"pl"_s).toDouble() + r.value(u"bz"_s).toDouble();
            return split == r.value(u"stan_sr"_s).toDouble() ? CellStyle::good() : CellStyle::warning();
        }
        return CellStyle{};
    });
    QList<GridRow> rows{
        row(1, {{u"group"_s, u"Bydło"_s}, {u"type"_s, u"Krowy mleczne"_s}, {u"start"_s, 42}, {u"stan_sr"_s, 41.5},
                {u"gl"_s, 20.0}, {u"pl"_s, 21.5}, {u"P_c"_s, 1}, {u"w_og"_s, 1}, {u"djp"_s, 41.5}}),
        row(2, {{u"group"_s, u"Bydło"_s}, {u"type"_s, u"Jałówki 1-2 lat"_s}, {u"start"_s, 12}, {u"stan_sr"_s, 11.0},
                {u"gl"_s, 10.0}, {u"P_c"_s, 1}, {u"w_og"_s, 0}, {u"djp"_s, 7.7}}),
        row(3, {{u"group"_s, u"Trzoda chlewna"_s}, {u"type"_s, u"Tuczniki"_s}, {u"start"_s, 1234},
                {u"stan_sr"_s, 1250.25}, {u"bz"_s, 1250.25}, {u"P_c"_s, 0}, {u"djp"_s, 175.04}}),
        row(4, {{u"group"_s, u"Trzoda chlewna"_s}, {u"type"_s, u"Lochy"_s}, {u"start"_s, 60}, {u"stan_sr"_s, 58.0},
                {u"bz"_s, 58.0}, {u"P_c"_s, 0}, {u"djp"_s, 17.4}}),
        row(5, {{u"group"_s, u"Drób"_s}, {u"type"_s, u"Kury nioski"_s}, {u"start"_s, 5000}, {u"stan_sr"_s, 4800.0},
                {u"pl"_s, 4800.0}, {u"P_c"_s, 1}, {u"djp"_s, 19.2}}),
    };
    grid.setRows(rows);
    grid.sortByField(u"group"_s, Qt::AscendingOrder);
    showGrid(grid, {820, 330});
    grid.setCurrentCell(2, u"gl"_s);
    grid.view()->horizontalScrollBar()->setValue(90);
    QCoreApplication::processEvents();

    QVERIFY(saveScreenshot(&grid, u"datagrid.png"_s));
    QVERIFY(QFileInfo(screenshotFile(u"datagrid.png"_s)).size() > 0);
    QCOMPARE(grid.footerText(u"stan_sr"_s), u"6\u00a0160,75"_s);
}

QTEST_MAIN(DataGridTest)
#include "test_datagrid.moc"
