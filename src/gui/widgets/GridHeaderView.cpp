#include "widgets/GridHeaderView.h"

#include "widgets/GridModel.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <numeric>

namespace zentrix::gui {

namespace {

constexpr int kTextMargin = 3;      // left and right inside a title cell
constexpr int kVerticalPadding = 6; // above and below the text of a level
constexpr int kMaxLines = 12;       // a title taller than this is clipped (larger desktop fonts need more)
constexpr int kMarkerWidth = 11;    // room for the sort marker in a sortable title

} // namespace

GridHeaderView::GridHeaderView(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(true);
    setHighlightSections(false);
    setMinimumSectionSize(12);
    setDefaultAlignment(Qt::AlignCenter);
    connect(this, &QHeaderView::sectionResized, this, &GridHeaderView::invalidate);
    connect(this, &QHeaderView::sectionMoved, this, &GridHeaderView::invalidate);
    connect(this, &QHeaderView::sectionCountChanged, this, &GridHeaderView::invalidate);
    connect(this, &QHeaderView::sectionClicked, this, &GridHeaderView::onSectionClicked);
}

void GridHeaderView::setModel(QAbstractItemModel* model)
{
    if (this->model())
        disconnect(this->model(), nullptr, this, nullptr);
    QHeaderView::setModel(model);
    if (model) {
        connect(model, &QAbstractItemModel::headerDataChanged, this, &GridHeaderView::invalidate);
        connect(model, &QAbstractItemModel::modelReset, this, &GridHeaderView::invalidate);
        connect(model, &QAbstractItemModel::layoutChanged, this, &GridHeaderView::invalidate);
    }
    invalidate();
}

void GridHeaderView::setLevelSource(GridHeaderView* source)
{
    m_source = source;
    if (source)
        connect(source, &GridHeaderView::levelHeightsChanged, this, &GridHeaderView::invalidate);
    invalidate();
}

void GridHeaderView::invalidate()
{
    m_dirty = true;
    viewport()->update();
    if (!m_announcePending) {
        m_announcePending = true;
        QTimer::singleShot(0, this, &GridHeaderView::announceHeights);
    }
}

void GridHeaderView::announceHeights()
{
    m_announcePending = false;
    const QList<int> heights = levelHeights();
    if (heights == m_announced)
        return;
    m_announced = heights;
    updateGeometry();
    emit levelHeightsChanged();
}

bool GridHeaderView::event(QEvent* event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        invalidate();
    return QHeaderView::event(event);
}

QList<int> GridHeaderView::shownSections() const
{
    ensureLayout();
    return m_shown;
}

HeaderLayout GridHeaderView::currentLayout() const
{
    ensureLayout();
    return m_layout;
}

QList<int> GridHeaderView::levelHeights() const
{
    ensureLayout();
    return m_heights;
}

void GridHeaderView::ensureLayout() const
{
    if (!m_dirty)
        return;
    m_dirty = false;
    m_shown.clear();
    QStringList captions;
    for (int v = 0; v < count(); ++v) {
        const int logical = logicalIndex(v);
        if (isSectionHidden(logical))
            continue;
        m_shown.append(logical);
        captions.append(model() ? model()->headerData(logical, Qt::Horizontal).toString() : QString());
    }
    const int minLevels = m_source ? int(m_source->levelHeights().size()) : 1;
    m_layout = HeaderLayout::build(captions, minLevels);
    m_heights = m_source ? m_source->levelHeights() : computeHeights();
    // The part of a header may need fewer levels than the whole; never more.
    while (m_heights.size() < m_layout.levelCount)
        m_heights.append(fontMetrics().height() + kVerticalPadding);
}

int GridHeaderView::availableTextWidth(const HeaderCell& cell, int spanWidth) const
{
    int width = spanWidth - 2 * kTextMargin;
    if (cell.isLeaf && model() && model()->headerData(m_shown[cell.first], Qt::Horizontal, SortableRole).toBool())
        width -= kMarkerWidth;
    return std::max(width, 8);
}

QList<int> GridHeaderView::computeHeights() const
{
    const QFontMetrics fm = fontMetrics();
    const int line = fm.height();
    QList<int> heights(m_layout.levelCount, line + kVerticalPadding);
    auto needed = [&](const HeaderCell& cell) {
        int spanWidth = 0;
        for (int i = cell.first; i <= cell.last; ++i)
            spanWidth += sectionSize(m_shown[i]);
        const QRect bound = fm.boundingRect(QRect(0, 0, availableTextWidth(cell, spanWidth), line * kMaxLines),
                                            Qt::AlignCenter | Qt::TextWordWrap, cell.text);
        return std::min(bound.height(), line * kMaxLines) + kVerticalPadding;
    };
    for (const HeaderCell& cell : m_layout.cells)
        if (!cell.isLeaf)
            heights[cell.level] = std::max(heights[cell.level], needed(cell));
    for (const HeaderCell& cell : m_layout.cells) {
        if (!cell.isLeaf)
            continue;
        const int have = std::accumulate(heights.begin() + cell.level, heights.end(), 0);
        const int need = needed(cell);
        if (need > have)
            heights.last() += need - have;
    }
    return heights;
}

QSize GridHeaderView::sizeHint() const
{
    QSize size = QHeaderView::sizeHint();
    if (m_source) {
        size.setHeight(m_source->sizeHint().height());
        return size;
    }
    const QList<int> heights = levelHeights();
    size.setHeight(std::accumulate(heights.begin(), heights.end(), 0));
    return size;
}

QRect GridHeaderView::cellRect(const HeaderCell& cell) const
{
    ensureLayout();
    if (cell.first < 0 || cell.last >= m_shown.size())
        return {};
    const int left = sectionViewportPosition(m_shown[cell.first]);
    const int right = sectionViewportPosition(m_shown[cell.last]) + sectionSize(m_shown[cell.last]);
    const int top = std::accumulate(m_heights.begin(), m_heights.begin() + cell.level, 0);
    int bottom = top;
    for (int k = cell.level; k < cell.level + cell.levelSpan && k < m_heights.size(); ++k)
        bottom += m_heights[k];
    if (cell.level + cell.levelSpan >= m_layout.levelCount)
        bottom = std::max(bottom, viewport()->height());
    return QRect(left, top, right - left, bottom - top);
}

void GridHeaderView::setSortMarker(int logicalIndex, Qt::SortOrder order)
{
    m_sortSection = logicalIndex;
    m_sortOrder = order;
    viewport()->update();
}

void GridHeaderView::clearSortMarker()
{
    m_sortSection = -1;
    viewport()->update();
}

void GridHeaderView::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    ensureLayout();
    const int position = int(m_shown.indexOf(logicalIndex));
    if (position < 0)
        return;
    painter->save();
    // Each section paints its share of the cells over it; a spanning cell is drawn whole and
    // clipped, so its text stays centred over all its columns.
    painter->setClipRect(rect);
    for (const HeaderCell& cell : m_layout.cellsAt(position))
        paintCell(painter, cellRect(cell).translated(rect.left() - sectionViewportPosition(logicalIndex), 0),
                  cell, logicalIndex);
    painter->restore();
}

void GridHeaderView::paintCell(QPainter* painter, const QRect& rect, const HeaderCell& cell, int logicalIndex) const
{
    const QPalette& pal = palette();
    painter->fillRect(rect, pal.button());
    painter->setPen(pal.color(QPalette::Mid));
    painter->drawLine(rect.topRight(), rect.bottomRight());
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());

    QRect textRect = rect.adjusted(kTextMargin, 1, -kTextMargin, -1);
    if (cell.isLeaf && logicalIndex == m_sortSection) {
        const QRect marker(rect.right() - kMarkerWidth, rect.center().y() - 3, 7, 6);
        QPainterPath path;
        if (m_sortOrder == Qt::AscendingOrder) { // pointing down
            path.moveTo(marker.topLeft());
            path.lineTo(marker.topRight());
            path.lineTo(marker.center().x() + 1, marker.bottom());
        } else { // pointing up
            path.moveTo(marker.bottomLeft());
            path.lineTo(marker.bottomRight());
            path.lineTo(marker.center().x() + 1, marker.top());
        }
        path.closeSubpath();
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->fillPath(path, pal.color(QPalette::ButtonText));
        painter->setRenderHint(QPainter::Antialiasing, false);
    }
    if (cell.isLeaf && model() && model()->headerData(logicalIndex, Qt::Horizontal, SortableRole).toBool())
        textRect.setRight(textRect.right() - kMarkerWidth);
    painter->setPen(pal.color(QPalette::ButtonText));
    painter->drawText(textRect, Qt::AlignCenter | Qt::TextWordWrap, cell.text);
}

void GridHeaderView::mouseReleaseEvent(QMouseEvent* event)
{
    m_releasePos = event->position().toPoint();
    QHeaderView::mouseReleaseEvent(event);
}

void GridHeaderView::onSectionClicked(int logicalIndex)
{
    ensureLayout();
    const int position = int(m_shown.indexOf(logicalIndex));
    if (position < 0)
        return;
    for (const HeaderCell& cell : m_layout.cellsAt(position))
        if (cell.isLeaf && cellRect(cell).contains(m_releasePos))
            emit titleClicked(logicalIndex);
}

} // namespace zentrix::gui
