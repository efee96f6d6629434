// The herd import window and the territorial-unit update window, driven as a user does, on a copy
// of the shipped database.

#include "gui_support.h"

#include "app/FarmScope.h"
#include "common/Questions.h"
#include "herd/HerdImportDialog.h"
#include "herd/HerdTab.h"
#include "maintenance/UpdatePlaceDialog.h"
#include "maintenance/teryt_update.h"
#include "widgets/DataGrid.h"

#include <QApplication>
#include <QFile>
#include <QTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace zentrix;
using namespace zentrix::gui;
using namespace zentrix::gui::testing;
using namespace Qt::StringLiterals;

namespace {

// The bytes are written to a file of the given name in dir, and its path is returned. Neither open
// nor write is checked. The QFile is closed when it goes out of scope at return, so the content is
// on disk before the caller reads it.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

// The farm of addFarm() has the number 123456781.
QByteArray herdFile(const QByteArray& keeper = "123456781")
{
    // The file has a header of nine semicolon-separated fields and four cattle rows, with CRLF
    // line ends. Only the keeper number in the second field changes between calls. PL2 is the only
    // row with a leaving date, and PL4 entered and was born before the others.
    return "num_dz;nm_pr;num_ident;gatunek;data_p;data_w;pl;rasa;data_r\r\n"
           "1;" + keeper + ";PL1;bydło;2023-03-23;;XX;HO;2023-03-23\r\n"
           "1;" + keeper + ";PL2;bydło;2023-07-31;2023-11-08;XY;LM;2023-07-11\r\n"
           "1;" + keeper + ";PL3;bydło;2023-07-09;;XX;HO;2023-07-06\r\n"
           "1;" + keeper + ";PL4;bydło;2020-01-01;;XY;ZR;2019-01-01\r\n";
}

} // namespace

// Each slot gets a fresh shipped copy and one farm from addFarm. herdRows counts that client's
// herd rows over all its years.
class HerdImportTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    std::unique_ptr<store::Database> db;
    app::FarmYear farm;

    std::int64_t herdRows()
    {
        return db->scalar<std::int64_t>("SELECT count(*) FROM t_obrot_stada WHERE id_info = ?1", farm.clientId)
            .value_or(-1);
    }

private slots:
    void init()
    {
        db = openShippedCopy(dir);
        QVERIFY(db);
        farm = addFarm(*db);
    }

    // The default July option gives a period from July 2023 to June 2024. Both buttons stay
    // disabled until a file is chosen; then load enables import and shows the file's farm number.
    void loadShowsTheSummaryMovesAClassAndImports()
    {
        Answers answers;
        HerdImportDialog dialog(*db, farm);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.windowTitle(), u"Ładowanie z CSV (obrót stada)"_s);
        QCOMPARE(dialog.fileEdit()->placeholderText(), u"Wybierz plik do przesłania"_s);
        QVERIFY(!dialog.loadButton()->isEnabled());
        QVERIFY(!dialog.importButton()->isEnabled());
        QVERIFY(dialog.julyOption()->isChecked());
        QCOMPARE(dialog.periodText()->text(), u"Okres raportowania dla obrotu stada od: 2023-07-01 do 2024-06-30"_s);

        dialog.setFile(writeFile(dir, u"zwierzeta.csv"_s, herdFile()));
        QVERIFY(dialog.loadButton()->isEnabled());
        dialog.loadButton()->click();
        QVERIFY2(answers.shown.isEmpty(), qPrintable(answers.shown.join(u'\n')));
        QVERIFY(dialog.importButton()->isEnabled());
        QVERIFY(dialog.farmNumber()->isVisible());
        QCOMPARE(dialog.farmNumber()->text(), u"123456781"_s);
        DataGrid* grid = dialog.grid();
        // The four animals land in the classes shown by these ids. The group name is written only
        // on the first row of each group.
        QCOMPARE(grid->shownRowIds(), (QList<qint64>{1, 6, 7, 10, 112}));
        QCOMPARE(grid->cellText(1, u"group_name"_s), u"Bydło mleczne"_s);
        QCOMPARE(grid->cellText(6, u"group_name"_s), QString()); // the group once
        QCOMPARE(grid->cellText(10, u"name"_s), u"Cielęta do 6 miesięcy"_s);
        QCOMPARE(grid->cellText(10, u"stan_sr"_s), u"0,75"_s);
        QCOMPARE(grid->cellText(1, u"col_DJP"_s), u"1,40"_s); // the bulls kept all year: 12 months by default
        QCOMPARE(grid->footerText(u"stan_na_pocz"_s), u"2"_s); // the heifer and the bull
        {
            // Every row has its DJP now: the total is their sum, not "brak danych".
            double sum = 0;
            for (const qint64 id : grid->shownRowIds())
                sum += QString(grid->cellText(id, u"col_DJP"_s)).replace(u',', u'.').toDouble();
            QCOMPARE(grid->footerText(u"col_DJP"_s), QString::number(sum, 'f', 2).replace(u'.', u','));
        }
        QVERIFY(saveScreenshot(&dialog, u"herd-import-summary.png"_s));

        // Each class's move command names the other group. Confirming the move of class 10 removes
        // its row and adds its animals to class 112, whose total becomes 3.
        QCOMPARE(dialog.moveCommand(10), u"Przenieś do grupy \"Bydło mięsne\""_s);
        QCOMPARE(dialog.moveCommand(112), u"Przenieś do grupy \"Bydło mleczne\""_s);
        QVERIFY(dialog.moveClass(10));
        QCOMPARE(answers.asked.last(),
                 u"Czy na pewno chcesz przenieść zwierzęta z grupy \"Bydło mleczne\" do grupy \"Bydło mięsne\"?"_s);
        QCOMPARE(grid->shownRowIds(), (QList<qint64>{1, 6, 7, 112}));
        QCOMPARE(grid->cellText(112, u"roz_razem"_s), u"3"_s);

        // Cows are there already, by yield level too, beside fatteners typed by hand: the import asks
        // naming how many cattle rows it replaces and which, and No leaves everything as it was.
        for (const int type : {3, 4, 19})
            db->exec("INSERT INTO t_obrot_stada (id_info, id_year, id_type_animal, stan_na_pocz) VALUES (?1, ?2, ?3, 7)",
                     farm.clientId, farm.yearId, type);
        answers.answer = false;
        QVERIFY(!dialog.importToDatabase());
        QVERIFY2(answers.asked.last().startsWith(u"Baza danych zawiera już dane o bydle (wierszy obrotu stada: 2):\n"
                                                 u"    Krowy mleczne\n"
                                                 u"    Krowy mleczne – wysoka wydajność mleczna\n"_s),
                 qPrintable(answers.asked.last()));
        QCOMPARE(herdRows(), 3);
        QVERIFY(dialog.isVisible());

        answers.answer = true;
        // Answered "Tak", the import emits imported once, with false after a July-period import,
        // and hides the window.
        QSignalSpy imported(&dialog, &HerdImportDialog::imported);
        dialog.importButton()->click();
        QCOMPARE(imported.count(), 1);
        QCOMPARE(imported.first().first().toBool(), false);
        // The two cow rows are replaced by the four imported classes, and the fattener row is kept
        // with its 7 animals: 4 + 1 = 5 rows.
        QCOMPARE(herdRows(), 5); // four cattle classes and the fatteners; no cow is counted twice
        QCOMPARE(db->scalar<std::int64_t>("SELECT count(*) FROM t_obrot_stada WHERE id_type_animal IN (3, 4)"),
                 std::optional<std::int64_t>(0));
        QCOMPARE(db->scalar<std::int64_t>("SELECT stan_na_pocz FROM t_obrot_stada WHERE id_type_animal = 19"),
                 std::optional<std::int64_t>(7));
        QVERIFY(!dialog.isVisible());
    }

    // Switching to March redoes the load without another click. The new period, March 2023 to
    // February 2024, puts PL1 and PL3 in class 7, so class 6 disappears.
    void aChangedPeriodReadsTheFileAgainAndIsStoredWithTheImport()
    {
        Answers answers;
        HerdImportDialog dialog(*db, farm);
        dialog.show();
        dialog.setFile(writeFile(dir, u"zwierzeta.csv"_s, herdFile()));
        QVERIFY(dialog.load());
        QCOMPARE(dialog.grid()->shownRowIds().size(), 5);
        dialog.marchOption()->click();
        QCOMPARE(dialog.periodText()->text(), u"Okres raportowania dla obrotu stada od: 2023-03-01 do 2024-02-29"_s);
        // March 2023 to February 2024: the heifer and the calf born in July end in class 7.
        QCOMPARE(dialog.grid()->shownRowIds(), (QList<qint64>{1, 7, 10, 112}));
        QSignalSpy imported(&dialog, &HerdImportDialog::imported);
        // After a March import the signal carries true, unlike the first test's July import. The
        // period choice is also stored in p_os of the farm's t_info row, which becomes 1.
        QVERIFY(dialog.importToDatabase());
        QCOMPARE(imported.first().first().toBool(), true);
        QCOMPARE(db->scalar<int>("SELECT p_os FROM t_info WHERE id = ?1", farm.clientId), 1);
    }

    void badLinesAreListedByNumberAndNothingIsLoaded()
    {
        Answers answers;
        HerdImportDialog dialog(*db, farm);
        dialog.show();
        dialog.setFile(writeFile(dir, u"zle.csv"_s,
                                 herdFile() + "1;123456781;PL5;bydło\r\n1;123456781;PL6;bydło;2023-01-01;;XX;HO;20230101\r\n"));
        // A single bad line makes the whole load fail. The grid stays empty, List_os_3 holds no
        // rows, and import stays disabled.
        QVERIFY(!dialog.load());
        QCOMPARE(answers.shown.size(), 1);
        QCOMPARE(answers.shown.first(),
                 u"Błąd odczytu z pliku!\nwiersz 6: za mało pól (4, potrzeba 9)\nwiersz 7: data urodzenia \"20230101\" "
                 "nie jest datą (oczekiwano RRRR-MM-DD, DD-MM-RRRR lub DD.MM.RRRR)"_s);
        QVERIFY(dialog.problemList()->isVisible());
        QVERIFY(dialog.problemList()->toPlainText().contains(u"wiersz 6"_s));
        QVERIFY(!dialog.importButton()->isEnabled());
        QVERIFY(dialog.grid()->shownRowIds().isEmpty());
        QCOMPARE(db->scalar<std::int64_t>("SELECT count(*) FROM List_os_3"), 0);
        QVERIFY(saveScreenshot(&dialog, u"herd-import-bad-lines.png"_s));
    }

    // The file's keeper number differs from the farm's. Load fails with a message, the number is
    // shown with a red style, and even a direct importToDatabase call is refused and writes no
    // herd row.
    void anotherKeepersFileShowsTheNumberInRed()
    {
        Answers answers;
        HerdImportDialog dialog(*db, farm);
        dialog.show();
        dialog.setFile(writeFile(dir, u"inne.csv"_s, herdFile("987654321")));
        QVERIFY(!dialog.load());
        QCOMPARE(answers.shown,
                 QStringList{u"Importowane dane dotyczą innego gospodarstwa. Sprawdź poprawność numeru "
                             "identyfikacyjnego gospodarstwa."_s});
        QCOMPARE(dialog.farmNumber()->text(), u"987654321"_s);
        QVERIFY(dialog.farmNumber()->styleSheet().contains(u"255, 0, 0"_s));
        QVERIFY(!dialog.importButton()->isEnabled());
        QVERIFY(!dialog.importToDatabase());
        QCOMPARE(herdRows(), 0);
        QVERIFY(saveScreenshot(&dialog, u"herd-import-other-farm.png"_s));
    }

    // The herd tab's "Ładowanie z pliku CSV" opens the window; an import shows the new rows.
    void theHerdTabsButtonOpensTheImport()
    {
        Answers answers;
        FarmScope scope;
        scope.set(farm);
        HerdTab tab(*db, scope);
        tab.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tab));
        QVERIFY(tab.importAction()->isEnabled());
        QSignalSpy stored(&tab, &HerdTab::herdStored);
        QSignalSpy period(&tab, &HerdTab::periodStartStored);
        const QString file = writeFile(dir, u"zwierzeta.csv"_s, herdFile());
        bool driven = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<HerdImportDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            driven = true;
            dialog->setFile(file);
            dialog->marchOption()->click();
            QVERIFY(dialog->load());
            QVERIFY(dialog->importToDatabase());
        });
        tab.importAction()->trigger();
        // Once the window has imported and closed, the tab has emitted one signal for the herd and
        // one for the period start. It then shows the four imported classes, with no class moved
        // this time.
        QVERIFY(driven);
        QCOMPARE(stored.count(), 1);
        QCOMPARE(period.count(), 1);
        QCOMPARE(tab.grid()->shownRowIds().size(), 4);
        QCOMPARE(herdRows(), 4);
    }

    // The file starts with a UTF-8 byte-order mark and ends with an empty line; both must be
    // accepted. It repeats the voivodeship and adds one county and one commune.
    void terytUpdateLogsTheMergeAndNoChangesNothing()
    {
        Answers answers;
        const QString file = writeFile(dir, u"TERC.csv"_s,
                                       "\xEF\xBB\xBFWOJ;POW;GMI;RODZ;NAZWA;NAZWA_DOD;STAN_NA\r\n"
                                       "02;;;;dolnośląskie;województwo;2025-01-01\r\n"
                                       "02;99;;;nowy;powiat;2025-01-01\r\n"
                                       "02;99;05;4;Ząbki;miasto;2025-01-01\r\n\r\n");
        const auto gminy = db->scalar<std::int64_t>("SELECT count(*) FROM t_Gmina").value_or(0);
        UpdatePlaceDialog dialog(*db);
        dialog.show();
        QCOMPARE(dialog.windowTitle(), u"Aktualizacja danych TERYT"_s);
        QVERIFY(!dialog.loadButton()->isEnabled());
        dialog.setFile(file);

        // Answered "Nie", the merge returns false, and neither the commune count nor the log
        // changes.
        answers.answer = false;
        QVERIFY(!dialog.loadAndMerge());
        QCOMPARE(answers.asked.last(), u"Czy na pewno chcesz zaktualizować informacje o lokalizacji?"_s);
        QCOMPARE(db->scalar<std::int64_t>("SELECT count(*) FROM t_Gmina"), gminy);
        QVERIFY(dialog.logLines().isEmpty()); // a file read whole is not announced as "sent"

        // Answered "Tak", the log reports the unchanged voivodeship list and the two additions. It
        // ends with a row of 46 dashes followed by the partial-list text, and the progress bar is
        // hidden afterwards.
        answers.answer = true;
        QVERIFY(dialog.loadAndMerge());
        const QStringList log = dialog.logLines();
        QVERIFY(log.contains(u"W spisie Województw nie zaszły żadne zmiany!"_s));
        QVERIFY(log.contains(u"Dodano powiat \"nowy\""_s));
        QVERIFY(log.contains(u"Dodano gminę \"Ząbki miasto\""_s));
        QCOMPARE(log.last(), QString::fromUtf8(maintenance::kPartialListText));
        QCOMPARE(log.at(log.size() - 2), QString(46, u'-'));
        QVERIFY(!log.contains(u"Plik przesłany!"_s));
        QVERIFY(!dialog.progressBar()->isVisible());
        // The window stays with its log, as its button says.
        QVERIFY(dialog.isVisible());
        // The window stays open with its log and its button still ready for another load, while
        // one commune has been added.
        QCOMPARE(dialog.loadButton()->text(), QStringLiteral("Załaduj dane do bazy danych"));
        QCOMPARE(db->scalar<std::int64_t>("SELECT count(*) FROM t_Gmina"), gminy + 1);
        QVERIFY(saveScreenshot(&dialog, u"teryt-update.png"_s));
    }

    // A list older than the one applied last needs a second Yes, asked with both dates.
    void anOlderTercListAsksASecondQuestion()
    {
        Answers answers;
        QStringList asked;
        bool takeOlder = false;
        // The lambda replaces the question hook: it always confirms the first question, which
        // starts with "Czy na pewno", and answers the older-list question with takeOlder.
        Questions::instance().ask = [&](QWidget*, const QString& t) {
            asked << t;
            return t.startsWith(u"Czy na pewno"_s) || takeOlder;
        };
        const QString file = writeFile(dir, u"TERC_2020.csv"_s,
                                       "WOJ;POW;GMI;RODZ;NAZWA;NAZWA_DOD;STAN_NA\r\n"
                                       "02;06;;;jeleniogórski;powiat;2020-01-01\r\n");
        auto county = [&] { return db->scalar<std::string>("SELECT name FROM t_Pow WHERE code_woj = 2 AND code_pow = 6"); };
        const QString older = u"Plik TERC jest starszy (stan na 2020-01-01) niż dane już wczytane (stan na 2025-01-01). "
                              "Jego wczytanie przywróciłoby dawne nazwy jednostek.\nCzy mimo to wczytać starszy plik?"_s;
        UpdatePlaceDialog dialog(*db);
        dialog.setFile(file);
        // The file is dated 2020-01-01, older than the list applied last. The first run asks both
        // questions, stops at the declined second one, and leaves the county's stored name.
        QVERIFY(!dialog.loadAndMerge());
        QCOMPARE(asked, (QStringList{u"Czy na pewno chcesz zaktualizować informacje o lokalizacji?"_s, older}));
        QCOMPARE(county(), std::optional<std::string>("KARKONOSKI"));

        // With both answers "Tak", the same two questions are asked, and the county takes the
        // older file's name.
        takeOlder = true;
        asked.clear();
        QVERIFY(dialog.loadAndMerge());
        QCOMPARE(asked.size(), 2);
        QCOMPARE(county(), std::optional<std::string>("jeleniogórski"));
    }
};

QTEST_MAIN(HerdImportTest)
#include "test_herd_import.moc"
