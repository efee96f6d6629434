// The coefficient catalogue over the shipped animal types.

#include "gui_support.h"

#include "herd/CoefficientCatalogueDialog.h"
#include "herd/StorageCoefficientPages.h"
#include "widgets/DataGrid.h"
#include "widgets/GridModel.h"

#include <QAction>
#include <QCollator>
#include <QLocale>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace zentrix;
using namespace zentrix::gui;
using namespace zentrix::gui::testing;

// Each test slot starts from its own copy of the shipped database in the temporary folder, because
// init runs before every slot and reassigns db, which releases the previous test's database. No
// slot shares state with another, so their order does not matter.
class CoefficientCatalogueTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    std::unique_ptr<store::Database> db;

private slots:
    void init()
    {
        db = openShippedCopy(dir);
        QVERIFY(db);
    }

    // The UPDATE gives type 1 the deep-litter system with no figure, and gives it an open-system
    // figure while switching that system off. The grid must mark the first cell as missing and
    // leave the second blank, so the system's flag decides what is shown, not the stored value.
    void missingValuesAreMarkedAndAbsentSystemsBlank()
    {
        // A type with deep litter but no shipped figure, and one without the open system.
        db->exec("UPDATE t_type_animal SET G_c = 1, gl_ob_prod_sz = NULL, So_c = 0, So_od_prod_sz = 5 WHERE id = 1");
        CoefficientCatalogueDialog dialog(*db);
        dialog.show();
        // The short wait lets the event loop run after show, so the grid has settled on its first
        // current row before that row is checked.
        QTest::qWait(20);
        DataGrid* grid = dialog.grid();
        // Opening the catalogue makes the first shown row current, so nothing has to be selected
        // by hand.
        QCOMPARE(grid->currentRowId(), std::optional<qint64>(grid->shownRowIds().first()));
        QCOMPARE(grid->cellText(1, QStringLiteral("gl_ob_prod_sz")), QStringLiteral("brak danych"));
        QCOMPARE(grid->cellStyle(1, QStringLiteral("gl_ob_prod_sz")).background, QColor(255, 204, 204));
        QCOMPARE(grid->cellText(1, QStringLiteral("So_od_prod_sz")), QString());
        // Values the upgrade wrote (llamas) are shown with the decimal comma.
        QCOMPARE(grid->cellText(123, QStringLiteral("gl_ob_prod_sz")), QStringLiteral("7,750"));
        // Until the catalogue is opened for editing, even a shipped coefficient with a value stays
        // read-only.
        QVERIFY(!grid->isCellEditable(123, QStringLiteral("gl_ob_prod_sz")));
        QVERIFY(saveScreenshot(&dialog, QStringLiteral("coefficient-catalogue.png")));
    }

    // Shift+Alt+Backspace is the hidden command. Before it, the DJP coefficient of type 123 is
    // read-only; after it, that column accepts edits while the open-system figure stays read-only.
    void theHiddenOpenCommandMakesCoefficientsEditable()
    {
        CoefficientCatalogueDialog dialog(*db);
        dialog.show();
        QTest::qWait(20);
        DataGrid* grid = dialog.grid();
        QVERIFY(!grid->isCellEditable(123, QStringLiteral("coef_DJP")));
        QTest::keyClick(&dialog, Qt::Key_Backspace, Qt::ShiftModifier | Qt::AltModifier);
        QVERIFY(dialog.isOpened());
        QVERIFY(grid->isCellEditable(123, QStringLiteral("coef_DJP")));
        QVERIFY(!grid->isCellEditable(123, QStringLiteral("So_od_prod_sz")));
        // An edit goes straight into the type table.
        auto* model = grid->findChild<GridModel*>();
        QVERIFY(model);
        const int row = model->rowOf(123);
        // The edit goes through the grid's model, as a typed cell would, and must land in
        // t_type_animal at once. The grid then shows the stored 0.15 with three decimals and a
        // comma, "0,150".
        QVERIFY(model->setData(model->index(row, model->columnOf(QStringLiteral("coef_DJP"))), 0.15, Qt::EditRole));
        QCOMPARE(db->scalar<double>("SELECT coef_DJP FROM t_type_animal WHERE id = 123").value_or(-1), 0.15);
        QCOMPARE(grid->cellText(123, QStringLiteral("coef_DJP")), QStringLiteral("0,150"));
    }

    // Groups, and the types in a group, in Polish order: ł after l, ś after s, ż last.
    void typesAreInPolishOrderByGroupThenName()
    {
        // The dialog is never shown here: the order is read from the grid's rows as loaded.
        CoefficientCatalogueDialog dialog(*db);
        DataGrid* grid = dialog.grid();
        const QCollator polish{QLocale(QLocale::Polish, QLocale::Poland)};
        QList<QPair<QString, QString>> shown;
        for (qint64 id : grid->shownRowIds())
            shown.append({grid->findRow(id)->value(QStringLiteral("groupName")).toString(),
                          grid->findRow(id)->value(QStringLiteral("name")).toString()});
        // Every row of t_type_animal must be shown, so no type is filtered out before the order is
        // checked.
        QCOMPARE(shown.size(), int(db->scalar<std::int64_t>("SELECT count(*) FROM t_type_animal").value_or(0)));
        // The comparator compares the group names first and falls back to the type names only when
        // the groups collate equal. std::is_sorted with this strict comparison still accepts
        // neighbouring rows that are equal.
        QVERIFY(std::is_sorted(shown.begin(), shown.end(), [&](const auto& a, const auto& b) {
            if (const int g = polish.compare(a.first, b.first))
                return g < 0;
            return polish.compare(a.second, b.second) < 0;
        }));
    }

    // The visible "Edytuj współczynniki" opens the catalogue as the shortcut does; a typed
    // coefficient goes through the core setter, which refuses letters and negative numbers with
    // the coefficient's label; opened for a farm-year, closing after a change offers the
    // recalculation of its herd.
    void theEditButtonOpensAndAChangeOffersTheRecalculation()
    {
        Answers answers;
        // Every question is answered "Nie", so the recalculation offered when the dialog closes is
        // declined, and herdRecalculated must stay false.
        answers.answer = false;
        // The farm-year given here is what makes closing after a change ask about the herd.
        // Without it, no recalculation would be offered.
        CoefficientCatalogueDialog dialog(*db, nullptr, app::FarmYear{1, 10});
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Clicking the visible button must open the catalogue just as the shortcut does, then
        // disable itself so it cannot be clicked twice.
        QVERIFY(dialog.editButton()->isVisible());
        QVERIFY(!dialog.isOpened());
        dialog.editButton()->click();
        QVERIFY(dialog.isOpened());
        QVERIFY(!dialog.editButton()->isEnabled());
        DataGrid* grid = dialog.grid();
        QVERIFY(grid->isCellEditable(123, QStringLiteral("coef_DJP")));
        auto* model = grid->findChild<GridModel*>();
        QVERIFY(model);
        // The lambda hands the model raw text, as a user would type it, so parsing and checking
        // happen in the core setter rather than in the test.
        auto edit = [&](const char* field, const QString& text) {
            return model->setData(model->index(model->rowOf(123), model->columnOf(QString::fromLatin1(field))), text,
                                  Qt::EditRole);
        };
        const auto before = db->scalar<double>("SELECT coef_DJP FROM t_type_animal WHERE id = 123");
        // "abc" is refused with a message naming the coefficient's label. Next, "-1" is refused as
        // negative.
        edit("coef_DJP", QStringLiteral("abc"));
        QCOMPARE(answers.shown, QStringList{QStringLiteral(
                                    "Nieprawidłowa wartość pola \"Wsp. przelicznia na DJP\": \"abc\" nie jest liczbą.")});
        edit("coef_DJP", QStringLiteral("-1"));
        QCOMPARE(answers.shown.last(),
                 QStringLiteral("Wartość pola \"Wsp. przelicznia na DJP\" nie może być ujemna: \"-1\"."));
        // After both refusals the stored value is unchanged, and the dialog does not count them as
        // changes.
        QCOMPARE(db->scalar<double>("SELECT coef_DJP FROM t_type_animal WHERE id = 123"), before);
        QVERIFY(!dialog.coefficientsChanged());
        // The decimal comma is accepted: "0,25" is stored as 0.25, and only then does the dialog
        // report a change.
        edit("coef_DJP", QStringLiteral("0,25"));
        QCOMPARE(db->scalar<double>("SELECT coef_DJP FROM t_type_animal WHERE id = 123").value_or(-1), 0.25);
        QVERIFY(dialog.coefficientsChanged());
        dialog.close();
        // Closing asks the herd question exactly once.
        QCOMPARE(answers.asked, QStringList{QStringLiteral("Przeliczyć obrót stada?")});
        QVERIFY(!dialog.herdRecalculated());
    }

    void theStorageCoefficientsAndEquivalentsArePagesOfTheCatalogue()
    {
        Answers answers;
        // The default answer is never set here. Each question is recorded, and the test expects
        // none.
        CoefficientCatalogueDialog dialog(*db, nullptr, app::FarmYear{1, 10});
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTabWidget* pages = dialog.pages();
        // The catalogue has three pages: the animal types first, then the container coefficients
        // and the nitrogen equivalents. Each page's tab text is taken from its own title().
        QCOMPARE(pages->count(), 3);
        QCOMPARE(pages->tabText(0), QStringLiteral("Rodzaje zwierząt"));
        auto* container = qobject_cast<ContainerCoefficientPage*>(pages->widget(1));
        auto* equivalents = qobject_cast<NitrogenEquivalentPage*>(pages->widget(2));
        QVERIFY(container && equivalents);
        QCOMPARE(pages->tabText(1), container->title());
        QCOMPARE(pages->tabText(2), equivalents->title());

        pages->setCurrentIndex(1);
        QTest::qWait(20);
        // Row 2 of the container page has no shipped value for coef_ZnGce and must show "brak
        // danych".
        QCOMPARE(container->grid()->cellText(2, QStringLiteral("coef_ZnGce")), QStringLiteral("brak danych"));
        QVERIFY(saveScreenshot(&dialog, QStringLiteral("coefficient-catalogue-storage.png")));
        QVERIFY(!dialog.storageCoefficientsChanged());
        // The page has its own edit button. Clicking it is what lets the model accept the value
        // typed next.
        container->editButton()->click();
        auto* model = container->grid()->findChild<GridModel*>();
        QVERIFY(model);
        // "1,5" is stored in t_container_volume_coef as 1.5.
        QVERIFY(model->setData(model->index(model->rowOf(2), model->columnOf(QStringLiteral("coef_ZnGce"))),
                               QStringLiteral("1,5"), Qt::EditRole));
        QCOMPARE(db->scalar<double>("SELECT coef_ZnGce FROM t_container_volume_coef WHERE id = 2").value_or(-1), 1.5);
        // The caller learns that the storage sizing is out of date; the herd question is not asked
        // for a storage coefficient.
        QVERIFY(dialog.storageCoefficientsChanged());
        QVERIFY(!dialog.coefficientsChanged());
        dialog.close();
        QVERIFY(answers.asked.isEmpty());
    }
};

QTEST_MAIN(CoefficientCatalogueTest)
#include "test_herd_catalogue.moc"
