// The two group dialogs "Masowa zmiana danych": the enabling rules of "Przelicz" and "Dodać", the
// date windows of the terms, adding to many parcels with incomplete ones skipped and counted, a
// bad value refused with nothing changed, changing and deleting selected rows ("Usuń wybrane"
// answered No still recalculates the balances).

#include "gui_support.h"

#include "plan/GroupApplicationsDialog.h"
#include "plan/GroupParcelDialog.h"
#include "plan/group_changes.h"
#include "widgets/DataGrid.h"
#include "widgets/GridTableView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace zentrix;
using namespace zentrix::gui;
using namespace zentrix::gui::testing;
using plan::ApplicationKind;

class GroupChangesTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    std::unique_ptr<store::Database> db;
    app::FarmYear fy;
    std::int64_t a = 0, b = 0, mineral = 0;

    std::int64_t addParcel(const char* name, double area, int plantKind)
    {
        db->exec("INSERT INTO t_plan_nawozovy (id_info, id_year, rol_dz, nom_dz, pow_h_real, pow_h, id_uprawa, plon_t, "
                 "id_type_plant, id_kat_gleby, id_z_pH, id_z_P2O5, id_z_K2O, id_z_Mg) "
                 "VALUES (?1, ?2, ?3, '12/1', ?4, ?4, (SELECT min(id) FROM t_culture), 6, ?5, 2, 1, 1, 1, 1)",
                 fy.clientId, fy.yearId, name, area, plantKind);
        return db->lastInsertRowId();
    }

    static void selectRows(DataGrid* grid, const QList<qint64>& ids)
    {
        auto* selection = grid->view()->selectionModel();
        selection->clearSelection();
        const auto shown = grid->shownRowIds();
        for (auto id : ids)
            selection->select(grid->view()->model()->index(static_cast<int>(shown.indexOf(id)), 0),
                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    static void choose(QComboBox* box, qint64 id)
    {
        box->setCurrentIndex(box->findData(QVariant::fromValue<qlonglong>(id)));
    }

    std::int64_t count(const char* sql) { return db->scalar<std::int64_t>(sql).value_or(-1); }
    double mineralSaldo() { return db->scalar<double>("SELECT saldo FROM t_list_mineral_nitr_fert WHERE id = ?1", mineral).value_or(-1); }

private slots:
    void init()
    {
        db = openShippedCopy(dir);
        QVERIFY(db);
        fy = addFarm(*db);
        db->exec("UPDATE t_Gmina SET date_beg = '01.03', date_end = '15.10' "
                 "WHERE id = (SELECT id_place FROM t_info WHERE id = ?1)",
                 fy.clientId);
        a = addParcel("1", 2, 1);
        b = addParcel("2", 1.5, 0); // no plant kind: incomplete
        db->exec("INSERT INTO t_list_mineral_nitr_fert (id_info, id_year, Name, N, P2O5, K20, Mg, CaO, col) "
                 "VALUES (?1, ?2, 'Saletra amonowa', 34, 0, 0, 0, 0, 1000)",
                 fy.clientId, fy.yearId);
        mineral = db->lastInsertRowId();
        db->exec("INSERT INTO t_list_natural (id, id_info, id_year, name, col_natural, col_Azot_tn) "
                 "VALUES (11001, ?1, ?2, 'Obornik bydlęcy', 100, 5)",
                 fy.clientId, fy.yearId);
    }

    void cleanup() { db.reset(); }

    void parcelGroupUpdate()
    {
        Answers answers;
        GroupParcelDialog d(*db, fy);
        d.show();
        QCOMPARE(d.windowTitle(),
                 QStringLiteral("Masowa zmiana danych. Dystrybucja i edycja nawozów dla wybranych obszarów"));
        QVERIFY(d.cropChoice()->isChecked());
        QVERIFY(!d.recalculateButton()->isEnabled());
        // The first choice needs all three boxes.
        QTest::keyClicks(d.yieldBox(), QStringLiteral("abc"));
        d.cropBox()->setCurrentIndex(0);
        QVERIFY(!d.recalculateButton()->isEnabled());
        choose(d.plantKindBox(), 1);
        QVERIFY(d.recalculateButton()->isEnabled());
        // The second choice needs one soil box.
        d.soilChoice()->setChecked(true);
        QVERIFY(!d.recalculateButton()->isEnabled());
        d.soilBox(2)->setCurrentIndex(0);
        QVERIFY(d.recalculateButton()->isEnabled());
        d.cropChoice()->setChecked(true);
        QVERIFY(d.recalculateButton()->isEnabled());

        // A yield that is not a number: the message names it and nothing changes.
        selectRows(d.parcels(), {a, b});
        QTest::qWait(20);
        QVERIFY(saveScreenshot(&d, QStringLiteral("group-parcel-dialog.png")));
        QVERIFY(!d.recalculate());
        QCOMPARE(answers.shown.size(), 1);
        QVERIFY2(answers.shown.last().startsWith(QStringLiteral("Błąd modyfikacji danych grupy. Spróbuj ponownie\n")),
                 qPrintable(answers.shown.last()));
        QVERIFY(answers.shown.last().contains(QStringLiteral("\"Plon w t/ha\": \"abc\"")));
        QCOMPARE(count("SELECT count(*) FROM t_plan_nawozovy WHERE plon_t = 6"), 2);

        d.yieldBox()->setText(QStringLiteral("5,5"));
        QSignalSpy changed(&d, &GroupParcelDialog::parcelsChanged);
        db->exec("UPDATE t_plan_nawozovy SET id_uprawa = 0 WHERE id = ?1", b); // B loses its crop
        QVERIFY(d.recalculate());
        QCOMPARE(changed.count(), 1);
        // B got the crop back, so both were recalculated and nothing was skipped.
        QVERIFY2(!answers.shown.join(QStringLiteral("\n")).contains(QStringLiteral("Nie przeliczono")),
                 qPrintable(answers.shown.join(QStringLiteral("\n"))));
        QCOMPARE(count("SELECT count(*) FROM t_plan_nawozovy WHERE plon_t = 5.5 AND id_type_plant = 1"), 2);
        // The boxes were emptied and the grid shows the new yield.
        QVERIFY(d.yieldBox()->text().isEmpty());
        QCOMPARE(d.cropBox()->currentIndex(), -1);
        QVERIFY(!d.recalculateButton()->isEnabled());
        QCOMPARE(d.parcels()->cellText(a, QStringLiteral("plon_t")), QStringLiteral("5,50"));

        // Soil of both: B without a crop is changed but not recalculated, and the dialog says so.
        db->exec("UPDATE t_plan_nawozovy SET id_uprawa = 0 WHERE id = ?1", b);
        d.soilChoice()->setChecked(true);
        choose(d.soilBox(0), 55);
        selectRows(d.parcels(), {a, b});
        QVERIFY(d.recalculate());
        // (The shipped reference data lacks coefficients: the values not computed follow.)
        QVERIFY2(answers.shown.last().startsWith(
                     QStringLiteral("Nie przeliczono działek bez uprawy, plonu lub rodzaju rośliny: 1\n")),
                 qPrintable(answers.shown.last()));
        QCOMPARE(count("SELECT count(*) FROM t_plan_nawozovy WHERE id_kat_gleby = 55 AND id_z_pH = 1"), 2);
    }

    void addingBeyondTheStockAsksNamingTheBalance()
    {
        // 600 kg/ha on parcel 1 (2 ha) of the 1000 kg in stock.
        Answers answers;
        GroupApplicationsDialog d(*db, fy);
        d.addingChoice(ApplicationKind::Mineral)->setChecked(true);
        const auto& m = d.addingFields(ApplicationKind::Mineral);
        choose(m.term, 2);
        choose(m.fertilizer, mineral);
        m.amount->setText(QStringLiteral("600"));
        m.date->setDate(QDate(2025, 4, 2));
        selectRows(d.addingParcels(), {a});
        answers.answer = false;
        QVERIFY(!d.addToSelected());
        QCOMPARE(answers.asked.size(), 1);
        QVERIFY2(answers.asked[0].startsWith(QStringLiteral("Saldo nawozu \"Saletra amonowa\" spadnie do -200,00 kg.")) &&
                     answers.asked[0].endsWith(QStringLiteral("Zapisać?")),
                 qPrintable(answers.asked[0]));
        QCOMPARE(count("SELECT count(*) FROM t_plan_nawozovy_mineral_detail"), 0);
        answers.answer = true;
        QVERIFY(d.addToSelected());
        QCOMPARE(count("SELECT count(*) FROM t_plan_nawozovy_mineral_detail"), 1);
        QCOMPARE(mineralSaldo(), -200.0);
    }

    void addingToSelectedParcels()
    {
        Answers answers;
        GroupApplicationsDialog d(*db, fy);
        d.show();
        const auto& natural = d.addingFields(ApplicationKind::Natural);
        QVERIFY(d.addingChoice(ApplicationKind::Natural)->isChecked());
        QVERIFY(!natural.date->isEnabled());
        QCOMPARE(natural.date->date(), QDate::currentDate());
        QVERIFY(!d.addButton()->isEnabled());

        // The date windows of the year 2025: natural autumn to 30 November, spring from the
        // commune's 1 March; mineral autumn to the commune's 15 October.
        choose(natural.term, 1);
        QVERIFY(natural.date->isEnabled());
        QCOMPARE(natural.date->minimumDate(), QDate(2024, 7, 1));
        QCOMPARE(natural.date->maximumDate(), QDate(2024, 11, 30));
        QCOMPARE(natural.date->date(), QDate(2024, 7, 1));
        choose(natural.term, 2);
        QCOMPARE(natural.date->minimumDate(), QDate(2025, 3, 1));
        QCOMPARE(natural.date->maximumDate(), QDate(2025, 6, 30));

        // Switching the choice empties the fields and disables the date boxes.
        d.addingChoice(ApplicationKind::Mineral)->setChecked(true);
        QCOMPARE(natural.term->currentIndex(), -1);
        QVERIFY(!natural.date->isEnabled());
        const auto& m = d.addingFields(ApplicationKind::Mineral);
        choose(m.term, 1);
        QCOMPARE(m.date->maximumDate(), QDate(2024, 10, 15));
        choose(m.term, 2);
        choose(m.fertilizer, mineral);
        QCOMPARE(m.fertilizer->currentText(), QStringLiteral("Saletra amonowa  (brak danych)"));
        QVERIFY(!d.addButton()->isEnabled());
        QTest::keyClicks(m.amount, QStringLiteral("2,5"));
        QVERIFY(d.addButton()->isEnabled());
        // Enter moves to the next field.
        d.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        m.amount->setFocus();
        QTest::keyClick(m.amount, Qt::Key_Return);
        QVERIFY(!m.amount->hasFocus());
        QCOMPARE(m.amount->text(), QStringLiteral("2,5"));
        m.date->setDate(QDate(2025, 4, 2));
        m.factDate->setChecked(true);

        // Parcel 2 has no plant kind: skipped, and the dialog says so.
        selectRows(d.addingParcels(), {a, b});
        QCOMPARE(d.addingParcels()->cellStyle(b, QStringLiteral("rol_dz")).background, QColor(255, 228, 225));
        QSignalSpy changed(&d, &GroupApplicationsDialog::registerChanged);
        QVERIFY(d.addToSelected());
        QCOMPARE(changed.count(), 1);
        QVERIFY2(answers.shown.join(QStringLiteral("\n"))
                     .contains(QStringLiteral("Pominięto działki bez uprawy, plonu lub rodzaju rośliny: 1")),
                 qPrintable(answers.shown.join(QStringLiteral("\n"))));
        QCOMPARE(count("SELECT count(*) FROM t_plan_nawozovy_mineral_detail"), 1);
        QCOMPARE(*db->scalar<std::string>("SELECT col_naw_mineral_tn_ga || '/' || col_naw_mineral_tn_pow || '/' || "
                                          "data_add_mineral || '/' || chk_fact_data FROM t_plan_nawozovy_mineral_detail"),
                 std::string("2.5/5.0/02.04.2025/1"));
        QCOMPARE(mineralSaldo(), 995.0);
        // The fields were emptied; the remaining-quantity list shows the new balance.
        QVERIFY(m.amount->text().isEmpty());
        QVERIFY(!d.addButton()->isEnabled());
        QCOMPARE(d.addingRemaining()->cellText(mineral, QStringLiteral("saldo")), QStringLiteral("995,00"));
        QCOMPARE(d.addingRemaining()->cellStyle(mineral, QStringLiteral("Proc_saldo")).textColor,
                 CellStyle::warningColor());
        QTest::qWait(20);
        QVERIFY(saveScreenshot(&d, QStringLiteral("group-applications-adding.png")));
    }

    void changingAndDeletingSelectedRows()
    {
        plan::GroupApplicationValues add;
        add.kind = ApplicationKind::Mineral;
        add.term = 2;
        add.fertilizer = mineral;
        add.amountText = "100";
        db->exec("UPDATE t_plan_nawozovy SET id_type_plant = 1 WHERE id = ?1", b);
        plan::addApplications(*db, fy, {a, b}, add);
        add.term = 1;
        add.factDate = true;
        plan::addApplications(*db, fy, {a}, add);

        Answers answers;
        GroupApplicationsDialog d(*db, fy);
        d.show();
        d.tabs()->setCurrentIndex(1);
        QVERIFY(!d.recalculateButton()->isEnabled());
        QVERIFY(d.changingRows()->rows().isEmpty()); // natural at opening: none
        d.changingChoice(ApplicationKind::Mineral)->setChecked(true);
        QVERIFY(d.recalculateButton()->isEnabled());
        const auto shown = d.changingRows()->shownRowIds();
        QCOMPARE(shown.size(), 3);
        // Parcel columns on the first row of each parcel only; the autumn row first.
        QCOMPARE(d.changingRows()->cellText(shown[0], QStringLiteral("rol_dz")), QStringLiteral("1"));
        QCOMPARE(d.changingRows()->cellText(shown[1], QStringLiteral("rol_dz")), QString());
        QCOMPARE(d.changingRows()->cellText(shown[0], QStringLiteral("name_term")), QStringLiteral("Jesień"));
        QCOMPARE(d.changingRows()->cellStyle(shown[0], QStringLiteral("data_add")).textColor, QColor(39, 115, 11));
        QCOMPARE(d.changingRows()->columns().at(8).caption, QStringLiteral("Ilość w kg/ha"));
        QCOMPARE(d.changingRows()->cellText(shown[0], QStringLiteral("Tn_all")), QStringLiteral("200,00"));
        QTest::qWait(20);
        QVERIFY(saveScreenshot(&d, QStringLiteral("group-applications-changing.png")));

        // A new amount for the two spring rows; neither box ticked keeps the flags.
        const auto& m = d.changingFields(ApplicationKind::Mineral);
        selectRows(d.changingRows(), {shown[1], shown[2]});
        m.amount->setText(QStringLiteral("50"));
        QVERIFY(d.recalculateSelected());
        QCOMPARE(count("SELECT count(*) FROM t_plan_nawozovy_mineral_detail WHERE col_naw_mineral_tn_ga = 50"), 2);
        QCOMPARE(count("SELECT count(*) FROM t_plan_nawozovy_mineral_detail WHERE chk_fact_data = 1"), 1);
        QCOMPARE(mineralSaldo(), 1000.0 - 200 - 100 - 75);

        // "Usuń wybrane" answered No: nothing deleted, the balances recalculated all the same.
        db->exec("UPDATE t_list_mineral_nitr_fert SET saldo = 12345 WHERE id = ?1", mineral);
        selectRows(d.changingRows(), {shown[0]});
        answers.answer = false;
        QVERIFY(!d.deleteSelected());
        QCOMPARE(answers.asked.last(),
                 QStringLiteral("Czy na pewno chcesz usunąć wybrane wpisy z rejestru nawozów mineralnych?"));
        QCOMPARE(count("SELECT count(*) FROM t_plan_nawozovy_mineral_detail"), 3);
        QCOMPARE(mineralSaldo(), 625.0);

        answers.answer = true;
        selectRows(d.changingRows(), {shown[0]});
        QVERIFY(d.deleteSelected());
        QCOMPARE(count("SELECT count(*) FROM t_plan_nawozovy_mineral_detail"), 2);
        QCOMPARE(mineralSaldo(), 825.0);
        QCOMPARE(d.changingRows()->rows().size(), 2);
    }
};

QTEST_MAIN(GroupChangesTest)
#include "test_group_changes.moc"
