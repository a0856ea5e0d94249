#include "platform/serial_ports.h"

#include "platform/natural_order.h"
#include "platform/port_name.h"
#include "platform/windows_text.h"

#include "platform/windows_api.h"

#include <algorithm>

namespace qvlk {
namespace {

// Closes the key when it goes.
class Key {
public:
    Key() = default;
    ~Key()
    {
        if (key_)
            RegCloseKey(key_);
    }
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    HKEY* out() { return &key_; }
    HKEY get() const { return key_; }

private:
    HKEY key_ = nullptr;
};

// A REG_SZ's data need not end in a NUL, and may hold one before its end.
std::wstring textOf(const std::vector<BYTE>& data, DWORD size)
{
    std::wstring text(reinterpret_cast<const wchar_t*>(data.data()), size / sizeof(wchar_t));
    if (const std::size_t nul = text.find(L'\0'); nul != std::wstring::npos)
        text.resize(nul);
    return text;
}

std::string cannotRead(const std::string& key, LONG code)
{
    return "cannot read the registry key " + key + ": " + systemErrorText(static_cast<unsigned long>(code));
}

// ERROR_SUCCESS, or why the key's values could not be read. A value that
// grows while the key is read is asked for again, with room for it.
LONG readValues(HKEY key, std::vector<SystemPort>& ports)
{
    DWORD nameMax = 0, dataMax = 0;
    LONG status = RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &nameMax,
                                   &dataMax, nullptr, nullptr);
    if (status != ERROR_SUCCESS)
        return status;
    std::vector<wchar_t> name(nameMax + 1);
    std::vector<BYTE> data(dataMax + sizeof(wchar_t));
    for (DWORD index = 0;;) {
        DWORD nameLength = static_cast<DWORD>(name.size()), size = static_cast<DWORD>(data.size()), type = 0;
        status = RegEnumValueW(key, index, name.data(), &nameLength, nullptr, &type, data.data(), &size);
        if (status == ERROR_NO_MORE_ITEMS)
            return ERROR_SUCCESS;
        if (status == ERROR_MORE_DATA) {
            name.resize(name.size() * 2);
            data.resize(std::max<std::size_t>(data.size() * 2, size + sizeof(wchar_t)));
            continue;
        }
        if (status != ERROR_SUCCESS)
            return status;
        ++index;
        const std::wstring port = textOf(data, size);
        if (type == REG_SZ && !port.empty())
            ports.push_back({utf8FromWide(port), utf8FromWide(std::wstring_view(name.data(), nameLength))});
    }
}

} // namespace

std::variant<std::vector<SystemPort>, std::string> serialPortsInRegistry(RegistryRoot root, const std::string& key)
{
    const std::optional<std::wstring> wideKey = wideFromUtf8(key);
    if (!wideKey)
        return "cannot read the registry key " + key + ": not valid UTF-8";
    Key opened;
    const HKEY rootKey = root == RegistryRoot::LocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
    LONG status = RegOpenKeyExW(rootKey, wideKey->c_str(), 0, KEY_QUERY_VALUE, opened.out());
    // Windows makes the key only once it has a serial port to put there.
    if (status == ERROR_FILE_NOT_FOUND)
        return std::vector<SystemPort>{};
    if (status != ERROR_SUCCESS)
        return cannotRead(key, status);
    std::vector<SystemPort> ports;
    status = readValues(opened.get(), ports);
    if (status != ERROR_SUCCESS)
        return cannotRead(key, status);
    std::stable_sort(ports.begin(), ports.end(),
                     [](const SystemPort& a, const SystemPort& b) { return naturalLess(a.name, b.name); });
    return ports;
}

std::variant<std::vector<SystemPort>, std::string> systemSerialPorts(const std::string& /*root*/)
{
    return serialPortsInRegistry(RegistryRoot::LocalMachine, "HARDWARE\\DEVICEMAP\\SERIALCOMM");
}

std::string deviceBehindPort(const std::string& port)
{
    std::string device;
    const auto listed = systemSerialPorts();
    if (const auto* ports = std::get_if<std::vector<SystemPort>>(&listed))
        for (const SystemPort& system : *ports)
            if (portNameMatches(portShortName(port), system.name))
                device = system.device;
    return device;
}

} // namespace qvlk
