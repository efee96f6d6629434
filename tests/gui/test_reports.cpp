// Printed documents from the window: the print window "Wydruki" (its boxes, "Wybierz wszystko",
// PDF files and previews, merge, empty messages, the final question), the register check, the
// tabs' print commands, the guard on the window's paths and the About window.

#include "gui_support.h"

#include "app/FarmInfoTab.h"
#include "app/FarmScope.h"
#include "app/MainWindow.h"
#include "herd/HerdTab.h"
#include "herd/NaturalFertilizerPage.h"
#include "herd/StoragePage.h"
#include "reports/AboutDialog.h"
#include "reports/PrintReportDialog.h"
#include "reports/ReportPreview.h"
#include "widgets/DataGrid.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPrintPreviewDialog>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>

using namespace zentrix;
using namespace zentrix::gui;
using namespace zentrix::gui::testing;
using reports::PrintDocument;
using namespace Qt::StringLiterals;

namespace {

const QString kFarm = QStringLiteral("061234567 Gospodarstwo Rolne Żółkiewski (2024) ");

std::string readText(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

class ReportsTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString previousDir;
    std::unique_ptr<store::Database> db;
    QStringList previews; // "<title> | <file>" of every preview shown
    QStringList opened;

    QStringList exported() const
    {
        return QDir(dir.filePath(QStringLiteral("export"))).entryList(QDir::Files, QDir::Name);
    }
    void writeReport(const char* file, const std::string& text)
    {
        std::ofstream(std::filesystem::path(dir.path().toStdString()) / "reports" / file, std::ios::binary) << text;
    }

private slots:
    void init()
    {
        db = openShippedCopy(dir);
        QVERIFY(db);
        db->execScript(readText(ZENTRIX_REPORT_FARM));
        const std::filesystem::path work = dir.path().toStdString();
        std::filesystem::remove_all(work / "reports");
        std::filesystem::remove_all(work / "export");
        std::filesystem::copy(ZENTRIX_REPORTS_SOURCE, work / "reports", std::filesystem::copy_options::recursive);
        previousDir = QDir::currentPath();
        QDir::setCurrent(dir.path());
        previews.clear();
        opened.clear();
        Previews::instance().show = [this](QWidget*, const std::vector<render::RenderedReport>& r, const QString& f) {
            for (const auto& one : r)
                previews << one.title + QStringLiteral(" | ") + f;
        };
        Previews::instance().open = [this](const QString& what) { opened << what; };
    }

    void cleanup()
    {
        QDir::setCurrent(previousDir);
        db.reset();
    }

    void printWindowShowsTheClientAndTheBoxesInOrder()
    {
        PrintReportDialog dialog(*db, 501);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Wydruki"));
        QCOMPARE(dialog.headerCode(), QStringLiteral("061234567"));
        QCOMPARE(dialog.headerName(), QStringLiteral("Gospodarstwo Rolne Żółkiewski"));
        QStringList captions;
        for (auto* box : dialog.findChildren<QCheckBox*>())
            captions << box->text();
        QCOMPARE(captions, (QStringList{u"Strona tytułowa"_s, u"Obrót stada"_s, u"Plan nawożenia"_s,
                                        u"Rejestr nawożenia"_s, u"Rejestr fosforu"_s, u"Rejestr potasu"_s,
                                        u"Rejestr magnezu"_s, u"Rejestr wapna"_s,
                                        u"Raport obrotu nawozami w gospodarstwie"_s,
                                        u"Składowanie nawozów naturalnych"_s, u"Umowy"_s,
                                        u"Połącz w jeden raport"_s}));
        QCOMPARE(dialog.pdfButton()->text(), QStringLiteral("Zapisz w formacie PDF"));
        QCOMPARE(dialog.previewButton()->text(), QStringLiteral("Zobacz raporty"));
        // The window names the folder the files go to, and its button opens it (made when missing).
        const QString folder = QDir(dir.path()).filePath(QStringLiteral("export"));
        QCOMPARE(dialog.folderLabel()->text(), QStringLiteral("Pliki PDF są zapisywane w folderze:\n") + folder);
        QVERIFY(!QFileInfo::exists(folder));
        QCOMPARE(dialog.openFolderButton()->text(), QStringLiteral("Otwórz folder z raportami"));
        dialog.openFolderButton()->click();
        QCOMPARE(opened, QStringList{folder});
        QVERIFY(QFileInfo(folder).isDir());
        dialog.show();
        QVERIFY(saveScreenshot(&dialog, QStringLiteral("print_window.png")));
    }

    // The phosphorus and lime registers are printed from the print window like the others.
    void theNutrientRegistersArePrintedFromThePrintWindow()
    {
        Answers answers;
        PrintReportDialog dialog(*db, 501);
        dialog.checkBox(PrintDocument::RegisterP)->setChecked(true);
        dialog.checkBox(PrintDocument::RegisterLime)->setChecked(true);
        dialog.previewButton()->click();
        QVERIFY2(answers.shown.isEmpty(), qPrintable(answers.shown.join(u'\n')));
        QCOMPARE(previews.size(), 2);
        QVERIFY2(previews[0].startsWith(u"Rejestr fosforu | "_s), qPrintable(previews[0]));
        QVERIFY2(previews[1].startsWith(u"Rejestr wapna | "_s), qPrintable(previews[1]));
    }

    void selectAllLeavesStorageAndMergeAsTheyWere()
    {
        for (const bool before : {false, true}) {
            PrintReportDialog dialog(*db, 501);
            dialog.checkBox(PrintDocument::Storage)->setChecked(before);
            dialog.mergeBox()->setChecked(before);
            const auto actions = dialog.popupMenu()->actions();
            QCOMPARE(actions.size(), 1);
            QCOMPARE(actions.front()->text(), QStringLiteral("Wybierz wszystko"));
            actions.front()->trigger();
            for (const auto d : {PrintDocument::Title, PrintDocument::Herd, PrintDocument::Plan, PrintDocument::Register,
                                 PrintDocument::Turnover, PrintDocument::Contracts})
                QVERIFY(dialog.checkBox(d)->isChecked());
            QCOMPARE(dialog.checkBox(PrintDocument::Storage)->isChecked(), before);
            QCOMPARE(dialog.mergeBox()->isChecked(), before);
        }
    }

    void pdfModeWritesOneFilePerDocumentAndOffersTheFolder()
    {
        Answers answers;
        PrintReportDialog dialog(*db, 501);
        dialog.selectAll();
        QTest::mouseClick(dialog.pdfButton(), Qt::LeftButton);
        QCOMPARE(exported(), (QStringList{kFarm + u"Obrót stada.pdf"_s, kFarm + u"Plan nawożenia.pdf"_s,
                                          kFarm + u"Raport obrotu nawozami w gospodarstwie.pdf"_s,
                                          kFarm + u"Rejestr nawożenia.pdf"_s, kFarm + u"Strona tytułowa.pdf"_s,
                                          kFarm + u"Umowa Nr12_2024.pdf"_s, kFarm + u"Umowa Nr13_2024.pdf"_s}));
        const QString folder = QDir(dir.path()).filePath(QStringLiteral("export"));
        QCOMPARE(answers.asked, QStringList{QStringLiteral("Wybrane raporty zapisano w folderze \"") + folder +
                                            QStringLiteral("\". Otworzyć folder z raportami?")});
        QVERIFY(answers.shown.isEmpty());
        QCOMPARE(opened, QStringList{QDir(dir.path()).filePath(QStringLiteral("export"))});
        QVERIFY(previews.isEmpty());
        QVERIFY(!dialog.findChild<QProgressBar*>()->isVisible());

        // No: the folder stays closed.
        answers.answer = false;
        opened.clear();
        dialog.run(PrintReportDialog::Mode::Pdf);
        QVERIFY(opened.isEmpty());
    }

    // A file that cannot be written (here a folder stands in its place) is named with its cause
    // in a message; the folder is left as it was and no temporary file stays behind.
    void aPdfThatCannotBeWrittenIsNamedInAMessage()
    {
        Answers answers;
        answers.answer = false;
        const QString blocked = QDir(dir.filePath(QStringLiteral("export"))).filePath(kFarm + u"Strona tytułowa.pdf"_s);
        QVERIFY(QDir().mkpath(blocked));
        PrintReportDialog dialog(*db, 501);
        dialog.checkBox(reports::PrintDocument::Title)->setChecked(true);
        dialog.run(PrintReportDialog::Mode::Pdf);
        QCOMPARE(answers.shown.size(), 1);
        QVERIFY2(answers.shown.first().startsWith(u"Nie można zapisać pliku \""_s), qPrintable(answers.shown.first()));
        QVERIFY(answers.shown.first().contains(kFarm + u"Strona tytułowa.pdf\": to jest folder, nie plik."_s));
        QVERIFY(QFileInfo(blocked).isDir());
        QCOMPARE(QDir(dir.filePath(QStringLiteral("export"))).entryList(QDir::Files | QDir::Hidden), QStringList{});
    }

    void mergeInPdfModeWritesOnlyPlanNawozowy()
    {
        Answers answers;
        PrintReportDialog dialog(*db, 501);
        dialog.selectAll();
        dialog.mergeBox()->setChecked(true);
        dialog.run(PrintReportDialog::Mode::Pdf);
        QCOMPARE(exported(), QStringList{kFarm + u"Plan Nawozowy.pdf"_s});
    }

    void previewModeShowsTheDocumentsAndTheEmptyMessages()
    {
        db->exec("DELETE FROM t_obrot_stada WHERE id_info = 501");
        Answers answers;
        PrintReportDialog dialog(*db, 501);
        dialog.checkBox(PrintDocument::Herd)->setChecked(true);
        dialog.checkBox(PrintDocument::Plan)->setChecked(true);
        dialog.checkBox(PrintDocument::Contracts)->setChecked(true);
        QTest::mouseClick(dialog.previewButton(), Qt::LeftButton);
        QCOMPARE(answers.shown, QStringList{QStringLiteral("Raport \"Obrót stada\" jest pusty.")});
        QCOMPARE(previews, (QStringList{u"Plan nawożenia | "_s + kFarm + u"Plan nawożenia.pdf"_s,
                                        u"Umowa zbycia nawozu naturalnego | "_s + kFarm + u"Umowa Nr12_2024.pdf"_s,
                                        u"Umowa zbycia nawozu naturalnego | "_s + kFarm + u"Umowa Nr13_2024.pdf"_s}));
        QVERIFY(answers.asked.isEmpty()); // no folder question in preview mode
        QVERIFY(exported().isEmpty());
    }

    void theRegisterAsksAbove170AndNotAt170()
    {
        Answers answers;
        answers.answer = false;
        const app::FarmYear farm{501, 10};
        QVERIFY(!previewRegister(nullptr, *db, farm, farm));
        // The question names the parcel and what is wrong with it.
        QCOMPARE(answers.asked, QStringList{QStringLiteral("Wydruk zawiera błąd. Nadal wydrukować?\n"
                                                           "Działka A: azot z nawozów naturalnych 172,50 kg N/ha "
                                                           "(więcej niż 170)")});
        QVERIFY(previews.isEmpty());

        answers.answer = true;
        QVERIFY(previewRegister(nullptr, *db, farm, farm));
        QCOMPARE(previews, QStringList{u"Rejestr nawożenia | "_s + kFarm + u"Rejestr nawożenia.pdf"_s});

        db->exec("UPDATE t_plan_nawozovy SET Daw_nn_N_all = 170 WHERE id = 8001");
        answers.asked.clear();
        QVERIFY(previewRegister(nullptr, *db, farm, farm));
        QVERIFY(answers.asked.isEmpty());
    }

    void theTabsPrintCommandsPreviewTheirDocuments()
    {
        Answers answers;
        FarmInfoTab info(*db);
        info.setClient(app::loadClient(*db, 501));
        QTest::mouseClick(info.titlePageButton(), Qt::LeftButton);

        FarmScope scope;
        HerdTab herd(*db, scope);
        NaturalFertilizerPage natural(*db, scope);
        StoragePage storage(*db, scope);
        scope.set({501, 10});
        herd.grid()->setCurrentRowId(9001);
        herd.reportAction()->trigger();
        QAction* print = natural.commands().last();
        QCOMPARE(print->toolTip(), QStringLiteral("Drukowanie raportu"));
        print->trigger();
        QCOMPARE(storage.reportButton()->toolTip(), QStringLiteral("Wymiary zbiorników/płyt na nawozy naturalnych"));
        QTest::mouseClick(storage.reportButton(), Qt::LeftButton);

        QCOMPARE(previews, (QStringList{u"Strona tytułowa planu nawozowego | "_s + kFarm + u"Strona tytułowa.pdf"_s,
                                        u"Obrót stada i produkcja zwierzęca | "_s + kFarm + u"Obrót stada.pdf"_s,
                                        u"Raport obrotu nawozami w gospodarstwie | "_s + kFarm +
                                            u"Raport obrotu nawozami w gospodarstwie.pdf"_s,
                                        u"Składowanie nawozów naturalnych | "_s + kFarm +
                                            u"Składowanie nawozów naturalnych.pdf"_s}));
        QVERIFY2(answers.shown.isEmpty(), qPrintable(answers.shown.join(u'\n')));
        // "Raport" ran "Zapisz i przelicz" first: the stored results are those of the herd.
        QVERIFY(db->scalar<double>("SELECT X1_1 FROM t_plita_obornika WHERE id_info = 501").has_value());

        // A farm without a herd: "Raport jest pusty".
        db->exec("DELETE FROM t_obrot_stada WHERE id_info = 501");
        herd.refresh();
        previews.clear();
        herd.reportAction()->trigger();
        QCOMPARE(answers.shown, QStringList{QStringLiteral("Raport jest pusty")});
        QVERIFY(previews.isEmpty());
    }

    void theGuardHoldsOnTheWindowsPaths()
    {
        Answers answers;
        writeReport("plan.sql", "SELECT 1 AS a; DROP TABLE t_plan_nawozovy");
        QVERIFY(!previewReport(nullptr, *db, {501, 10}, QStringLiteral("plan")));
        PrintReportDialog dialog(*db, 501);
        dialog.checkBox(PrintDocument::Plan)->setChecked(true);
        dialog.run(PrintReportDialog::Mode::Preview);
        QCOMPARE(answers.shown, (QStringList{u"Błąd żądania"_s, u"Błąd żądania"_s}));
        QVERIFY(db->tableExists("t_plan_nawozovy"));

        // The contract window's print skips the statement-kind test, not the guard.
        answers.shown.clear();
        writeReport("Umowa.sql", "SELECT id AS id, nom_contract AS nom_contract, 1 AS data_insert FROM t_contract"
                                 " WHERE id_info = :I AND id_year = :D");
        QVERIFY(!previewContract(nullptr, *db, {501, 10}, 7101, true));
        QVERIFY(previewContract(nullptr, *db, {501, 10}, 7101, false));
        QVERIFY(!previewContract(nullptr, *db, {501, 10}, 999, false));
        writeReport("Umowa.sql", "PRAGMA table_info(t_contract)");
        QVERIFY(!previewContract(nullptr, *db, {501, 10}, 7101, false));
        QCOMPARE(answers.shown,
                 (QStringList{u"Błąd żądania"_s, u"Raport jest pusty"_s, u"Błąd żądania"_s}));
        QCOMPARE(previews, QStringList{u"Umowa zbycia nawozu naturalnego | "_s + kFarm + u"Umowa Nr12_2024.pdf"_s});
    }

    void mainWindowCommandsAndTheAboutWindow()
    {
        Answers answers;
        MainWindow w(*db, nullptr,
                     {dir.filePath(QStringLiteral("grids.ini")), dir.filePath(QStringLiteral("panels.ini"))});
        QVERIFY(w.initialise());
        QVERIFY(w.command(QStringLiteral("Wydruki"))->isEnabled());
        QAction* planInt = w.command(nitrogenCalculatorCaption());
        QVERIFY(planInt);
        QVERIFY(planInt->text().startsWith(QStringLiteral("Plan nawożenia azotem ")));
        planInt->trigger();
        QCOMPARE(previews, QStringList{u"Plan nawożenia azotem | "_s + kFarm + u"Plan nawożenia azotem.pdf"_s});
        w.command(QStringLiteral("Wydrukuj stronę tytułową planu nawozów"))->trigger();
        QCOMPARE(previews.size(), 2);

        AboutDialog about(*db);
        QCOMPARE(about.windowTitle(), QStringLiteral("O programie"));
        QCOMPARE(about.versionLabel()->text(), QStringLiteral("Wersja: 1.8.11"));
        // Which file the program works on.
        QCOMPARE(about.findChild<QLabel*>(QStringLiteral("databaseFile"))->text(),
                 QStringLiteral("Baza danych: ") + QString::fromStdString(std::filesystem::absolute(db->path()).string()));
        QVERIFY(about.findChild<QLabel*>()->text() == QStringLiteral("Plan nawozowy i rejestr nawożenia azotem"));
        emit about.supportLink()->linkActivated(QStringLiteral("mailto:") + QString::fromUtf8(kSupportAddress));
        QCOMPARE(opened, QStringList{QStringLiteral("mailto:") + QString::fromUtf8(kSupportAddress)});
        about.show();
        QVERIFY(saveScreenshot(&about, QStringLiteral("about_window.png")));
    }

    void thePreviewDrawsTheDocument()
    {
        // The window's own preview dialog, closed once it has drawn its pages.
        Previews::instance() = Previews::standard();
        QTimer::singleShot(300, [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QPrintPreviewDialog*>(w); d && d->isVisible()) {
                    saveScreenshot(d, QStringLiteral("report_preview.png"));
                    d->reject();
                }
        });
        Answers answers;
        QVERIFY(previewReport(nullptr, *db, {501, 10}, QStringLiteral("plan")));
        QVERIFY(answers.shown.isEmpty());
        QVERIFY(QFile::exists(screenshotFile(QStringLiteral("report_preview.png"))));
    }
};

QTEST_MAIN(ReportsTest)
#include "test_reports.moc"
