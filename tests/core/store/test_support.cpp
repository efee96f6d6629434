/*
 * Store test helpers: TempDir creates a randomly named folder under the system temporary folder
 * and removes it recursively on destruction, openShippedCopy copies the shipped database into it
 * and opens it with kKey, and readFile returns a file's raw bytes.
 */
#include "test_support.h"

#include <fstream>
#include <random>
#include <sstream>

namespace zentrix::testing {

TempDir::TempDir()
{
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() / ("zentrix-test-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(path_);
}

TempDir::~TempDir()
{
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ec);
}

store::Database openShippedCopy(const TempDir& dir, const std::string& name)
{
    const auto target = dir / name;
    std::filesystem::copy_file(ZENTRIX_SHIPPED_DB, target, std::filesystem::copy_options::overwrite_existing);
    return store::Database::open(target, kKey);
}

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

} // namespace zentrix::testing
