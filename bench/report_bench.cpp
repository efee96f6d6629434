// The printed documents of the generated 2,000-parcel farm (10 applications per parcel), each
// iteration as the print commands make them: the pair's query, the template filled, the pages
// laid out and written to a PDF file in the temporary folder:
//   PlanPdf     – the fertilization plan (plan), one row per parcel;
//   RegisterPdf – the register of applications (Rejestr) with the register check before it.
// Counters: the pages written and the share of each stage (query, template, pdf) in milliseconds
// per iteration. The last PDF of each stays in <temp>/zentrix-report-bench for a look.

#include "bench_farm.h"

#include "plan/recalculation.h"
#include "render/report_renderer.h"
#include "reports/report_runner.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QString>

#include <chrono>
#include <filesystem>
#include <string>

namespace {

using namespace zentrix;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const fs::path kFile = "bench_report_farm.db";

// The generated farm with its register computed, as the program shows it after a recalculation.
bench::Farm& farm()
{
    static bench::Farm f = [] {
        auto generated = bench::generateFarm(kFile);
        plan::recalcRegister(generated.db, generated.fy);
        return generated;
    }();
    return f;
}

double millisecondsSince(Clock::time_point& start)
{
    const auto now = Clock::now();
    const double ms = std::chrono::duration<double, std::milli>(now - start).count();
    start = now;
    return ms;
}

void documentPdf(benchmark::State& state, const std::string& name)
{
    auto& f = farm();
    const fs::path folder = ZENTRIX_REPORTS_DIR;
    const std::string style = reports::readSharedStyle(folder);
    const fs::path target = fs::temp_directory_path() / "zentrix-report-bench" / (name + ".pdf");
    double query = 0, filling = 0, pdf = 0;
    int pages = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        if (name == "Rejestr")
            benchmark::DoNotOptimize(reports::registerHasFaults(f.db, f.fy));
        const auto opened = reports::openReport(f.db, folder, name, f.fy);
        if (opened.status != reports::OpenedReport::Status::Ready) {
            state.SkipWithError(opened.message.c_str());
            return;
        }
        query += millisecondsSince(start);
        const auto rendered = render::prepare(opened.templateText, opened.data, style);
        filling += millisecondsSince(start);
        pages = render::writePdf({rendered}, QString::fromStdString(target.string()));
        pdf += millisecondsSince(start);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["pages"] = pages;
    state.counters["query_ms"] = query / n;
    state.counters["template_ms"] = filling / n;
    state.counters["pdf_ms"] = pdf / n;
    state.SetLabel(target.string());
}

void PlanPdf(benchmark::State& state)
{
    documentPdf(state, "plan");
}

void RegisterPdf(benchmark::State& state)
{
    documentPdf(state, "Rejestr");
}

BENCHMARK(PlanPdf)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(RegisterPdf)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    // The documents are laid out without a window.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
