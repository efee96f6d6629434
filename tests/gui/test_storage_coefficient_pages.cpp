// The pages of the storage coefficients (t_container_volume_coef) and the nitrogen equivalents
// (t_nitr_fert_by_time): missing values shown as "brak danych", editing after "Edytuj
// współczynniki" through the core setter, refusals named by the field's label.

#include "gui_support.h"

#include "herd/StorageCoefficientPages.h"
#include "widgets/DataGrid.h"
#include "widgets/GridModel.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace zentrix;
using namespace zentrix::gui;
using namespace zentrix::gui::testing;

class StorageCoefficientPagesTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    std::unique_ptr<store::Database> db;

    static bool edit(DataGrid* grid, qint64 id, const QString& field, const QString& text)
    {
        auto* model = grid->findChild<GridModel*>();
        return model && model->setData(model->index(model->rowOf(id), model->columnOf(field)), text, Qt::EditRole);
    }

private slots:
    void init()
    {
        db = openShippedCopy(dir);
        QVERIFY(db);
    }

    void cleanup() { db.reset(); }

    void containerCoefficientsShowWhatIsMissingAndAreEditedAsTyped()
    {
        ContainerCoefficientPage page(*db, nullptr);
        page.resize(1300, 300);
        page.show();
        QTest::qWait(20);
        DataGrid* grid = page.grid();
        // The shipped row of the pigs has no slurry-tank coefficient.
        QCOMPARE(grid->cellText(2, QStringLiteral("coef_ZnGce")), QStringLiteral("brak danych"));
        QCOMPARE(grid->cellStyle(2, QStringLiteral("coef_ZnGce")).background, QColor(255, 204, 204));
        QCOMPARE(grid->cellText(1, QStringLiteral("coef_po")), QStringLiteral("14"));
        QVERIFY(grid->cellText(2, QStringLiteral("groups")).contains(QStringLiteral("Świnie")));
        QVERIFY(saveScreenshot(&page, QStringLiteral("storage-coefficients.png")));

        QVERIFY(!grid->isCellEditable(2, QStringLiteral("coef_ZnGce")));
        page.editButton()->click();
        QVERIFY(page.isOpened());
        QVERIFY(grid->isCellEditable(2, QStringLiteral("coef_ZnGce")));
        QVERIFY(!grid->isCellEditable(2, QStringLiteral("groups")));

        Answers answers;
        QSignalSpy changed(&page, &StorageCoefficientPage::coefficientChanged);
        QVERIFY(edit(grid, 2, QStringLiteral("coef_ZnGce"), QStringLiteral("abc")));
        QCOMPARE(answers.shown,
                 QStringList{QStringLiteral("Nieprawidłowa wartość pola \"Pojemność zbiornika na gnojowicę na 1 DJP\": "
                                            "\"abc\" nie jest liczbą.")});
        QVERIFY(!db->scalar<double>("SELECT coef_ZnGce FROM t_container_volume_coef WHERE id = 2").has_value());
        QCOMPARE(grid->cellText(2, QStringLiteral("coef_ZnGce")), QStringLiteral("brak danych"));
        QCOMPARE(changed.count(), 0);

        QVERIFY(edit(grid, 2, QStringLiteral("coef_ZnGce"), QStringLiteral("1,5")));
        QCOMPARE(answers.shown.size(), 1);
        QCOMPARE(db->scalar<double>("SELECT coef_ZnGce FROM t_container_volume_coef WHERE id = 2").value_or(-1), 1.5);
        QCOMPARE(grid->cellText(2, QStringLiteral("coef_ZnGce")), QStringLiteral("1,5"));
        QVERIFY(!grid->cellStyle(2, QStringLiteral("coef_ZnGce")).background.isValid());
        QCOMPARE(changed.count(), 1);

        QVERIFY(edit(grid, 2, QStringLiteral("A"), QStringLiteral("-1")));
        QCOMPARE(answers.shown.last(), QStringLiteral("Wartość \"-1\" pola \"Mnożnik A (wypas, płyta obornikowa)\" jest "
                                                      "poza zakresem (najmniejsza dopuszczalna wartość: 0)."));
        QCOMPARE(changed.count(), 1);
    }

    void nitrogenEquivalentsShowWhatIsMissingAndRefuseAShareAboveOne()
    {
        NitrogenEquivalentPage page(*db, nullptr);
        page.resize(1300, 400);
        page.show();
        QTest::qWait(20);
        DataGrid* grid = page.grid();
        QCOMPARE(grid->cellText(3, QStringLiteral("name")), QStringLiteral("Świnie"));
        QCOMPARE(grid->cellText(3, QStringLiteral("term_autumn_Fr_s")), QStringLiteral("brak danych"));
        QCOMPARE(grid->cellText(3, QStringLiteral("term_spring_G_P_Od")), QStringLiteral("0,6"));
        QVERIFY(saveScreenshot(&page, QStringLiteral("nitrogen-equivalents.png")));

        page.editButton()->click();
        Answers answers;
        QVERIFY(edit(grid, 3, QStringLiteral("term_autumn_Fr_s"), QStringLiteral("1,2")));
        QCOMPARE(answers.shown, QStringList{QStringLiteral("Wartość \"1,2\" pola \"Jesień - frakcja stała po separacji "
                                                           "gnojowicy\" jest poza zakresem (od 0 do 1).")});
        QVERIFY(edit(grid, 3, QStringLiteral("term_autumn_Fr_s"), QStringLiteral("0.45")));
        QCOMPARE(db->scalar<double>("SELECT term_autumn_Fr_s FROM t_nitr_fert_by_time WHERE id = 3").value_or(-1), 0.45);
        QCOMPARE(grid->cellText(3, QStringLiteral("term_autumn_Fr_s")), QStringLiteral("0,45"));
        // Clearing a value shows it missing again.
        QVERIFY(edit(grid, 3, QStringLiteral("term_autumn_Fr_s"), QString()));
        QCOMPARE(grid->cellText(3, QStringLiteral("term_autumn_Fr_s")), QStringLiteral("brak danych"));
        page.editButton()->click();
        QVERIFY(!grid->isCellEditable(3, QStringLiteral("term_autumn_Fr_s")));
    }
};

QTEST_MAIN(StorageCoefficientPagesTest)
#include "test_storage_coefficient_pages.moc"
