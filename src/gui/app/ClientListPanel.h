#pragma once

#include "app/clients.h"

#include <QSet>
#include <QWidget>

#include <vector>

class QAction;
class QLineEdit;
class QMenu;
class QToolButton;

namespace zentrix::gui {

class DataGrid;
struct GridRow;

// The client list ("Rejestr klientów"): toolbar, the list of clients and its pop-up menu.
class ClientListPanel : public QWidget {
    Q_OBJECT
public:
    explicit ClientListPanel(QWidget* parent = nullptr);

    void setClients(const std::vector<app::ClientListRow>& clients, qint64 currentId);
    // Marks the clients with a farm-year whose figures are out of date ("!" before the number).
    void setStaleClients(const QSet<qint64>& ids);
    bool staleMarked(qint64 id) const { return stale_.contains(id); }
    // Shows a stored client's new number and name in its line, leaving the list as it is.
    void updateClient(const app::ClientRecord& record);
    qint64 currentId() const;
    bool currentVisible() const;
    const std::vector<app::ClientListRow>& clients() const { return clients_; }

    DataGrid* grid() const { return grid_; }
    QLineEdit* searchBox() const;
    QMenu* popupMenu() const { return popup_; }

    QAction* addAction_ = nullptr;
    QAction* searchAction = nullptr;
    QAction* resetAction = nullptr;
    QAction* hideClientAction = nullptr;
    QAction* restoreClientAction = nullptr;

    // Sets the pop-up's enabling rule for the current client (hidden or not).
    void updatePopupActions();

signals:
    void currentClientChanged(qint64 id);
    void cellClicked();

private:
    DataGrid* grid_ = nullptr;
    QMenu* popup_ = nullptr;
    std::vector<app::ClientListRow> clients_;
    QSet<qint64> stale_;
    bool filling_ = false;
    GridRow rowOf(const app::ClientListRow& c) const;
};

} // namespace zentrix::gui
