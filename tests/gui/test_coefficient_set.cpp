// The coefficient set in the window: loading a file shows its changes and asks, then offers to
// recalculate every client; a broken file is refused naming its line; the catalogues show each
// value's source and mark the values the adviser changed.

#include "gui_support.h"

#include "catalogues/CatalogueDialogs.h"
#include "catalogues/CoefficientSetCommands.h"
#include "catalogues/coefficient_set.h"
#include "app/FarmScope.h"
#include "plan/RegisterTab.h"
#include "plan/recalculation.h"
#include "herd/CoefficientCatalogueDialog.h"
#include "herd/herd_row.h"
#include "widgets/DataGrid.h"
#include "widgets/GridModel.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace zentrix;
using namespace zentrix::gui;
using namespace zentrix::gui::testing;

class CoefficientSetTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    std::unique_ptr<store::Database> db;

    QString file(const QString& name, const std::string& text)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return {};
        f.write(text.data(), static_cast<qint64>(text.size()));
        return path;
    }

    std::string setWith(const std::string& lines)
    {
        return std::string(catalogues::kSetHeader) + "\r\nzestaw,,Centrum,,,\r\nrocznik,,2025,,,\r\n" + lines;
    }

private slots:
    void init()
    {
        db = openShippedCopy(dir);
        QVERIFY(db);
    }

    void aLoadedSetShowsItsChangesAsksAndOffersTheRecalculation()
    {
        const auto fy = addFarm(*db);
        db->exec("INSERT INTO t_obrot_stada (id_info, id_year, id_type_animal, stan_na_pocz, Il_mies_grup, "
                 "gl_ob_col_sr) VALUES (?1, ?2, 19, 100, 12, 100)",
                 fy.clientId, fy.yearId);
        const QString path = file(QStringLiteral("zestaw.csv"), setWith("t_type_animal,19,Tuczniki,gl_ob_zaw,5,Centrum\r\n"));

        // No: nothing is stored.
        {
            Answers answers;
            answers.answer = false;
            QVERIFY(!importCoefficientSet(*db, nullptr, path));
            QCOMPARE(answers.asked.size(), 1);
            QVERIFY(answers.asked.front().contains(QStringLiteral("Zawartość (kgN/t): 4,2 → 5")));
            QVERIFY(answers.asked.front().contains(QStringLiteral("Zmienionych wartości: 1")));
            QVERIFY(answers.asked.front().endsWith(QStringLiteral("Czy wczytać współczynniki z pliku?")));
            QCOMPARE(db->scalar<double>("SELECT gl_ob_zaw FROM t_type_animal WHERE id = 19").value_or(-1), 4.2);
        }
        // Yes, and yes to the recalculation: the herd row follows the new content.
        Answers answers;
        QVERIFY(importCoefficientSet(*db, nullptr, path));
        QCOMPARE(answers.asked.size(), 2);
        QCOMPARE(answers.asked.at(1), QString::fromUtf8(catalogues::kRecalculateAfterImportQuestion.data(),
                                                        catalogues::kRecalculateAfterImportQuestion.size()));
        QCOMPARE(db->scalar<double>("SELECT gl_ob_zaw FROM t_type_animal WHERE id = 19").value_or(-1), 5.0);
        QCOMPARE(db->scalar<double>("SELECT gl_ob_og_v_naw FROM t_obrot_stada WHERE id_info = ?1", fy.clientId)
                     .value_or(-1),
                 1000.0); // 100 head × 2 t × 5 kg N/t
        QVERIFY(answers.shown.last().startsWith(QStringLiteral("Przeliczono klientów: 1 z 1,")));
        QCOMPARE(catalogues::setInfo(*db).name, std::string("Centrum"));
    }

    void aWinterWheatParcelOnLightSoilShowsItsAllowedDose()
    {
        const auto fy = addFarm(*db);
        db->exec("INSERT INTO t_plan_nawozovy (id_info, id_year, rol_dz, nom_dz, pow_h_real, pow_h, id_uprawa, plon_t, "
                 "id_type_plant, id_kat_gleby, id_z_pH, id_z_P2O5, id_z_K2O, id_z_Mg) "
                 "VALUES (?1, ?2, '1', '12/1', 2, 2, 1, 6, 1, 2, 3, 3, 3, 3)",
                 fy.clientId, fy.yearId);
        const qint64 parcel = db->lastInsertRowId();
        plan::recalcParcel(*db, parcel);
        FarmScope scope;
        RegisterTab tab(*db, scope);
        tab.resize(1500, 700);
        scope.set(fy);
        // 6 t × 27 kg N/t less the soil's 59 kg N/ha × 0.9 of a winter crop.
        QCOMPARE(tab.grid()->cellText(parcel, QStringLiteral("Field_1")), QStringLiteral("53,10"));
        QCOMPARE(tab.grid()->cellText(parcel, QStringLiteral("Field_6")), QStringLiteral("108,90"));
        tab.show();
        QTest::qWait(20);
        QVERIFY(saveScreenshot(&tab, QStringLiteral("register-winter-wheat-shipped.png")));
    }

    void aBrokenFileIsRefusedNamingItsLineAndNothingIsAsked()
    {
        const QString path = file(QStringLiteral("zly.csv"), setWith("t_culture,1,Pszenica ozima,max_daw_n_m,180,\r\n"
                                                                     "t_culture,2,Pszenica jara,max_daw_n_m,dużo,\r\n"));
        Answers answers;
        QVERIFY(!importCoefficientSet(*db, nullptr, path));
        QVERIFY(answers.asked.isEmpty());
        QCOMPARE(answers.shown.size(), 1);
        QVERIFY(answers.shown.front().contains(QStringLiteral("wiersz 5:")));
        QVERIFY(answers.shown.front().contains(QStringLiteral("\"dużo\"")));
        QVERIFY(answers.shown.front().endsWith(QStringLiteral("Nic nie zostało zmienione.")));
        QCOMPARE(db->scalar<double>("SELECT max_daw_n_m FROM t_culture WHERE id = 1").value_or(-1), 200.0);
    }

    void theCataloguesShowTheSourceAndMarkAdviserChanges()
    {
        auto dialog = ReferenceCatalogueDialog::crops(*db, nullptr);
        DataGrid* grid = dialog->pages().front()->grid();
        const CellStyle programme = grid->cellStyle(17, QStringLiteral("max_daw_n_m"));
        QVERIFY(programme.toolTip.contains(QStringLiteral("Źródło: Program działań 2018")));
        QVERIFY(!programme.bold);

        auto* model = grid->findChild<GridModel*>();
        QVERIFY(model);
        QVERIFY(model->setData(model->index(model->rowOf(1), model->columnOf(QStringLiteral("max_daw_n_m"))),
                               QStringLiteral("190"), Qt::EditRole));
        const CellStyle changed = grid->cellStyle(1, QStringLiteral("max_daw_n_m"));
        QVERIFY(changed.bold);
        QCOMPARE(changed.textColor, ValueOrigins::changedColor());
        QVERIFY(changed.toolTip.startsWith(QStringLiteral("Wartość zmieniona przez doradcę (w zestawie: 200)")));
        QCOMPARE(catalogues::setInfo(*db).changed, 1);
        grid->setCurrentCell(3, QStringLiteral("name")); // the changed cell drawn as it is, not selected
        dialog->show();
        QTest::qWait(20);
        QVERIFY(saveScreenshot(dialog.get(), QStringLiteral("catalogue-crops-changed.png")));

        // The animal types: the programme figure's row in the tooltip.
        CoefficientCatalogueDialog types(*db);
        const CellStyle pigs = types.grid()->cellStyle(19, QStringLiteral("gl_ob_prod_sz"));
        QVERIFY(pigs.toolTip.contains(QStringLiteral("wiersz 630 „Tuczniki”")));
        QCOMPARE(types.grid()->cellText(19, QStringLiteral("gl_ob_prod_sz")), QStringLiteral("2,000"));
    }
};

QTEST_MAIN(CoefficientSetTest)
#include "test_coefficient_set.moc"
