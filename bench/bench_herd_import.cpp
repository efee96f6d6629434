// The herd import's reading and classification on a generated animal-register file of 50,000
// lines (cattle of every age and both kinds, bought, born and sold within the period, some other
// species): the file is written once, then each iteration reads it with the CSV reader (decoding
// and splitting) and splits the animals into their classes and the class summary, once keeping
// every line and row (the old way, still used by callers holding the lines) and once streamed as
// the import does it. The database is not involved; storing the work rows is bound inserts.

#include "herd/herd_import.h"
#include "util/csv_reader.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace zentrix;

constexpr int kAnimals = 50000;

std::string isoDate(int year, int month, int day)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", year, month, day);
    return buf;
}

// A file like the register's export: UTF-8 with a byte-order mark, CRLF line ends.
void writeHerdFile(const std::filesystem::path& p, int animals)
{
    std::ofstream out(p, std::ios::binary);
    out << "\xEF\xBB\xBF" << "num_dz;nm_pr;num_ident;gatunek;data_p;data_w;pl;rasa;data_r\r\n";
    std::mt19937 rng(20250101);
    const char* breeds[] = {"HO", "ZR", "LM", "CH", "SM", "HH"};
    for (int i = 0; i < animals; ++i) {
        const int bornYear = 2018 + static_cast<int>(rng() % 7);
        const int bornMonth = 1 + static_cast<int>(rng() % 12);
        const int bornDay = 1 + static_cast<int>(rng() % 28);
        const bool bought = rng() % 3 == 0;
        const int inYear = bought ? std::min(bornYear + 1, 2024) : bornYear;
        const std::string born = isoDate(bornYear, bornMonth, bornDay);
        const std::string in = bought ? isoDate(inYear, 1 + static_cast<int>(rng() % 12), 1 + static_cast<int>(rng() % 28))
                                      : isoDate(bornYear, bornMonth, std::min(bornDay + 3, 28));
        const std::string left = rng() % 4 == 0 ? isoDate(2024, 1 + static_cast<int>(rng() % 12), 15) : "";
        out << i << ";123456789;PL" << 100000000 + i << ';' << (rng() % 50 == 0 ? "owce" : "bydło") << ';' << in
            << ';' << left << ';' << (rng() % 2 ? "XX" : "XY") << ';' << breeds[rng() % 6] << ';' << born << "\r\n";
    }
    if (!out.flush())
        throw std::runtime_error("cannot write " + p.string());
}

std::filesystem::path generatedFile()
{
    static const std::filesystem::path path = [] {
        const auto p = std::filesystem::temp_directory_path() / "zentrix_bench_herd_50000.csv";
        writeHerdFile(p, kAnimals);
        return p;
    }();
    return path;
}

herd::ClassInfo classInfo(int id)
{
    // Figures of the shipped types, enough for the formulas to run.
    const bool twelve = id == 3 || id == 104;
    return {id <= 10 ? "Bydło mleczne" : "Bydło mięsne", "klasa " + std::to_string(id), 0.8, twelve ? 12.0 : 6.0};
}

void BM_HerdFileReadAndClassified(benchmark::State& state)
{
    const auto file = generatedFile();
    const app::Period period{{2023, 7, 1}, {2024, 6, 30}};
    for (auto _ : state) {
        util::CsvReader reader(';');
        reader.open(file);
        const auto lines = herd::readHerdRecords(reader);
        const auto classes = herd::classifyAnimals(lines.animals, period);
        const auto summary = herd::summarize(classes.rows, herd::birthDatesOf(lines.animals), period, classInfo);
        benchmark::DoNotOptimize(summary.data());
        state.counters["animals"] = classes.animals;
        state.counters["work_rows"] = static_cast<double>(classes.rows.size());
    }
    state.SetItemsProcessed(state.iterations() * kAnimals);
}
BENCHMARK(BM_HerdFileReadAndClassified)->Unit(benchmark::kMillisecond);

// The same as the import does it: the lines streamed by, classified and tallied, nothing kept.
void BM_HerdFileStreamed(benchmark::State& state)
{
    const auto file = generatedFile();
    const app::Period period{{2023, 7, 1}, {2024, 6, 30}};
    for (auto _ : state) {
        herd::Classification classes;
        herd::SummaryTally tally(period);
        tally.reserve(std::filesystem::file_size(file) / 60); // as the import sizes it
        std::vector<herd::LineProblem> problems;
        std::size_t rows = 0;
        herd::streamHerdFile(
            file,
            [&](herd::AnimalLine&& a) {
                tally.addLine(a.ident, a.born, a.cameIn);
                herd::classifyAnimal(a, period, classes, [&](herd::WorkRow&& w) {
                    tally.addRow(w);
                    ++rows;
                });
            },
            problems);
        const auto summary = tally.summary(classInfo);
        benchmark::DoNotOptimize(summary.data());
        state.counters["animals"] = classes.animals;
        state.counters["work_rows"] = static_cast<double>(rows);
    }
    state.SetItemsProcessed(state.iterations() * kAnimals);
}
BENCHMARK(BM_HerdFileStreamed)->Unit(benchmark::kMillisecond);

} // namespace

// `herd_import_bench --write-herd-file FILE LINES` writes a generated file of that many animal
// lines (for measuring an import by hand) instead of running the benchmarks.
int main(int argc, char** argv)
{
    if (argc == 4 && std::string_view(argv[1]) == "--write-herd-file") {
        writeHerdFile(argv[2], std::stoi(argv[3]));
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
