// The territorial-unit (TERC) file on any bytes, staged and merged into the program's database in
// memory: refused with the update's own error or applied; the database stays sound. Each input is
// undone afterwards.

#include "fuzz_support.h"

#include "app/clients.h"
#include "maintenance/teryt_update.h"
#include "util/csv_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace zentrix;
    auto& db = fuzz::schemaDatabase();
    const auto& file = fuzz::inputFile(data, size);
    {
        store::Savepoint undo(db, "fuzz_input");
        try {
            maintenance::stageTercFile(db, file);
            maintenance::mergeTerc(db);
        } catch (const maintenance::TercFileError&) {
        } catch (const maintenance::TercOlderError&) {
        } catch (const util::CsvError&) {
        } catch (const app::UserError&) {
        }
        if (db.scalar<std::string>("PRAGMA quick_check").value_or("") != "ok")
            fuzz::finding("the database is not sound after a TERC file");
    }
    return 0;
}
