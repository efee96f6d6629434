// The parcel file reader (the cadastral CSV) on any bytes: read or refused with the import's own
// error; every parcel number is the end of its identifier.

#include "fuzz_support.h"

#include "plan/plan_import.h"
#include "util/csv_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace zentrix;
    try {
        (void)plan::readParcelFile(fuzz::inputFile(data, size));
    } catch (const plan::PlanImportError&) {
    } catch (const util::CsvError&) {
    }
    const std::string identifier(reinterpret_cast<const char*>(data), size);
    const std::string number = plan::cadastralNumber(identifier);
    if (identifier.size() < number.size() || identifier.compare(identifier.size() - number.size(), number.size(), number) != 0)
        fuzz::finding("a parcel number that is not the end of its identifier");
    return 0;
}
