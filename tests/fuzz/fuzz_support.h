#pragma once

// Shared by the fuzz targets: the input as a file (the readers take files, as the program gives
// them), and a database of the program's schema in memory.

#include "app/log.h"
#include "store/create.h"
#include "store/database.h"
#include "store/upgrade.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace zentrix::fuzz {

// Writes the input to one file of this process in the temporary folder and returns its path.
inline const std::filesystem::path& inputFile(const std::uint8_t* data, std::size_t size)
{
    static const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("zentrix-fuzz-" + std::to_string(getpid()) + ".csv");
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    out.close();
    if (!out) {
        std::fprintf(stderr, "cannot write the fuzz input file\n");
        std::abort();
    }
    return path;
}

struct QuietLog : app::Log {
    void write(std::string_view) override {}
};

// The program's database at the current version, in memory, built once per process.
inline store::Database& schemaDatabase()
{
    static store::Database db = [] {
        auto d = store::Database::openMemory();
        store::createBaseDatabase(d);
        QuietLog log;
        store::UpgradeOptions options;
        options.backup = false;
        store::updateDataDb(d, log, options);
        return d;
    }();
    return db;
}

// Stops the fuzzer with a finding.
[[noreturn]] inline void finding(const std::string& what)
{
    std::fprintf(stderr, "FINDING: %s\n", what.c_str());
    std::abort();
}

} // namespace zentrix::fuzz
