// The field-practice file reader on any bytes: read or refused with the import's own error.

#include "fuzz_support.h"

#include "plan/plan_import.h"
#include "util/csv_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace zentrix;
    try {
        (void)plan::readPracticeFile(fuzz::inputFile(data, size));
    } catch (const plan::PlanImportError&) {
    } catch (const util::CsvError&) {
    }
    return 0;
}
