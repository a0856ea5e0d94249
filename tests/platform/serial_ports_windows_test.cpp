// The port list read from a key of the test's own, laid out as SERIALCOMM is,
// so that its values are known; what Wine puts in SERIALCOMM itself is
// checked against COM1 (tests/windows/com1_line_test.cpp).

#include "platform/serial_ports.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace qvlk {

void PrintTo(const SystemPort& p, std::ostream* os) { *os << p.name << " (" << p.device << ")"; }

namespace {

const std::string kKey = "Software\\qvlk-tests\\SERIALCOMM";

class RegistryPorts : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\qvlk-tests");
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\qvlk-tests\\SERIALCOMM", 0, nullptr, 0, KEY_SET_VALUE,
                                  nullptr, &key_, nullptr),
                  ERROR_SUCCESS);
    }
    void TearDown() override
    {
        if (key_)
            RegCloseKey(key_);
        RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\qvlk-tests");
    }

    // bytes: how much of the text's UTF-16 is stored, by default with its NUL.
    void setText(const std::wstring& name, const std::wstring& text, DWORD bytes = 0)
    {
        if (bytes == 0)
            bytes = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
        ASSERT_EQ(RegSetValueExW(key_, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), bytes),
                  ERROR_SUCCESS);
    }

    std::vector<SystemPort> listed()
    {
        auto got = serialPortsInRegistry(RegistryRoot::CurrentUser, kKey);
        if (const auto* failure = std::get_if<std::string>(&got)) {
            ADD_FAILURE() << *failure;
            return {};
        }
        return std::get<std::vector<SystemPort>>(got);
    }

    HKEY key_ = nullptr;
};

TEST_F(RegistryPorts, ComeInTheOrderAUserReadsThem)
{
    setText(L"\\Device\\Serial9", L"COM10");
    setText(L"\\Device\\Serial1", L"COM2");
    setText(L"\\Device\\VCP0", L"COM12");
    setText(L"\\Device\\Serial0", L"COM1");
    EXPECT_EQ(listed(), (std::vector<SystemPort>{{"COM1", "\\Device\\Serial0"},
                                                 {"COM2", "\\Device\\Serial1"},
                                                 {"COM10", "\\Device\\Serial9"},
                                                 {"COM12", "\\Device\\VCP0"}}));
}

// Drivers write these values themselves: a text without its closing NUL, a
// value of another type, an empty one, a device name outside ASCII.
TEST_F(RegistryPorts, TakeEveryTextValueAsItIsMeant)
{
    setText(L"\\Device\\Serial2", L"COM3", 4 * sizeof(wchar_t));
    const DWORD number = 4;
    ASSERT_EQ(RegSetValueExW(key_, L"\\Device\\Number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                             sizeof number),
              ERROR_SUCCESS);
    setText(L"\\Device\\Empty", L"");
    setText(L"\\Device\\\u4e32\u53e3", L"COM4");
    const std::wstring longName = L"\\Device\\" + std::wstring(300, L'x');
    setText(longName, L"COM5");
    EXPECT_EQ(listed(), (std::vector<SystemPort>{{"COM3", "\\Device\\Serial2"},
                                                 {"COM4", "\\Device\\\xe4\xb8\xb2\xe5\x8f\xa3"},
                                                 {"COM5", "\\Device\\" + std::string(300, 'x')}}));
}

// Windows makes SERIALCOMM only once there is a port to list.
TEST_F(RegistryPorts, AKeyThatIsNotThereListsNone)
{
    auto got = serialPortsInRegistry(RegistryRoot::CurrentUser, "Software\\qvlk-tests\\Nothing");
    ASSERT_TRUE(std::holds_alternative<std::vector<SystemPort>>(got)) << std::get<std::string>(got);
    EXPECT_TRUE(std::get<std::vector<SystemPort>>(got).empty());
}

} // namespace
} // namespace qvlk
