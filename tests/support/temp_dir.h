#pragma once
// A scratch folder under /tmp for the files, folders and links a test makes,
// removed with all it holds when the test ends. POSIX; the Windows tests
// have scratch_folder_windows.h.

#include <filesystem>
#include <string>

#include <stdlib.h>

namespace qvlk::test {

class TempDir {
public:
    TempDir()
    {
        char pattern[] = "/tmp/qvlk-test-XXXXXX";
        path_ = ::mkdtemp(pattern);
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The path of name in it.
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    std::string operator/(const std::string& name) const { return file(name); }

private:
    std::filesystem::path path_;
};

} // namespace qvlk::test
