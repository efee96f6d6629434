#pragma once

#include "store/database.h"

#include <filesystem>
#include <string>

namespace zentrix::testing {

// A fresh folder per test under the system's temporary folder, removed at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

inline const std::string kKey = "_Kalvinbrok_6150#";

// A copy of the shipped database in `dir`, opened.
store::Database openShippedCopy(const TempDir& dir, const std::string& name = "db.db");

std::string readFile(const std::filesystem::path& path);

} // namespace zentrix::testing
