#include "widgets/GridTableView.h"

#include "widgets/GridModel.h"

#include <QDataStream>
#include <QDrag>
#include <QDropEvent>
#include <QHeaderView>
#include <QIODevice>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>

namespace zentrix::gui {

namespace {

constexpr auto kCellMime = "application/x-zentrix-grid-cell";
// A press on a cell becomes a drag after the mouse moved this far (the herd grid's old value).
constexpr int kDragStartDistance = 4;

} // namespace

QMimeData* makeCellDragData(const CellDragData& data)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << quint64(data.grid) << data.rowId << data.field;
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(kCellMime), bytes);
    return mime;
}

std::optional<CellDragData> readCellDragData(const QMimeData* mime)
{
    if (!mime || !mime->hasFormat(QString::fromLatin1(kCellMime)))
        return std::nullopt;
    QDataStream in(mime->data(QString::fromLatin1(kCellMime)));
    quint64 grid = 0;
    CellDragData data;
    in >> grid >> data.rowId >> data.field;
    if (in.status() != QDataStream::Ok)
        return std::nullopt;
    data.grid = quintptr(grid);
    return data;
}

GridTableView::GridTableView(QWidget* parent) : QTableView(parent)
{
    setHorizontalScrollMode(ScrollPerPixel);
    setVerticalScrollMode(ScrollPerItem);
    setEditTriggers(EditKeyPressed | AnyKeyPressed | SelectedClicked);
    setWordWrap(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
}

void GridTableView::installHeader(QHeaderView* header)
{
    setHorizontalHeader(header);
    disconnect(header, SIGNAL(sectionPressed(int)), this, nullptr);
    disconnect(header, SIGNAL(sectionEntered(int)), this, nullptr);
}

void GridTableView::setFrozenOverlay(GridTableView* overlay, std::function<bool(int)> isFrozen,
                                     std::function<int()> frozenWidth)
{
    m_overlay = overlay;
    m_isFrozen = std::move(isFrozen);
    m_frozenWidth = std::move(frozenWidth);
}

void GridTableView::setMainView(GridTableView* main)
{
    m_main = main;
}

void GridTableView::setFooter(QWidget* footer, int height)
{
    m_footer = footer;
    m_footerHeight = footer ? height : 0;
    if (m_footer)
        m_footer->setVisible(m_footerHeight > 0);
    updateGeometries();
}

void GridTableView::setCellDragEnabled(bool on, quintptr gridToken)
{
    m_dragEnabled = on;
    m_gridToken = gridToken;
    setAcceptDrops(on);
    viewport()->setAcceptDrops(on);
}

bool GridTableView::startEdit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    return QTableView::edit(index, trigger, event);
}

bool GridTableView::editsInOverlay(const QModelIndex& index) const
{
    return m_overlay && m_isFrozen && index.isValid() && !m_overlay->isHidden() && m_isFrozen(index.column());
}

bool GridTableView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    // A frozen cell is covered by the overlay: its editor has to open there.
    if (editsInOverlay(index))
        return m_overlay->startEdit(index, trigger, event);
    return QTableView::edit(index, trigger, event);
}

void GridTableView::moveToNextCell()
{
    if (m_main)
        return m_main->moveToNextCell();
    if (!model() || model()->rowCount() == 0)
        return;
    const QHeaderView* header = horizontalHeader();
    auto firstShownFrom = [&](int visual) {
        for (int v = visual; v < header->count(); ++v)
            if (!header->isSectionHidden(header->logicalIndex(v)))
                return header->logicalIndex(v);
        return -1;
    };
    const QModelIndex current = currentIndex();
    int row = current.isValid() ? current.row() : 0;
    int column = current.isValid() ? firstShownFrom(header->visualIndex(current.column()) + 1)
                                   : firstShownFrom(0);
    if (column < 0) {
        if (row + 1 >= model()->rowCount())
            return; // the last cell of the grid: stay
        ++row;
        column = firstShownFrom(0);
    }
    if (column < 0)
        return;
    const QModelIndex next = model()->index(row, column);
    selectionModel()->setCurrentIndex(next, QItemSelectionModel::ClearAndSelect
                                                | (selectionBehavior() == SelectRows ? QItemSelectionModel::Rows
                                                                                      : QItemSelectionModel::NoUpdate));
    scrollTo(next);
}

void GridTableView::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Find)) {
        emit findRequested();
        event->accept();
        return;
    }
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && state() != EditingState && !(event->modifiers() & ~Qt::KeypadModifier)) {
        emit enterPressed(currentIndex());
        if (m_enterMovesNext) {
            moveToNextCell();
            event->accept();
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

void GridTableView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    const bool mine = editor && editor->parentWidget() == viewport();
    QTableView::closeEditor(editor, hint);
    // The delegate ends an edit with this hint on Enter (Tab and Escape give others).
    if (mine && hint == QAbstractItemDelegate::SubmitModelCache) {
        emit enterPressed(currentIndex());
        if (m_enterMovesNext)
            moveToNextCell();
    }
}

void GridTableView::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    QScrollBar* bar = horizontalScrollBar();
    const int before = bar->value();
    QTableView::scrollTo(index, hint);
    if (m_main) { // the overlay never scrolls sideways
        bar->setValue(0);
        return;
    }
    if (!m_overlay || m_overlay->isHidden() || !index.isValid() || !m_isFrozen)
        return;
    if (m_isFrozen(index.column())) {
        bar->setValue(before);
        return;
    }
    // A scrolling column that ends up under the frozen ones is brought out from under them.
    const int x = columnViewportPosition(index.column());
    const int covered = m_frozenWidth();
    if (x < covered)
        bar->setValue(bar->value() - (covered - x));
}

void GridTableView::updateGeometries()
{
    QTableView::updateGeometries();
    if (m_footer) {
        const QMargins margins = viewportMargins();
        if (margins.bottom() != m_footerHeight)
            setViewportMargins(margins.left(), margins.top(), margins.right(), m_footerHeight);
        const QRect cells = viewport()->geometry();
        m_footer->setGeometry(cells.left(), cells.bottom() + 1, cells.width(), m_footerHeight);
    }
    emit geometriesChanged();
}

void GridTableView::paintEvent(QPaintEvent* event)
{
    QTableView::paintEvent(event);
    if (!m_main)
        return;
    // The edge of the frozen part.
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Dark));
    const int x = viewport()->width() - 1;
    painter.drawLine(x, 0, x, viewport()->height());
}

void GridTableView::mousePressEvent(QMouseEvent* event)
{
    QTableView::mousePressEvent(event);
    m_pressPos = event->position().toPoint();
    m_dragIndex = (m_dragEnabled && event->button() == Qt::LeftButton) ? QPersistentModelIndex(indexAt(m_pressPos))
                                                                       : QPersistentModelIndex();
}

void GridTableView::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragIndex.isValid() && (event->buttons() & Qt::LeftButton)
        && (event->position().toPoint() - m_pressPos).manhattanLength() >= kDragStartDistance) {
        const QModelIndex source = m_dragIndex;
        m_dragIndex = QPersistentModelIndex();
        if (!source.data(Qt::DisplayRole).toString().isEmpty()) {
            startCellDrag(source);
            return;
        }
    }
    QTableView::mouseMoveEvent(event);
}

void GridTableView::mouseReleaseEvent(QMouseEvent* event)
{
    m_dragIndex = QPersistentModelIndex();
    QTableView::mouseReleaseEvent(event);
}

void GridTableView::startCellDrag(const QModelIndex& source)
{
    const QString text = source.data(Qt::DisplayRole).toString();
    QPixmap pixmap(fontMetrics().horizontalAdvance(text) + 8, fontMetrics().height() + 4);
    pixmap.fill(palette().color(QPalette::ToolTipBase));
    {
        QPainter painter(&pixmap);
        painter.setPen(palette().color(QPalette::ToolTipText));
        painter.drawRect(pixmap.rect().adjusted(0, 0, -1, -1));
        painter.drawText(pixmap.rect(), Qt::AlignCenter, text);
    }
    auto* drag = new QDrag(this);
    drag->setMimeData(makeCellDragData({m_gridToken, source.data(RowIdRole).toLongLong(),
                                        source.data(FieldRole).toString()}));
    drag->setPixmap(pixmap);
    drag->exec(Qt::CopyAction);
    setState(NoState);
}

std::optional<CellDragData> GridTableView::dropTarget(const QDropEvent* event, QString* targetField) const
{
    const auto data = readCellDragData(event->mimeData());
    if (!m_dragEnabled || !data || data->grid != m_gridToken)
        return std::nullopt;
    const QModelIndex target = indexAt(event->position().toPoint());
    if (!target.isValid() || target.data(RowIdRole).toLongLong() != data->rowId)
        return std::nullopt;
    const QString field = target.data(FieldRole).toString();
    if (field == data->field)
        return std::nullopt;
    if (targetField)
        *targetField = field;
    return data;
}

void GridTableView::dragEnterEvent(QDragEnterEvent* event)
{
    const auto data = readCellDragData(event->mimeData());
    if (m_dragEnabled && data && data->grid == m_gridToken)
        event->acceptProposedAction(); // the moves decide where it may land
    else
        event->ignore();
}

void GridTableView::dragMoveEvent(QDragMoveEvent* event)
{
    if (dropTarget(event, nullptr))
        event->acceptProposedAction();
    else
        event->ignore();
}

void GridTableView::dropEvent(QDropEvent* event)
{
    QString targetField;
    const auto data = dropTarget(event, &targetField);
    if (!data) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    emit cellDropped(data->rowId, data->field, targetField);
}

} // namespace zentrix::gui
