#include "app/ClientListPanel.h"

#include "common/Text.h"
#include "widgets/DataGrid.h"
#include "widgets/GridTableView.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QToolBar>
#include <QVBoxLayout>

namespace zentrix::gui {

ClientListPanel::ClientListPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("clientList"));
    auto* bar = new QToolBar(this);
    addAction_ = new QAction(QStringLiteral("Dodaj klienta"), this);
    searchAction = new QAction(QStringLiteral("Wyszukaj klienta"), this);
    searchAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    searchAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    resetAction = new QAction(QStringLiteral("Zresetuj filtr"), this);
    hideClientAction = new QAction(QStringLiteral("Usuń klienta"), this);
    restoreClientAction = new QAction(QStringLiteral("Przywróć klienta"), this);
    // Shown in the pop-up menu: hidden there, they could never be used.
    bar->addAction(addAction_);
    bar->addAction(searchAction);
    bar->addAction(resetAction);
    addAction(searchAction);

    grid_ = new DataGrid(this);
    grid_->setObjectName(QStringLiteral("DBGridClients"));
    GridColumn stale;
    stale.field = QStringLiteral("stale");
    stale.caption = QString();
    stale.width = 22;
    GridColumn code;
    code.field = QStringLiteral("code");
    code.caption = QStringLiteral("№ ident");
    code.bold = true;
    code.width = 100;
    GridColumn name;
    name.field = QStringLiteral("name");
    name.caption = QStringLiteral("Imię i nazwisko rolnika (Nazwa)");
    name.bold = true;
    name.width = 220;
    grid_->setColumns({stale, code, name});
    grid_->setReadOnly(true);
    grid_->setRowSelection(true);
    grid_->showSearchPanel();
    // Hidden clients are shown in grey when a search or "Pokaż ukrytych klientów" lists them.
    // A client with a farm-year out of date carries a red "!" in the first column.
    grid_->setCellStyleFunction([](const GridRow& row, const QString& field) {
        CellStyle s;
        if (!row.value(QStringLiteral("visible")).toBool())
            s.textColor = QColor(128, 128, 128);
        if (field == QLatin1String("stale")) {
            const bool stale = row.value(QStringLiteral("stale")).toBool();
            s.text = stale ? QStringLiteral("!") : QString();
            s.bold = true;
            s.textColor = CellStyle::warningColor();
            if (stale)
                s.toolTip = QStringLiteral("Obliczenia nieaktualne: dane zmieniono po obliczeniu");
        }
        return s;
    });

    popup_ = new QMenu(this);
    popup_->addAction(addAction_);
    popup_->addAction(searchAction);
    popup_->addAction(resetAction);
    popup_->addAction(hideClientAction);
    popup_->addAction(restoreClientAction);
    connect(popup_, &QMenu::aboutToShow, this, [this] { updatePopupActions(); });
    connect(grid_, &DataGrid::contextMenuRequested, this,
            [this](qint64, const QString&, const QPoint& pos) { popup_->popup(pos); });

    connect(grid_, &DataGrid::currentRowChanged, this, [this](qint64 id) {
        if (!filling_)
            emit currentClientChanged(id);
    });
    connect(grid_, &DataGrid::currentRowCleared, this, [this] {
        if (!filling_)
            emit currentClientChanged(0);
    });
    for (auto* view : {grid_->view(), grid_->frozenView()})
        if (view)
            connect(view, &QAbstractItemView::clicked, this, [this] { emit cellClicked(); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar);
    layout->addWidget(grid_, 1);
}

GridRow ClientListPanel::rowOf(const app::ClientListRow& c) const
{
    GridRow r;
    r.id = c.id;
    r.values.insert(QStringLiteral("stale"), stale_.contains(c.id));
    r.values.insert(QStringLiteral("code"), qs(c.code));
    r.values.insert(QStringLiteral("name"), qs(c.name));
    r.values.insert(QStringLiteral("visible"), c.visible);
    return r;
}

void ClientListPanel::setClients(const std::vector<app::ClientListRow>& clients, qint64 currentId)
{
    filling_ = true;
    clients_ = clients;
    QList<GridRow> rows;
    for (const auto& c : clients)
        rows.append(rowOf(c));
    grid_->setRows(rows);
    if (currentId)
        grid_->setCurrentRowId(currentId);
    filling_ = false;
}

void ClientListPanel::setStaleClients(const QSet<qint64>& ids)
{
    if (ids == stale_)
        return;
    const QSet<qint64> before = stale_;
    stale_ = ids;
    filling_ = true;
    for (const auto& c : clients_)
        if (before.contains(c.id) != stale_.contains(c.id))
            grid_->updateRow(rowOf(c));
    filling_ = false;
}

void ClientListPanel::updateClient(const app::ClientRecord& record)
{
    for (auto& c : clients_) {
        if (c.id != record.id)
            continue;
        c.code = record.code;
        c.name = record.name;
        grid_->updateRow(rowOf(c));
    }
}

qint64 ClientListPanel::currentId() const
{
    return grid_->currentRowId().value_or(0);
}

bool ClientListPanel::currentVisible() const
{
    const qint64 id = currentId();
    for (const auto& c : clients_)
        if (c.id == id)
            return c.visible;
    return true;
}

QLineEdit* ClientListPanel::searchBox() const
{
    return grid_->searchEdit();
}

void ClientListPanel::updatePopupActions()
{
    const bool hidden = !currentVisible();
    restoreClientAction->setEnabled(hidden);
    hideClientAction->setEnabled(!hidden);
}

} // namespace zentrix::gui
