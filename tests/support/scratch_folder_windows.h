#pragma once
// A folder of a test's own under the temporary folder, removed with all it
// holds afterwards, and what the tests look at in it, by the system's own
// UTF-16 names so that no conversion of the code under test is relied on.
// Windows only.

#include <windows.h>

#include <set>
#include <string>

namespace qvlk::test {

inline std::string utf8(const std::wstring& text)
{
    const int n =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

class ScratchFolder {
public:
    ScratchFolder()
    {
        wchar_t base[MAX_PATH + 1] = {};
        GetTempPathW(MAX_PATH, base);
        folder_ = std::wstring(base) + L"qvlk-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                  std::to_wstring(GetTickCount64());
        created_ = CreateDirectoryW(folder_.c_str(), nullptr) != 0;
    }
    ~ScratchFolder() { removeTree(folder_); }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    bool created() const { return created_; }
    std::wstring path(const std::wstring& name) const { return folder_ + L"\\" + name; }
    // The same path as the code under test is given it: UTF-8.
    std::string utf8Path(const std::wstring& name) const { return utf8(path(name)); }

    // The names the folder holds, "." and ".." left out.
    std::set<std::wstring> names() const
    {
        std::set<std::wstring> out;
        WIN32_FIND_DATAW found{};
        const HANDLE search = FindFirstFileW((folder_ + L"\\*").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE)
            return out;
        do {
            const std::wstring name = found.cFileName;
            if (name != L"." && name != L"..")
                out.insert(name);
        } while (FindNextFileW(search, &found));
        FindClose(search);
        return out;
    }

    bool put(const std::wstring& name, const std::string& text) const
    {
        const HANDLE file =
            CreateFileW(path(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return false;
        DWORD written = 0;
        const BOOL ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        CloseHandle(file);
        return ok && written == text.size();
    }

    // The file's bytes; "(missing)" when it cannot be opened.
    std::string contents(const std::wstring& name) const
    {
        const HANDLE file = CreateFileW(path(name).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return "(missing)";
        std::string text;
        char buffer[4096];
        DWORD got = 0;
        while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0)
            text.append(buffer, got);
        CloseHandle(file);
        return text;
    }

private:
    static void removeTree(const std::wstring& folder)
    {
        WIN32_FIND_DATAW found{};
        const HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                const std::wstring name = found.cFileName;
                if (name == L"." || name == L"..")
                    continue;
                const std::wstring inside = folder + L"\\" + name;
                SetFileAttributesW(inside.c_str(), FILE_ATTRIBUTE_NORMAL);
                if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                    removeTree(inside);
                else
                    DeleteFileW(inside.c_str());
            } while (FindNextFileW(search, &found));
            FindClose(search);
        }
        RemoveDirectoryW(folder.c_str());
    }

    std::wstring folder_;
    bool created_ = false;
};

} // namespace qvlk::test
