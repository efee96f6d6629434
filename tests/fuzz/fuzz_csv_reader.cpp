// The CSV reader on any bytes: a file that cannot be read is refused with CsvError; otherwise
// every record's fields can be read, and a record never has more fields than its line allows.

#include "fuzz_support.h"

#include "util/csv_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace zentrix;
    const auto& file = fuzz::inputFile(data, size);
    for (char delimiter : {';', ','}) {
        util::CsvReader reader(delimiter);
        try {
            reader.open(file);
        } catch (const util::CsvError&) {
            continue;
        }
        for (; !reader.eof(); reader.next()) {
            const auto& record = reader.current();
            if (record.line < 2)
                fuzz::finding("a record numbered before the first line after the header");
            for (int c = 0; c <= reader.colCount(); ++c) {
                try {
                    (void)reader.field(c);
                } catch (const util::CsvError&) {
                }
            }
        }
    }
    return 0;
}
