#include "util/csv_reader.h"
#include "util/text_encoding.h"

#include "../store/test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

using namespace zentrix::util;

namespace {

std::vector<std::vector<std::string>> fieldsOf(const CsvReader& r)
{
    std::vector<std::vector<std::string>> out;
    for (const auto& rec : r.records())
        out.push_back(rec.fields);
    return out;
}

std::vector<int> linesOf(const CsvReader& r)
{
    std::vector<int> out;
    for (const auto& rec : r.records())
        out.push_back(rec.line);
    return out;
}

void writeBytes(const std::filesystem::path& p, const std::string& bytes)
{
    std::ofstream(p, std::ios::binary) << bytes;
}

} // namespace

// Every line end and a final line break or none give the same records with their line numbers.
TEST(CsvReader, LineEndsAndTheFinalBreak)
{
    struct Case { const char* name; std::string text; };
    const Case cases[] = {
        {"CRLF", "A;B\r\n1;2\r\n3;4\r\n"},
        {"LF", "A;B\n1;2\n3;4\n"},
        {"CR", "A;B\r1;2\r3;4\r"},
        {"no final break", "A;B\r\n1;2\r\n3;4"},
        {"trailing empty line (as the published TERC file)", "A;B\r\n1;2\r\n3;4\r\n\r\n"},
        {"mixed", "A;B\n1;2\r\n3;4\r"},
    };
    for (const auto& c : cases) {
        CsvReader r;
        r.openText(c.text);
        EXPECT_EQ(r.columns(), (std::vector<std::string>{"A", "B"})) << c.name;
        EXPECT_EQ(fieldsOf(r), (std::vector<std::vector<std::string>>{{"1", "2"}, {"3", "4"}})) << c.name;
        EXPECT_EQ(linesOf(r), (std::vector<int>{2, 3})) << c.name;
    }
}

TEST(CsvReader, EmptyLinesInsideCarryNoRecordButKeepTheNumbering)
{
    CsvReader r;
    r.openText("A;B\n1;2\n\n3;4\n;\n\"\";\n ;\n");
    EXPECT_EQ(linesOf(r), (std::vector<int>{2, 4, 7})); // a blank is text, not an empty field
}

TEST(CsvReader, SplittingQuotesDelimitersAndBlanks)
{
    struct Case { std::string line; std::vector<std::string> fields; };
    const Case cases[] = {
        {"a;b;c", {"a", "b", "c"}},
        {" a ; b", {" a ", " b"}},                       // blanks kept
        {"a;;c;", {"a", "", "c", ""}},                   // empty fields kept, also the last one
        {"\"x;y\";z", {"x;y", "z"}},                     // delimiter inside quotes
        {"\"say \"\"hi\"\"\";2", {"say \"hi\"", "2"}},   // doubled quotes
        {"\"\";1", {"", "1"}},
        {" \"q\";1", {" \"q\"", "1"}},                   // a quote not at the start is text
        {"", {""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CsvReader::splitLine(c.line, ';'), c.fields) << c.line;
    EXPECT_EQ(CsvReader::splitLine("1,\"2,5\",x", ','), (std::vector<std::string>{"1", "2,5", "x"}));
}

TEST(CsvReader, CursorFieldsAndTheReadersFailures)
{
    CsvReader r;
    r.openText("WOJ;POW;NAZWA\n02;;DOLNOŚLĄSKIE\n02;01\n");
    EXPECT_EQ(r.colCount(), 2);
    EXPECT_EQ(r.rowCount(), 2);
    ASSERT_FALSE(r.eof());
    EXPECT_EQ(r.field(2), "DOLNOŚLĄSKIE");
    EXPECT_EQ(r.fieldByName("nazwa"), "DOLNOŚLĄSKIE");
    try {
        r.field(3);
        ADD_FAILURE() << "no failure beyond the header";
    } catch (const CsvError& e) {
        EXPECT_STREQ(e.what(), "out of index column, Max: Fields[2]");
    }
    try {
        r.fieldByName("RODZ");
        ADD_FAILURE() << "no failure for an absent name";
    } catch (const CsvError& e) {
        EXPECT_STREQ(e.what(), "Column RODZ Not Found");
    }
    r.next();
    EXPECT_EQ(r.field(1), "01");
    try {
        r.field(2);
        ADD_FAILURE() << "a short record gave a field";
    } catch (const CsvError& e) {
        EXPECT_NE(std::string(e.what()).find("Wiersz 3"), std::string::npos) << e.what();
    }
    r.next();
    EXPECT_TRUE(r.eof());

    CsvReader onlyHeader;
    onlyHeader.openText("A;B\r\n");
    EXPECT_TRUE(onlyHeader.eof());
    EXPECT_EQ(onlyHeader.rowCount(), 0);
}

// The same names written in each encoding a register or a spreadsheet may give read alike.
TEST(CsvReader, EncodingsOfTheFileAllGiveTheSameText)
{
    zentrix::testing::TempDir dir;
    const std::string utf8 = "NAZWA;RODZ\r\nZąbki;4\r\nŁódź;1\r\n";
    const std::string cp1250 = toWindows1250(utf8);
    ASSERT_NE(cp1250, utf8);
    EXPECT_EQ(cp1250.substr(12, 5), "Z\xB9" "bki"); // ą is one byte in Windows-1250

    auto utf16 = [&](bool little) {
        std::string out = little ? "\xFF\xFE" : "\xFE\xFF";
        // The test text has only characters of the Basic Multilingual Plane.
        for (std::size_t i = 0; i < utf8.size();) {
            unsigned cp = static_cast<unsigned char>(utf8[i]);
            std::size_t n = 1;
            if (cp >= 0xE0) {
                cp &= 0x0F;
                n = 3;
            } else if (cp >= 0xC0) {
                cp &= 0x1F;
                n = 2;
            }
            for (std::size_t k = 1; k < n; ++k)
                cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
            i += n;
            const char hi = static_cast<char>(cp >> 8), lo = static_cast<char>(cp & 0xFF);
            out += little ? std::string{lo, hi} : std::string{hi, lo};
        }
        return out;
    };
    struct Case { const char* name; std::string bytes; TextEncoding encoding; };
    const Case cases[] = {
        {"UTF-8 without a mark", utf8, TextEncoding::Utf8},
        {"UTF-8 with a mark", "\xEF\xBB\xBF" + utf8, TextEncoding::Utf8Bom},
        {"Windows-1250", cp1250, TextEncoding::Windows1250},
        {"UTF-16LE", utf16(true), TextEncoding::Utf16LE},
        {"UTF-16BE", utf16(false), TextEncoding::Utf16BE},
    };
    for (const auto& c : cases) {
        const auto file = dir / "names.csv";
        writeBytes(file, c.bytes);
        CsvReader r;
        r.open(file);
        EXPECT_EQ(r.encoding(), c.encoding) << c.name;
        EXPECT_EQ(r.columns(), (std::vector<std::string>{"NAZWA", "RODZ"})) << c.name;
        EXPECT_EQ(fieldsOf(r), (std::vector<std::vector<std::string>>{{"Ząbki", "4"}, {"Łódź", "1"}})) << c.name;
    }
}

TEST(CsvReader, ValidUtf8IsToldFromOtherBytes)
{
    EXPECT_TRUE(isValidUtf8("zażółć gęślą jaźń"));
    EXPECT_TRUE(isValidUtf8(""));
    EXPECT_FALSE(isValidUtf8("Z\xB9" "bki"));      // Windows-1250 ą
    EXPECT_FALSE(isValidUtf8("\xC3"));             // cut sequence
    EXPECT_FALSE(isValidUtf8("\xC0\xAF"));         // overlong form
    EXPECT_FALSE(isValidUtf8("\xED\xA0\x80"));     // a surrogate
}

TEST(CsvReader, AMissingFileFails)
{
    zentrix::testing::TempDir dir;
    CsvReader r;
    EXPECT_THROW(r.open(dir / "brak.csv"), CsvError);
}

// Only regular files are read: a folder, a named pipe (which would block for ever) and a device
// (which /dev/zero would fill memory from) are refused at once, and so is a file over the limit.
TEST(CsvReader, OnlyRegularFilesWithinTheLimitAreRead)
{
    zentrix::testing::TempDir dir;
    const auto pipe = dir / "potok.csv";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const auto big = dir / "duzy.csv";
    writeBytes(big, "A;B\n" + std::string(3 << 20, 'x') + "\n");
    struct Case {
        std::filesystem::path file;
        std::string message;
    };
    const Case cases[] = {
        {dir.path(), "Plik \"" + dir.path().string() + "\" nie jest zwykłym plikiem (to folder)."},
        {pipe, "Plik \"" + pipe.string() + "\" nie jest zwykłym plikiem (to potok)."},
        {"/dev/zero", "Plik \"/dev/zero\" nie jest zwykłym plikiem (to urządzenie)."},
        {big, "Plik \"" + big.string() + "\" jest za duży (4 MB); przyjmowane są pliki do 2 MB."},
        {dir / "brak.csv", "Nie można otworzyć pliku \"" + (dir / "brak.csv").string() +
                               "\": nie ma takiego pliku ani folderu."},
    };
    for (const auto& c : cases) {
        CsvReader r;
        try {
            r.open(c.file, std::uintmax_t{2} << 20);
            ADD_FAILURE() << c.file << " was read";
        } catch (const CsvError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

// The file is read in pieces: a character or a CRLF cut between two pieces, and a byte that is
// not UTF-8 only late in the file, read exactly as the same text read at once.
TEST(CsvReader, ReadingInPiecesGivesWhatReadingAtOnceGives)
{
    zentrix::testing::TempDir dir;
    std::string body;
    for (int i = 0; body.size() < 700 * 1024; ++i)
        body += std::to_string(i) + ";Łódź Śródmieście;zażółć gęślą jaźń " + std::to_string(i * 7) + "\r\n";
    for (int shift = 0; shift < 6; ++shift) {
        const std::string text = "NAZWA" + std::string(static_cast<std::size_t>(shift), 'x') + ";B;C\r\n" + body +
                                 "ostatni;wiersz;bez końca linii";
        CsvReader whole(';');
        whole.openText(text);
        struct Variant {
            const char* name;
            std::string bytes;
            TextEncoding encoding;
        };
        const Variant variants[] = {
            {"UTF-8", text, TextEncoding::Utf8},
            {"UTF-8 with a mark", "\xEF\xBB\xBF" + text, TextEncoding::Utf8Bom},
            {"Windows-1250", toWindows1250(text), TextEncoding::Windows1250},
        };
        for (const auto& v : variants) {
            const auto file = dir / "duzy.csv";
            writeBytes(file, v.bytes);
            CsvReader r(';');
            r.open(file);
            EXPECT_EQ(r.encoding(), v.encoding) << v.name << " " << shift;
            EXPECT_EQ(r.columns(), whole.columns()) << v.name << " " << shift;
            const auto expected = fieldsOf(whole);
            ASSERT_EQ(fieldsOf(r).size(), expected.size()) << v.name << " " << shift;
            EXPECT_TRUE(fieldsOf(r) == expected) << v.name << " " << shift;
            EXPECT_EQ(linesOf(r).back(), static_cast<int>(expected.size()) + 1) << v.name << " " << shift;
        }
    }
}

// Without a mark, one byte that is not UTF-8 far into the file makes the whole file
// Windows-1250: the first lines are not taken as UTF-8 before it is seen.
TEST(CsvReader, AWindows1250ByteLateInTheFileDecidesTheEncoding)
{
    zentrix::testing::TempDir dir;
    std::string ascii = "A;B\n";
    while (ascii.size() < 600 * 1024)
        ascii += "Zabki;" + std::to_string(ascii.size()) + "\n";
    const auto file = dir / "a.csv";
    writeBytes(file, ascii + toWindows1250("Łódź;ą\n"));
    CsvReader r(';');
    r.open(file);
    EXPECT_EQ(r.encoding(), TextEncoding::Windows1250);
    ASSERT_FALSE(r.records().empty());
    EXPECT_EQ(r.records().back().fields, (std::vector<std::string>{"Łódź", "ą"}));
    EXPECT_EQ(r.records().front().fields[0], "Zabki");
}

TEST(CsvReader, StreamingKeepsNoRecord)
{
    zentrix::testing::TempDir dir;
    const auto file = dir / "a.csv";
    writeBytes(file, "A;B\r\n1;2\r\n\r\n3;4\r\n");
    CsvReader r(';');
    std::vector<std::pair<int, std::vector<std::string>>> seen;
    r.stream(file, [&](CsvRecord&& rec) {
        EXPECT_EQ(r.columns(), (std::vector<std::string>{"A", "B"})); // the header is there before the first record
        seen.emplace_back(rec.line, rec.fields);
    });
    EXPECT_TRUE(r.records().empty());
    EXPECT_EQ(seen, (std::vector<std::pair<int, std::vector<std::string>>>{{2, {"1", "2"}}, {4, {"3", "4"}}}));
}

// Control characters never reach the program's tables: a tab becomes a space, anything else
// refuses the file naming the line and the field.
TEST(CsvReader, ControlCharactersAreRefusedAndTabsBecomeSpaces)
{
    CsvReader tabs(';');
    tabs.openText("A;B\nJan\tKowalski;2\n");
    EXPECT_EQ(fieldsOf(tabs), (std::vector<std::vector<std::string>>{{"Jan Kowalski", "2"}}));

    struct Case {
        std::string line;
        const char* message;
    };
    const Case cases[] = {
        {"x;Nowak\x1B[2J", "wiersz 3: pole 2 zawiera niedozwolony znak sterujący (kod 27)"},
        {std::string("x;a\0b", 5), "wiersz 3: pole 2 zawiera niedozwolony znak sterujący (kod 0)"},
        {"\x7F;b", "wiersz 3: pole 1 zawiera niedozwolony znak sterujący (kod 127)"},
        {"x;\xC2\x9B" "31m", "wiersz 3: pole 2 zawiera niedozwolony znak sterujący (kod 155)"},
        {"x;a\rb", nullptr}, // a lone CR ends the line: no control character inside a field
    };
    for (const auto& c : cases) {
        CsvReader r(';');
        const std::string text = "A;B\nok;1\n" + c.line + "\n";
        if (!c.message) {
            EXPECT_NO_THROW(r.openText(text));
            continue;
        }
        try {
            r.openText(text);
            ADD_FAILURE() << "read: " << c.line;
        } catch (const CsvError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}
