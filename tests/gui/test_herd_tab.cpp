// The "Obrót stada" tab driven as a user would: the row dialog, the grid's cell rules, footer,
// Enter and drag, delete, the copy of the previous year, the farm-year scope, and the farm's
// concentration settings window.

#include "gui_support.h"

#include "app/FarmScope.h"
#include "app/MainWindow.h"
#include "app/clients.h"
#include "common/Text.h"
#include "herd/AnimalRowDialog.h"
#include "herd/CoefficientCatalogueDialog.h"
#include "herd/ConcentrationDialog.h"
#include "herd/HerdTab.h"
#include "herd/herd_row.h"
#include "widgets/DataGrid.h"
#include "widgets/GridFooter.h"
#include "widgets/GridModel.h"
#include "widgets/GridTableView.h"

#include <QAction>
#include <QApplication>
#include <QCollator>
#include <QComboBox>
#include <QLabel>
#include <QLocale>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <algorithm>
#include <functional>

using namespace zentrix;
using namespace zentrix::gui;
using namespace zentrix::gui::testing;
using namespace Qt::StringLiterals;

namespace {

// Dairy cows: 1 DJP a head, 12 months, "w" 0.9 allowed on deep litter; every system exists.
constexpr int kCows = 3;
// Stallions, mares, geldings, here without deep litter (and, as shipped, without litterless
// keeping and with "w" 0).
constexpr int kHorses = 25;

void chooseType(AnimalRowDialog& d, int typeId)
{
    const int index = d.typeBox()->findData(QVariant::fromValue<qlonglong>(typeId));
    QVERIFY(index >= 0);
    d.typeBox()->setCurrentIndex(index);
    emit d.typeBox()->activated(index);
}

} // namespace

class HerdTabTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    std::unique_ptr<store::Database> db;
    std::unique_ptr<FarmScope> scope;
    app::FarmYear year2025;
    app::FarmYear year2024;

    std::optional<double> stored(qint64 rowId, const char* column)
    {
        return db->scalar<double>("SELECT " + std::string(column) + " FROM t_obrot_stada WHERE id = ?1",
                                  static_cast<std::int64_t>(rowId));
    }
    int herdRowCount()
    {
        return static_cast<int>(db->scalar<std::int64_t>("SELECT count(*) FROM t_obrot_stada").value_or(-1));
    }

    // A stored herd row made through the core edit buffer.
    qint64 addRow(const app::FarmYear& fy, int typeId, std::initializer_list<std::pair<const char*, const char*>> values)
    {
        auto row = herd::HerdRow::create(*db, fy);
        row.applyType(typeId);
        for (const auto& [column, text] : values)
            row.set(column, text);
        return row.post().id;
    }

    std::unique_ptr<HerdTab> openTab()
    {
        auto tab = std::make_unique<HerdTab>(*db, *scope);
        tab->resize(1400, 520);
        tab->show();
        if (!QTest::qWaitForWindowExposed(tab.get()))
            qWarning("the tab was not shown");
        return tab;
    }

private slots:
    void init()
    {
        db = openShippedCopy(dir);
        QVERIFY(db);

        // The figures of the two types used here, whatever the shipped coefficient set holds.
        db->exec("UPDATE t_type_animal SET gl_ob_prod_sz = 1.115, gl_ob_zaw = 4.1, pl_ob_prod_sz = 2, pl_ob_zaw = 5,"
                 " pl_ob_g_prod_sz = 3, pl_ob_g_zaw = 2.5, bz_gpo_sz = 20, bz_gpo_zaw = 4, So_od_prod_sz = 1,"
                 " So_od_zaw = 3, war_kon = 0.9 WHERE id = ?1",
                 std::int64_t{kCows});
        db->exec("UPDATE t_type_animal SET G_c = 0, pl_ob_prod_sz = 7, pl_ob_zaw = 5, war_kon = 0 WHERE id = ?1",
                 std::int64_t{kHorses});

        year2025 = addFarm(*db);
        year2024 = {year2025.clientId, *app::yearIdOf(*db, 2024)};
        scope = std::make_unique<FarmScope>();
        scope->set(year2025);
    }

    void cleanup()
    {
        scope.reset();
        db.reset();
    }

    // "Dodaj", the row dialog's rules as the user types, "Zapisz i zamknij", and the row in the grid.
    void addingARowThroughTheDialog()
    {
        Answers answers;
        auto tab = openTab();
        QSignalSpy storedSpy(tab.get(), &HerdTab::herdStored);
        QStringList dialogTexts;
        whenModal<AnimalRowDialog>([&](AnimalRowDialog& d) {
            QCOMPARE(d.windowTitle(), u"Obrót stada"_s);
            // A computed input is shaded and skipped by Tab.
            QVERIFY(d.input(u"stan_na_kon"_s)->isReadOnly());
            QCOMPARE(d.input(u"stan_na_kon"_s)->focusPolicy(), Qt::NoFocus);
            QVERIFY(!d.input(u"stan_na_pocz"_s)->isReadOnly());
            // The type list: name and group, 20 rows, ordered by name.
            QCOMPARE(d.typeBox()->maxVisibleItems(), 20);
            const QAbstractItemModel* types = d.typeBox()->model();
            QCOMPARE(types->columnCount(), 2);
            QCOMPARE(types->rowCount(), int(db->scalar<std::int64_t>("SELECT count(*) FROM t_type_animal").value_or(0)));
            // In Polish order (ł after l, ś after s…), not by character code.
            QStringList names;
            for (int r = 0; r < types->rowCount(); ++r)
                names << types->index(r, 0).data().toString();
            const QCollator polish{QLocale(QLocale::Polish, QLocale::Poland)};
            QVERIFY(std::is_sorted(names.begin(), names.end(),
                                   [&](const QString& a, const QString& b) { return polish.compare(a, b) < 0; }));
            const int cowsAt = d.typeBox()->findData(QVariant::fromValue<qlonglong>(kCows));
            QCOMPARE(types->index(cowsAt, 0).data().toString(), u"Krowy mleczne"_s);
            QCOMPARE(types->index(cowsAt, 1).data().toString(), u"Bydło mleczne"_s);

            chooseType(d, kCows);
            QCOMPARE(d.input(u"Il_mies_grup"_s)->text(), u"12"_s); // the type's months
            QCOMPARE(d.input(u"coef_DJP"_s)->text(), u"1"_s);
            QTRY_VERIFY(d.input(u"Il_mies_grup"_s)->hasFocus());
            typeInto(d.input(u"stan_na_pocz"_s), u"10"_s);
            typeInto(d.input(u"pr_z_ur"_s), u"4"_s);
            typeInto(d.input(u"roz_sprzed"_s), u"2"_s);
            // Shown at once: totals, end stock, throughput and average stock of a full year.
            QCOMPARE(d.input(u"pr_razem"_s)->text(), u"4"_s);
            QCOMPARE(d.input(u"roz_razem"_s)->text(), u"2"_s);
            QCOMPARE(d.input(u"stan_na_kon"_s)->text(), u"12"_s);
            QCOMPARE(d.input(u"przelotow"_s)->text(), u"11,00"_s);
            QCOMPARE(d.input(u"stan_sr"_s)->text(), u"11,00"_s);
            QCOMPARE(d.input(u"col_DJP"_s)->text(), u"11,00"_s);
            typeInto(d.input(u"gl_ob_col_sr"_s), u"3"_s);
            // Still being typed when the button is clicked: committed first.
            d.input(u"pl_ob_col_sr"_s)->setFocus();
            QTest::keyClicks(d.input(u"pl_ob_col_sr"_s), u"8"_s);
            QVERIFY(saveScreenshot(&d, u"herd-row-dialog.png"_s));
            for (const char* c : {"stan_na_kon", "przelotow", "stan_sr", "col_DJP"})
                dialogTexts << d.input(QString::fromLatin1(c))->text();
            d.saveButton()->click();
        });
        tab->addAction()->trigger();

        QVERIFY(answers.shown.isEmpty());
        const QList<qint64> ids = tab->grid()->shownRowIds();
        QCOMPARE(ids.size(), 1);
        const qint64 id = ids.first();
        QCOMPARE(tab->grid()->currentRowId().value_or(0), id);
        QCOMPARE(storedSpy.size(), 1);
        // Stored as the rules computed it: head 3 × 1.115 t = 3.345, nudged to 3.35 t; 3.35 × 4.1
        // = 13.735, nudged to 13.74 kg N; shallow litter 8 × 2 t = 16 t with 80 kg N.
        QCOMPARE(stored(id, "stan_na_kon").value_or(-1), 12.0);
        QCOMPARE(stored(id, "stan_sr").value_or(-1), 11.0);
        QCOMPARE(stored(id, "gl_ob_prod_og").value_or(-1), 3.35);
        QCOMPARE(stored(id, "gl_ob_og_v_naw").value_or(-1), 13.74);
        QCOMPARE(stored(id, "pl_ob_col_sr").value_or(-1), 8.0);
        QCOMPARE(stored(id, "pl_ob_og_v_naw").value_or(-1), 80.0);

        DataGrid* grid = tab->grid();
        QCOMPARE(grid->cellText(id, u"group_animal_name"_s), u"Bydło mleczne"_s);
        QCOMPARE(grid->cellText(id, u"type_animal_name"_s), u"Krowy mleczne"_s);
        QCOMPARE(grid->cellText(id, u"Il_mies_grup"_s), u"12,00"_s);
        QCOMPARE(grid->cellText(id, u"gl_ob_col_sr"_s), u"3,00"_s);
        QStringList gridTexts;
        for (const char* c : {"stan_na_kon", "przelotow", "stan_sr", "col_DJP"})
            gridTexts << grid->cellText(id, QString::fromLatin1(c));
        QCOMPARE(gridTexts, dialogTexts);
        // 3 + 8 head kept against an average stock of 11: balanced, drawn as the column says.
        QVERIFY(grid->cellStyle(id, u"stan_sr"_s).textColor != CellStyle::warningColor());

        // Double-click opens the dialog on the row; what it shows is what was stored.
        whenModal<AnimalRowDialog>([&](AnimalRowDialog& d) {
            QCOMPARE(d.typeBox()->currentText(), u"Krowy mleczne"_s);
            QCOMPARE(d.input(u"stan_na_pocz"_s)->text(), u"10"_s);
            QCOMPARE(d.input(u"gl_ob_col_sr"_s)->text(), u"3"_s);
            typeInto(d.input(u"gl_ob_col_sr"_s), u"4"_s);
            d.saveButton()->click();
        });
        emit grid->rowDoubleClicked(id);
        QCOMPARE(storedSpy.size(), 2);
        QCOMPARE(stored(id, "gl_ob_col_sr").value_or(-1), 4.0);
        // The split no longer matches the average stock: the balance rule marks it bold red.
        const CellStyle unbalanced = grid->cellStyle(id, u"stan_sr"_s);
        QVERIFY(unbalanced.bold);
        QCOMPARE(unbalanced.textColor, QColor(255, 99, 71));
    }

    // Closing the dialog any other way than "Zapisz i zamknij" keeps nothing.
    void closingTheDialogForgetsTheEdit()
    {
        Answers answers;
        const qint64 id = addRow(year2025, kCows, {{"stan_na_pocz", "10"}});
        auto tab = openTab();
        QSignalSpy storedSpy(tab.get(), &HerdTab::herdStored);

        whenModal<AnimalRowDialog>([&](AnimalRowDialog& d) {
            chooseType(d, kCows);
            typeInto(d.input(u"stan_na_pocz"_s), u"5"_s);
            d.close();
        });
        tab->addAction()->trigger();
        QCOMPARE(tab->grid()->shownRowIds(), QList<qint64>{id});
        QCOMPARE(herdRowCount(), 1);

        whenModal<AnimalRowDialog>([&](AnimalRowDialog& d) {
            typeInto(d.input(u"stan_na_pocz"_s), u"7"_s);
            QCOMPARE(d.input(u"stan_na_kon"_s)->text(), u"7"_s);
            QTest::keyClick(&d, Qt::Key_Escape);
        });
        emit tab->grid()->rowDoubleClicked(id);
        QCOMPARE(stored(id, "stan_na_pocz").value_or(-1), 10.0);
        QCOMPARE(tab->grid()->cellText(id, u"stan_na_kon"_s), u"10"_s);
        QCOMPARE(storedSpy.size(), 0);

        // A row without a type is not stored: the message is shown and the dialog stays open.
        whenModal<AnimalRowDialog>([&](AnimalRowDialog& d) {
            typeInto(d.input(u"stan_na_pocz"_s), u"3"_s);
            QVERIFY(!d.saveAndClose());
            QVERIFY(d.isVisible());
        });
        tab->addAction()->trigger();
        QCOMPARE(answers.shown.size(), 1);
        QCOMPARE(herdRowCount(), 1);
    }

    // Escape after typing into an input forgets the row without a word, even though the
    // cancelled row has no type left to allow the input.
    void escapeAfterTypingSaysNothing()
    {
        Answers answers;
        auto tab = openTab();
        whenModal<AnimalRowDialog>([&](AnimalRowDialog& d) {
            chooseType(d, kCows);
            QLineEdit* deep = d.input(u"gl_ob_col_sr"_s);
            deep->setFocus();
            QTRY_VERIFY(deep->hasFocus());
            QTest::keyClicks(deep, u"5"_s);
            QTest::keyClick(deep, Qt::Key_Escape);
            QVERIFY(!d.isVisible());
        });
        tab->addAction()->trigger();
        QCOMPARE(answers.shown, QStringList());
        QCOMPARE(herdRowCount(), 0);
    }

    // Letters typed into a grid cell get the message the row dialog gives for them; so does a
    // negative head. The cell keeps its value.
    void refusedTextInAGridCellIsExplainedAsInTheDialog()
    {
        Answers answers;
        const qint64 id = addRow(year2025, kCows, {{"stan_na_pocz", "10"}, {"gl_ob_col_sr", "2"}});
        auto tab = openTab();
        DataGrid* grid = tab->grid();
        GridTableView* view = grid->view();
        auto typeIntoCell = [&](const QString& field, const QString& text) {
            grid->setCurrentCell(id, field);
            QTest::keyClick(view, Qt::Key_F2);
            auto* editor = view->viewport()->findChild<QLineEdit*>();
            QVERIFY(editor);
            editor->setText(text);
            QTest::keyClick(editor, Qt::Key_Return);
        };
        typeIntoCell(u"gl_ob_col_sr"_s, u"abc"_s);
        QTRY_COMPARE(answers.shown.size(), 1);
        QCOMPARE(answers.shown.last(), u"Nieprawidłowa wartość pola \"SYSTEM UTRZYMANIA liczba w szt. st. "
                                       "średniorocznego – Głęboka ściółka\": \"abc\" nie jest liczbą."_s);
        QCOMPARE(grid->cellText(id, u"gl_ob_col_sr"_s), u"2,00"_s);
        typeIntoCell(u"pl_ob_col_sr"_s, u"-5"_s);
        QTRY_COMPARE(answers.shown.size(), 2);
        QCOMPARE(answers.shown.last(),
                 u"Wartość pola \"SYSTEM UTRZYMANIA liczba w szt. st. średniorocznego – Płytka ściółka\" nie może być "
                 "ujemna: \"-5\"."_s);
        QCOMPARE(stored(id, "gl_ob_col_sr").value_or(-1), 2.0);
        QVERIFY(!stored(id, "pl_ob_col_sr"));

        // The row dialog says the same of the same text.
        whenModal<AnimalRowDialog>([&](AnimalRowDialog& d) { typeInto(d.input(u"gl_ob_col_sr"_s), u"abc"_s); });
        emit grid->rowDoubleClicked(id);
        QCOMPARE(answers.shown.size(), 3);
        QCOMPARE(answers.shown.at(2), answers.shown.at(0));
    }

    // A row whose type lacks coefficients: "brak danych" where its figures wait, a notice with the
    // count of such rows, its button opening the catalogue on that type, and after the
    // coefficients are filled the recalculation the catalogue offers.
    void missingCoefficientsAreShownAndFilledFromTheCatalogue()
    {
        Answers answers;
        db->exec("UPDATE t_type_animal SET coef_DJP = NULL, time_p = 12, pl_ob_prod_sz = NULL, pl_ob_g_prod_sz = 0.5,"
                 " pl_ob_g_zaw = 2, P_c = 1 WHERE id = ?1",
                 std::int64_t{kHorses});
        const qint64 horses = addRow(year2025, kHorses, {{"stan_na_pocz", "4"}, {"pl_ob_col_sr", "4"}});
        const qint64 cows = addRow(year2025, kCows, {{"stan_na_pocz", "10"}, {"gl_ob_col_sr", "10"}});
        QVERIFY(!stored(horses, "col_DJP"));
        QVERIFY(!stored(horses, "pl_ob_prod_og"));
        auto tab = openTab();
        QSignalSpy storedSpy(tab.get(), &HerdTab::herdStored);
        DataGrid* grid = tab->grid();

        QVERIFY(tab->missingCoefficientsNotice()->isVisible());
        QVERIFY(tab->missingCoefficientsText()->text().contains(u": 1."_s));
        QCOMPARE(tab->fillCoefficientsButton()->text(), u"Uzupełnij współczynniki…"_s);
        QCOMPARE(grid->cellText(horses, u"col_DJP"_s), u"brak danych"_s);
        const CellStyle djp = grid->cellStyle(horses, u"col_DJP"_s);
        QCOMPARE(djp.background, QColor(255, 204, 204));
        QCOMPARE(djp.toolTip, u"brak danych: Wsp. przelicznia na DJP"_s);
        // The head stays as typed; its production waits for the per-head figure.
        QCOMPARE(grid->cellText(horses, u"pl_ob_col_sr"_s), u"4,00"_s);
        QCOMPARE(grid->cellStyle(horses, u"pl_ob_col_sr"_s).background, QColor(255, 204, 204));
        QCOMPARE(grid->cellStyle(horses, u"pl_ob_col_sr"_s).toolTip,
                 u"brak danych: Płytka ściółka – Obornik z płytkiej ściółki – Produkcja od sztuki (t/rok)"_s);
        QCOMPARE(grid->cellText(cows, u"col_DJP"_s), u"10,00"_s);
        QVERIFY(!grid->cellStyle(cows, u"gl_ob_col_sr"_s).background.isValid());
        QVERIFY(saveScreenshot(tab.get(), u"herd-missing-coefficient.png"_s));
        // The row dialog says the same.
        whenModal<AnimalRowDialog>([&](AnimalRowDialog& d) {
            QCOMPARE(d.input(u"col_DJP"_s)->text(), u"brak danych"_s);
            QCOMPARE(d.input(u"col_DJP"_s)->palette().color(QPalette::Base), QColor(255, 204, 204));
            QCOMPARE(d.input(u"stan_sr"_s)->text(), u"4,00"_s);
            QCOMPARE(d.input(u"pl_ob_col_sr"_s)->text(), u"4"_s);
            QCOMPARE(d.input(u"pl_ob_col_sr"_s)->palette().color(QPalette::Base), QColor(255, 204, 204));
            QVERIFY(d.input(u"pl_ob_col_sr"_s)->toolTip().startsWith(u"brak danych: Płytka ściółka"_s));
            QVERIFY(saveScreenshot(&d, u"herd-row-dialog-missing-coefficient.png"_s));
        });
        emit grid->rowDoubleClicked(horses);

        whenModal<CoefficientCatalogueDialog>([&](CoefficientCatalogueDialog& d) {
            QCOMPARE(d.grid()->currentRowId().value_or(0), qint64(kHorses));
            QVERIFY(d.editButton()->isVisible());
            QCOMPARE(d.editButton()->text(), u"Edytuj współczynniki"_s);
            QVERIFY(!d.grid()->isCellEditable(kHorses, u"coef_DJP"_s));
            d.editButton()->click();
            QVERIFY(d.isOpened());
            auto* model = d.grid()->findChild<GridModel*>();
            QVERIFY(model);
            const int row = model->rowOf(kHorses);
            QVERIFY(model->setData(model->index(row, model->columnOf(u"coef_DJP"_s)), u"0,8"_s, Qt::EditRole));
            QVERIFY(model->setData(model->index(model->rowOf(kHorses), model->columnOf(u"pl_ob_prod_sz"_s)), u"7"_s,
                                   Qt::EditRole));
            QVERIFY(d.coefficientsChanged());
            d.close();
        });
        tab->fillCoefficientsButton()->click();

        QCOMPARE(answers.asked, QStringList{u"Przeliczyć obrót stada?"_s});
        // 4 head × 0.8 = 3.2 DJP; 4 × 7 t = 28 t of manure with 4 × 7 × 5 = 140 kg N.
        QCOMPARE(stored(horses, "col_DJP").value_or(-1), 3.2);
        QCOMPARE(stored(horses, "pl_ob_prod_og").value_or(-1), 28.0);
        QCOMPARE(stored(horses, "pl_ob_og_v_naw").value_or(-1), 140.0);
        QCOMPARE(grid->cellText(horses, u"col_DJP"_s), u"3,20"_s);
        QVERIFY(!grid->cellStyle(horses, u"pl_ob_col_sr"_s).background.isValid());
        QVERIFY(!tab->missingCoefficientsNotice()->isVisible());
        QCOMPARE(storedSpy.size(), 1);
        QCOMPARE(answers.shown, QStringList());
    }

    // A type whose system flag is 0: the system's cell is shaded, read-only and blank in the grid,
    // its input shaded in the dialog; an allowed empty system shows "0,00".
    void systemRuleOfTheType()
    {
        Answers answers;
        const qint64 horses = addRow(year2025, kHorses, {{"stan_na_pocz", "4"}});
        const qint64 cows = addRow(year2025, kCows, {{"stan_na_pocz", "6"}});
        auto tab = openTab();
        DataGrid* grid = tab->grid();

        const CellStyle deep = grid->cellStyle(horses, u"gl_ob_col_sr"_s);
        QVERIFY(deep.shaded && deep.readOnly && deep.blank);
        QVERIFY(!grid->isCellEditable(horses, u"gl_ob_col_sr"_s));
        QVERIFY(grid->cellText(horses, u"gl_ob_col_sr"_s).isEmpty());
        QVERIFY(grid->isCellEditable(horses, u"pl_ob_col_sr"_s));
        QCOMPARE(grid->cellText(horses, u"pl_ob_col_sr"_s), u"0,00"_s);
        QVERIFY(grid->isCellEditable(cows, u"gl_ob_col_sr"_s));
        // The concentration flags of a type with "w" 0 cannot be ticked.
        QVERIFY(!grid->isCellEditable(horses, u"w_op"_s));
        QVERIFY(grid->isCellEditable(cows, u"w_og"_s));

        whenModal<AnimalRowDialog>([&](AnimalRowDialog& d) {
            QLineEdit* deepInput = d.input(u"gl_ob_col_sr"_s);
            QVERIFY(deepInput->isReadOnly());
            QCOMPARE(deepInput->focusPolicy(), Qt::NoFocus);
            QCOMPARE(deepInput->palette().color(QPalette::Base), CellStyle::shadedColor());
            QVERIFY(!d.input(u"pl_ob_col_sr"_s)->isReadOnly());
            // Another type with deep litter opens the input.
            chooseType(d, kCows);
            QVERIFY(!deepInput->isReadOnly());
            QCOMPARE(deepInput->focusPolicy(), Qt::StrongFocus);
        });
        emit grid->rowDoubleClicked(horses);
        QCOMPARE(stored(horses, "id_type_animal").value_or(-1), double(kHorses));
    }

    void footerSums()
    {
        Answers answers;
        const qint64 cows = addRow(year2025, kCows, {{"stan_na_pocz", "10"}, {"pr_z_ur", "3"}, {"roz_pad", "1"},
                                                     {"gl_ob_col_sr", "6"}, {"pl_ob_col_sr", "5"}});
        const qint64 moreCows = addRow(year2025, kCows, {{"stan_na_pocz", "2"}, {"gl_ob_col_sr", "2"}});
        const qint64 horses = addRow(year2025, kHorses, {{"stan_na_pocz", "5"}, {"pr_z_zakup", "2"}});
        addRow(year2024, kCows, {{"stan_na_pocz", "100"}}); // another year: not summed
        auto tab = openTab();
        DataGrid* grid = tab->grid();
        QCOMPARE(grid->shownRowIds(), (QList<qint64>{cows, moreCows, horses}));
        // Cows: end 12, average 11 (11 DJP) and 2, 2 (2 DJP); horses: end 7, average 6 (6 × 1.2 = 7.2 DJP).
        QCOMPARE(grid->footerText(u"stan_na_pocz"_s), u"17"_s);
        QCOMPARE(grid->footerText(u"pr_razem"_s), u"5"_s);
        QCOMPARE(grid->footerText(u"roz_razem"_s), u"1"_s);
        QCOMPARE(grid->footerText(u"stan_na_kon"_s), u"21"_s);
        QCOMPARE(grid->footerText(u"stan_sr"_s), u"19,00"_s);
        QCOMPARE(grid->footerText(u"col_DJP"_s), u"20,20"_s);
        QVERIFY(grid->footerText(u"przelotow"_s).isEmpty());
        QCOMPARE(grid->footerText(u"gl_ob_col_sr"_s), QString());
        // The cows' 6 + 5 head match their average stock; the horses' split is missing.
        QVERIFY(grid->cellStyle(cows, u"stan_sr"_s).textColor != CellStyle::warningColor());
        QCOMPARE(grid->cellStyle(horses, u"stan_sr"_s).textColor, CellStyle::warningColor());
        // A group's name shows on the first row of its run only.
        QCOMPARE(grid->cellText(cows, u"group_animal_name"_s), u"Bydło mleczne"_s);
        QCOMPARE(grid->cellText(moreCows, u"group_animal_name"_s), QString());
        QCOMPARE(grid->cellText(horses, u"group_animal_name"_s), u"Konie"_s);
        QVERIFY(saveScreenshot(tab.get(), u"herd-tab.png"_s));
    }

    // Enter moves to the next column and from the last to the next row; a head typed in the grid is
    // stored when the row is left.
    void enterMovesThroughColumnsAndRows()
    {
        Answers answers;
        const qint64 first = addRow(year2025, kCows, {{"stan_na_pocz", "10"}});
        const qint64 second = addRow(year2025, kHorses, {{"stan_na_pocz", "4"}});
        auto tab = openTab();
        QSignalSpy storedSpy(tab.get(), &HerdTab::herdStored);
        DataGrid* grid = tab->grid();
        GridTableView* view = grid->view();
        auto at = [&] { return std::pair{grid->currentRowId().value_or(0), grid->currentField()}; };

        grid->setCurrentCell(first, u"stan_sr"_s);
        QTest::keyClick(view, Qt::Key_Return);
        QCOMPARE(at(), (std::pair{first, u"col_DJP"_s}));
        QTest::keyClick(view, Qt::Key_Return);
        QCOMPARE(at(), (std::pair{first, u"gl_ob_col_sr"_s}));

        // Typing a head: the row is in edit state ("Zapisz zmiany" enabled), not yet stored.
        QVERIFY(!tab->saveAction()->isEnabled());
        QTest::keyClick(view, Qt::Key_F2);
        auto* editor = view->viewport()->findChild<QLineEdit*>();
        QVERIFY(editor);
        editor->setText(u"10"_s);
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(at(), (std::pair{first, u"pl_ob_col_sr"_s}));
        QVERIFY(tab->saveAction()->isEnabled());
        QVERIFY(tab->isEditing());
        QCOMPARE(grid->cellText(first, u"gl_ob_col_sr"_s), u"10,00"_s);
        QVERIFY(!stored(first, "gl_ob_col_sr"));

        // The last column (the livestock units stand beside the average stock now).
        grid->setCurrentCell(first, u"so_col_sr"_s);
        QTest::keyClick(view, Qt::Key_Return);
        QCOMPARE(at(), (std::pair{second, u"group_animal_name"_s}));
        // Leaving the row stored it, with its production.
        QCOMPARE(stored(first, "gl_ob_col_sr").value_or(-1), 10.0);
        QCOMPARE(stored(first, "gl_ob_prod_og").value_or(-1), 11.15);
        QVERIFY(!tab->saveAction()->isEnabled());
        QCOMPARE(storedSpy.size(), 1);

        // A head above the limit is refused with a message; the old value stays.
        grid->setCurrentCell(second, u"pl_ob_col_sr"_s);
        QTest::keyClick(view, Qt::Key_F2);
        editor = view->viewport()->findChild<QLineEdit*>();
        QVERIFY(editor);
        editor->setText(u"100000000"_s);
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(answers.shown.size(), 1);
        QCOMPARE(grid->cellText(second, u"pl_ob_col_sr"_s), u"0,00"_s);
        QVERIFY(!tab->isEditing());
        // "Zapisz zmiany" stores the row in edit state.
        grid->setCurrentCell(second, u"pl_ob_col_sr"_s);
        QTest::keyClick(view, Qt::Key_F2);
        editor = view->viewport()->findChild<QLineEdit*>();
        QVERIFY(editor);
        editor->setText(u"4"_s);
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_VERIFY(tab->saveAction()->isEnabled());
        tab->saveAction()->trigger();
        QCOMPARE(stored(second, "pl_ob_col_sr").value_or(-1), 4.0);
        QCOMPARE(stored(second, "pl_ob_prod_og").value_or(-1), 28.0);
        QVERIFY(!tab->saveAction()->isEnabled());
        QCOMPARE(storedSpy.size(), 2);
    }

    // The record navigator: moving between rows, edit state, cancel and refresh.
    void navigator()
    {
        Answers answers;
        const qint64 first = addRow(year2025, kCows, {{"stan_na_pocz", "10"}});
        const qint64 second = addRow(year2025, kHorses, {{"stan_na_pocz", "4"}});
        auto tab = openTab();
        const HerdTab::Navigator& nav = tab->navigator();
        DataGrid* grid = tab->grid();
        QCOMPARE(grid->currentRowId().value_or(0), first);
        QVERIFY(!nav.prior->isEnabled());
        nav.last->trigger();
        QCOMPARE(grid->currentRowId().value_or(0), second);
        QVERIFY(!nav.next->isEnabled());
        nav.prior->trigger();
        QCOMPARE(grid->currentRowId().value_or(0), first);

        // "Edit" enables the posting buttons before anything changed.
        QVERIFY(!tab->saveAction()->isEnabled() && !nav.post->isEnabled());
        nav.edit->trigger();
        QVERIFY(tab->saveAction()->isEnabled() && nav.post->isEnabled() && nav.cancel->isEnabled());
        // A head typed in the grid, then cancelled: the stored row comes back.
        auto* model = grid->findChild<GridModel*>();
        QVERIFY(model);
        QVERIFY(model->setData(model->index(model->rowOf(first), model->columnOf(u"gl_ob_col_sr"_s)), 7.0,
                               Qt::EditRole));
        QCOMPARE(grid->cellText(first, u"gl_ob_col_sr"_s), u"7,00"_s);
        nav.cancel->trigger();
        QCOMPARE(grid->cellText(first, u"gl_ob_col_sr"_s), u"0,00"_s);
        QVERIFY(!tab->isEditing());
        QVERIFY(!stored(first, "gl_ob_col_sr"));

        // Refresh stores the row in edit state, then reads the rows again (a row added elsewhere shows).
        QVERIFY(model->setData(model->index(model->rowOf(first), model->columnOf(u"gl_ob_col_sr"_s)), 7.0,
                               Qt::EditRole));
        const qint64 third = addRow(year2025, kCows, {{"stan_na_pocz", "1"}});
        nav.refresh->trigger();
        QCOMPARE(stored(first, "gl_ob_col_sr").value_or(-1), 7.0);
        QCOMPARE(grid->shownRowIds(), (QList<qint64>{first, third, second}));
        QVERIFY(answers.shown.isEmpty());
    }

    // Dropping the average stock onto a housing system whose flag is 1 sets it and stores the row;
    // any other column or a system the type lacks changes nothing.
    void dragOfTheAverageStock_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("stores");
        QTest::newRow("onto deep litter") << kCows << u"stan_sr"_s << u"gl_ob_col_sr"_s << true;
        QTest::newRow("onto the open system") << kCows << u"stan_sr"_s << u"so_col_sr"_s << true;
        QTest::newRow("deep litter the type lacks") << kHorses << u"stan_sr"_s << u"gl_ob_col_sr"_s << false;
        QTest::newRow("onto livestock units") << kCows << u"stan_sr"_s << u"col_DJP"_s << false;
        QTest::newRow("from the end stock") << kCows << u"stan_na_kon"_s << u"gl_ob_col_sr"_s << false;
    }

    void dragOfTheAverageStock()
    {
        QFETCH(int, type);
        QFETCH(QString, source);
        QFETCH(QString, target);
        QFETCH(bool, stores);
        Answers answers;
        // Months 6, start 0, births 10, sales 3: end 7, throughput 3 + 3.5 = 6.5, average 3.25.
        const qint64 id = addRow(year2025, type,
                                 {{"Il_mies_grup", "6"}, {"pr_z_ur", "10"}, {"roz_sprzed", "3"}});
        QCOMPARE(stored(id, "stan_sr").value_or(-1), 3.25);
        auto tab = openTab();
        QSignalSpy storedSpy(tab.get(), &HerdTab::herdStored);
        DataGrid* grid = tab->grid();
        GridTableView* view = grid->view();

        const auto before = stored(id, ss(target).c_str());
        const int column = grid->columnIndex(target);
        const QModelIndex cell = view->model()->index(0, column);
        view->scrollTo(cell);
        const QPointF pos = view->visualRect(cell).center();
        std::unique_ptr<QMimeData> mime(makeCellDragData({reinterpret_cast<quintptr>(grid), id, source}));
        QDragEnterEvent enter(pos.toPoint(), Qt::CopyAction, mime.get(), Qt::LeftButton, {});
        QApplication::sendEvent(view->viewport(), &enter);
        QDragMoveEvent move(pos.toPoint(), Qt::CopyAction, mime.get(), Qt::LeftButton, {});
        QApplication::sendEvent(view->viewport(), &move);
        QDropEvent drop(pos, Qt::CopyAction, mime.get(), Qt::LeftButton, {});
        QApplication::sendEvent(view->viewport(), &drop);

        const auto value = stored(id, ss(target).c_str());
        if (stores) {
            QCOMPARE(value.value_or(-1), 3.25);
            QCOMPARE(grid->cellText(id, target), u"3,25"_s);
            QCOMPARE(storedSpy.size(), 1);
            QVERIFY(!tab->isEditing());
        } else {
            QCOMPARE(value, before);
            QCOMPARE(storedSpy.size(), 0);
            QVERIFY(!tab->isEditing());
        }
        QVERIFY(answers.shown.isEmpty());
    }

    void deleteAsksFirst_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::addColumn<int>("rowsLeft");
        QTest::newRow("No keeps the row") << false << 2;
        QTest::newRow("Yes deletes it") << true << 1;
    }

    void deleteAsksFirst()
    {
        QFETCH(bool, answer);
        QFETCH(int, rowsLeft);
        Answers answers;
        answers.answer = answer;
        const qint64 cows = addRow(year2025, kCows, {{"stan_na_pocz", "10"}});
        const qint64 horses = addRow(year2025, kHorses, {{"stan_na_pocz", "4"}});
        auto tab = openTab();
        QSignalSpy storedSpy(tab.get(), &HerdTab::herdStored);
        tab->grid()->setCurrentRowId(horses);
        tab->deleteAction()->trigger();
        QCOMPARE(answers.asked, QStringList{u"Czy na pewno chcesz usunąć informacje?"_s});
        QCOMPARE(herdRowCount(), rowsLeft);
        QCOMPARE(int(tab->grid()->shownRowIds().size()), rowsLeft);
        QCOMPARE(tab->grid()->findRow(horses) != nullptr, !answer);
        QVERIFY(tab->grid()->findRow(cows));
        QCOMPARE(tab->grid()->footerText(u"stan_na_pocz"_s), answer ? u"10"_s : u"14"_s);
        QCOMPARE(storedSpy.size(), answer ? 1 : 0);
    }

    // The tab shows the rows of the scope's farm-year; "Pobierz z archiwum" copies the previous
    // year into an empty one and is refused in a year with rows.
    void farmYearScopeAndCopyOfThePreviousYear()
    {
        Answers answers;
        const qint64 old = addRow(year2024, kCows, {{"stan_na_pocz", "10"}, {"pr_z_ur", "5"}});
        const qint64 current = addRow(year2025, kHorses, {{"stan_na_pocz", "4"}});
        auto tab = openTab();
        DataGrid* grid = tab->grid();
        QCOMPARE(grid->shownRowIds(), QList<qint64>{current});

        scope->set(year2024);
        QCOMPARE(grid->shownRowIds(), QList<qint64>{old});
        QCOMPARE(grid->cellText(old, u"stan_na_kon"_s), u"15"_s);

        // Refused in a year that has rows.
        scope->set(year2025);
        tab->copyAction()->trigger();
        QCOMPARE(answers.asked, QStringList{u"Załadować dane z poprzedniego roku??"_s});
        QCOMPARE(answers.shown,
                 QStringList{u"Ładowanie nie jest możliwe. W bieżącym roku sprawozdawczym są już wpisy."_s});
        QCOMPARE(grid->shownRowIds(), QList<qint64>{current});

        // Into an empty year: the old end stock becomes the start stock.
        answers.asked.clear();
        answers.shown.clear();
        tab->grid()->setCurrentRowId(current);
        tab->deleteAction()->trigger();
        QCOMPARE(grid->shownRowIds().size(), 0);
        QVERIFY(!tab->deleteAction()->isEnabled());
        tab->copyAction()->trigger();
        QVERIFY(answers.shown.isEmpty());
        const QList<qint64> copied = grid->shownRowIds();
        QCOMPARE(copied.size(), 1);
        QCOMPARE(grid->cellText(copied.first(), u"type_animal_name"_s), u"Krowy mleczne"_s);
        QCOMPARE(grid->cellText(copied.first(), u"stan_na_pocz"_s), u"15"_s);

        // No client: nothing to show, nothing to add.
        scope->set({});
        QCOMPARE(grid->shownRowIds().size(), 0);
        QVERIFY(!tab->addAction()->isEnabled());
    }

    // The farm's concentration settings: read-only over an empty herd; otherwise a tick recomputes the
    // product and "Zapisz zmiany" stores it.
    void concentrationSettings()
    {
        Answers answers;
        {
            ConcentrationDialog empty(*db, year2025, std::nullopt);
            empty.show();
            QVERIFY(!empty.isEditable());
            QVERIFY(empty.grid()->isReadOnly());
            QVERIFY(!empty.saveButton()->isEnabled());
            QCOMPARE(empty.grid()->shownRowIds().size(), 0);
        }
        const qint64 cows = addRow(year2025, kCows, {{"stan_na_pocz", "3"}, {"gl_ob_col_sr", "3"}});
        const qint64 horses = addRow(year2025, kHorses, {{"stan_na_pocz", "2"}, {"pl_ob_col_sr", "2"}});
        QCOMPARE(stored(cows, "gl_ob_og_v_naw").value_or(-1), 13.74);
        auto tab = openTab();
        tab->grid()->setCurrentRowId(cows);
        QSignalSpy storedSpy(tab.get(), &HerdTab::herdStored);

        whenModal<ConcentrationDialog>([&](ConcentrationDialog& d) {
            QCOMPARE(d.windowTitle(), u"Współczynniki obniżające dawki azotu  (ustawienia gospodarstwa)"_s);
            QVERIFY(d.isEditable());
            DataGrid* grid = d.grid();
            QCOMPARE(grid->currentRowId().value_or(0), cows);
            // Per-head content while the coefficient is not applied.
            QCOMPARE(grid->cellText(cows, u"wsp_og"_s), u"4,1"_s);
            QCOMPARE(grid->cellText(horses, u"wsp_op"_s), u"5"_s);
            QVERIFY(grid->cellText(horses, u"wsp_og"_s).isEmpty()); // the type has no such figure
            // "w" 0: the "Używać" boxes cannot be ticked.
            QVERIFY(!grid->isCellEditable(horses, u"w_op"_s));
            QVERIFY(grid->cellStyle(horses, u"w_op"_s).shaded);
            QVERIFY(grid->isCellEditable(cows, u"w_og"_s));
            QVERIFY(!grid->isCellEditable(cows, u"war_kon"_s));

            auto* model = grid->findChild<GridModel*>();
            QVERIFY(model);
            const QModelIndex box = model->index(model->rowOf(cows), model->columnOf(u"w_og"_s));
            QVERIFY(model->setData(box, int(Qt::Checked), Qt::CheckStateRole));
            // 0.9 × 4.1 = 3.69, in red.
            QCOMPARE(grid->cellText(cows, u"wsp_og"_s), u"3,69"_s);
            QCOMPARE(grid->cellStyle(cows, u"wsp_og"_s).textColor, QColor(255, 99, 71));
            QVERIFY(d.saveButton()->isEnabled());
            QVERIFY(saveScreenshot(&d, u"concentration.png"_s));
            d.saveButton()->click();
            QVERIFY(!d.saveButton()->isEnabled());
        });
        tab->concentrationAction()->trigger();
        // 3.35 t × 3.69 = 12.3615, nudged to 12.36 kg N.
        QCOMPARE(stored(cows, "w_og").value_or(-1), 1.0);
        QCOMPARE(stored(cows, "gl_ob_og_v_naw").value_or(-1), 12.36);
        QCOMPARE(storedSpy.size(), 1);

        // A tick that is not stored is forgotten when the window closes.
        whenModal<ConcentrationDialog>([&](ConcentrationDialog& d) {
            auto* model = d.grid()->findChild<GridModel*>();
            QVERIFY(model);
            const QModelIndex box = model->index(model->rowOf(cows), model->columnOf(u"w_og"_s));
            QVERIFY(model->setData(box, int(Qt::Unchecked), Qt::CheckStateRole));
            QCOMPARE(d.grid()->cellText(cows, u"wsp_og"_s), u"4,1"_s);
        });
        tab->concentrationAction()->trigger();
        QCOMPARE(stored(cows, "w_og").value_or(-1), 1.0);
        QCOMPARE(storedSpy.size(), 1);
        QVERIFY(answers.shown.isEmpty());
    }

    // In the main window: the tab's commands by caption and hint, and the grid takes the focus.
    void inTheMainWindow()
    {
        Answers answers;
        addRow(year2025, kCows, {{"stan_na_pocz", "10"}});
        MainWindow w(*db, nullptr,
                     {dir.filePath(u"grids.ini"_s), dir.filePath(u"panels.ini"_s)});
        QVERIFY(w.initialise());
        w.resize(1400, 900);
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.tabs()->setCurrentIndex(1);
        auto* tab = qobject_cast<HerdTab*>(w.tabs()->currentWidget());
        QVERIFY(tab);
        QTRY_VERIFY(tab->grid()->view()->hasFocus());
        QCOMPARE(tab->grid()->shownRowIds().size(), 1);

        // Captions the other tabs do not use, and the button known by its hint. The catalogue's
        // hint is also the caption of the "Katalogi" menu entry, which opens the same window.
        QVERIFY(w.command(u"Katalog współczynników do obliczania nawozów naturalnych"_s)->isEnabled());
        for (const char* c : {"Zapisz zmiany", "Dodaj", "Przewodnik po stosowaniu stężenia azotu według klienta"}) {
            QAction* a = w.command(QString::fromUtf8(c));
            QVERIFY2(a && tab->commands().contains(a), c);
        }
        QVERIFY(w.command(u"Dodaj"_s)->isEnabled());
        QVERIFY(w.command(u"Przewodnik po stosowaniu stężenia azotu według klienta"_s)->isEnabled());
        QCOMPARE(tab->deleteAction()->text(), u"Usunąć"_s);
        QCOMPARE(tab->deleteAction()->toolTip(), u"usunąć"_s);
        QCOMPARE(tab->copyAction()->toolTip(), u"pobierz z archiwum"_s);
        // The herd import opens for the current farm-year.
        QCOMPARE(tab->importAction()->text(), u"Ładowanie z pliku CSV"_s);
        QVERIFY(tab->importAction()->isEnabled());
        QVERIFY(tab->toolBar()->actions().contains(tab->importAction()));
        QCOMPARE(tab->reportAction()->text(), u"PRODUKCJA ZWIERZĘCA"_s);
        QCOMPARE(tab->reportAction()->toolTip(), u"Drukowanie raportu PRODUKCJA ZWIERZĘCA"_s);
        QVERIFY(tab->reportAction()->isEnabled());
    }
};

QTEST_MAIN(HerdTabTest)
#include "test_herd_tab.moc"
