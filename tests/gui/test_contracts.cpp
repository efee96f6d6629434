// The contract tab and the contract window: lines of a new contract attach on save and vanish when
// the window is closed, the fertilizer drop-down offers what is left, refused quantities are
// named, deleting returns the quantities.

#include "gui_support.h"

#include "app/FarmScope.h"
#include "app/MainWindow.h"
#include "contracts/ContractDialog.h"
#include "contracts/ContractsPage.h"
#include "plan/balances.h"
#include "reports/ReportPreview.h"
#include "widgets/DataGrid.h"
#include "widgets/GridModel.h"
#include "widgets/GridTableView.h"

#include <QAction>
#include <QDir>
#include <QApplication>
#include <QDateEdit>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <filesystem>

using namespace zentrix;
using namespace zentrix::gui;
using namespace zentrix::gui::testing;

class ContractsTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    std::unique_ptr<store::Database> db;
    app::FarmYear fy;
    QString previousDir;
    QStringList previews; // "<title> | <file>" of every preview shown

    static bool edit(DataGrid* grid, qint64 id, const QString& field, const QString& text)
    {
        auto* model = grid->findChild<GridModel*>();
        return model && model->setData(model->index(model->rowOf(id), model->columnOf(field)), text, Qt::EditRole);
    }

    void addNatural(std::int64_t id, const char* name, double quantity)
    {
        db->exec("INSERT INTO t_list_natural (id, id_info, id_year, name, col_natural, col_Azot_tn) "
                 "VALUES (?3, ?1, ?2, ?4, ?5, 5.2)",
                 fy.clientId, fy.yearId, id, name, quantity);
        plan::recalcNn(*db, fy, id);
    }

    double saldo(std::int64_t id)
    {
        return db->scalar<double>("SELECT saldo FROM t_list_natural WHERE id = ?1 AND id_info = ?2", id, fy.clientId)
            .value_or(-1);
    }

    std::int64_t count(const char* sql) { return db->scalar<std::int64_t>(sql).value_or(-1); }

private slots:
    void init()
    {
        db = openShippedCopy(dir);
        QVERIFY(db);
        fy = addFarm(*db);
        addNatural(11001, "Obornik bydlęcy", 30);
        addNatural(14001, "Gnojowica świńska", 12);
        addNatural(13001, "Gnojówka", 0);
        // The printed contract: the shipped report pairs in the working folder, previews recorded.
        const std::filesystem::path work = dir.path().toStdString();
        std::filesystem::remove_all(work / "reports");
        std::filesystem::copy(ZENTRIX_REPORTS_SOURCE, work / "reports", std::filesystem::copy_options::recursive);
        previousDir = QDir::currentPath();
        QDir::setCurrent(dir.path());
        previews.clear();
        Previews::instance().show = [this](QWidget*, const std::vector<render::RenderedReport>& r, const QString& f) {
            for (const auto& one : r)
                previews << one.title + QStringLiteral(" | ") + f;
        };
    }

    void cleanup()
    {
        QDir::setCurrent(previousDir);
        db.reset();
    }

    void aContractWithTwoLinesIsSavedAndTheBalancesFall()
    {
        FarmScope scope;
        scope.set(fy);
        ContractsPage page(*db, scope);
        page.resize(1100, 400);
        QSignalSpy changed(&page, &ContractsPage::contractsChanged);
        QVERIFY(page.printCommand()->isEnabled());
        QCOMPARE(page.printCommand()->toolTip(), QStringLiteral("Drukuj umowę"));
        Answers answers;
        bool ran = false;
        page.showDialog = [&](ContractDialog& d) {
            ran = true;
            QCOMPARE(d.windowTitle(), QStringLiteral("Umowa"));
            d.show();
            QTest::keyClicks(d.field(QStringLiteral("nom_contract")), QStringLiteral("u/7/2025"));
            QCOMPARE(d.field(QStringLiteral("nom_contract"))->text(), QStringLiteral("U/7/2025"));
            // Capitals also when the text arrives without typing: the core stores the name in capitals.
            d.field(QStringLiteral("name_client"))->setText(QStringLiteral("nowak żaneta"));
            d.field(QStringLiteral("adr_client"))->setText(QStringLiteral("Wola Mała 5, 21-100 Lubartów"));
            d.field(QStringLiteral("ident_saller"))->setText(QStringLiteral("ABC123456"));
            d.field(QStringLiteral("ident_client"))->setText(QStringLiteral("XYZ654321"));
            d.settlementField()->setPlainText(QStringLiteral("gotówką przy odbiorze"));
            d.dateField()->setDate(QDate(2025, 3, 14));

            d.addLineAction()->trigger();
            const auto first = d.lines()->currentRowId();
            QVERIFY(first);
            QCOMPARE(d.lines()->cellText(*first, QStringLiteral("sale_data_beg")), QStringLiteral("01.07.2024"));
            QCOMPARE(d.lines()->cellText(*first, QStringLiteral("sale_data_end")), QStringLiteral("30.06.2025"));
            // The drop-down offers only what has something left, in Polish order.
            std::unique_ptr<QMenu> menu(d.fertilizerMenu(*first));
            QStringList offered;
            for (QAction* a : menu->actions())
                offered << a->text();
            QCOMPARE(offered, (QStringList{QStringLiteral("Gnojowica świńska  (12)"),
                                           QStringLiteral("Obornik bydlęcy  (30)")}));
            menu->actions().at(1)->trigger();
            QCOMPARE(d.lines()->cellText(*first, QStringLiteral("naw_name")), QStringLiteral("Obornik bydlęcy"));
            QCOMPARE(d.lines()->cellText(*first, QStringLiteral("col_naw")), QStringLiteral("30"));
            QCOMPARE(d.lines()->cellText(*first, QStringLiteral("col_N")), QStringLiteral("5,2"));

            // A quantity above what is left is refused and named by its label.
            QVERIFY(edit(d.lines(), *first, QStringLiteral("col_naw"), QStringLiteral("31")));
            QCOMPARE(answers.shown.size(), 1);
            QVERIFY2(answers.shown.last().contains(QStringLiteral("\"Ilość (t/m3)\"")), qPrintable(answers.shown.last()));
            QCOMPARE(d.lines()->cellText(*first, QStringLiteral("col_naw")), QStringLiteral("30"));
            QVERIFY(edit(d.lines(), *first, QStringLiteral("col_naw"), QStringLiteral("12,5")));
            QCOMPARE(answers.shown.size(), 1);

            d.addLine();
            const auto second = d.lines()->currentRowId();
            QVERIFY(second && *second != *first);
            d.chooseFertilizer(*second, 14001);
            // Nothing is taken from the balance before the contract is saved.
            QCOMPARE(saldo(11001), 30.0);
            QTest::qWait(20);
            QVERIFY(saveScreenshot(&d, QStringLiteral("contract-window.png")));
            d.saveAndCloseButton()->click();
            QVERIFY(!d.isVisible());
        };
        page.addCommand()->trigger();
        QVERIFY(ran);
        QVERIFY(changed.count() > 0);

        QCOMPARE(saldo(11001), 17.5);
        QCOMPARE(saldo(14001), 0.0);
        QCOMPARE(count("SELECT count(*) FROM t_contract_detail WHERE id_contract < 0"), 0);
        const auto ids = page.grid()->shownRowIds();
        QCOMPARE(ids.size(), 1);
        QCOMPARE(page.grid()->cellText(ids[0], QStringLiteral("nom_contract")), QStringLiteral("U/7/2025"));
        QCOMPARE(page.grid()->cellText(ids[0], QStringLiteral("data_contract")), QStringLiteral("14.03.2025"));
        QCOMPARE(page.grid()->cellText(ids[0], QStringLiteral("name_client")), QStringLiteral("NOWAK ŻANETA"));
        page.show();
        QTest::qWait(20);
        QVERIFY(saveScreenshot(&page, QStringLiteral("contracts-tab.png")));

        // "Drukuj umowę" previews the current contract, named by its number.
        page.grid()->setCurrentRowId(ids[0]);
        const auto shownBefore = answers.shown.size();
        page.printCommand()->trigger();
        QCOMPARE(previews.size(), 1);
        QVERIFY2(previews.first().endsWith(QStringLiteral("(2025) Umowa NrU_7_2025.pdf")), qPrintable(previews.first()));
        QCOMPARE(answers.shown.size(), shownBefore);

        // Deleting asks; No keeps it, Yes returns the quantities.
        answers.answer = false;
        page.deleteCommand()->trigger();
        QCOMPARE(answers.asked.last(), QStringLiteral("Czy na pewno chcesz usunąć rekord z tabeli?"));
        QCOMPARE(page.grid()->shownRowIds().size(), 1);
        answers.answer = true;
        page.deleteCommand()->trigger();
        QVERIFY(page.grid()->shownRowIds().isEmpty());
        QCOMPARE(saldo(11001), 30.0);
        QCOMPARE(saldo(14001), 12.0);
    }

    void aNewContractGetsItsLinesFromVisibleButtonsOrTheMenuOfTheEmptyGrid()
    {
        FarmScope scope;
        scope.set(fy);
        ContractsPage page(*db, scope);
        Answers answers;
        bool ran = false;
        page.showDialog = [&](ContractDialog& d) {
            ran = true;
            d.resize(1366 * 3 / 4, 620);
            d.show();
            QVERIFY(QTest::qWaitForWindowExposed(&d));
            QVERIFY(d.lines()->shownRowIds().isEmpty());
            QVERIFY(d.addLineButton()->isVisible());
            QCOMPARE(d.addLineButton()->text(), QStringLiteral("Dodaj"));
            QVERIFY(d.deleteLineButton()->isVisible());
            QVERIFY(!d.deleteLineButton()->isEnabled());

            // Saving with no line is refused with a message; the window stays open.
            d.field(QStringLiteral("nom_contract"))->setText(QStringLiteral("1/2025"));
            d.saveAndCloseButton()->click();
            QVERIFY(d.isVisible());
            QCOMPARE(answers.shown.size(), 1);
            QVERIFY2(answers.shown.last().contains(QStringLiteral("nie ma żadnej pozycji")),
                     qPrintable(answers.shown.last()));
            QCOMPARE(count("SELECT count(*) FROM t_contract"), 0);

            // The pop-up menu of the empty grid offers "Dodaj".
            QStringList offered;
            QTimer::singleShot(0, [&] {
                auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                QVERIFY(menu);
                for (QAction* a : menu->actions())
                    offered << a->text() + (a->isEnabled() ? QString() : QStringLiteral(" (wyłączone)"));
                for (QAction* a : menu->actions())
                    if (a->text() == QStringLiteral("Dodaj")) {
                        menu->hide();
                        a->trigger();
                    }
            });
            QWidget* view = d.lines()->view();
            emit view->customContextMenuRequested(QPoint(20, 20));
            QCOMPARE(offered, (QStringList{QStringLiteral("Dodaj"), QStringLiteral("Usuń (wyłączone)")}));
            QCOMPARE(d.lines()->shownRowIds().size(), 1);
            QVERIFY(d.deleteLineButton()->isEnabled());

            // The visible button adds the next line.
            QTest::mouseClick(d.addLineButton(), Qt::LeftButton);
            const auto ids = d.lines()->shownRowIds();
            QCOMPARE(ids.size(), 2);
            d.chooseFertilizer(ids[0], 11001);
            QTest::qWait(20);
            QVERIFY(saveScreenshot(&d, QStringLiteral("contract-window-line-buttons.png")));
            // The visible delete button removes the current line after the question.
            d.lines()->setCurrentCell(ids[1], QStringLiteral("sale_data_beg"));
            QTest::mouseClick(d.deleteLineButton(), Qt::LeftButton);
            QCOMPARE(answers.asked.last(), QStringLiteral("Czy na pewno chcesz usunąć rekord z tabeli?"));
            QCOMPARE(d.lines()->shownRowIds(), QList<qint64>{ids[0]});
            d.saveAndCloseButton()->click();
            QVERIFY(!d.isVisible());
        };
        page.addCommand()->trigger();
        QVERIFY(ran);
        QCOMPARE(count("SELECT count(*) FROM t_contract"), 1);
        QCOMPARE(count("SELECT count(*) FROM t_contract_detail WHERE id_contract > 0"), 1);
        QCOMPARE(saldo(11001), 0.0);
    }

    void closingANewContractLeavesNothing()
    {
        FarmScope scope;
        scope.set(fy);
        ContractsPage page(*db, scope);
        page.showDialog = [&](ContractDialog& d) {
            d.addLine();
            d.chooseFertilizer(*d.lines()->currentRowId(), 11001);
            d.addLine();
            d.chooseFertilizer(*d.lines()->currentRowId(), 14001);
            QCOMPARE(count("SELECT count(*) FROM t_contract_detail"), 2);
            d.reject(); // the close box
        };
        page.addContract();
        QCOMPARE(count("SELECT count(*) FROM t_contract"), 0);
        QCOMPARE(count("SELECT count(*) FROM t_contract_detail"), 0);
        QCOMPARE(saldo(11001), 30.0);
        QCOMPARE(saldo(14001), 12.0);
        QVERIFY(page.grid()->shownRowIds().isEmpty());
    }

    void saleContractFromTheListStartsWithItsFertilizerAndSaveAndPrintPreviewsIt()
    {
        FarmScope scope;
        scope.set(fy);
        ContractsPage page(*db, scope);
        Answers answers;
        page.showDialog = [&](ContractDialog& d) {
            const auto lines = d.session().lines();
            QCOMPARE(lines.size(), std::size_t(1));
            QVERIFY(lines[0].contractId < 0);
            QCOMPARE(d.lines()->cellText(lines[0].id, QStringLiteral("naw_name")), QStringLiteral("Gnojowica świńska"));
            QCOMPARE(d.lines()->cellText(lines[0].id, QStringLiteral("col_naw")), QStringLiteral("12"));
            // "Zapisz i otwórz umowę do druku" saves, then previews the printed contract of this
            // contract; the window stays open.
            d.show();
            d.saveAndPrintButton()->click();
            QVERIFY(d.isVisible());
            QVERIFY2(answers.shown.isEmpty(), qPrintable(answers.shown.join(u'\n')));
            QVERIFY(d.session().header().id > 0);
            QCOMPARE(previews.size(), 1);
            QVERIFY2(previews.first().contains(QStringLiteral("Umowa Nr")), qPrintable(previews.first()));
            d.reject();
        };
        page.createForFertilizer(14001);
        QCOMPARE(saldo(14001), 0.0);
        QCOMPARE(page.grid()->shownRowIds().size(), 1);

        // A fertilizer with nothing left starts no contract.
        page.showDialog = [&](ContractDialog&) { QFAIL("the window opened"); };
        page.createForFertilizer(13001);
        QVERIFY(answers.shown.last().contains(QStringLiteral("Gnojówka")));
        QCOMPARE(count("SELECT count(*) FROM t_contract_detail WHERE id_contract < 0"), 0);
    }

    void deletingALineAsksAndRecalculates()
    {
        FarmScope scope;
        scope.set(fy);
        ContractsPage page(*db, scope);
        Answers answers;
        page.showDialog = [&](ContractDialog& d) {
            d.addLine();
            d.chooseFertilizer(*d.lines()->currentRowId(), 11001);
            d.save(2);
            QCOMPARE(saldo(11001), 0.0);
            answers.answer = false;
            d.deleteLineAction()->trigger();
            QCOMPARE(answers.asked.last(), QStringLiteral("Czy na pewno chcesz usunąć rekord z tabeli?"));
            QCOMPARE(d.lines()->shownRowIds().size(), 1);
            answers.answer = true;
            d.deleteLineAction()->trigger();
            QVERIFY(d.lines()->shownRowIds().isEmpty());
            QCOMPARE(saldo(11001), 30.0);
            d.reject();
        };
        page.addContract();
    }

    void theHiddenMainWindowEntriesOpenTheRegisterAndASaleContract()
    {
        MainWindow w(*db, nullptr,
                     {dir.filePath(QStringLiteral("grids.ini")), dir.filePath(QStringLiteral("panels.ini"))});
        QVERIFY(w.initialise());
        w.show();
        QTest::qWait(20);
        QCOMPARE(w.scope()->current(), fy);
        QAction* sale = w.command(QStringLiteral("Utwórz umowę sprzedaży"));
        QAction* registerCmd = w.command(QStringLiteral("Umowy"));
        QVERIFY(sale && registerCmd);
        QVERIFY(!sale->isVisible() && !registerCmd->isVisible());

        // On the natural list's current entry (the first: Obornik bydlęcy).
        bool seen = false;
        QTimer::singleShot(0, this, [&] {
            auto* d = qobject_cast<ContractDialog*>(QApplication::activeModalWidget());
            QVERIFY(d);
            seen = true;
            const auto lines = d->session().lines();
            QCOMPARE(lines.size(), std::size_t(1));
            QCOMPARE(lines[0].idNaw, std::optional<std::int64_t>(11001));
            QVERIFY(lines[0].contractId < 0);
            d->saveAndCloseButton()->click();
        });
        sale->trigger();
        QVERIFY(seen);
        QCOMPARE(saldo(11001), 0.0);

        seen = false;
        QTimer::singleShot(0, this, [&] {
            auto* d = qobject_cast<ContractRegisterDialog*>(QApplication::activeModalWidget());
            QVERIFY(d);
            seen = true;
            QCOMPARE(d->windowTitle(), QStringLiteral("UMOWY: KOWALSKI JAN (123456781)"));
            QCOMPARE(d->page()->grid()->shownRowIds().size(), 1);
            d->reject();
        });
        registerCmd->trigger();
        QVERIFY(seen);

        // The catalogue menu in its order, the coefficient catalogue fourth.
        QMenu* catalogues = nullptr;
        for (QAction* a : w.menuBar()->actions())
            if (a->text() == QStringLiteral("Katalogi"))
                catalogues = a->menu();
        QVERIFY(catalogues);
        QStringList entries;
        for (QAction* a : catalogues->actions())
            if (!a->isSeparator())
                entries << a->text();
        QCOMPARE(entries, (QStringList{QStringLiteral("Katalog nawozów naturalnych"),
                                       QStringLiteral("Katalog nawozów mineralnych"),
                                       QStringLiteral("Katalog grup zwierząt"),
                                       QStringLiteral("Katalog współczynników do obliczania nawozów naturalnych"),
                                       QStringLiteral("Katalog upraw"), QStringLiteral("Katalog gleb i zasobności"),
                                       QStringLiteral("Zapisz współczynniki do pliku…"),
                                       QStringLiteral("Wczytaj współczynniki z pliku…")}));
    }
};

QTEST_MAIN(ContractsTest)
#include "test_contracts.moc"
