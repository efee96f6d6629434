// The herd file reader (the animal register's CSV) on any bytes: a file is read or refused with
// the reader's own error, nothing else.

#include "fuzz_support.h"

#include "herd/herd_import.h"
#include "util/csv_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace zentrix;
    try {
        const auto file = herd::readHerdFile(fuzz::inputFile(data, size));
        for (const auto& problem : file.problems)
            if (problem.line < 1)
                fuzz::finding("a problem without its line");
    } catch (const herd::HerdImportError&) {
    } catch (const util::CsvError&) {
    }
    return 0;
}
