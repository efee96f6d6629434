// The coefficient catalogue over the shipped animal types.

#include "gui_support.h"

#include "herd/CoefficientCatalogueDialog.h"
#include "widgets/DataGrid.h"
#include "widgets/GridModel.h"

#include <QAction>
#include <QTemporaryDir>
#include <QTest>

using namespace zentrix;
using namespace zentrix::gui;
using namespace zentrix::gui::testing;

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

    void missingValuesAreMarkedAndAbsentSystemsBlank()
    {
        // A type with deep litter but no shipped figure, and one without the open system.
        db->exec("UPDATE t_type_animal SET G_c = 1, gl_ob_prod_sz = NULL, So_c = 0, So_od_prod_sz = 5 WHERE id = 1");
        CoefficientCatalogueDialog dialog(*db);
        dialog.show();
        QTest::qWait(20);
        DataGrid* grid = dialog.grid();
        QCOMPARE(grid->currentRowId().value_or(0), 1);
        QCOMPARE(grid->cellText(1, QStringLiteral("gl_ob_prod_sz")), QStringLiteral("brak danych"));
        QCOMPARE(grid->cellText(1, QStringLiteral("So_od_prod_sz")), QString());
        // Values the upgrade wrote (llamas) are shown with the decimal comma.
        QCOMPARE(grid->cellText(123, QStringLiteral("gl_ob_prod_sz")), QStringLiteral("7,750"));
        QVERIFY(!grid->isCellEditable(123, QStringLiteral("gl_ob_prod_sz")));
        QVERIFY(saveScreenshot(&dialog, QStringLiteral("coefficient-catalogue.png")));
    }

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
        QVERIFY(model->setData(model->index(row, model->columnOf(QStringLiteral("coef_DJP"))), 0.15, Qt::EditRole));
        QCOMPARE(db->scalar<double>("SELECT coef_DJP FROM t_type_animal WHERE id = 123").value_or(-1), 0.15);
        QCOMPARE(grid->cellText(123, QStringLiteral("coef_DJP")), QStringLiteral("0,150"));
    }
};

QTEST_MAIN(CoefficientCatalogueTest)
#include "test_herd_catalogue.moc"
