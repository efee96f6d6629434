// Text whose byte-order mark promises more than its bytes hold (found by the encoding fuzz target).

#include "util/csv_reader.h"
#include "util/text_encoding.h"

#include "store/test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

using namespace zentrix::util;

TEST(TextEncoding, AUtf8MarkBeforeBytesThatAreNotUtf8IsRefusedNamingTheByte)
{
    // The mark, "Za", then a byte that starts no UTF-8 sequence where it stands.
    const std::string bytes = "\xEF\xBB\xBFZa\xC5\xC3\xBC\x82$";
    EXPECT_EQ(detectEncoding(bytes), TextEncoding::Utf8Bom);
    try {
        decodeText(bytes);
        FAIL() << "invalid UTF-8 passed on";
    } catch (const EncodingError& e) {
        EXPECT_STREQ(e.what(), "Tekstu nie można odczytać jako UTF-8 (bajt 6).");
    }
    // Valid text after the mark is passed on without it.
    EXPECT_EQ(decodeText("\xEF\xBB\xBFZażółć"), "Zażółć");

    // A reader given such a file refuses it instead of storing the bytes.
    zentrix::testing::TempDir dir;
    const auto file = dir / "bad.csv";
    std::ofstream(file, std::ios::binary) << "\xEF\xBB\xBFNAZWA;RODZ\r\nZ\xB9" "bki;4\r\n";
    CsvReader reader;
    EXPECT_THROW(reader.open(file), CsvError);
}
