// The examples `help` prints: every one is a command that works as printed on a copy of the
// shipped database with one client (client 1), the manual page prints the same ones, and the
// help of a POLE=WARTOŚĆ command names its fields with their captions.

#include "cli_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace zentrix;
using namespace zentrix::clitest;

namespace {

constexpr std::int64_t kYear2025 = 11;

// Splits a command line as the shell does for the quoting the examples use ("…" and '…').
std::vector<std::string> shellWords(const std::string& line)
{
    std::vector<std::string> out;
    std::string word;
    bool inWord = false;
    char quote = 0;
    for (char c : line) {
        if (quote) {
            if (c == quote)
                quote = 0;
            else
                word += c;
        } else if (c == '"' || c == '\'') {
            quote = c;
            inWord = true;
        } else if (c == ' ') {
            if (inWord)
                out.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        out.push_back(word);
    return out;
}

std::string trim(const std::string& s)
{
    const auto b = s.find_first_not_of(' ');
    return b == std::string::npos ? std::string() : s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// The names of the commands `help` lists.
std::vector<std::string> commandNames(const std::filesystem::path& cwd)
{
    const auto r = runCli(cwd, {"help"});
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> names;
    bool inList = false;
    for (const auto& line : lines(r.out)) {
        if (line == "Polecenia:") {
            inList = true;
            continue;
        }
        if (inList && line.rfind("  ", 0) == 0)
            names.push_back(shellWords(line).at(0));
        else if (inList && line.empty())
            break;
    }
    return names;
}

// The example line of `help NAME` ("zentrix-cli …"), empty when there is none.
std::string exampleOf(const std::filesystem::path& cwd, const std::string& name)
{
    const auto r = runCli(cwd, {"help", name});
    EXPECT_EQ(r.status, 0) << name << ": " << r.err;
    const auto all = lines(r.out);
    const auto at = std::find(all.begin(), all.end(), "Przykład:");
    return at == all.end() || at + 1 == all.end() ? std::string() : trim(*(at + 1));
}

// Three animals of one keeper (123456789, the test client's number) in a herd register file.
const char* kHerdFile = "num_dz;nm_pr;num_ident;gatunek;data_p;data_w;pl;rasa;data_r\n"
                        "1;123456789;PL1;bydło;2023-03-23;;XX;HO;2023-03-23\n"
                        "1;123456789;PL2;bydło;2023-07-31;2023-11-08;XY;LM;2023-07-11\n"
                        "1;123456789;PL3;bydło;2023-07-09;;XX;HO;2023-07-06\n";
const char* kParcelFile =
    "Oznaczenie,Lp,Powierzchnia,Uprawa,Kol4,Kol5,Kol6,Kol7,Kol8,Kol9,Identyfikator,Miejscowosc,Obreb\n"
    "A,1,\"1,25\",Pszenica ozima,,,,,,,141201_2.0005.123/4,Ząbki,0005\n"
    "B,1,0.5,Żyto,,,,,,,141201_2.0005.200/1,Ząbki,0005\n";
const char* kPracticeFile = "Lp;Kol1;Kol2;Oznaczenie;Kol4;Kol5;Kol6;Kol7;Kol8;Kol9;Data;Kol11;Rodzaj;Data2;Uprawa\r\n"
                            "1;;;A;;;;;;;15.09.2024;;1;;Pszenica ozima\r\n"
                            "2;;;B;;;;;;;10.03.2025;;1;;Żyto\r\n";
const char* kTercFile = "WOJ;POW;GMI;RODZ;NAZWA;NAZWA_DOD;STAN_NA\r\n"
                        "02;;;;DOLNOŚLĄSKIE;województwo;2025-01-01\r\n"
                        "02;01;;;bolesławiecki;powiat;2025-01-01\r\n"
                        "02;01;01;1;Bolesławiec;gmina miejska;2025-01-01\r\n";

void writeFile(const std::filesystem::path& p, const std::string& text)
{
    std::ofstream(p, std::ios::binary) << text;
}

// The files examples read, by the name the example gives them, each made beside the database.
const std::map<std::string, std::function<void(const Sandbox&, const std::string&)>>& inputFiles()
{
    static const std::map<std::string, std::function<void(const Sandbox&, const std::string&)>> files = {
        {"zwierzeta.csv", [](const Sandbox& b, const std::string& n) { writeFile(b.dir / n, kHerdFile); }},
        {"123456789_dzialki.csv", [](const Sandbox& b, const std::string& n) { writeFile(b.dir / n, kParcelFile); }},
        {"prak_2025_123456789.csv",
         [](const Sandbox& b, const std::string& n) { writeFile(b.dir / n, kPracticeFile); }},
        {"TERC.csv", [](const Sandbox& b, const std::string& n) { writeFile(b.dir / n, kTercFile); }},
        // The backup and the coefficient file are made by the program itself.
        {"kopia-2025.db",
         [](const Sandbox& b, const std::string& n) { ASSERT_EQ(b.cli({"backup", (b.dir / n).string()}).status, 0); }},
        {"wspolczynniki.csv",
         [](const Sandbox& b, const std::string& n) {
             ASSERT_EQ(b.cli({"reference-export", (b.dir / n).string()}).status, 0);
         }},
    };
    return files;
}

// The commands whose examples, run in this order on the shipped copy with client 1, give the
// database the rows the other examples name (herd row 1, mineral fertilizer 1, the natural
// fertilizer 912345, parcel 1, its application 1, contract 1).
const std::vector<std::string> kBuildingExamples = {"herd-add", "natural-add", "mineral-add",
                                                    "parcel-add", "application-add", "contract-add"};

// Examples that show their command on the database as it was at an earlier building step (""
// is client 1 alone): loading from the previous year works only into a year without entries, and
// a natural fertilizer can be deleted only before a dose or a contract uses it.
const std::map<std::string, std::string> kEarlierStage = {
    {"herd-copy-prev", ""}, {"parcel-copy-prev", ""}, {"natural-delete", "natural-add"}};

class HelpExamples : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        prepared_ = std::make_unique<Sandbox>();
        ASSERT_EQ(prepared_->addClient(kYear2025), 1);
        snapshot("");
        const auto all = commandNames(prepared_->dir);
        for (const auto& name : all)
            examples_[name] = exampleOf(prepared_->dir, name);
        for (const auto& name : kBuildingExamples) {
            runExample(*prepared_, examples_.at(name));
            // A farm's natural fertilizer gets a drawn number ("9…"); the examples name the one
            // natural-list would show, 912345.
            if (name == "natural-add")
                prepared_->open().exec("UPDATE t_list_natural SET id = 912345 WHERE id_info = 1");
            snapshot(name);
        }
    }
    static void TearDownTestSuite()
    {
        prepared_.reset();
        stages_.clear();
    }
    // A copy of the database as it is now, kept under `stage`.
    static void snapshot(const std::string& stage)
    {
        auto copy = std::make_unique<Sandbox>();
        std::filesystem::copy_file(prepared_->db(), copy->db(), std::filesystem::copy_options::overwrite_existing);
        stages_[stage] = std::move(copy);
    }

    // Runs an example (without its leading "zentrix-cli") on `box`, with --db of the box; the
    // files it reads are made first. Fails the test unless it exits 0.
    static clitest::Run runExample(const Sandbox& box, const std::string& example)
    {
        auto words = shellWords(example);
        // Variables of the environment the example sets before the program.
        std::string program = "env";
        while (!words.empty() && words.front().find('=') != std::string::npos && words.front().front() != '-') {
            program += " " + shellQuote(words.front());
            words.erase(words.begin());
        }
        EXPECT_FALSE(words.empty());
        EXPECT_EQ(words.front(), "zentrix-cli") << example;
        words.erase(words.begin());
        // The files it reads; the backup and the coefficient file only where the example does
        // not write them itself.
        for (const auto& w : words)
            if (const auto maker = inputFiles().find(w); maker != inputFiles().end() &&
                                                         words.front() != "backup" && words.front() != "reference-export")
                maker->second(box, w);
        words.insert(words.begin(), {"--db", box.db().string()});
        const auto r = runCommand(box.dir, program + " " + shellQuote(ZENTRIX_CLI), words);
        EXPECT_EQ(r.status, 0) << example << "\nstdout:\n" << r.out << "\nstderr:\n" << r.err;
        return r;
    }

    static std::unique_ptr<Sandbox> prepared_;
    static std::map<std::string, std::unique_ptr<Sandbox>> stages_;
    static std::map<std::string, std::string> examples_;
};

std::unique_ptr<Sandbox> HelpExamples::prepared_;
std::map<std::string, std::unique_ptr<Sandbox>> HelpExamples::stages_;
std::map<std::string, std::string> HelpExamples::examples_;

} // namespace

TEST_F(HelpExamples, EveryExampleRunsAsPrintedOnTheDatabaseWithOneClient)
{
    ASSERT_EQ(examples_.count("backup"), 1u) << "the command list of help was not read";
    for (const auto& [name, example] : examples_) {
        SCOPED_TRACE(name);
        ASSERT_FALSE(example.empty()) << "help " << name << " prints no example";
        const auto words = shellWords(example);
        const auto program = std::find(words.begin(), words.end(), "zentrix-cli");
        ASSERT_NE(program, words.end()) << example;
        ASSERT_NE(program + 1, words.end()) << example;
        EXPECT_EQ(*(program + 1), name) << example;
        // Each on its own copy: a deleting example does not take the rows of the next one.
        Sandbox box;
        const auto stage = kEarlierStage.find(name);
        const auto& from = stage == kEarlierStage.end() ? *prepared_ : *stages_.at(stage->second);
        std::filesystem::copy_file(from.db(), box.db(), std::filesystem::copy_options::overwrite_existing);
        runExample(box, example);
    }
}

TEST_F(HelpExamples, TheManualPagePrintsTheSameExamples)
{
    const auto man = runCli(prepared_->dir, {"help", "--man"});
    ASSERT_EQ(man.status, 0) << man.err;
    std::set<std::string> fromMan;
    const std::string lead = "Przykład: \\fB";
    for (auto line : lines(man.out)) {
        if (line.rfind(lead, 0) != 0)
            continue;
        line = line.substr(lead.size());
        line = line.substr(0, line.rfind("\\fR"));
        std::string plain;
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (line[i] == '\\' && i + 1 < line.size() && (line[i + 1] == '-' || line[i + 1] == 'e')) {
                plain += line[i + 1] == '-' ? '-' : '\\';
                ++i;
            } else {
                plain += line[i];
            }
        }
        fromMan.insert(plain);
    }
    std::set<std::string> fromHelp;
    for (const auto& [name, example] : examples_)
        fromHelp.insert(example);
    EXPECT_EQ(fromMan, fromHelp);
}

// The help of a command taking POLE=WARTOŚĆ lists the fields with the captions the window shows.
TEST_F(HelpExamples, FieldCommandsListTheirFieldsWithCaptions)
{
    const struct {
        const char* command;
        std::vector<std::string> lines; // each a field line: name, then its caption
    } cases[] = {
        {"herd-add", {"stan_na_pocz", "Il_mies_grup"}},
        {"parcel-add", {"pow_h_real", "id_uprawa", "plon_t"}},
        {"catalogue-add", {"name", "Nazwa naturalnego nawozu", "Name", "Nazwa mineralnego nawozu"}},
        {"reference-set", {"pobr_skladnik", "Pobranie azotu na tonę plonu", "t_soil_category"}},
        {"storage-coef-set", {"coef_po", "Powierzchnia płyty obornikowej na 1 DJP [m2]"}},
        {"storage", {"W", "Wysokość składowania obornika na płycie [m]"}},
        {"mineral-add", {"Name", "N"}},
        {"natural-edit", {"col_natural"}},
    };
    for (const auto& c : cases) {
        const auto r = runCli(prepared_->dir, {"help", c.command});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("Pola (POLE=WARTOŚĆ)"), std::string::npos) << c.command << '\n' << r.out;
        for (const auto& text : c.lines)
            EXPECT_NE(r.out.find(text), std::string::npos) << c.command << ": " << text << '\n' << r.out;
    }
    // A field line carries a caption beside the name, not the name alone.
    const auto herd = lines(runCli(prepared_->dir, {"help", "herd-add"}).out);
    const auto row = std::find_if(herd.begin(), herd.end(),
                                  [](const std::string& l) { return l.rfind("  stan_na_pocz ", 0) == 0; });
    ASSERT_NE(row, herd.end());
    EXPECT_GT(trim(row->substr(std::string("  stan_na_pocz").size())).size(), 3u) << *row;
}

// herd-add without fields says what it added instead of an id alone.
TEST_F(HelpExamples, HerdAddWithoutFieldsSaysWhatWasAdded)
{
    Sandbox box;
    std::filesystem::copy_file(prepared_->db(), box.db(), std::filesystem::copy_options::overwrite_existing);
    const auto r = box.cli({"herd-add", "1", "1"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto out = lines(r.out);
    ASSERT_EQ(out.size(), 2u) << r.out;
    const auto id = out[0];
    EXPECT_EQ(out[1].rfind("Dodano wiersz obrotu stada " + id + " klienta 1: ", 0), 0u) << r.out;
    EXPECT_NE(out[1].find("(typ 1); wpisane wartości: brak"), std::string::npos) << r.out;
}
