#include "widgets/DataGrid.h"

#include "widgets/GridDelegate.h"
#include "widgets/GridFooter.h"
#include "widgets/GridHeaderView.h"
#include "widgets/GridModel.h"
#include "widgets/GridProxyModel.h"
#include "widgets/GridTableView.h"
#include "widgets/PolishNumbers.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace zentrix::gui {

DataGrid::DataGrid(QWidget* parent) : QWidget(parent)
{
    m_model = new GridModel(this);
    m_proxy = new GridProxyModel(m_model, this);

    m_view = new GridTableView(this);
    m_header = new GridHeaderView(m_view);
    m_header->setSectionsMovable(true);
    m_view->installHeader(m_header);
    m_view->setModel(m_proxy);
    m_view->setItemDelegate(new GridDelegate(m_view));

    // The frozen columns: a second view over the left edge of the first, same rows, same
    // selection; it never scrolls sideways and gives the keyboard to the main view.
    m_frozen = new GridTableView(m_view);
    m_frozenHeader = new GridHeaderView(m_frozen);
    m_frozenHeader->setLevelSource(m_header);
    m_frozen->installHeader(m_frozenHeader);
    m_frozen->setModel(m_proxy);
    QItemSelectionModel* own = m_frozen->selectionModel();
    m_frozen->setSelectionModel(m_view->selectionModel());
    delete own;
    m_frozen->setItemDelegate(new GridDelegate(m_frozen));
    m_frozen->setFrameShape(QFrame::NoFrame);
    m_frozen->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_frozen->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_frozen->setFocusProxy(m_view);
    m_frozen->setMainView(m_view);
    m_frozen->hide();
    m_view->setFrozenOverlay(
        m_frozen, [this](int column) { return isFrozenColumn(column); }, [this] { return frozenWidth(); });

    m_footer = new GridFooter(m_view, m_frozen, m_view);
    m_footer->setFrozenFunction([this](int column) { return isFrozenColumn(column); });
    m_footer->setCellFunction([this](int column) {
        const GridColumn& c = m_model->columns()[column];
        return GridFooter::Cell{footerText(c.field), c.effectiveAlignment()};
    });
    m_view->setFooter(m_footer, 0);

    buildSearchPanel();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_searchPanel);
    layout->addWidget(m_view, 1);
    setFocusProxy(m_view);

    connectViews();
}

DataGrid::~DataGrid()
{
    // The views go first, while everything their last signals reach still exists.
    m_closing = true;
    delete m_view;
}

void DataGrid::buildSearchPanel()
{
    m_searchPanel = new QWidget(this);
    auto* row = new QHBoxLayout(m_searchPanel);
    row->setContentsMargins(2, 2, 2, 2);
    auto* label = new QLabel(u"Szukaj:"_s, m_searchPanel);
    m_searchEdit = new QLineEdit(m_searchPanel);
    m_searchEdit->setObjectName(u"searchEdit"_s);
    label->setBuddy(m_searchEdit);
    auto* clear = new QToolButton(m_searchPanel);
    clear->setObjectName(u"searchClear"_s);
    clear->setText(u"Wyczyść"_s);
    clear->setToolTip(u"Wyczyść wyszukiwanie"_s);
    row->addWidget(label);
    row->addWidget(m_searchEdit, 1);
    row->addWidget(clear);
    m_searchPanel->hide();

    connect(m_searchEdit, &QLineEdit::textChanged, this, [this](const QString& text) { m_proxy->setSearchText(text); });
    connect(clear, &QToolButton::clicked, this, &DataGrid::clearSearch);
    m_searchEdit->installEventFilter(this);
}

bool DataGrid::eventFilter(QObject* watched, QEvent* event)
{
    // Escape in the search box clears it and closes the panel.
    if (watched == m_searchEdit && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        clearSearch();
        hideSearchPanel();
        m_view->setFocus();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void DataGrid::connectViews()
{
    connect(m_model, &GridModel::cellEdited, this, &DataGrid::cellEdited);
    connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, this, &DataGrid::onCurrentChanged);

    for (GridTableView* v : {m_view, m_frozen}) {
        connect(v, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
            if (index.isValid())
                emit rowDoubleClicked(index.data(RowIdRole).toLongLong());
        });
        connect(v, &GridTableView::enterPressed, this, [this](const QModelIndex& index) {
            if (index.isValid())
                emit enterPressed(index.data(RowIdRole).toLongLong(), index.data(FieldRole).toString());
        });
        connect(v, &GridTableView::cellDropped, this, &DataGrid::cellDropped);
        connect(v, &GridTableView::findRequested, this, [this] {
            if (m_searchAllowed)
                showSearchPanel();
        });
        v->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(v, &QWidget::customContextMenuRequested, this, [this, v](const QPoint& pos) {
            // Below the rows (or on an empty grid) the menu is asked for with no row.
            const QModelIndex index = v->indexAt(pos);
            emit contextMenuRequested(index.isValid() ? index.data(RowIdRole).toLongLong() : 0,
                                      index.isValid() ? index.data(FieldRole).toString() : QString(),
                                      v->viewport()->mapToGlobal(pos));
        });
    }
    connect(m_header, &GridHeaderView::titleClicked, this, &DataGrid::onTitleClicked);
    connect(m_frozenHeader, &GridHeaderView::titleClicked, this, &DataGrid::onTitleClicked);

    connect(m_header, &QHeaderView::sectionResized, this,
            [this](int column, int, int newSize) { onSectionResized(column, newSize); });
    connect(m_header, &QHeaderView::sectionMoved, this, [this] { syncFrozen(); });
    connect(m_frozenHeader, &QHeaderView::sectionResized, this, [this](int column, int, int newSize) {
        if (!m_syncing && newSize > 0)
            m_view->setColumnWidth(column, newSize); // resized by the user in the frozen part
    });
    connect(m_header, &GridHeaderView::levelHeightsChanged, this, [this] {
        m_view->refreshGeometries();
        m_frozen->refreshGeometries();
        placeOverlay();
    });
    connect(m_view, &GridTableView::geometriesChanged, this, &DataGrid::placeOverlay);

    QScrollBar* mainBar = m_view->verticalScrollBar();
    QScrollBar* frozenBar = m_frozen->verticalScrollBar();
    connect(mainBar, &QScrollBar::valueChanged, frozenBar, &QScrollBar::setValue);
    connect(frozenBar, &QScrollBar::valueChanged, mainBar, &QScrollBar::setValue);
    connect(m_view->horizontalScrollBar(), &QScrollBar::valueChanged, m_footer, qOverload<>(&QWidget::update));
    connect(m_view->verticalHeader(), &QHeaderView::sectionResized, this,
            [this](int row, int, int newSize) { m_frozen->setRowHeight(row, newSize); });

    connect(m_proxy, &QAbstractItemModel::dataChanged, this, &DataGrid::onRowsChanged);
    connect(m_proxy, &QAbstractItemModel::rowsInserted, this, &DataGrid::onRowsChanged);
    connect(m_proxy, &QAbstractItemModel::rowsRemoved, this, &DataGrid::onRowsChanged);
    connect(m_proxy, &QAbstractItemModel::modelReset, this, &DataGrid::onRowsChanged);
    connect(m_proxy, &QAbstractItemModel::layoutChanged, this, &DataGrid::onRowsChanged);
}

// --- Rows ------------------------------------------------------------------------------------

void DataGrid::setRows(QList<GridRow> rows)
{
    const std::optional<qint64> current = currentRowId();
    const QString field = currentField();
    m_model->setRows(std::move(rows));
    restoreCurrent(current, field);
}

void DataGrid::restoreCurrent(std::optional<qint64> id, const QString& field)
{
    if (m_proxy->rowCount() == 0) {
        onCurrentChanged();
        return;
    }
    if (id && setCurrentCell(*id, field.isEmpty() ? QString() : field))
        return;
    const QModelIndex first = m_proxy->index(0, firstShownColumn() < 0 ? 0 : firstShownColumn());
    m_view->selectionModel()->setCurrentIndex(first, QItemSelectionModel::ClearAndSelect);
    onCurrentChanged();
}

bool DataGrid::updateRow(const GridRow& row)
{
    const bool existed = m_model->updateRow(row);
    if (!currentRowId() && m_proxy->rowCount() > 0)
        restoreCurrent(std::nullopt, {});
    return existed;
}

bool DataGrid::removeRow(qint64 id)
{
    return m_model->removeRowById(id);
}

const QList<GridRow>& DataGrid::rows() const
{
    return m_model->rows();
}

const GridRow* DataGrid::findRow(qint64 id) const
{
    const int r = m_model->rowOf(id);
    return r < 0 ? nullptr : &m_model->rows()[r];
}

QList<qint64> DataGrid::shownRowIds() const
{
    QList<qint64> ids;
    ids.reserve(m_proxy->rowCount());
    for (int r = 0; r < m_proxy->rowCount(); ++r)
        ids.append(m_proxy->index(r, 0).data(RowIdRole).toLongLong());
    return ids;
}

QModelIndex DataGrid::shownIndex(qint64 id, int column) const
{
    const int r = m_model->rowOf(id);
    if (r < 0 || column < 0 || column >= m_model->columnCount())
        return {};
    return m_proxy->mapFromSource(m_model->index(r, column));
}

int DataGrid::firstShownColumn() const
{
    for (int v = 0; v < m_header->count(); ++v)
        if (!m_header->isSectionHidden(m_header->logicalIndex(v)))
            return m_header->logicalIndex(v);
    return -1;
}

std::optional<qint64> DataGrid::currentRowId() const
{
    const QModelIndex current = m_view->currentIndex();
    if (!current.isValid())
        return std::nullopt;
    return current.data(RowIdRole).toLongLong();
}

bool DataGrid::setCurrentRowId(qint64 id)
{
    return setCurrentCell(id, currentField());
}

QString DataGrid::currentField() const
{
    const QModelIndex current = m_view->currentIndex();
    return current.isValid() ? current.data(FieldRole).toString() : QString();
}

namespace {

// The shown row a navigator move leads to from `at` (-1: none current), or -1.
int moveTarget(DataGrid::Move move, int at, int count)
{
    int target = -1;
    switch (move) {
    case DataGrid::Move::First: target = 0; break;
    case DataGrid::Move::Prior: target = at < 0 ? 0 : at - 1; break;
    case DataGrid::Move::Next: target = at < 0 ? 0 : at + 1; break;
    case DataGrid::Move::Last: target = count - 1; break;
    }
    return target >= 0 && target < count ? target : -1;
}

} // namespace

bool DataGrid::moveCurrent(Move move)
{
    const int target = moveTarget(move, m_view->currentIndex().row(), m_proxy->rowCount());
    if (target < 0)
        return false;
    return setCurrentCell(m_proxy->index(target, 0).data(RowIdRole).toLongLong(), currentField());
}

bool DataGrid::canMove(Move move) const
{
    const int at = m_view->currentIndex().row();
    const int target = moveTarget(move, at, m_proxy->rowCount());
    return at >= 0 && target >= 0 && target != at;
}

bool DataGrid::setCurrentCell(qint64 id, const QString& field)
{
    int column = field.isEmpty() ? -1 : m_model->columnOf(field);
    if (column < 0 || m_view->isColumnHidden(column))
        column = firstShownColumn();
    const QModelIndex index = shownIndex(id, column);
    if (!index.isValid())
        return false;
    QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::ClearAndSelect;
    if (m_view->selectionBehavior() == QAbstractItemView::SelectRows)
        flags |= QItemSelectionModel::Rows;
    m_view->selectionModel()->setCurrentIndex(index, flags);
    // Whoever listens to the change may have replaced the rows: look the cell up again.
    const QModelIndex again = shownIndex(id, column);
    if (again.isValid())
        m_view->scrollTo(again);
    onCurrentChanged();
    return true;
}

QList<qint64> DataGrid::selectedRowIds() const
{
    QList<int> rows;
    for (const QModelIndex& index : m_view->selectionModel()->selectedIndexes())
        if (!rows.contains(index.row()))
            rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    QList<qint64> ids;
    for (int r : rows)
        ids.append(m_proxy->index(r, 0).data(RowIdRole).toLongLong());
    return ids;
}

void DataGrid::onCurrentChanged()
{
    const std::optional<qint64> id = currentRowId();
    if (id == m_currentId)
        return;
    m_currentId = id;
    if (id)
        emit currentRowChanged(*id);
    else
        emit currentRowCleared();
}

void DataGrid::onRowsChanged()
{
    if (m_closing)
        return;
    // Sums, and the grouped cells of the row below a changed one, depend on other rows.
    m_footer->update();
    m_view->viewport()->update();
    m_frozen->viewport()->update();
}

// --- Cells -----------------------------------------------------------------------------------

void DataGrid::setCellStyleFunction(CellStyleFunction function)
{
    m_model->setCellStyleFunction(std::move(function));
}

void DataGrid::restyle()
{
    m_model->restyle();
}

QString DataGrid::cellText(qint64 id, const QString& field) const
{
    const QModelIndex index = shownIndex(id, m_model->columnOf(field));
    return index.isValid() ? index.data(Qt::DisplayRole).toString() : QString();
}

CellStyle DataGrid::cellStyle(qint64 id, const QString& field) const
{
    const int r = m_model->rowOf(id);
    const int c = m_model->columnOf(field);
    return (r < 0 || c < 0) ? CellStyle{} : m_model->cellStyle(r, c);
}

bool DataGrid::isCellEditable(qint64 id, const QString& field) const
{
    const int r = m_model->rowOf(id);
    const int c = m_model->columnOf(field);
    if (r < 0 || c < 0)
        return false;
    return m_model->flags(m_model->index(r, c)) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable);
}

// --- Footer ----------------------------------------------------------------------------------

void DataGrid::setFooterValue(const QString& field, const QVariant& value)
{
    m_footerValues.insert(field, value);
    m_footer->update();
}

QString DataGrid::footerText(const QString& field) const
{
    const int column = m_model->columnOf(field);
    if (column < 0)
        return {};
    const GridColumn& c = m_model->columns()[column];
    switch (c.footer) {
    case FooterKind::None:
        return {};
    case FooterKind::Text:
        return c.footerText;
    case FooterKind::Custom:
        return m_model->formatValue(c, m_footerValues.value(field));
    case FooterKind::Sum:
        break;
    }
    // A total over a cell shown as "brak danych" cannot be told: it says so, never a smaller sum.
    static const QString noData = QStringLiteral("brak danych");
    double sum = 0.0;
    for (int r = 0; r < m_proxy->rowCount(); ++r) {
        const QModelIndex index = m_proxy->index(r, column);
        if (const auto value = polish::toDouble(index.data(RawValueRole)))
            sum += *value;
        else if (index.data(Qt::DisplayRole).toString() == noData)
            return noData;
    }
    if (c.kind == ColumnKind::Integer)
        return polish::formatInteger(std::llround(sum)) + c.suffix;
    return polish::formatReal(sum, c.kind == ColumnKind::Real ? c.decimals : 2) + c.suffix;
}

bool DataGrid::hasFooter() const
{
    for (const GridColumn& c : m_model->columns())
        if (c.footer != FooterKind::None)
            return true;
    return false;
}

// --- Behaviour -------------------------------------------------------------------------------

void DataGrid::setReadOnly(bool readOnly)
{
    m_model->setReadOnly(readOnly);
}

bool DataGrid::isReadOnly() const
{
    return m_model->isReadOnly();
}

void DataGrid::setRowSelection(bool wholeRows)
{
    for (GridTableView* v : {m_view, m_frozen})
        v->setSelectionBehavior(wholeRows ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
}

void DataGrid::setMultiSelection(bool multi)
{
    for (GridTableView* v : {m_view, m_frozen})
        v->setSelectionMode(multi ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

void DataGrid::setAlternatingRowColors(bool on)
{
    m_view->setAlternatingRowColors(on);
    m_frozen->setAlternatingRowColors(on);
}

void DataGrid::setEnterMovesToNextColumn(bool on)
{
    m_view->setEnterMovesToNextColumn(on);
    m_frozen->setEnterMovesToNextColumn(on);
}

void DataGrid::setCellDragEnabled(bool on)
{
    const auto token = reinterpret_cast<quintptr>(this);
    m_view->setCellDragEnabled(on, token);
    m_frozen->setCellDragEnabled(on, token);
}

// --- Sorting ---------------------------------------------------------------------------------

void DataGrid::onTitleClicked(int column)
{
    if (column < 0 || column >= m_model->columns().size() || !m_model->columns()[column].sortable)
        return;
    const Qt::SortOrder order = (m_sortColumn == column && m_sortOrder == Qt::AscendingOrder) ? Qt::DescendingOrder
                                                                                              : Qt::AscendingOrder;
    sortByField(m_model->columns()[column].field, order);
}

void DataGrid::sortByField(const QString& field, Qt::SortOrder order)
{
    const int column = m_model->columnOf(field);
    if (column < 0)
        return;
    m_sortColumn = column;
    m_sortOrder = order;
    m_proxy->sort(column, order);
    m_header->setSortMarker(column, order);
    m_frozenHeader->setSortMarker(column, order);
    if (m_view->currentIndex().isValid())
        m_view->scrollTo(m_view->currentIndex());
    emit sortChanged(field, order);
}

void DataGrid::clearSort()
{
    m_sortColumn = -1;
    m_sortOrder = Qt::AscendingOrder;
    m_proxy->sort(-1);
    m_header->clearSortMarker();
    m_frozenHeader->clearSortMarker();
}

QString DataGrid::sortField() const
{
    return m_sortColumn < 0 ? QString() : m_model->columns()[m_sortColumn].field;
}

// --- Search ----------------------------------------------------------------------------------

void DataGrid::setSearchAllowed(bool allowed)
{
    m_searchAllowed = allowed;
    if (!allowed) {
        clearSearch();
        hideSearchPanel();
    }
}

void DataGrid::showSearchPanel()
{
    m_searchPanel->show();
    m_searchEdit->setFocus();
    m_searchEdit->selectAll();
}

void DataGrid::hideSearchPanel()
{
    m_searchPanel->hide();
}

bool DataGrid::isSearchPanelVisible() const
{
    return !m_searchPanel->isHidden();
}

void DataGrid::setSearchText(const QString& text)
{
    m_searchEdit->setText(text); // filters through textChanged
    m_proxy->setSearchText(text);
}

QString DataGrid::searchText() const
{
    return m_proxy->searchText();
}

void DataGrid::clearSearch()
{
    setSearchText(QString());
}

} // namespace zentrix::gui
