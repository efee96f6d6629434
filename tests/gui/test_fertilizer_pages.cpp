// The pages " Nawozy naturalne " and "Składowanie nawozów naturalnych" over a small farm.

#include "gui_support.h"

#include "app/FarmScope.h"
#include "herd/CoefficientCatalogueDialog.h"
#include "herd/NaturalFertilizerPage.h"
#include "herd/StorageCoefficientPages.h"
#include "herd/StoragePage.h"
#include "widgets/DataGrid.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace zentrix;
using namespace zentrix::gui;
using namespace zentrix::gui::testing;
using herd::StorageField;

class FertilizerPagesTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    std::unique_ptr<store::Database> db;
    app::FarmYear farm;

private slots:
    void init()
    {
        db = openShippedCopy(dir);
        QVERIFY(db);
        farm = addFarm(*db, 2);
    }

    void cleanup() { db.reset(); }

    void generationFillsTheListAndMarksTheStorageOutOfDate()
    {
        // Dairy cows on deep litter: 100 t of manure with 500 kg N.
        db->exec("INSERT INTO t_obrot_stada (id_info, id_year, id_type_animal, gl_ob_col_sr, gl_ob_prod_og, "
                 "gl_ob_og_v_naw) VALUES (?1, ?2, 3, 10, 100, 500)",
                 farm.clientId, farm.yearId);
        FarmScope scope;
        NaturalFertilizerPage natural(*db, scope);
        StoragePage storage(*db, scope);
        connect(&natural, &NaturalFertilizerPage::generated, &storage, &StoragePage::markOutOfDate);
        scope.set(farm);
        QVERIFY(natural.grid()->rows().isEmpty());
        QVERIFY(!storage.saveButton()->isEnabled());

        Answers answers;
        answers.answer = false;
        natural.generateAction()->trigger();
        QCOMPARE(answers.asked, QStringList{QStringLiteral("Czy naprawdę chcesz liczyć obornik w gospodarstwie?")});
        QVERIFY(natural.grid()->rows().isEmpty());
        QVERIFY(!storage.saveButton()->isEnabled());

        answers.answer = true;
        natural.generateAction()->trigger();
        QCOMPARE(natural.grid()->rows().size(), 3); // 40001, 40002 and the manure item
        const auto* item = [&]() -> const GridRow* {
            for (const auto& r : natural.grid()->rows())
                if (r.value(QStringLiteral("name")).toString().startsWith(QStringLiteral("Obornik z obory głębokiej")))
                    return &r;
            return nullptr;
        }();
        QVERIFY(item);
        QCOMPARE(natural.grid()->cellText(item->id, QStringLiteral("col_Azot_tn")), QStringLiteral("5,00"));
        QCOMPARE(natural.grid()->footerText(QStringLiteral("col_natural")), QStringLiteral("100,00"));
        QCOMPARE(natural.grid()->footerText(QStringLiteral("col_azot")), QStringLiteral("500,00"));
        QVERIFY(storage.saveButton()->isEnabled());
        natural.resize(1300, 400);
        natural.show();
        QVERIFY(saveScreenshot(&natural, QStringLiteral("natural-page-generated.png")));

        // Deleting an entry no application uses.
        natural.grid()->setCurrentRowId(item->id);
        answers.asked.clear();
        natural.deleteAction()->trigger();
        QCOMPARE(answers.asked, QStringList{QStringLiteral("Czy na pewno chcesz usunąć informacje?")});
        QCOMPARE(natural.grid()->rows().size(), 2);

        natural.resize(1300, 400);
        natural.show();
        QVERIFY(saveScreenshot(&natural, QStringLiteral("natural-page.png")));
    }

    void aContentTheCatalogueLacksShowsBrakDanychInTheFarmsList()
    {
        // Slurry 14001: its catalogue row has no P, K2O, MgO or Ca; the list holds 0 in their place.
        db->exec("INSERT INTO t_list_natural (id, id_info, id_year, name, col_natural, col_Azot_tn, "
                 "col_P2O5, col_K2O, col_Mg, col_CaO) VALUES (14001, ?1, ?2, 'Gnojowica', 100, 3, 0, 0, 0, 0)",
                 farm.clientId, farm.yearId);
        FarmScope scope;
        NaturalFertilizerPage natural(*db, scope);
        scope.set(farm);
        QCOMPARE(natural.grid()->rows().size(), 1);
        const qint64 row = natural.grid()->rows().first().id;
        for (const char* column : {"col_P2O5", "col_K2O", "col_Mg", "col_CaO"})
            QCOMPARE(natural.grid()->cellStyle(row, QString::fromLatin1(column)).text.value_or(QString()),
                     QStringLiteral("brak danych"));
        QVERIFY(!natural.grid()->cellStyle(row, QStringLiteral("col_Azot_tn")).text);
        natural.resize(1300, 300);
        natural.show();
        QVERIFY(saveScreenshot(&natural, QStringLiteral("natural-page-unknown-contents.png")));
    }

    void storageSizingOfOneDeepLitterRow()
    {
        // 10 dairy cows on deep litter, 1 DJP each, 2 m2 of slab per DJP.
        db->exec("UPDATE t_container_volume_coef SET coef_po = 2.0 WHERE id = 1");
        db->exec("INSERT INTO t_obrot_stada (id_info, id_year, id_type_animal, gl_ob_col_sr) VALUES (?1, ?2, 3, 10)",
                 farm.clientId, farm.yearId);
        FarmScope scope;
        StoragePage page(*db, scope);
        scope.set(farm);
        page.resize(1300, 1000);
        page.show();
        QTest::qWait(20);
        QCOMPARE(page.edit(StorageField::W)->text(), QStringLiteral("2")); // proposed on showing

        Answers answers;
        page.check(StorageField::Chk1)->setChecked(true);
        QTest::keyClicks(page.edit(StorageField::U1), QStringLiteral("50"));
        QTest::keyClick(page.edit(StorageField::U1), Qt::Key_Return); // the answer is taken when confirmed
        QCOMPARE(page.edit(StorageField::U2)->text(), QStringLiteral("50"));
        QVERIFY(page.saveButton()->isEnabled());
        page.saveButton()->click();
        QVERIFY2(answers.shown.isEmpty(), qPrintable(answers.shown.join(QLatin1Char('\n'))));
        QVERIFY(!page.saveButton()->isEnabled());
        DataGrid* r = page.results();
        QCOMPARE(r->cellText(1, QStringLiteral("c0")), QStringLiteral("10,00"));
        QCOMPARE(r->cellText(1, QStringLiteral("c2")), QStringLiteral("35,00"));
        QCOMPARE(r->cellText(1, QStringLiteral("c3")), QStringLiteral("10,00"));
        QCOMPARE(r->cellText(1, QStringLiteral("c4")), QStringLiteral("5,00"));
        QCOMPARE(page.periodValue(0)->text(), QStringLiteral("2,08"));
        QVERIFY(saveScreenshot(&page, QStringLiteral("storage-page.png")));

        // A height of 0 is refused and nothing is computed.
        page.edit(StorageField::W)->clear();
        QTest::keyClicks(page.edit(StorageField::W), QStringLiteral("0"));
        page.saveButton()->click();
        QCOMPARE(answers.shown,
                 QStringList{QStringLiteral("Wysokość składowania obornika na płycie nie może wynosić 0. Zasugerowano 2m")});
        QCOMPARE(r->cellText(1, QStringLiteral("c4")), QStringLiteral("5,00"));
    }

    // A value is checked when its box is left: the message names the field, the focus stays and
    // nothing typed after it goes elsewhere or is stored.
    void aBadAnswerKeepsTheFocusAndStoresNothing()
    {
        FarmScope scope;
        StoragePage page(*db, scope);
        scope.set(farm);
        page.resize(1300, 1000);
        page.show();
        QVERIFY(QTest::qWaitForWindowActive(&page));
        page.saveButton()->click(); // the row with its proposed height of 2 m
        QCOMPARE(db->scalar<double>("SELECT W FROM t_plita_obornika WHERE id_info = ?1", farm.clientId).value_or(-1), 2.0);

        Answers answers;
        QLineEdit* height = page.edit(StorageField::W);
        QLineEdit* run = page.edit(StorageField::G2);
        const QString runBefore = run->text();
        height->setFocus();
        height->selectAll();
        QTest::keyClicks(height, QStringLiteral("-"));
        QVERIFY2(answers.shown.isEmpty(), "no message at a keystroke");
        run->setFocus(); // leaving the box
        QTest::qWait(20);
        QCOMPARE(answers.shown, QStringList{QStringLiteral("Nieprawidłowa wartość pola \"Wysokość składowania obornika "
                                                           "na płycie\": \"-\" nie jest liczbą.")});
        QCOMPARE(QApplication::focusWidget(), height);
        QCOMPARE(height->text(), QStringLiteral("-"));
        QCOMPARE(page.sizing()->get(StorageField::W), std::optional<double>(2.0)); // nothing assigned

        // What is typed next replaces the refused text in the same box.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("150"));
        QCOMPARE(height->text(), QStringLiteral("150"));
        QCOMPARE(run->text(), runBefore);

        // "Zapisz i przelicz" with a refused text stores nothing.
        height->setText(QStringLiteral("1,2,3"));
        page.saveButton()->click();
        QTest::qWait(20);
        QCOMPARE(QApplication::focusWidget(), height);
        QCOMPARE(answers.shown.size(), 2);
        QVERIFY(answers.shown.last().contains(QStringLiteral("\"Wysokość składowania obornika na płycie\"")));
        QCOMPARE(db->scalar<double>("SELECT W FROM t_plita_obornika WHERE id_info = ?1", farm.clientId).value_or(-1), 2.0);

        // A percentage out of range, named the same way.
        height->setText(QStringLiteral("2,5"));
        QTest::keyClick(height, Qt::Key_Return);
        page.edit(StorageField::U3)->setFocus();
        page.edit(StorageField::U3)->selectAll();
        QTest::keyClicks(page.edit(StorageField::U3), QStringLiteral("120"));
        height->setFocus();
        QTest::qWait(20);
        QCOMPARE(answers.shown.last(), QStringLiteral("Wartość \"120\" pola \"Zbycie gnojowicy na podstawie umów\" jest "
                                                      "poza zakresem (od 0 do 100)."));
        QCOMPARE(QApplication::focusWidget(), page.edit(StorageField::U3));
        page.edit(StorageField::U3)->setText(QStringLiteral("20"));
        page.saveButton()->click();
        QVERIFY2(answers.shown.size() == 3, qPrintable(answers.shown.join(QLatin1Char('\n'))));
        QCOMPARE(db->scalar<double>("SELECT W FROM t_plita_obornika WHERE id_info = ?1", farm.clientId).value_or(-1), 2.5);
        QCOMPARE(db->scalar<double>("SELECT U3 FROM t_plita_obornika WHERE id_info = ?1", farm.clientId).value_or(-1), 20.0);
    }

    // Answers typed but not saved are stored (and the sizing recalculated) before another client
    // or year is shown, as "Zapisz i przelicz" stores them.
    void typedAnswersAreStoredWhenTheFarmYearChanges()
    {
        db->exec("UPDATE t_container_volume_coef SET coef_po = 2.0 WHERE id = 1");
        db->exec("INSERT INTO t_obrot_stada (id_info, id_year, id_type_animal, gl_ob_col_sr) VALUES (?1, ?2, 3, 10)",
                 farm.clientId, farm.yearId);
        const app::FarmYear other = addFarm(*db, 2);
        FarmScope scope;
        StoragePage page(*db, scope);
        scope.set(farm);
        page.resize(1300, 1000);
        page.show();
        QVERIFY(QTest::qWaitForWindowActive(&page));
        Answers answers;
        page.check(StorageField::Chk1)->setChecked(true);
        page.edit(StorageField::U1)->setFocus();
        QTest::keyClicks(page.edit(StorageField::U1), QStringLiteral("50")); // still in its box

        scope.set(other);
        QVERIFY2(answers.shown.isEmpty(), qPrintable(answers.shown.join(QLatin1Char('\n'))));
        auto st = db->prepare("SELECT chk_1, U1, U2, W, X1_13 FROM t_plita_obornika WHERE id_info = ?1 AND id_year = ?2");
        st.bindAll(farm.clientId, farm.yearId);
        QVERIFY(st.step());
        QCOMPARE(st.getInt(0), 1);
        QCOMPARE(st.getDouble(1), 50.0);
        QCOMPARE(st.getDouble(2), 50.0);
        QCOMPARE(st.getDouble(3), 2.0);
        QCOMPARE(st.getDouble(4), 5.0); // 20 m2 at 2 m, half under contracts
        QVERIFY(page.edit(StorageField::U1)->text().isEmpty()); // the other farm's answers

        // Back on the first farm: its answers as stored, nothing to save.
        scope.set(farm);
        QCOMPARE(page.edit(StorageField::U1)->text(), QStringLiteral("50"));
        QVERIFY(!page.saveButton()->isEnabled());
    }

    // The shipped reference data has no slurry coefficient for pigs, so the tank holds the herd's
    // own slurry production; where that is missing too (a type without its production per head),
    // the slurry tank is "brak danych", never 0, and the page names the missing value.
    void aResultWithoutItsCoefficientShowsBrakDanych()
    {
        db->exec("INSERT INTO t_obrot_stada (id_info, id_year, id_type_animal, pl_ob_col_sr, bz_col_sr, "
                 "pl_ob_g_prod_og, bz_prod_og) VALUES (?1, ?2, 15, 20, 86.77, 38, NULL)",
                 farm.clientId, farm.yearId);
        db->exec("UPDATE t_type_animal SET bz_gpo_sz = NULL WHERE id = 15");
        FarmScope scope;
        StoragePage page(*db, scope);
        scope.set(farm);
        page.resize(1300, 1000);
        page.show();
        QTest::qWait(20);
        Answers answers;
        page.saveButton()->click();
        QVERIFY2(answers.shown.isEmpty(), qPrintable(answers.shown.join(QLatin1Char('\n'))));
        DataGrid* r = page.results();
        for (const char* column : {"c3", "c4"}) {
            QCOMPARE(r->cellText(3, QLatin1String(column)), QStringLiteral("brak danych"));
            QCOMPARE(r->cellStyle(3, QLatin1String(column)).background, QColor(255, 204, 204));
        }
        QVERIFY(r->cellText(1, QStringLiteral("c3")) != QStringLiteral("brak danych")); // the slab is computed
        QCOMPARE(r->cellText(3, QStringLiteral("c2")).isEmpty(), false);
        QCOMPARE(page.periodValue(2)->text(), QStringLiteral("brak danych"));
        QVERIFY(page.missingNote()->isVisible());
        // Named as the adviser finds it, no table or column names of the database.
        const QString note = page.missingNote()->text();
        QVERIFY2(note.contains(QStringLiteral("Katalog współczynników do obliczania nawozów naturalnych → "
                                              "Rodzaje zwierząt → Rodzaj zwierząt \"Knury\"")),
                 qPrintable(note));
        // The liquid-manure tank holds the herd's own production, and the page says so.
        QVERIFY(page.methodNote()->isVisible());
        QVERIFY2(page.methodNote()->text().startsWith(QStringLiteral("Zbiorniki na gnojówkę i gnojowicę: ")),
                 qPrintable(page.methodNote()->text()));
        QVERIFY2(!note.contains(QStringLiteral("t_container_volume_coef")) && !note.contains(QStringLiteral("coef_")),
                 qPrintable(note));
        QVERIFY(!db->scalar<double>("SELECT X1_12 FROM t_plita_obornika WHERE id_info = ?1", farm.clientId).has_value());
        QVERIFY(saveScreenshot(&page, QStringLiteral("storage-missing.png")));

        // "Otwórz katalog" opens the coefficient catalogue on the page and the row of the value.
        QVERIFY(page.openCatalogueButton()->isVisible());
        bool opened = false;
        whenModal<CoefficientCatalogueDialog>([&](CoefficientCatalogueDialog& d) {
            opened = true;
            QCOMPARE(d.pages()->currentIndex(), 0); // the animal types
        });
        page.openCatalogueButton()->click();
        QVERIFY(opened);
    }
};

QTEST_MAIN(FertilizerPagesTest)
#include "test_fertilizer_pages.moc"
