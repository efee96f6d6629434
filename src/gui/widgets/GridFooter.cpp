/*
 * Paints a bold footer strip under a grid, with one cell per shown column lined up with the main
 * view's header. The text of each logical column comes from the m_cell callback, and m_isFrozen
 * marks the columns drawn in the overlay. Frozen cells are placed at the overlay's positions in a
 * clipped band on the left; scrolling cells are drawn to the right of that band. cellRect computes
 * both placements and drops a scrolling cell that lies wholly under the band.
 */
#include "widgets/GridFooter.h"

#include "widgets/GridModel.h"
#include "widgets/GridTableView.h"

#include <QHeaderView>
#include <QPainter>

namespace zentrix::gui {

GridFooter::GridFooter(GridTableView* view, GridTableView* overlay, QWidget* parent)
    : QWidget(parent), m_view(view), m_overlay(overlay)
{
    setAutoFillBackground(false);
    QFont bold = font();
    bold.setBold(true);
    setFont(bold);
}

int GridFooter::preferredHeight() const
{
    // The font height plus 8 pixels of padding.
    return fontMetrics().height() + 8;
}

int GridFooter::frozenWidth() const
{
    // The band is only as wide as a shown overlay; with the overlay hidden nothing is frozen.
    return (m_overlay && !m_overlay->isHidden()) ? m_overlay->width() : 0;
}

QRect GridFooter::cellRect(int column) const
{
    const QHeaderView* header = m_view->horizontalHeader();
    if (column < 0 || column >= header->count() || header->isSectionHidden(column))
        return {};
    const int width = header->sectionSize(column);
    // A frozen column takes its x position from the overlay.
    if (m_isFrozen && m_isFrozen(column) && m_overlay && !m_overlay->isHidden())
        return QRect(m_overlay->columnViewportPosition(column), 0, width, height());
    const QRect rect(m_view->columnViewportPosition(column), 0, width, height());
    // Scrolling cells pass under the frozen ones, as in the rows above.
    const QRect visible = rect.intersected(QRect(frozenWidth(), 0, this->width() - frozenWidth(), height()));
    // A cell that is even partly visible right of the band is returned whole; paintEvent clips the
    // rest.
    return visible.isEmpty() ? QRect() : rect;
}

void GridFooter::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QPalette& pal = palette();
    painter.fillRect(rect(), pal.button());
    const QHeaderView* header = m_view->horizontalHeader();
    const int covered = frozenWidth();

    // Every cell gets a right divider even without text. The text is inset 4 pixels and
    // left-aligned when the callback gives no horizontal alignment.
    auto paintCell = [&](int column, const QRect& cell) {
        painter.setPen(pal.color(QPalette::Mid));
        painter.drawLine(cell.topRight(), cell.bottomRight());
        if (!m_cell)
            return;
        const Cell content = m_cell(column);
        if (content.text.isEmpty())
            return;
        const Qt::Alignment align = content.alignment & Qt::AlignHorizontal_Mask;
        painter.setPen(pal.color(QPalette::ButtonText));
        painter.drawText(cell.adjusted(4, 0, -4, 0), int(align ? align : Qt::AlignLeft) | Qt::AlignVCenter,
                         content.text);
    };

    // Scrolling columns first, clipped to the right of the frozen part.
    painter.save();
    painter.setClipRect(QRect(covered, 0, width() - covered, height()));
    for (int v = 0; v < header->count(); ++v) {
        const int column = header->logicalIndex(v);
        // While the overlay is shown, frozen columns are skipped here and drawn in the second
        // pass.
        if (header->isSectionHidden(column) || (m_isFrozen && m_isFrozen(column) && covered > 0))
            continue;
        const QRect cell = cellRect(column);
        if (!cell.isEmpty())
            paintCell(column, cell);
    }
    painter.restore();
    if (covered > 0) {
        painter.save();
        painter.setClipRect(QRect(0, 0, covered, height()));
        for (int v = 0; v < header->count(); ++v) {
            const int column = header->logicalIndex(v);
            if (!header->isSectionHidden(column) && m_isFrozen && m_isFrozen(column))
                paintCell(column, cellRect(column));
        }
        painter.restore();
        painter.setPen(pal.color(QPalette::Dark));
        // A dark line marks the frozen band's right edge; the line drawn after it is the footer's
        // top border.
        painter.drawLine(covered - 1, 0, covered - 1, height());
    }
    painter.setPen(pal.color(QPalette::Dark));
    painter.drawLine(0, 0, width(), 0);
}

} // namespace zentrix::gui
