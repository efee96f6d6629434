// The parcel import "Ładowanie z CSV" and the practice import "Ładowanie z CSV_Praktyka", driven
// as a user does, on a copy of the shipped database.

#include "gui_support.h"

#include "plan/ParcelImportDialog.h"
#include "plan/PracticeImportDialog.h"
#include "widgets/DataGrid.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

using namespace zentrix;
using namespace zentrix::gui;
using namespace zentrix::gui::testing;
using namespace Qt::StringLiterals;

namespace {

QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

// Three agricultural parcels from four cadastral lines, LF line ends, UTF-8 without a mark.
const QByteArray kParcels =
    "Oznaczenie,Lp,Powierzchnia,Uprawa,Kol4,Kol5,Kol6,Kol7,Kol8,Kol9,Identyfikator,Miejscowosc,Obreb\n"
    "A,1,\"1,25\",Pszenica ozima,,,,,,,141201_2.0005.123/4,Ząbki,0005\n"
    "A,2,\"1,25\",Pszenica ozima,,,,,,,141201_2.0005.124,Ząbki,0005\n"
    "B,1,0.5,Żyto,,,,,,,141201_2.0005.200/1,Ząbki,0005\n"
    "C,1,3,Kukurydza,,,,,,,141201_2.0006.7,Ząbki,0006\n";

// Lines 2, 3, 5, 6 liquid, line 4 solid, line 7 of kind 3; X is no parcel.
const QByteArray kPractice =
    "Lp;Kol1;Kol2;Oznaczenie;Kol4;Kol5;Kol6;Kol7;Kol8;Kol9;Data;Kol11;Rodzaj;Data2;Uprawa\r\n"
    "1;;;A;;;;;;;15.09.2024;;1;;Pszenica ozima\r\n"
    "2;;;B;;;;;;;10.03.2025;;1;;Żyto\r\n"
    "3;;;A;;;;;;;;;2;2024-10-05;Pszenica ozima\r\n"
    "4;;;X;;;;;;;20.04.2025;;1;;Kukurydza\r\n"
    "5;;;C;;;;;;;01.07.2024;;1;;Kukurydza\r\n"
    "6;;;B;;;;;;;01.05.2025;;3;;Żyto\r\n";

} // namespace

class PlanImportsTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    std::unique_ptr<store::Database> db;
    app::FarmYear farm;

    std::int64_t count(const char* sql)
    {
        return db->scalar<std::int64_t>(sql, farm.clientId, farm.yearId).value_or(-1);
    }
    std::int64_t parcels() { return count("SELECT count(*) FROM t_plan_nawozovy WHERE id_info = ?1 AND id_year = ?2"); }
    std::int64_t applications()
    {
        return count("SELECT count(*) FROM t_plan_nawozovy_natural_detail d JOIN t_plan_nawozovy p ON "
                     "p.id = d.id_plan_nawozovy WHERE p.id_info = ?1 AND p.id_year = ?2");
    }
    void addParcel(const char* name)
    {
        // A parcel with a crop and a yield: applications are stored only on such parcels.
        db->exec("INSERT INTO t_plan_nawozovy (id_info, id_year, rol_dz, pow_h, pow_h_real, id_uprawa, plon_t) "
                 "VALUES (?1, ?2, ?3, 2, 2, 1, 5)",
                 farm.clientId, farm.yearId, name);
    }
    void addNatural(std::int64_t id, const char* name, int group)
    {
        db->exec("INSERT INTO t_list_natural (id, id_info, id_year, name, col_natural, col_Azot_tn, J, W, "
                 "id_group_ob_przed, saldo) VALUES (?3, ?1, ?2, ?4, 800, 3, 0.5, 0.6, ?5, 800)",
                 farm.clientId, farm.yearId, id, name, group);
    }

private slots:
    void init()
    {
        db = openShippedCopy(dir);
        QVERIFY(db);
        farm = addFarm(*db);
    }

    void parcelFileIsReadShownAndCreated()
    {
        Answers answers;
        ParcelImportDialog dialog(*db, farm);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.windowTitle(), u"Ładowanie z CSV"_s);
        QCOMPARE(dialog.fileEdit()->placeholderText(), u"Wybierz plik do przesłania"_s);
        QVERIFY(!dialog.loadButton()->isEnabled());
        QVERIFY(!dialog.importButton()->isEnabled());
        QVERIFY(!dialog.farmNumber()->isVisible());

        // Another farm's file: the message, nothing to load.
        dialog.setFile(writeFile(dir, u"987654321_dzialki.csv"_s, kParcels));
        QCOMPARE(dialog.farmNumber()->text(), u"987654321"_s);
        dialog.loadButton()->click();
        QCOMPARE(answers.shown, QStringList{u"Uwaga! Numer identyfikacyjny nie pasuje."_s});
        QVERIFY(!dialog.importButton()->isEnabled());

        dialog.setFile(writeFile(dir, u"123456781_dzialki.csv"_s, kParcels));
        QVERIFY(dialog.farmNumberCaption()->isVisible());
        QCOMPARE(dialog.farmNumberCaption()->text(), u"Numer identyfikacyjny gospodarstwa:"_s);
        QCOMPARE(dialog.farmNumber()->text(), u"123456781"_s);
        QVERIFY(dialog.load());
        const QStringList memo = dialog.memo()->toPlainText().split(u'\n');
        // The file's five lines, then the four staged lines.
        QVERIFY2(memo.contains(u"B,1,0.5,Żyto,,,,,,,141201_2.0005.200/1,Ząbki,0005"_s), qPrintable(memo.join(u'\n')));
        QVERIFY(memo.contains(u"A | 1,25 | Pszenica ozima | 141201_2.0005.123/4 | Ząbki | 0005"_s));
        QVERIFY(memo.contains(u"C | 3 | Kukurydza | 141201_2.0006.7 | Ząbki | 0006"_s));
        QVERIFY(dialog.importButton()->isEnabled());
        QVERIFY(saveScreenshot(&dialog, u"plan-import-parcels.png"_s));

        QSignalSpy changed(&dialog, &ParcelImportDialog::parcelsChanged);
        dialog.importButton()->click();
        QCOMPARE(changed.count(), 1);
        QVERIFY(answers.asked.isEmpty()); // no parcels yet: no question
        QCOMPARE(parcels(), 3);
        QCOMPARE(db->scalar<std::string>("SELECT nom_dz_2 FROM t_plan_nawozovy WHERE rol_dz = 'A' AND id_info = ?1",
                                         farm.clientId),
                 std::optional<std::string>("123/4, 124"));
        QVERIFY(!dialog.isVisible());
    }

    void replacingParcelsAsksFirst()
    {
        Answers answers;
        addParcel("STARA");
        ParcelImportDialog dialog(*db, farm);
        dialog.show();
        dialog.setFile(writeFile(dir, u"123456781_dzialki.csv"_s, kParcels));
        QVERIFY(dialog.load());

        answers.answer = false;
        QVERIFY(!dialog.importToDatabase());
        QVERIFY(answers.asked.last().startsWith(u"Baza danych zawiera już dane o obiektach."_s));
        QCOMPARE(parcels(), 1);
        QVERIFY(dialog.isVisible());

        answers.answer = true;
        QVERIFY(dialog.importToDatabase());
        QCOMPARE(parcels(), 3);
        QCOMPARE(count("SELECT count(*) FROM t_plan_nawozovy WHERE rol_dz = 'STARA' AND id_info = ?1 AND id_year = ?2"), 0);
    }

    void aBadParcelFileIsRefusedWithItsLines()
    {
        Answers answers;
        ParcelImportDialog dialog(*db, farm);
        dialog.show();
        dialog.setFile(writeFile(dir, u"123456781_zle.csv"_s, kParcels + "D,1,2,Owies\nE,1,dwa,Owies,,,,,,,1.2.3,,\n"));
        QVERIFY(!dialog.load());
        QCOMPARE(answers.shown.size(), 1);
        QCOMPARE(answers.shown.first(), u"Błąd odczytu z pliku!\nwiersz 6: za mało pól (4, potrzeba 13)\n"
                                        u"wiersz 7: powierzchnia \"dwa\" nie jest liczbą"_s);
        QVERIFY(dialog.memo()->toPlainText().contains(u"wiersz 6: za mało pól"_s));
        QVERIFY(!dialog.importButton()->isEnabled());
        QCOMPARE(db->scalar<std::int64_t>("SELECT count(*) FROM load_csv"), std::optional<std::int64_t>(0));
    }

    void practiceRowsAreGivenAFertilizerAndStored()
    {
        Answers answers;
        addParcel("A");
        addParcel("B");
        addParcel("C");
        addNatural(1400, "Gnojowica bydlęca", 4);
        addNatural(1100, "Obornik bydlęcy", 3);
        int groupChangeOpened = 0;
        PracticeImportDialog dialog(*db, farm, [&] { ++groupChangeOpened; });
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.windowTitle(), u"Ładowanie z CSV_Praktyka"_s);
        QCOMPARE(dialog.periodLabel()->text(), u"Okres raportowania: 01.07.2024-30.06.2025"_s);
        QVERIFY(dialog.liquidOption()->isChecked());
        QVERIFY(!dialog.storeButton()->isEnabled());
        QVERIFY(!dialog.assignButton()->isEnabled());
        QVERIFY(!dialog.removeButton()->isEnabled());

        QVERIFY(dialog.setFile(writeFile(dir, u"prak_2025_123456781.csv"_s, kPractice)));
        QCOMPARE(dialog.farmNumber()->text(), u"123456781"_s);
        DataGrid* grid = dialog.grid();
        QCOMPARE(grid->shownRowIds(), (QList<qint64>{2, 3, 5, 6}));
        QCOMPARE(grid->cellText(2, u"data_1"_s), u"15.09.2024"_s);
        QCOMPARE(grid->cellText(2, u"term"_s), u"Jesień"_s);
        QCOMPARE(grid->cellText(3, u"term"_s), u"Wiosna"_s);
        QCOMPARE(grid->cellText(2, u"type_naw"_s), u"E_OBR"_s);
        QCOMPARE(grid->cellStyle(2, u"cult"_s).background, QColor(253, 245, 221)); // incomplete
        QCOMPARE(grid->cellStyle(5, u"n_dz"_s).textColor, QColor(255, 99, 71));   // no such parcel
        QVERIFY(!grid->cellStyle(2, u"n_dz"_s).textColor.isValid());
        // The unmatched row and the row of kind 3 are listed in the window.
        QVERIFY(dialog.notes()->isVisible());
        const QString notes = dialog.notes()->toPlainText();
        QVERIFY2(notes.contains(u"wiersz 5: nie ma działki rolnej \"X\" w planie"_s), qPrintable(notes));
        QVERIFY2(notes.contains(u"wiersz 7: rodzaj 3"_s), qPrintable(notes));
        QCOMPARE(dialog.fertilizerBox()->count(), 1);
        QCOMPARE(dialog.fertilizerBox()->itemText(0), u"Gnojowica bydlęca"_s);
        // The drop-down shows the names whole.
        auto* names = qobject_cast<QTableView*>(dialog.fertilizerBox()->view());
        QVERIFY(names);
        QVERIFY(names->columnWidth(0) >= names->fontMetrics().horizontalAdvance(u"Gnojowica bydlęca"_s));
        QVERIFY(dialog.storeButton()->isEnabled());

        dialog.selectRows({2, 3, 5});
        QVERIFY(dialog.removeButton()->isEnabled());
        dialog.chooseFertilizer(1400);
        QVERIFY(!dialog.assignButton()->isEnabled()); // the dose is still empty
        QTest::keyClicks(dialog.doseEdit(), u"12,5"_s);
        QVERIFY(dialog.assignButton()->isEnabled());
        dialog.assignButton()->click();
        QVERIFY2(answers.shown.isEmpty(), qPrintable(answers.shown.join(u'\n')));
        QCOMPARE(grid->cellText(2, u"naw"_s), u"Gnojowica bydlęca"_s);
        QCOMPARE(grid->cellText(3, u"col"_s), u"12,50"_s);
        QVERIFY(!grid->cellStyle(2, u"cult"_s).background.isValid());
        QCOMPARE(grid->cellStyle(6, u"cult"_s).background, QColor(253, 245, 221));
        QCOMPARE(dialog.doseEdit()->text(), QString()); // cleared after assigning
        QVERIFY(saveScreenshot(&dialog, u"plan-import-practice.png"_s));

        // A dose that is not a number is refused by the field's label.
        dialog.selectRows({6});
        dialog.chooseFertilizer(1400);
        dialog.doseEdit()->setText(u"dużo"_s);
        QVERIFY(!dialog.assignSelected());
        QVERIFY2(answers.shown.last().contains(u"\"Ilość w t/ha lub m3/ha\""_s), qPrintable(answers.shown.last()));
        answers.shown.clear();

        // The solid kind shows its own rows and offers manure only.
        dialog.solidOption()->click();
        QCOMPARE(grid->shownRowIds(), (QList<qint64>{4}));
        QCOMPARE(dialog.fertilizerBox()->count(), 1);
        QCOMPARE(dialog.fertilizerBox()->itemText(0), u"Obornik bydlęcy"_s);
        QCOMPARE(dialog.fertilizerBox()->currentIndex(), -1);
        dialog.selectRows({4});
        dialog.chooseFertilizer(1100);
        QTest::keyClicks(dialog.doseEdit(), u"25"_s);
        dialog.assignButton()->click();
        QCOMPARE(grid->cellText(4, u"naw"_s), u"Obornik bydlęcy"_s);
        dialog.liquidOption()->click();
        QCOMPARE(grid->cellText(2, u"naw"_s), u"Gnojowica bydlęca"_s); // the rows keep what they were given

        dialog.selectRows({3});
        dialog.removeButton()->click();
        QCOMPARE(answers.asked.last(), u"Czy na pewno chcesz usunąć informacje?"_s);
        QCOMPARE(grid->shownRowIds(), (QList<qint64>{2, 5, 6}));

        QSignalSpy changed(&dialog, &PracticeImportDialog::registerChanged);
        dialog.storeButton()->click();
        QCOMPARE(changed.count(), 1);
        QVERIFY(!dialog.isVisible());
        // The liquid row of A and the solid row of A, stored together whichever tab is shown;
        // X is no parcel, C has no fertilizer.
        QCOMPARE(applications(), 2);
        QCOMPARE(count("SELECT count(*) FROM t_plan_nawozovy_natural_detail d JOIN t_plan_nawozovy p ON "
                           "p.id = d.id_plan_nawozovy WHERE p.id_info = ?1 AND p.id_year = ?2 AND "
                           "d.id_naw_natural = 1100"), 1);
        QVERIFY(answers.shown.last().startsWith(u"Zapisano dawek nawozów: 2.\n"
                                                u"Pominięto wierszy bez działki rolnej w planie: 1 (\"X\").\n"
                                                u"Pominięto wierszy niekompletnych (bez nawozu, dawki lub daty): 1."_s));
        QCOMPARE(answers.asked.last(),
                 u"Dane zostały załadowane do rejestru nawozów. Otworzyć okno zmiany danych rejestru nawozów?"_s);
        QCOMPARE(groupChangeOpened, 1);
    }

    // The season's sequence: the parcel file's crops become the parcels' crops (the two names that
    // fit two crops each are listed and one is picked); the practice rows of parcels without a
    // yield are refused, and the window keeps them with their reasons and their assignments.
    void importedParcelsGetTheirCropsAndRefusedPracticeRowsStay()
    {
        Answers answers;
        {
            ParcelImportDialog dialog(*db, farm);
            dialog.show();
            dialog.setFile(writeFile(dir, u"123456781_dzialki.csv"_s, kParcels));
            QVERIFY(dialog.load());
            QVERIFY(dialog.cropTable()->isVisible());
            QCOMPARE(dialog.cropTable()->rowCount(), 3);
            QCOMPARE(dialog.cropBox(u"Pszenica ozima"_s)->currentText(), u"Pszenica ozima"_s);
            QCOMPARE(dialog.cropBox(u"Żyto"_s)->currentText(), QString());
            QCOMPARE(dialog.cropBox(u"Kukurydza"_s)->currentText(), QString());
            QVERIFY(dialog.unmatchedCropsLabel()->isVisible());
            QVERIFY2(dialog.unmatchedCropsLabel()->text().startsWith(
                         u"Nie rozpoznano upraw z pliku: „Żyto”, „Kukurydza”. Wybierz uprawę z listy"_s),
                     qPrintable(dialog.unmatchedCropsLabel()->text()));
            auto* rye = dialog.cropBox(u"Żyto"_s);
            rye->setCurrentIndex(rye->findText(u"Żyto populacyjne"_s));
            QVERIFY(saveScreenshot(&dialog, u"plan-import-parcels-crops.png"_s));
            QVERIFY(dialog.importToDatabase());
        }
        QCOMPARE(db->scalar<std::string>("SELECT group_concat(rol_dz || '=' || id_uprawa, ' ') FROM (SELECT rol_dz, "
                                         "id_uprawa FROM t_plan_nawozovy WHERE id_info = ?1 AND id_year = ?2 ORDER "
                                         "BY rol_dz)",
                                         farm.clientId, farm.yearId),
                 std::optional<std::string>("A=1 B=4 C=0"));

        // No yield yet: the practice rows of A and B are refused, by line and reason.
        addNatural(1400, "Gnojowica bydlęca", 4);
        int groupChangeOpened = 0;
        PracticeImportDialog dialog(*db, farm, [&] { ++groupChangeOpened; });
        dialog.show();
        QVERIFY(dialog.setFile(writeFile(dir, u"prak_2025_123456781.csv"_s, kPractice)));
        dialog.selectRows({2, 3});
        dialog.chooseFertilizer(1400);
        QTest::keyClicks(dialog.doseEdit(), u"20"_s);
        dialog.assignButton()->click();
        QSignalSpy changed(&dialog, &PracticeImportDialog::registerChanged);
        QVERIFY(!dialog.storeRows());
        QVERIFY(dialog.isVisible());
        QCOMPARE(changed.count(), 0);
        QCOMPARE(applications(), 0);
        QVERIFY(answers.asked.isEmpty()); // no "loaded" offer: nothing was stored
        QVERIFY2(answers.shown.last().startsWith(u"Zapisano dawek nawozów: 0."_s), qPrintable(answers.shown.last()));
        QVERIFY(answers.shown.last().contains(u"Odrzucono wierszy: 2:"_s));
        QCOMPARE(dialog.grid()->shownRowIds(), (QList<qint64>{2, 3, 5, 6}));
        QCOMPARE(dialog.grid()->cellText(2, u"naw"_s), u"Gnojowica bydlęca"_s); // the assignments stay
        QCOMPARE(dialog.grid()->cellText(3, u"col"_s), u"20,00"_s);
        QVERIFY(dialog.refusedReason(2).startsWith(u"wiersz 2: "_s));
        QCOMPARE(dialog.grid()->cellStyle(2, u"cult"_s).toolTip, dialog.refusedReason(2));
        QVERIFY(dialog.notes()->toPlainText().contains(dialog.refusedReason(3)));
        QVERIFY(saveScreenshot(&dialog, u"plan-import-practice-refused.png"_s));

        // The yields given, the rows are stored and the window closes with the offer.
        db->exec("UPDATE t_plan_nawozovy SET plon_t = 6 WHERE rol_dz IN ('A', 'B') AND id_info = ?1", farm.clientId);
        QVERIFY(dialog.storeRows());
        QCOMPARE(applications(), 2);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(answers.asked.last(),
                 u"Dane zostały załadowane do rejestru nawozów. Otworzyć okno zmiany danych rejestru nawozów?"_s);
    }

    void closingWithAssignmentsNotStoredAsksFirst()
    {
        Answers answers;
        addParcel("A");
        addNatural(1400, "Gnojowica bydlęca", 4);
        PracticeImportDialog dialog(*db, farm, [] {});
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(dialog.setFile(writeFile(dir, u"prak_2025_123456781.csv"_s, kPractice)));
        // Nothing assigned yet: the window closes without a question.
        dialog.close();
        QVERIFY(!dialog.isVisible());
        QVERIFY(answers.asked.isEmpty());

        dialog.show();
        dialog.selectRows({2});
        dialog.chooseFertilizer(1400);
        QTest::keyClicks(dialog.doseEdit(), u"10"_s);
        QVERIFY(dialog.assignSelected());
        dialog.solidOption()->click(); // the other tab: the assignment stays
        answers.answer = false;
        dialog.close();
        QCOMPARE(answers.asked.last(),
                 u"Przypisane nawozy i dawki nie zostały zapisane w rejestrze. Zamknąć okno bez zapisywania?"_s);
        QVERIFY(dialog.isVisible());
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QCOMPARE(answers.asked.size(), 2);
        QVERIFY(dialog.isVisible());
        answers.answer = true;
        dialog.close();
        QVERIFY(!dialog.isVisible());
        QCOMPARE(applications(), 0);
    }

    // 60 t/ha of a slurry of 3 kg N/t is 180 kg N/ha: asked as for an application typed in the
    // dialog, naming the parcel; "Nie" keeps the window, its rows and their assignments.
    void practiceRowsAbove170KgNAreAskedAboutNamingTheParcels()
    {
        Answers answers;
        addParcel("A");
        addParcel("B");
        addNatural(1400, "Gnojowica bydlęca", 4);
        PracticeImportDialog dialog(*db, farm, [] {});
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(dialog.setFile(writeFile(dir, u"prak_2025_123456781.csv"_s, kPractice)));
        dialog.selectRows({3});
        dialog.chooseFertilizer(1400);
        QTest::keyClicks(dialog.doseEdit(), u"60"_s);
        QVERIFY(dialog.assignSelected());
        dialog.selectRows({2});
        dialog.chooseFertilizer(1400);
        QTest::keyClicks(dialog.doseEdit(), u"50"_s); // 150 kg N/ha on A: not named
        QVERIFY(dialog.assignSelected());

        answers.answer = false;
        dialog.storeButton()->click();
        QCOMPARE(answers.asked.size(), 1);
        QVERIFY2(answers.asked[0].contains(
                     u"Działka B: azot z nawozów naturalnych wyniesie 180,00 kg N/ha (więcej niż 170 kg N/ha)."_s),
                 qPrintable(answers.asked[0]));
        QVERIFY2(!answers.asked[0].contains(u"Działka A"_s), qPrintable(answers.asked[0]));
        QVERIFY(answers.asked[0].endsWith(u"Zapisać?"_s));
        QVERIFY(dialog.isVisible());
        QCOMPARE(applications(), 0);
        QCOMPARE(dialog.grid()->cellText(3, u"col"_s), u"60,00"_s);
        QCOMPARE(dialog.grid()->cellText(2, u"col"_s), u"50,00"_s);

        answers.answer = true;
        dialog.storeButton()->click();
        QCOMPARE(applications(), 2);
        QVERIFY(!dialog.isVisible());
    }

    void anotherFileAsksBeforeItDropsUnstoredAssignments()
    {
        Answers answers;
        addParcel("A");
        addNatural(1400, "Gnojowica bydlęca", 4);
        PracticeImportDialog dialog(*db, farm, [] {});
        dialog.show();
        const QString first = writeFile(dir, u"prak_2025_123456781.csv"_s, kPractice);
        QVERIFY(dialog.setFile(first));
        // Nothing assigned: another file is read without a question.
        QVERIFY(dialog.setFile(first));
        QVERIFY(answers.asked.isEmpty());

        dialog.selectRows({2});
        dialog.chooseFertilizer(1400);
        QTest::keyClicks(dialog.doseEdit(), u"10"_s);
        QVERIFY(dialog.assignSelected());
        // "No" keeps the rows, their assignment and the file shown.
        const QString second = writeFile(dir, u"prak_2025_123456781_b.csv"_s, kPractice);
        answers.answer = false;
        QVERIFY(!dialog.setFile(second));
        QCOMPARE(answers.asked,
                 QStringList{u"Przypisane nawozy i dawki nie zostały zapisane w rejestrze. Wczytać nowy plik bez "
                             u"zapisywania?"_s});
        QCOMPARE(dialog.grid()->cellText(2, u"naw"_s), u"Gnojowica bydlęca"_s);
        QCOMPARE(dialog.fileEdit()->text(), first);
        // "Yes" reads the new file and the assignment is given up.
        answers.answer = true;
        answers.asked.clear();
        QVERIFY(dialog.setFile(second));
        QCOMPARE(dialog.fileEdit()->text(), second);
        QCOMPARE(answers.asked.size(), 1);
        QCOMPARE(dialog.grid()->cellText(2, u"naw"_s), QString());
        answers.asked.clear();
        dialog.close();
        QVERIFY(answers.asked.isEmpty()); // nothing left unstored
        QCOMPARE(applications(), 0);
    }

    void theGroupChangeOpensOnlyOnYesAndAnotherFarmsFileIsRefused()
    {
        Answers answers;
        addParcel("A");
        addNatural(1400, "Gnojowica bydlęca", 4);
        int groupChangeOpened = 0;
        PracticeImportDialog dialog(*db, farm, [&] { ++groupChangeOpened; });
        dialog.show();

        QVERIFY(!dialog.setFile(writeFile(dir, u"prak_2025_987654321.csv"_s, kPractice)));
        QCOMPARE(answers.shown, QStringList{u"Uwaga! Numer identyfikacyjny nie pasuje."_s});
        QCOMPARE(dialog.farmNumber()->text(), QString());
        QVERIFY(!dialog.storeButton()->isEnabled());

        QVERIFY(dialog.setFile(writeFile(dir, u"prak_2025_123456781.csv"_s, kPractice)));
        dialog.selectRows({2});
        dialog.chooseFertilizer(1400);
        QTest::keyClicks(dialog.doseEdit(), u"10"_s);
        QVERIFY(dialog.assignSelected());
        answers.answer = false;
        QVERIFY(dialog.storeRows());
        QCOMPARE(applications(), 1);
        QCOMPARE(groupChangeOpened, 0);
    }
};

QTEST_MAIN(PlanImportsTest)
#include "test_plan_imports.moc"
