// The pages " Nawozy naturalne " and "Składowanie nawozów naturalnych" over a small farm.

#include "gui_support.h"

#include "app/FarmScope.h"
#include "herd/NaturalFertilizerPage.h"
#include "herd/StoragePage.h"
#include "widgets/DataGrid.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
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
};

QTEST_MAIN(FertilizerPagesTest)
#include "test_fertilizer_pages.moc"
