// The dialogs of the register and of the farm's fertilizer lists driven as a user would: the
// natural and the mineral application dialogs (term-driven dates, the date windows, the soil
// operations, the dose on the parcel), the sub-tab " Nawozy mineralne " with its dialog and
// balance colours, and the natural-fertilizer dialog behind "Dodać obornik".

#include "plan_support.h"

#include "app/FarmScope.h"
#include "common/Text.h"
#include "herd/NaturalFertilizerPage.h"
#include "plan/ApplicationDialog.h"
#include "plan/MineralFertilizerDialog.h"
#include "plan/MineralFertilizerPage.h"
#include "plan/NaturalFertilizerDialog.h"
#include "plan/RegisterTab.h"
#include "plan/farm_fertilizers.h"
#include "plan/plan_messages.h"
#include "widgets/DataGrid.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace zentrix;
using namespace zentrix::gui;
using namespace zentrix::gui::testing;
using namespace Qt::StringLiterals;
using Kind = plan::ApplicationKind;

namespace {

void chooseFertilizer(ApplicationDialog& d, qint64 id)
{
    const int at = d.fertilizerBox()->findData(QVariant::fromValue<qint64>(id), Qt::UserRole);
    QVERIFY(at >= 0);
    d.fertilizerBox()->setCurrentIndex(at);
}

void chooseTerm(ApplicationDialog& d, int term)
{
    d.termBox()->setCurrentIndex(d.termBox()->findData(QVariant::fromValue<qint64>(term)));
}

} // namespace

class PlanDialogsTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    std::unique_ptr<store::Database> db;
    app::FarmYear farm;
    PlanFarm parcels;
    std::unique_ptr<FarmScope> scope;

private slots:
    void init()
    {
        db = openShippedCopy(dir);
        QVERIFY(db);
        farm = addFarm(*db);
        parcels = addPlanFarm(*db, farm);
        scope = std::make_unique<FarmScope>();
    }

    void cleanup()
    {
        scope.reset();
        db.reset();
    }

    void theNaturalApplicationDialogFollowsTheTermAndItsWindow()
    {
        RegisterTab tab(*db, *scope);
        scope->set(farm);
        tab.grid()->setCurrentRowId(parcels.north);
        Answers answers;
        bool driven = false;
        whenModal<ApplicationDialog>([&](ApplicationDialog& d) {
            QCOMPARE(d.windowTitle(), u"Dawka nawozu naturalnego na działce rolnej A"_s);
            // A new row: the picker waits for the term and shows 1 July of the previous year.
            QVERIFY(!d.dateEdit()->isEnabled());
            QCOMPARE(d.dateEdit()->date(), QDate(2024, 7, 1));
            QCOMPARE(d.dateEdit()->minimumDate(), QDate(2024, 7, 1));
            QCOMPARE(d.dateEdit()->maximumDate(), QDate(2025, 6, 30));
            QVERIFY(!d.saveButton()->isEnabled());

            chooseTerm(d, 2);
            QVERIFY(d.dateEdit()->isEnabled());
            QCOMPARE(d.dateEdit()->date(), QDate(2025, 3, 1));
            chooseTerm(d, 1);
            QCOMPARE(d.dateEdit()->date(), QDate(2024, 7, 1));

            // "Przyoranie słomy" locks the dose at 0; another fertilizer unlocks it.
            chooseFertilizer(d, 40002);
            QCOMPARE(d.doseEdit()->text(), u"0"_s);
            QVERIFY(!d.doseEdit()->isEnabled());
            chooseFertilizer(d, kManure);
            QVERIFY(d.doseEdit()->isEnabled());
            d.doseEdit()->setText(u"20"_s);
            QVERIFY(d.saveButton()->isEnabled());
            d.factDateBox()->setChecked(true);

            // The autumn window ends with 30 November.
            d.dateEdit()->setDate(QDate(2024, 12, 1));
            d.saveButton()->click();
            QCOMPARE(answers.shown.value(0),
                     u"Wybrana data nie mieści się w okresie od 01.07.2024 do 30.11.2024 stosowania nawozów naturalnych"_s);
            QVERIFY(d.isVisible());
            d.dateEdit()->setDate(QDate(2024, 11, 30));
            QVERIFY(saveScreenshot(&d, u"natural-application.png"_s));
            answers.shown.clear();
            d.saveButton()->click();
            QVERIFY(!d.isVisible());
            driven = true;
        });
        tab.addButton(Kind::Natural)->click();
        QVERIFY(driven);
        QCOMPARE(tab.naturalGrid()->rows().size(), 3);
        const qint64 added = *tab.naturalGrid()->currentRowId();
        QCOMPARE(tab.naturalGrid()->cellText(added, u"data_add_natural"_s), u"30.11.2024"_s);
        QCOMPARE(tab.naturalGrid()->cellStyle(added, u"data_add_natural"_s).textColor, QColor(39, 115, 11));
        // The parcel was recalculated: 30 t of manure × 5 + 25 m3 of slurry × 3.5.
        QCOMPARE(tab.grid()->cellText(parcels.north, u"Daw_nn_N_all"_s), u"237,50"_s);
        // ... and the manure's balance: 30 t/ha on 2.35 ha.
        QCOMPARE(db->scalar<double>("SELECT col_inv FROM t_list_natural WHERE id = ?1 AND id_info = ?2", kManure,
                                    farm.clientId),
                 70.5);

        // A double click edits the row; the spring window begins on 1 March.
        answers.shown.clear();
        whenModal<ApplicationDialog>([&](ApplicationDialog& d) {
            QCOMPARE(d.dateEdit()->date(), QDate(2024, 11, 30));
            QVERIFY(d.dateEdit()->isEnabled());
            QCOMPARE(d.doseEdit()->text(), u"20"_s);
            chooseTerm(d, 2);
            d.dateEdit()->setDate(QDate(2025, 2, 28));
            d.saveButton()->click();
            QVERIFY(answers.shown.value(0).startsWith(u"Wybrana data nie mieści się w okresie od 01.03.2025"_s));
            d.dateEdit()->setDate(QDate(2025, 3, 1));
            d.saveButton()->click();
            QVERIFY(!d.isVisible());
        });
        emit tab.naturalGrid()->rowDoubleClicked(added);
        QCOMPARE(tab.naturalGrid()->cellText(added, u"data_add_natural"_s), u"01.03.2025"_s);
        QCOMPARE(tab.naturalGrid()->cellText(added, u"term"_s), u"Wiosna"_s);
    }

    void theMineralApplicationDialogPutsTheDoseOnTheParcel()
    {
        RegisterTab tab(*db, *scope);
        scope->set(farm);
        tab.grid()->setCurrentRowId(parcels.north);
        Answers answers;
        whenModal<ApplicationDialog>([&](ApplicationDialog& d) {
            QCOMPARE(d.windowTitle(), u"Dawka nawozu mineralnego na działce rolnej A"_s);
            QCOMPARE(d.fertilizerBox()->maxVisibleItems(), 10);
            chooseTerm(d, 2);
            chooseFertilizer(d, parcels.nitrogen);
            d.doseEdit()->setText(u"150"_s);
            // Before the spring window of the year.
            d.dateEdit()->setDate(QDate(2024, 7, 2));
            d.saveButton()->click();
            QVERIFY(answers.shown.value(0).startsWith(u"Wybrana data nie mieści się w okresie od "_s));
            QVERIFY(answers.shown.value(0).endsWith(u" stosowania nawozów mineralnych"_s));
            d.dateEdit()->setDate(QDate(2025, 4, 15));
            QVERIFY(saveScreenshot(&d, u"mineral-application.png"_s));
            d.saveButton()->click();
            QVERIFY(!d.isVisible());
        });
        tab.addButton(Kind::Mineral)->click();
        QCOMPARE(tab.mineralGrid()->rows().size(), 2);
        const qint64 added = *tab.mineralGrid()->currentRowId();
        // 150 kg/ha on 2.35 ha.
        QCOMPARE(tab.mineralGrid()->cellText(added, u"col_naw_mineral_tn_pow"_s), u"352,50"_s);
        // Two doses of 150 kg with 34 % N: 102 kg N/ha.
        QCOMPARE(tab.grid()->cellText(parcels.north, u"Daw_nm_N_all"_s), u"102,00"_s);
    }

    void aDoseBeyondTheStockAsksNamingTheBalanceBeforeSaving()
    {
        RegisterTab tab(*db, *scope);
        scope->set(farm);
        tab.grid()->setCurrentRowId(parcels.north);
        const auto rowsBefore = tab.mineralGrid()->rows().size();
        Answers answers;
        answers.answer = false;
        whenModal<ApplicationDialog>([&](ApplicationDialog& d) {
            chooseTerm(d, 2);
            chooseFertilizer(d, parcels.nitrogen);
            d.doseEdit()->setText(u"1000"_s); // 2 350 kg on 2.35 ha, of 2 000 kg bought
            d.dateEdit()->setDate(QDate(2025, 4, 15));
            d.saveButton()->click();
            QCOMPARE(answers.asked.size(), 1);
            QVERIFY2(answers.asked[0].contains(u"Saldo nawozu"_s) && answers.asked[0].contains(u"spadnie do -"_s) &&
                         answers.asked[0].endsWith(u"Zapisać?"_s),
                     qPrintable(answers.asked[0]));
            QVERIFY(d.isVisible()); // No keeps the dialog and its edits
            answers.answer = true;
            d.saveButton()->click();
            QVERIFY(!d.isVisible());
        });
        tab.addButton(Kind::Mineral)->click();
        QCOMPARE(tab.mineralGrid()->rows().size(), rowsBefore + 1);
    }

    void theMineralSubTabKeepsTheFarmsFertilizersAndTheirBalances()
    {
        MineralFertilizerPage page(*db, *scope);
        page.resize(1300, 400);
        scope->set(farm);
        DataGrid* grid = page.grid();
        QCOMPARE(grid->objectName(), u"DBGridEh3"_s);
        QCOMPARE(grid->rows().size(), 1);
        // 352.5 of 2000 kg used: 17.6 %, the warning font.
        QCOMPARE(grid->cellText(parcels.nitrogen, u"Proc_saldo"_s), u"17,60%"_s);
        QCOMPARE(grid->cellStyle(parcels.nitrogen, u"Proc_saldo"_s).textColor, QColor(255, 99, 71));

        Answers answers;
        whenModal<MineralFertilizerDialog>([&](MineralFertilizerDialog& d) {
            QCOMPARE(d.windowTitle(), u"Nawozy mineralne"_s);
            QCOMPARE(d.dateEdit()->displayFormat(), u"dd/MM/yyyy"_s);
            // A catalogue name copies its contents.
            const int at = d.nameBox()->findText(u"Saletrzak"_s);
            QVERIFY(at >= 0);
            d.nameBox()->setCurrentIndex(at);
            emit d.nameBox()->textActivated(u"Saletrzak"_s);
            QCOMPARE(d.edit(u"N"_s)->text(), u"27"_s);
            QCOMPARE(d.edit(u"Mg"_s)->text(), u"4"_s);
            d.edit(u"col"_s)->setText(u"360"_s);
            d.dateEdit()->setDate(QDate(2025, 3, 10));
            d.saveButton()->click();
            QVERIFY(!d.isVisible());
        });
        page.addAction_()->trigger();
        QVERIFY(answers.asked.isEmpty()); // the name is in the catalogue
        QCOMPARE(grid->rows().size(), 2);
        const qint64 added = *grid->currentRowId();
        QCOMPARE(grid->cellText(added, u"saldo"_s), u"360,00"_s);
        QCOMPARE(db->scalar<std::string>("SELECT data_buy FROM t_list_mineral_nitr_fert WHERE id = ?1", std::int64_t(added)),
                 std::string("10.03.2025"));

        // A name missing from the catalogue: the question, and No keeps the catalogue as it is.
        answers.answer = false;
        whenModal<MineralFertilizerDialog>([&](MineralFertilizerDialog& d) {
            d.nameBox()->setEditText(u"Nawóz własny"_s);
            d.edit(u"N"_s)->setText(u"10"_s);
            d.edit(u"col"_s)->setText(u"100"_s);
            d.saveButton()->click();
        });
        page.addAction_()->trigger();
        QCOMPARE(answers.asked, QStringList{qs(std::string(plan::kAddToCatalogueQuestion))});
        QVERIFY(!plan::mineralCatalogueEntry(*db, "Nawóz własny"));

        // 352.5 of 360 kg used: 97.9 %, bold green; a fertilizer in use cannot be deleted.
        db->exec("UPDATE t_list_mineral_nitr_fert SET col = 360 WHERE id = ?1", parcels.nitrogen);
        plan::recalcNm(*db, farm, parcels.nitrogen);
        page.reload();
        QCOMPARE(grid->cellStyle(parcels.nitrogen, u"Proc_saldo"_s).textColor, QColor(43, 110, 21));
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QVERIFY(saveScreenshot(&page, u"mineral-tab.png"_s));

        answers.answer = true;
        answers.shown.clear();
        grid->setCurrentRowId(parcels.nitrogen);
        page.deleteAction()->trigger();
        QCOMPARE(answers.shown, QStringList{qs(std::string(plan::kFertilizerInUseText))});
        QCOMPARE(grid->rows().size(), 3);
        grid->setCurrentRowId(added);
        page.deleteAction()->trigger();
        QCOMPARE(grid->rows().size(), 2);
    }

    void theNaturalFertilizerDialogAddsAnEntryAndOffersTheRegister()
    {
        NaturalFertilizerPage page(*db, *scope);
        scope->set(farm);
        QVERIFY(page.addAction_()->isEnabled());
        Answers answers;
        whenModal<NaturalFertilizerDialog>([&](NaturalFertilizerDialog& d) {
            QCOMPARE(d.windowTitle(), u"Nawozy naturalne do dyspozycji"_s);
            QVERIFY(!d.saveButton()->isEnabled());
            const int at = d.nameBox()->findData(QVariant::fromValue<qint64>(11001));
            QVERIFY(at >= 0);
            d.nameBox()->setCurrentIndex(at);
            emit d.nameBox()->activated(at);
            QCOMPARE(d.edit(u"col_P2O5"_s)->text(), u"2,8"_s);
            QCOMPARE(d.list(u"id_group_ob_przed"_s)->currentData().toLongLong(), 3);
            QCOMPARE(d.list(u"id_type"_s)->currentText(), u"Stały"_s);
            // The catalogue gives no nitrogen: "Zawartość kgN/t" must be typed.
            d.edit(u"col_natural"_s)->setText(u"80"_s);
            QVERIFY(!d.saveButton()->isEnabled());
            d.edit(u"col_Azot_tn"_s)->setText(u"5,5"_s);
            QVERIFY(d.saveButton()->isEnabled());
            QVERIFY(saveScreenshot(&d, u"natural-fertilizer.png"_s));
            d.saveButton()->click();
            QVERIFY(!d.isVisible());
        });
        page.addAction_()->trigger();
        const auto id = db->scalar<std::int64_t>(
            "SELECT id FROM t_list_natural WHERE id_info = ?1 AND id_year = ?2 AND col_natural = 80", farm.clientId,
            farm.yearId);
        QVERIFY(id);
        // The digit 9 followed by the decimal form of a number from 0 to 59999.
        const QString digits = QString::number(*id);
        QVERIFY2(digits.startsWith(u'9') && digits.size() >= 2 && digits.mid(1).toInt() <= 59999 &&
                     (digits.size() == 2 || digits[1] != u'0'),
                 qPrintable(digits));
        QCOMPARE(db->scalar<double>("SELECT col_azot FROM t_list_natural WHERE id = ?1 AND id_info = ?2", *id,
                                    farm.clientId),
                 440.0);
        QVERIFY(answers.asked.isEmpty());

        // A saved entry changed: the register recalculation is offered.
        const auto manure = std::find_if(page.grid()->rows().begin(), page.grid()->rows().end(), [](const GridRow& r) {
            return r.value(u"name"_s).toString() == u"Obornik bydlęcy"_s;
        });
        QVERIFY(manure != page.grid()->rows().end());
        QSignalSpy recalculated(&page, &NaturalFertilizerPage::registerRecalculated);
        whenModal<NaturalFertilizerDialog>([&](NaturalFertilizerDialog& d) {
            QCOMPARE(d.edit(u"col_natural"_s)->text(), u"120"_s);
            d.edit(u"col_natural"_s)->setText(u"150"_s);
            d.saveButton()->click();
        });
        answers.answer = true;
        emit page.grid()->rowDoubleClicked(manure->id);
        QCOMPARE(answers.asked, QStringList{qs(std::string(plan::kNaturalChangedQuestion))});
        QCOMPARE(recalculated.size(), 1);
        QCOMPARE(db->scalar<double>("SELECT saldo FROM t_list_natural WHERE id = ?1 AND id_info = ?2", kManure,
                                    farm.clientId),
                 150 - 23.5);
    }
};

QTEST_MAIN(PlanDialogsTest)
#include "test_plan_dialogs.moc"
