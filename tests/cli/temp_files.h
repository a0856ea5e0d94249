#pragma once
// A scratch folder under /tmp for the files a test writes, and the two ways
// the tests read and write those files.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <stdlib.h>

namespace qvlk::cli::test {

class TempDir {
public:
    TempDir()
    {
        char pattern[] = "/tmp/qvlk-cli-XXXXXX";
        path_ = ::mkdtemp(pattern);
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

inline std::string fileText(const std::string& path)
{
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline void writeText(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

} // namespace qvlk::cli::test
