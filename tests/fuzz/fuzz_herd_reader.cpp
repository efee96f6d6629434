// The herd file reader (the animal register's CSV) on any bytes: a file is read or refused with
// the reader's own error, nothing else. The import streams the file; that reading must give the
// same animal lines and problems, or the same refusal, as reading the file whole.

#include "fuzz_support.h"

#include "herd/herd_import.h"
#include "util/csv_reader.h"

#include <optional>
#include <string>
#include <vector>

namespace {

using namespace zentrix;

std::string describe(const herd::AnimalLine& a)
{
    return std::to_string(a.line) + "|" + a.numDz + "|" + a.keeper + "|" + a.ident + "|" + a.species + "|" + a.cameIn +
           "|" + a.left + "|" + a.sex + "|" + a.breed + "|" + a.born;
}

struct Reading {
    std::vector<std::string> animals;
    std::vector<std::string> problems;
    std::optional<std::string> refusal;
};

std::vector<std::string> problemTexts(const std::vector<herd::LineProblem>& problems)
{
    std::vector<std::string> out;
    for (const auto& p : problems) {
        if (p.line < 1)
            fuzz::finding("a problem without its line");
        out.push_back(std::to_string(p.line) + ": " + p.text);
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto& path = fuzz::inputFile(data, size);

    Reading whole;
    try {
        const auto file = herd::readHerdFile(path);
        for (const auto& a : file.animals)
            whole.animals.push_back(describe(a));
        whole.problems = problemTexts(file.problems);
    } catch (const herd::HerdImportError& e) {
        whole.refusal = e.what();
    } catch (const util::CsvError& e) {
        whole.refusal = e.what();
    }

    Reading streamed;
    try {
        std::vector<herd::LineProblem> problems;
        herd::streamHerdFile(path, [&](herd::AnimalLine&& a) { streamed.animals.push_back(describe(a)); }, problems);
        streamed.problems = problemTexts(problems);
    } catch (const herd::HerdImportError& e) {
        streamed.refusal = e.what();
    } catch (const util::CsvError& e) {
        streamed.refusal = e.what();
    }

    if (whole.refusal.has_value() != streamed.refusal.has_value())
        fuzz::finding("one reading refuses the file, the other reads it: " + whole.refusal.value_or("") + " / " +
                      streamed.refusal.value_or(""));
    if (!whole.refusal && (whole.animals != streamed.animals || whole.problems != streamed.problems))
        fuzz::finding("the streamed reading differs from the whole one");
    return 0;
}
