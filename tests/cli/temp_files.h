#pragma once
// A scratch folder under /tmp for the files a test writes, and the two ways
// the tests read and write those files.

#include "support/temp_dir.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace qvlk::cli::test {

using qvlk::test::TempDir;

inline std::string fileText(const std::string& path)
{
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline void writeText(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

} // namespace qvlk::cli::test
