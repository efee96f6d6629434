#pragma once

#include "app/FarmScope.h"
#include "app/clients.h"
#include "store/database.h"

#include <QHash>
#include <QMainWindow>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QTabWidget;
class QToolButton;

namespace zentrix::gui {

class ClientListPanel;
class ContractsPage;
class NaturalFertilizerPage;
class FarmInfoTab;
class FiguresBar;
class HeaderLine;
class HerdTab;

// Where the window keeps its layout: the grid layouts beside the program, the panel sizes in the
// working folder (the same file when the program is started from its folder).
struct OptionsFiles {
    QString grids;
    QString panels;
    static OptionsFiles standard();
};

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(store::Database& db, QWidget* parent = nullptr,
                        OptionsFiles options = OptionsFiles::standard());
    ~MainWindow() override;

    // Runs the database upgrade, opens the views and shows the first client; false when the
    // start-up must end.
    bool initialise();

    // The current-client context.
    qint64 clientId() const { return scope_->current().clientId; }
    qint64 yearId() const { return scope_->current().yearId; }
    FarmScope* scope() const { return scope_; }

    QString statusText() const;
    QString headerText() const;
    HeaderLine* header() const { return header_; }
    FiguresBar* figuresBar() const { return figuresBar_; }
    // Re-reads which clients have figures out of date (the client list's marks).
    void refreshStaleMarks();
    QTabWidget* tabs() const { return tabs_; }
    QTabWidget* fertilizerTabs() const { return fertilizerTabs_; }
    ClientListPanel* clientList() const { return clientList_; }
    FarmInfoTab* farmInfo() const { return farmInfo_; }
    QToolButton* hideListButton() const { return hideList_; }
    // Every command by its caption (hidden ones too).
    QAction* command(const QString& caption) const { return commands_.value(caption); }

    // The client list's filters.
    void searchClients(const QString& text);
    void resetFilter();
    void setShowHidden(bool show);
    void addClientDone(qint64 newId);
    void hideCurrentClient();
    void restoreCurrentClient();
    void showClientRegister();

    // Layout in Options.ini: restored on every activation, saved on close.
    void restoreLayout();
    void saveLayout();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildMenus();
    void buildWorkspace();
    QAction* makeCommand(const QString& caption, bool ready = true);
    void reloadClients(qint64 preferId);
    void selectClient(qint64 id);
    void updateHeader();
    void onTabChanged(int index);
    void onYearChanged(qint64 yearId);
    void updateWorkspaceEnabled();
    void placeHideButton();
    void askAndClose();
    // An unsaved edit of "Informacje o gospodarstwie": asks whether to save it (Yes saves, No
    // forgets it). False when the save was refused and the edit is kept.
    bool settleFarmInfoEdit();

    store::Database& db_;
    OptionsFiles options_;
    FarmScope* scope_ = nullptr;
    QLabel* status_ = nullptr;
    HeaderLine* header_ = nullptr;
    FiguresBar* figuresBar_ = nullptr;
    QWidget* workspace_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    QTabWidget* fertilizerTabs_ = nullptr;
    QWidget* registerPage_ = nullptr;
    HerdTab* herdTab_ = nullptr;
    ClientListPanel* clientList_ = nullptr;
    FarmInfoTab* farmInfo_ = nullptr;
    QToolButton* hideList_ = nullptr;
    QHash<QString, QAction*> commands_;
    QAction* printsAction_ = nullptr;
    QAction* showHiddenAction_ = nullptr;
    QAction* catalogueCommand_ = nullptr;
    NaturalFertilizerPage* naturalPage_ = nullptr;
    ContractsPage* contractsPage_ = nullptr;

    enum class Filter { Visible, Search, All } filter_ = Filter::Visible;
    QString searchText_;
    std::optional<app::ClientRecord> current_;
    int previousTab_ = 0;
    bool closingConfirmed_ = false;
};

} // namespace zentrix::gui
