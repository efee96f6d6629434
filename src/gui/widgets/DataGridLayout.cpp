// DataGrid: its columns, the frozen part, and the layout kept in the settings file.

#include "widgets/DataGrid.h"

#include "widgets/GridFooter.h"
#include "widgets/GridHeaderView.h"
#include "widgets/GridModel.h"
#include "widgets/GridProxyModel.h"
#include "widgets/GridTableView.h"

#include <QLineEdit>
#include <QScrollBar>
#include <QSettings>

using namespace Qt::StringLiterals;

namespace zentrix::gui {

namespace {

// Keys of a grid's section: the fields in the order shown, and one width per field.
const QString kOrderKey = u"ColumnOrder"_s;
// Builds the width key stored in the grid's section. For a field named Qty, the key is Qty.Width,
// and it sits next to the ColumnOrder key.
QString widthKey(const QString& field)
{
    return field + u".Width"_s;
}

// Section and key names are matched without regard to letter case.
QString findName(const QStringList& names, const QString& wanted)
{
    // Returns the name as it is spelled in the file, not the wanted spelling, so later reads and
    // removes hit the existing entry. Returns an empty string when nothing matches.
    for (const QString& name : names)
        if (name.compare(wanted, Qt::CaseInsensitive) == 0)
            return name;
    return {};
}

} // namespace

// The sort, the search, the footer values and the rows are cleared before the model takes the new
// columns. This way no sort column, search or row still refers to the old columns when
// applyColumnSetup and onCurrentChanged run.
void DataGrid::setColumns(QList<GridColumn> columns)
{
    clearSort();
    m_searchEdit->clear();
    m_proxy->setSearchText({});
    m_footerValues.clear();
    m_model->setRows({});
    m_model->setColumns(std::move(columns));
    applyColumnSetup();
    onCurrentChanged();
}

// m_syncing is held across the loop, so any call of syncFrozen reached from the moves and resizes
// returns at once. syncFrozen then runs once at the end, over the finished setup.
void DataGrid::applyColumnSetup()
{
    const QList<GridColumn>& columns = m_model->columns();
    m_widths.clear();
    m_syncing = true;
    for (int c = 0; c < columns.size(); ++c) {
        // Each logical column c is moved back to visual position c, which undoes any earlier
        // reordering.
        const int visual = m_header->visualIndex(c);
        if (visual != c)
            m_header->moveSection(visual, c);
        // m_widths is rebuilt in logical order from the declared widths, and it keeps an entry for
        // hidden columns too.
        m_widths.append(columns[c].width);
        // The column is shown before its width is set, and only then does it get the hidden flag
        // its declaration asks for.
        m_view->setColumnHidden(c, false);
        m_view->setColumnWidth(c, columns[c].width);
        m_view->setColumnHidden(c, columns[c].isHidden());
    }
    m_syncing = false;
    // The footer gets its preferred height only when hasFooter() is true; otherwise its height is
    // zero.
    m_view->setFooter(m_footer, hasFooter() ? m_footer->preferredHeight() : 0);
    syncFrozen();
}

const QList<GridColumn>& DataGrid::columns() const
{
    return m_model->columns();
}

int DataGrid::columnIndex(const QString& field) const
{
    return m_model->columnOf(field);
}

void DataGrid::setColumnHidden(const QString& field, bool hidden)
{
    const int c = m_model->columnOf(field);
    if (c < 0)
        return;
    m_model->setColumnHidden(c, hidden);
    // The view follows the model's isHidden() read back after the change, not the argument itself.
    const bool hide = m_model->columns()[c].isHidden();
    if (!hide)
        m_view->setColumnWidth(c, m_widths[c]);
    m_view->setColumnHidden(c, hide);
    m_proxy->refilter(); // the search covers the shown columns
    // Hiding or showing a column changes which columns are the first shown ones, so the frozen set
    // is rebuilt.
    syncFrozen();
}

bool DataGrid::isColumnHidden(const QString& field) const
{
    const int c = m_model->columnOf(field);
    // An unknown field counts as hidden.
    return c < 0 || m_view->isColumnHidden(c);
}

void DataGrid::setColumnWidth(const QString& field, int width)
{
    const int c = m_model->columnOf(field);
    if (c < 0 || width <= 0)
        return;
    // The width is always recorded, but only a shown column is resized now. A hidden column gets
    // the width when setColumnHidden shows it.
    m_widths[c] = width;
    if (!m_view->isColumnHidden(c))
        m_view->setColumnWidth(c, width);
}

int DataGrid::columnWidth(const QString& field) const
{
    const int c = m_model->columnOf(field);
    return c < 0 ? 0 : m_widths[c];
}

void DataGrid::onSectionResized(int column, int newSize)
{
    // Only positive sizes of shown columns are recorded, so the zero size of a hidden section
    // never overwrites the kept width. Every resize resyncs the overlay's widths.
    if (column >= 0 && column < m_widths.size() && newSize > 0 && !m_view->isColumnHidden(column))
        m_widths[column] = newSize;
    syncFrozen();
}

QStringList DataGrid::columnOrder() const
{
    // Walks the visual positions and maps each one to its logical column, so the list follows what
    // is on screen, with hidden columns in their place.
    QStringList fields;
    for (int v = 0; v < m_header->count(); ++v)
        fields.append(m_model->columns()[m_header->logicalIndex(v)].field);
    return fields;
}

void DataGrid::setColumnOrder(const QStringList& fields)
{
    // Builds a full logical order: the named columns first, with unknown names and duplicates
    // dropped, then the rest in their present visual order. Example: columns A, B, C shown as C,
    // A, B and the fields [B, X, B] give the order B, C, A.
    QList<int> order;
    for (const QString& field : fields) {
        int c = m_model->columnOf(field);
        if (c < 0) // a file written by hand may differ in letter case
            for (int i = 0; i < m_model->columns().size() && c < 0; ++i)
                if (m_model->columns()[i].field.compare(field, Qt::CaseInsensitive) == 0)
                    c = i;
        if (c >= 0 && !order.contains(c))
            order.append(c);
    }
    for (int v = 0; v < m_header->count(); ++v)
        if (!order.contains(m_header->logicalIndex(v)))
            order.append(m_header->logicalIndex(v));
    m_syncing = true;
    // Sections are placed left to right. A move from a later position to target only shifts
    // sections at target or after it, so the positions already placed stay put.
    for (int target = 0; target < order.size(); ++target) {
        const int from = m_header->visualIndex(order[target]);
        if (from != target)
            m_header->moveSection(from, target);
    }
    m_syncing = false;
    syncFrozen();
}

// --- Frozen columns --------------------------------------------------------------------------

void DataGrid::setFrozenColumnCount(int count)
{
    // A negative count becomes zero, which leaves m_frozenColumns empty and hides the overlay.
    m_frozenCount = std::max(0, count);
    syncFrozen();
}

bool DataGrid::isColumnFrozen(const QString& field) const
{
    // An unknown field gives -1, which is never in m_frozenColumns.
    return isFrozenColumn(m_model->columnOf(field));
}

int DataGrid::frozenWidth() const
{
    int width = 0;
    // The overlay's width is the sum of the main header's sizes of the frozen columns.
    for (int c : m_frozenColumns)
        width += m_header->sectionSize(c);
    return width;
}

void DataGrid::syncFrozen()
{
    // The guard stops re-entry from the overlay header's own moves and resizes, and it skips the
    // work while the grid closes.
    if (m_syncing || m_closing)
        return;
    m_syncing = true;
    // The frozen columns are the first shown ones in the order they stand.
    m_frozenColumns.clear();
    // m_frozenCount counts shown columns only. With a count of 2 and the visual order A, hidden B,
    // C, D, the frozen columns are A and C.
    for (int v = 0; v < m_header->count() && m_frozenColumns.size() < m_frozenCount; ++v) {
        const int c = m_header->logicalIndex(v);
        if (!m_header->isSectionHidden(c))
            m_frozenColumns.insert(c);
    }
    // The overlay mirrors the main header's order and widths and shows only those.
    for (int v = 0; v < m_header->count(); ++v) {
        const int c = m_header->logicalIndex(v);
        const int from = m_frozenHeader->visualIndex(c);
        if (from != v)
            m_frozenHeader->moveSection(from, v);
    }
    // The overlay hides every column that is not frozen, so only the frozen ones draw over the
    // main view.
    for (int c = 0; c < m_header->count(); ++c) {
        const bool frozen = m_frozenColumns.contains(c);
        if (frozen)
            m_frozenHeader->resizeSection(c, m_header->sectionSize(c));
        m_frozen->setColumnHidden(c, !frozen);
    }
    m_syncing = false;
    placeOverlay();
}

void DataGrid::placeOverlay()
{
    if (m_closing)
        return;
    if (m_frozenColumns.isEmpty()) {
        m_frozen->hide();
        m_footer->update();
        return;
    }
    const QRect cells = m_view->viewport()->geometry();
    const int headerHeight = m_header->isHidden() ? 0 : m_header->height();
    // The overlay starts at the viewport's top left, raised by the header height so that its own
    // header covers the main header's frozen titles. Its width is capped at the viewport's width.
    const QRect wanted(cells.left(), cells.top() - headerHeight, std::min(frozenWidth(), cells.width()),
                       cells.height() + headerHeight);
    if (m_frozen->geometry() != wanted)
        m_frozen->setGeometry(wanted);
    if (m_frozen->isHidden())
        m_frozen->show();
    m_frozen->raise();
    // The overlay's vertical position is copied from the main view, so both show the same rows.
    m_frozen->verticalScrollBar()->setValue(m_view->verticalScrollBar()->value());
    // The footer is repainted in both branches, because where it draws the frozen cells depends on
    // the overlay.
    m_footer->update();
}

// --- Layout in the settings file -------------------------------------------------------------

void DataGrid::saveLayout(QSettings& settings) const
{
    const QString section = objectName();
    if (section.isEmpty() || m_model->columns().isEmpty())
        return; // a grid not set up yet keeps what the file holds
    // The old section is removed under its stored spelling, so a section that differs only in
    // letter case is replaced rather than kept beside the new one.
    const QString existing = findName(settings.childGroups(), section);
    settings.remove(existing.isEmpty() ? section : existing);
    settings.beginGroup(section);
    // The order is written as one string joined by ';', such as Name;Qty;Price. Widths come from
    // m_widths for every column, hidden ones included.
    settings.setValue(kOrderKey, columnOrder().join(u';'));
    for (int c = 0; c < m_model->columns().size(); ++c)
        settings.setValue(widthKey(m_model->columns()[c].field), m_widths[c]);
    settings.endGroup();
}

void DataGrid::restoreLayout(QSettings& settings)
{
    const QString section = findName(settings.childGroups(), objectName());
    if (objectName().isEmpty() || section.isEmpty())
        return;
    settings.beginGroup(section);
    const QStringList keys = settings.childKeys();
    const QString orderKey = findName(keys, kOrderKey);
    if (!orderKey.isEmpty()) {
        const QVariant value = settings.value(orderKey);
        // The order is accepted either as a string list or as one ';'-separated string; empty
        // pieces are dropped.
        const QStringList fields = value.typeId() == QMetaType::QStringList
            ? value.toStringList()
            : value.toString().split(u';', Qt::SkipEmptyParts);
        setColumnOrder(fields);
    }
    // Widths are looked up per current column, after the order is restored. Values that are
    // missing, not whole numbers or not positive are skipped.
    for (const GridColumn& column : m_model->columns()) {
        const QString key = findName(keys, widthKey(column.field));
        if (key.isEmpty())
            continue;
        bool ok = false;
        const int width = settings.value(key).toInt(&ok);
        if (ok && width > 0)
            setColumnWidth(column.field, width);
    }
    settings.endGroup();
}

} // namespace zentrix::gui
