#include "app/MainWindow.h"

#include "app/AddClientDialog.h"
#include "app/ClientListPanel.h"
#include "app/FarmInfoTab.h"
#include "app/FiguresBar.h"
#include "app/HeaderLine.h"
#include "app/Workspace.h"
#include "app/log.h"
#include "app/settings.h"
#include "common/Questions.h"
#include "common/Text.h"
#include "catalogues/CatalogueDialogs.h"
#include "catalogues/CoefficientSetCommands.h"
#include "contracts/ContractsPage.h"
#include "herd/CoefficientCatalogueDialog.h"
#include "herd/HerdTab.h"
#include "plan/RegisterTab.h"
#include "herd/NaturalFertilizerPage.h"
#include "herd/natural_list.h"
#include "maintenance/UpdatePlaceDialog.h"
#include "reports/AboutDialog.h"
#include "app/Help.h"
#include "app/locations.h"
#include "maintenance/BackupCommands.h"
#include "maintenance/PasswordDialogs.h"
#include "reports/PrintReportDialog.h"
#include "reports/ReportPreview.h"
#include "catalogues/coefficient_set.h"
#include "plan/figures_state.h"
#include "store/upgrade.h"
#include "widgets/DataGrid.h"
#include "widgets/SplitterSizes.h"

#include <QAction>
#include <QSignalBlocker>

#include <algorithm>
#include <numeric>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QSplitter>
#include <QFileDialog>
#include <QKeySequence>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace zentrix::gui {

namespace {
const QStringList kPersistedGrids = {
    QStringLiteral("DBGrid_obrot_stada"), QStringLiteral("DBGrid_prod_naw_natural"),
    QStringLiteral("DBgrid_naw_natural_dyspoz"), QStringLiteral("DBGrid_pn"), QStringLiteral("DBGrid_rn"),
    QStringLiteral("DBGrid_natural_detail"), QStringLiteral("DBGrid_mineral_detail"),
    QStringLiteral("DBGridEh3"), QStringLiteral("DBGridEh2")};
const QStringList kPanelsRead = {QStringLiteral("Panel1"), QStringLiteral("Panel6"), QStringLiteral("Panel4"),
                                 QStringLiteral("Panel5"), QStringLiteral("Panel10"), QStringLiteral("Panel3")};
const QStringList kPanelsWritten = {QStringLiteral("Panel1"), QStringLiteral("Panel4"), QStringLiteral("Panel5"),
                                    QStringLiteral("Panel3"), QStringLiteral("Panel6"), QStringLiteral("Panel10")};
} // namespace

OptionsFiles OptionsFiles::standard()
{
    // An installed program cannot write beside itself: the layouts go beside the user's database.
    const auto where = app::currentLocations();
    if (where.kind == app::Locations::Kind::UserData) {
        const QString file = qs((where.dataFolder() / "Options.ini").string());
        return {file, file};
    }
    return {qs(app::programDir().string()) + QStringLiteral("/Options.ini"),
            QDir::current().filePath(QStringLiteral("Options.ini"))};
}

MainWindow::MainWindow(store::Database& db, QWidget* parent, OptionsFiles options)
    : QMainWindow(parent), db_(db), options_(std::move(options))
{
    setWindowTitle(QStringLiteral("Plan nawozowy i rejestr nawożenia azotem"));
    scope_ = new FarmScope(this);
    status_ = new QLabel(this);
    statusBar()->addWidget(status_);
}

MainWindow::~MainWindow() = default;

QAction* MainWindow::makeCommand(const QString& caption, bool ready)
{
    auto* a = new QAction(caption, this);
    if (!ready) {
        a->setEnabled(false);
        a->setToolTip(notReadyHint());
        a->setStatusTip(notReadyHint());
    }
    commands_.insert(caption, a);
    return a;
}

bool MainWindow::initialise()
{
    app::FileLog log(db_.path().parent_path() / "log.txt");
    store::UpgradeOptions options;
    options.showMessage = [this](const std::string& m) { Questions::warning(this, qs(m)); };
    // Whatever breaks the upgrade off (a group without error handling, the copy before it, the
    // reference rows it loads) is shown and ends the start-up.
    // A file that cannot be written is shown as it is, without the upgrade; every change is
    // refused with the engine's read-only text.
    if (db_.readOnly()) {
        if (const auto reason = store::readOnlyReason(db_.path()))
            Questions::warning(this, qs(store::readOnlyMessage(db_.path(), *reason, store::readVersion(db_))));
    }
    try {
        if (!db_.readOnly()) {
            store::updateDataDb(db_, log, options);
            catalogues::ensureSetTables(db_);
            plan::ensureFiguresState(db_);
        }
    } catch (const std::exception& e) {
        std::string reached;
        try {
            reached = store::readVersion(db_);
        } catch (const std::exception&) {
        }
        Questions::warning(this, qs(store::upgradeFailedMessage(reached, e.what())));
        return false;
    }
    try {
        buildMenus();
        buildWorkspace();
        // The show step.
        tabs_->setCurrentIndex(0);
        status_->setText(QStringLiteral("Program ver. ") + qs(store::readVersion(db_)) +
                         (db_.readOnly() ? QStringLiteral(" – baza tylko do odczytu") : QString()));
        reloadClients(0);
        updateWorkspaceEnabled();
        showClientRegister();
    } catch (const std::exception& e) {
        Questions::warning(this, qs(e.what()));
        return false;
    }
    return true;
}

void MainWindow::buildMenus()
{
    QMenu* file = menuBar()->addMenu(QStringLiteral("Plik"));
    QAction* close = makeCommand(QStringLiteral("Zamknij program"));
    connect(close, &QAction::triggered, this, [this] { askAndClose(); });
    file->addAction(close);
    showHiddenAction_ = makeCommand(QStringLiteral("Pokaż ukrytych klientów"));
    showHiddenAction_->setCheckable(true);
    connect(showHiddenAction_, &QAction::toggled, this, [this](bool on) { setShowHidden(on); });
    file->addAction(showHiddenAction_);
    QAction* dbUpdate = makeCommand(QStringLiteral("Aktualizacja bazy danych"));
    dbUpdate->setVisible(false); // does nothing
    file->addAction(dbUpdate);

    QAction* registerCmd = makeCommand(QStringLiteral("Rejestr klientów"));
    connect(registerCmd, &QAction::triggered, this, [this] { showClientRegister(); });
    menuBar()->addAction(registerCmd);

    QMenu* catalogues = menuBar()->addMenu(QStringLiteral("Katalogi"));
    for (auto [caption, catalogue] : {std::pair{"Katalog nawozów naturalnych", catalogues::Catalogue::Natural},
                                      std::pair{"Katalog nawozów mineralnych", catalogues::Catalogue::Mineral}}) {
        QAction* a = makeCommand(qs(caption));
        connect(a, &QAction::triggered, this, [this, catalogue = catalogue] {
            FertilizerCatalogueDialog dialog(db_, catalogue, this);
            dialog.exec();
        });
        catalogues->addAction(a);
    }
    QAction* groups = makeCommand(QStringLiteral("Katalog grup zwierząt"));
    connect(groups, &QAction::triggered, this, [this] {
        AnimalGroupCatalogueDialog dialog(db_, this);
        dialog.exec();
    });
    catalogues->addAction(groups);
    QAction* coefficients = makeCommand(QStringLiteral("Katalog współczynników do obliczania nawozów naturalnych"));
    connect(coefficients, &QAction::triggered, this, [this] {
        // Through the herd tab: for the current farm-year a changed coefficient offers the herd
        // recalculation, and the herd and the storage sizing follow.
        if (herdTab_) {
            herdTab_->openCatalogue();
        } else {
            CoefficientCatalogueDialog dialog(db_, this);
            dialog.exec();
        }
    });
    catalogues->addAction(coefficients);
    catalogueCommand_ = coefficients;
    // The plan's reference coefficients that the shipped data lacks. The register recalculation
    // offered after a change is handed to the dialogs once the plan provides it.
    catalogues->addSeparator();
    QAction* crops = makeCommand(QStringLiteral("Katalog upraw"));
    // A stored change offers the register recalculation of the current farm (with its progress bar).
    const auto registerRecalculation = [this](store::Database&, app::FarmYear farmYear) {
        if (auto* reg = qobject_cast<RegisterTab*>(registerPage_)) {
            reg->runRegisterRecalculation(farmYear);
            reg->reload();
        }
    };
    connect(crops, &QAction::triggered, this, [this, registerRecalculation] {
        ReferenceCatalogueDialog::crops(db_, scope_, registerRecalculation, this)->exec();
    });
    catalogues->addAction(crops);
    QAction* soils = makeCommand(QStringLiteral("Katalog gleb i zasobności"));
    connect(soils, &QAction::triggered, this, [this, registerRecalculation] {
        ReferenceCatalogueDialog::soils(db_, scope_, registerRecalculation, this)->exec();
    });
    catalogues->addAction(soils);
    // The coefficient set travels as one file; after loading one every farm view re-reads.
    catalogues->addSeparator();
    QAction* saveSet = makeCommand(QStringLiteral("Zapisz współczynniki do pliku…"));
    connect(saveSet, &QAction::triggered, this, [this] { saveCoefficientSetCommand(db_, this); });
    catalogues->addAction(saveSet);
    QAction* loadSet = makeCommand(QStringLiteral("Wczytaj współczynniki z pliku…"));
    connect(loadSet, &QAction::triggered, this, [this] {
        if (loadCoefficientSetCommand(db_, this))
            emit scope_->changed(scope_->current());
    });
    catalogues->addAction(loadSet);

    printsAction_ = makeCommand(QStringLiteral("Wydruki"));
    connect(printsAction_, &QAction::triggered, this, [this] {
        PrintReportDialog dialog(db_, current_ ? current_->id : 0, this);
        dialog.exec();
    });
    menuBar()->addAction(printsAction_);

    // Held but not shown; its entries run the same documents as the tabs' print commands.
    QMenu* reports = menuBar()->addMenu(QStringLiteral("Raporty"));
    reports->menuAction()->setVisible(false);
    QAction* title = makeCommand(QStringLiteral("Wydrukuj stronę tytułową planu nawozów"));
    connect(title, &QAction::triggered, this, [this] { farmInfo_->printTitlePage(); });
    reports->addAction(title);
    QAction* plan = makeCommand(QStringLiteral("Plan nawożenia"));
    connect(plan, &QAction::triggered, this,
            [this] { previewReport(this, db_, scope_->current(), QStringLiteral("plan")); });
    reports->addAction(plan);
    QAction* registerReport = makeCommand(QStringLiteral("Rejestr nawożenia"));
    connect(registerReport, &QAction::triggered, this,
            [this] { previewRegister(this, db_, scope_->current(), scope_->current()); });
    reports->addAction(registerReport);
    QAction* planInt = makeCommand(nitrogenCalculatorCaption());
    connect(planInt, &QAction::triggered, this,
            [this] { previewReport(this, db_, scope_->current(), QStringLiteral("plan_int")); });
    reports->addAction(planInt);
    // "Umowy" and "Utwórz umowę sprzedaży" (of the natural-fertilizer grid's pop-up menu) are held
    // but not shown.
    QAction* contracts = makeCommand(QStringLiteral("Umowy"));
    contracts->setVisible(false);
    menuBar()->addAction(contracts);
    connect(contracts, &QAction::triggered, this, [this] {
        if (!scope_->valid())
            return;
        ContractRegisterDialog dialog(db_, *scope_, this);
        connect(dialog.page(), &ContractsPage::contractsChanged, this, [this] {
            if (naturalPage_)
                naturalPage_->reload();
            if (contractsPage_)
                contractsPage_->reload();
        });
        dialog.exec();
    });
    QAction* saleContract = makeCommand(QStringLiteral("Utwórz umowę sprzedaży"));
    saleContract->setVisible(false);
    connect(saleContract, &QAction::triggered, this, [this] {
        if (!naturalPage_ || !contractsPage_ || !scope_->valid())
            return;
        const auto row = naturalPage_->grid()->currentRowId();
        if (!row)
            return;
        if (const auto entry = herd::findNaturalEntry(db_, scope_->current(), *row))
            contractsPage_->createForFertilizer(entry->id);
    });

    QMenu* optionsMenu = menuBar()->addMenu(QStringLiteral("Opcje"));
    QAction* about = makeCommand(QStringLiteral("O programie"));
    connect(about, &QAction::triggered, this, [this] {
        AboutDialog dialog(db_, this);
        dialog.exec();
    });
    optionsMenu->addAction(about);
    QAction* teryt = makeCommand(QStringLiteral("Aktualizacja danych TERYT"));
    connect(teryt, &QAction::triggered, this, [this] {
        UpdatePlaceDialog dialog(db_, this);
        dialog.exec();
    });
    optionsMenu->addAction(teryt);
    QAction* backup = makeCommand(QStringLiteral("Kopia zapasowa bazy…"));
    connect(backup, &QAction::triggered, this, [this] {
        const QString file = QFileDialog::getSaveFileName(this, QStringLiteral("Kopia zapasowa bazy"),
                                                          suggestedBackupFile(db_),
                                                          QStringLiteral("Baza danych (*.db)"));
        if (!file.isEmpty())
            backupDatabaseTo(this, db_, file);
    });
    optionsMenu->addAction(backup);
    QAction* restore = makeCommand(QStringLiteral("Przywróć z kopii…"));
    connect(restore, &QAction::triggered, this, [this] {
        const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("Przywróć z kopii"),
                                                          qs((db_.path().parent_path() / "kopie").string()),
                                                          QStringLiteral("Baza danych (*.db);;Wszystkie pliki (*)"));
        if (!file.isEmpty() && restoreDatabaseFrom(this, db_, file))
            reloadClients(0);
    });
    optionsMenu->addAction(restore);
    QAction* password = makeCommand(QStringLiteral("Hasło bazy danych…"));
    password->setObjectName(QStringLiteral("databasePassword"));
    connect(password, &QAction::triggered, this, [this] {
        DatabasePasswordDialog dialog(db_, app::databaseSettings(app::programDir()).key, this);
        dialog.exec();
    });
    optionsMenu->addAction(password);

    QMenu* helpMenu = menuBar()->addMenu(QStringLiteral("Pomoc"));
    QAction* guide = makeCommand(QStringLiteral("Podręcznik"));
    guide->setShortcut(QKeySequence(Qt::Key_F1));
    guide->setShortcutContext(Qt::WindowShortcut);
    connect(guide, &QAction::triggered, this, [this] { openGuide(this, chapterOf(this)); });
    helpMenu->addAction(guide);

    // A pop-up menu that no control offers.
    auto* hiddenPopup = new QMenu(this);
    hiddenPopup->addAction(makeCommand(QStringLiteral("Dystrybucja grupowa nawozów w trybie ręcznym"), false));
    // The second does what the register tab's "Masowa zmiana danych" does.
    QAction* groupChange = makeCommand(QStringLiteral("Grupowa modyfikacja danych w trybie ręcznym"));
    connect(groupChange, &QAction::triggered, this, [this] {
        if (auto* reg = qobject_cast<RegisterTab*>(registerPage_))
            reg->groupChange();
    });
    hiddenPopup->addAction(groupChange);
}

void MainWindow::buildWorkspace()
{
    clientList_ = new ClientListPanel(this);
    commands_.insert(QStringLiteral("Dodaj klienta"), clientList_->addAction_);
    commands_.insert(QStringLiteral("Wyszukaj klienta"), clientList_->searchAction);
    commands_.insert(QStringLiteral("Zresetuj filtr"), clientList_->resetAction);
    commands_.insert(QStringLiteral("Usuń klienta"), clientList_->hideClientAction);
    commands_.insert(QStringLiteral("Przywróć klienta"), clientList_->restoreClientAction);

    connect(clientList_->addAction_, &QAction::triggered, this, [this] {
        AddClientDialog dialog(db_, this);
        if (dialog.exec() == QDialog::Accepted)
            addClientDone(dialog.newClientId());
    });
    connect(clientList_->searchAction, &QAction::triggered, this, [this] {
        SearchClientDialog dialog(this);
        if (dialog.exec() == QDialog::Accepted)
            searchClients(dialog.text());
    });
    connect(clientList_->resetAction, &QAction::triggered, this, [this] { resetFilter(); });
    connect(clientList_->hideClientAction, &QAction::triggered, this, [this] {
        if (Questions::yes(this, qs(app::texts::kAskHide)))
            hideCurrentClient();
    });
    connect(clientList_->restoreClientAction, &QAction::triggered, this, [this] { restoreCurrentClient(); });
    connect(clientList_, &ClientListPanel::currentClientChanged, this, [this](qint64 id) { selectClient(id); });
    connect(clientList_, &ClientListPanel::cellClicked, this, [this] {
        if (tabs_->currentIndex() != 0)
            tabs_->setCurrentIndex(0);
    });

    workspace_ = new QWidget(this);
    header_ = new HeaderLine(workspace_);

    figuresBar_ = new FiguresBar(db_, *scope_, workspace_);
    // "Przelicz": every view shows the recalculated farm-year.
    connect(figuresBar_, &FiguresBar::recalculated, this, [this] { scope_->reread(); });
    connect(figuresBar_, &FiguresBar::stateChanged, this, [this] { refreshStaleMarks(); });

    tabs_ = new QTabWidget(workspace_);
    farmInfo_ = new FarmInfoTab(db_, tabs_);
    tabs_->addTab(farmInfo_, QStringLiteral("Informacje o gospodarstwie"));
    Workspace::Pages pages = Workspace::build(db_, *scope_, tabs_);
    fertilizerTabs_ = pages.fertilizers;
    naturalPage_ = pages.natural;
    contractsPage_ = pages.contracts;
    registerPage_ = pages.registerPage;
    herdTab_ = pages.herd;
    for (auto* a : pages.commands) {
        const QString key = a->text().isEmpty() ? a->toolTip() : a->text();
        if (!commands_.contains(key))
            commands_.insert(key, a);
    }

    connect(farmInfo_, &FarmInfoTab::yearChanged, this, [this](qint64 y) { onYearChanged(y); });
    // The herd import stored the period start: the farm tab shows the stored record and period.
    connect(herdTab_, &HerdTab::periodStartStored, this, [this](qint64 id) {
        if (current_ && current_->id == id && !farmInfo_->isEditing())
            farmInfo_->setClient(app::loadClient(db_, id));
    });
    connect(farmInfo_, &FarmInfoTab::saved, this, [this](qint64 id) {
        // The list line shows the stored name; the list itself stays as it is (this may run
        // while the list is moving to another client).
        if (const auto stored = app::loadClient(db_, id)) {
            clientList_->updateClient(*stored);
            if (current_ && current_->id == id) {
                current_ = stored;
                updateHeader();
            }
        }
    });
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int i) { onTabChanged(i); });
    for (const QString& name : kPanelsWritten)
        watchPanelLayout(findChild<QWidget*>(name));

    auto* wsLayout = new QVBoxLayout(workspace_);
    wsLayout->setContentsMargins(0, 0, 0, 0);
    wsLayout->addWidget(header_);
    wsLayout->addWidget(figuresBar_);
    wsLayout->addWidget(tabs_);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(clientList_);
    splitter->addWidget(workspace_);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({320, 1000});
    setCentralWidget(splitter);

    hideList_ = new QToolButton(this);
    hideList_->setObjectName(QStringLiteral("hideClientList"));
    hideList_->setToolTip(QStringLiteral("Ukryj rejestr klientów"));
    hideList_->setText(QStringLiteral("«"));
    hideList_->setFixedSize(28, 24);
    connect(hideList_, &QToolButton::clicked, this, [this] {
        clientList_->setVisible(!clientList_->isVisible());
        hideList_->setVisible(clientList_->isVisible());
    });
    placeHideButton();
}

void MainWindow::showClientRegister()
{
    workspace_->setVisible(true);
    clientList_->setVisible(true);
    hideList_->setVisible(true);
    hideList_->raise();
    clientList_->searchBox()->setPlaceholderText(QStringLiteral("Wprowadź nazwę klienta"));
}

void MainWindow::placeHideButton()
{
    if (hideList_)
        hideList_->move(10, height() - 127);
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    placeHideButton();
}

void MainWindow::reloadClients(qint64 preferId)
{
    app::ClientFilter f = filter_ == Filter::Visible  ? app::ClientFilter::visible()
                          : filter_ == Filter::Search ? app::ClientFilter::search(ss(searchText_))
                                                      : app::ClientFilter::all();
    const auto rows = app::listClients(db_, f);
    qint64 target = 0;
    for (const auto& r : rows)
        if (r.id == preferId)
            target = r.id;
    if (target == 0 && !rows.empty())
        target = rows.front().id;
    clientList_->setClients(rows, target);
    refreshStaleMarks();
    selectClient(target);
}

void MainWindow::refreshStaleMarks()
{
    QSet<qint64> stale;
    try {
        for (const auto id : plan::clientsWithStaleFigures(db_))
            stale.insert(id);
    } catch (const std::exception&) {
        return; // read again at the next change
    }
    clientList_->setStaleClients(stale);
}

void MainWindow::selectClient(qint64 id)
{
    if (current_ && current_->id == id)
        return;
    // Leaving a client whose record is being edited stores the edit first; an edit the client
    // rule refuses (its message shown) is dropped, as the list has already moved on.
    if (farmInfo_->isEditing() && !farmInfo_->save())
        farmInfo_->discard();
    if (tabs_->currentIndex() != 0) {
        previousTab_ = 0;
        const QSignalBlocker block(tabs_);
        tabs_->setCurrentIndex(0);
    }
    current_ = id ? app::loadClient(db_, id) : std::nullopt;
    farmInfo_->setClient(current_);
    if (!current_) {
        scope_->set({});
        updateHeader();
    }
}

void MainWindow::onYearChanged(qint64 yearId)
{
    if (!current_) {
        scope_->set({});
        updateHeader();
        return;
    }
    scope_->set({current_->id, yearId});
    updateHeader();
}

void MainWindow::updateHeader()
{
    if (!current_ || current_->id == 0) {
        header_->clear();
        return;
    }
    // Year and number always whole; the name is cut short when the window is narrow.
    const QString year = farmInfo_->yearBox()->currentText();
    header_->set(qs(app::headerYearAndNumber(ss(year), current_->code)).toUpper(),
                 qs(current_->name).toUpper());
}

QString MainWindow::headerText() const
{
    return header_->text();
}

QString MainWindow::statusText() const
{
    return status_->text();
}

bool MainWindow::settleFarmInfoEdit()
{
    if (!farmInfo_->isEditing())
        return true;
    const QString question =
        QStringLiteral("Zmieniono dane w zakładce \"Informacje o gospodarstwie\". Zapisać zmiany?");
    if (!Questions::yes(this, question)) {
        farmInfo_->discard();
        return true;
    }
    // Refused by the client rule (its message shown): the edit is kept for completing.
    return farmInfo_->save();
}

void MainWindow::onTabChanged(int index)
{
    if (previousTab_ == 0 && index != 0 && !settleFarmInfoEdit()) {
        // Back to the tab, the edit kept for completing.
        const QSignalBlocker block(tabs_);
        tabs_->setCurrentIndex(0);
        return;
    }
    previousTab_ = index;
    QWidget* page = tabs_->widget(index);
    if (page == fertilizerTabs_->parentWidget() || page == fertilizerTabs_)
        fertilizerTabs_->setCurrentIndex(0);
    Workspace::focusMainGrid(page);
}

void MainWindow::updateWorkspaceEnabled()
{
    const bool any = app::anyClient(db_);
    tabs_->setEnabled(any);
    printsAction_->setEnabled(any);
}

void MainWindow::addClientDone(qint64 newId)
{
    reloadClients(newId);
    if (clientList_->currentId() != newId) {
        // A search or the visible filter may hide the new client: show the visible list.
        filter_ = Filter::Visible;
        reloadClients(newId);
    }
    updateWorkspaceEnabled();
    tabs_->setCurrentIndex(0);
}

void MainWindow::searchClients(const QString& text)
{
    filter_ = Filter::Search;
    searchText_ = text.toUpper();
    reloadClients(0);
}

void MainWindow::resetFilter()
{
    filter_ = showHiddenAction_->isChecked() ? Filter::All : Filter::Visible;
    searchText_.clear();
    reloadClients(clientList_->currentId());
}

void MainWindow::setShowHidden(bool show)
{
    if (showHiddenAction_->isChecked() != show) {
        showHiddenAction_->setChecked(show); // comes back here through toggled
        return;
    }
    filter_ = show ? Filter::All : Filter::Visible;
    reloadClients(clientList_->currentId());
}

void MainWindow::hideCurrentClient()
{
    const qint64 id = clientList_->currentId();
    if (!id)
        return;
    app::hideClient(db_, id);
    current_.reset();
    reloadClients(id);
}

void MainWindow::restoreCurrentClient()
{
    const qint64 id = clientList_->currentId();
    if (!id)
        return;
    app::restoreClient(db_, id);
    current_.reset();
    reloadClients(id);
}

void MainWindow::askAndClose()
{
    close();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Every way out (the menu command, the close box, the system's close) asks the same: first
    // whether to close at all, then about an unsaved edit of the farm information as leaving its
    // tab does.
    if (!Questions::yes(this, QStringLiteral("Czy na pewno chcesz zamknąć program?")) || !settleFarmInfoEdit()) {
        event->ignore();
        return;
    }
    saveLayout();
    event->accept();
}

void MainWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        restoreLayout();
}

namespace {

bool readInt(const QSettings& ini, const QString& key, int& out)
{
    const QVariant v = ini.value(key);
    if (!v.isValid())
        return false;
    bool ok = false;
    out = v.toString().trimmed().toInt(&ok);
    return ok;
}

} // namespace

void MainWindow::restoreLayout()
{
    try {
        {
            QSettings grids(options_.grids, QSettings::IniFormat);
            for (auto* grid : findChildren<DataGrid*>())
                if (kPersistedGrids.contains(grid->objectName()))
                    grid->restoreLayout(grids);
        }
        QSettings panels(options_.panels, QSettings::IniFormat);
        for (const QString& name : kPanelsRead) {
            auto* panel = findChild<QWidget*>(name);
            int w = 0;
            int h = 0;
            if (!readInt(panels, name + QStringLiteral("/width"), w) ||
                !readInt(panels, name + QStringLiteral("/height"), h))
                return; // the first missing or bad value stops the block
            if (panel)
                applyPanelSize(panel, w, h);
        }
        auto* panel3 = findChild<QWidget*>(QStringLiteral("Panel3"));
        auto* panel6 = findChild<QWidget*>(QStringLiteral("Panel6"));
        auto* panel10 = findChild<QWidget*>(QStringLiteral("Panel10"));
        // Halves of the page and of Panel6 as they are when the register tab is shown.
        if (panel3 && registerPage_)
            requestSplitterPart(panel3, [page = registerPage_] { return page->height() / 2; });
        if (panel10 && panel6)
            requestSplitterPart(panel10, [panel6] { return panel6->width() / 2; });
    } catch (...) {
        // A failure here changes nothing and is not reported.
    }
}

void MainWindow::saveLayout()
{
    try {
        {
            QSettings grids(options_.grids, QSettings::IniFormat);
            for (auto* grid : findChildren<DataGrid*>())
                if (kPersistedGrids.contains(grid->objectName()))
                    grid->saveLayout(grids);
        }
        QSettings panels(options_.panels, QSettings::IniFormat);
        // Never a size below a panel's minimum, nor the size of a panel never laid out.
        for (const QString& name : kPanelsWritten) {
            if (auto* panel = findChild<QWidget*>(name)) {
                std::optional<QSize> stored;
                int w = 0;
                int h = 0;
                if (readInt(panels, name + QStringLiteral("/width"), w) &&
                    readInt(panels, name + QStringLiteral("/height"), h))
                    stored = QSize(w, h);
                const QSize size = panelSizeToStore(panel, stored);
                panels.setValue(name + QStringLiteral("/width"), size.width());
                panels.setValue(name + QStringLiteral("/height"), size.height());
            }
        }
        panels.sync();
    } catch (...) {
        // Failures to write the layout are ignored.
    }
}

} // namespace zentrix::gui
