#include "platform/port_details.h"

#include "platform/conversions.h"
#include "platform/windows_text.h"

#include "platform/windows_api.h"

#include <cfgmgr32.h>
#include <setupapi.h>

#include <vector>

namespace qvlk {
namespace {

// The device setup class of serial and parallel ports, as Windows documents it.
constexpr GUID kPortsClass = {0x4d36e978, 0xe325, 0x11ce, {0xbf, 0xc1, 0x08, 0x00, 0x2b, 0xe1, 0x03, 0x18}};

// Ends the device list when it goes.
class DeviceList {
public:
    DeviceList() : set_(SetupDiGetClassDevsW(&kPortsClass, nullptr, nullptr, DIGCF_PRESENT)) {}
    ~DeviceList()
    {
        if (set_ != INVALID_HANDLE_VALUE)
            SetupDiDestroyDeviceInfoList(set_);
    }
    DeviceList(const DeviceList&) = delete;
    DeviceList& operator=(const DeviceList&) = delete;
    HDEVINFO get() const { return set_; }

private:
    HDEVINFO set_;
};

// A text property of the device, its UTF-16 as UTF-8 (a multi-string keeps its NULs).
std::string property(HDEVINFO set, SP_DEVINFO_DATA& device, DWORD which)
{
    DWORD type = 0, size = 0;
    SetupDiGetDeviceRegistryPropertyW(set, &device, which, &type, nullptr, 0, &size);
    if (size == 0 || (type != REG_SZ && type != REG_MULTI_SZ))
        return {};
    std::vector<wchar_t> text(size / sizeof(wchar_t) + 1, L'\0');
    if (!SetupDiGetDeviceRegistryPropertyW(set, &device, which, &type, reinterpret_cast<BYTE*>(text.data()), size,
                                           nullptr))
        return {};
    std::wstring_view wide(text.data(), size / sizeof(wchar_t));
    if (type == REG_SZ)
        wide = wide.substr(0, wide.find(L'\0'));
    return utf8FromWide(wide);
}

// The port's name, from the value PortName of its device key: "COM5".
std::string portName(HDEVINFO set, SP_DEVINFO_DATA& device)
{
    const HKEY key = SetupDiOpenDevRegKey(set, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_QUERY_VALUE);
    if (key == INVALID_HANDLE_VALUE)
        return {};
    wchar_t name[256] = {};
    DWORD size = sizeof name - sizeof(wchar_t), type = 0;
    const LONG status = RegQueryValueExW(key, L"PortName", nullptr, &type, reinterpret_cast<BYTE*>(name), &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || type != REG_SZ)
        return {};
    return upperCase(utf8FromWide(std::wstring_view(name, size / sizeof(wchar_t)).substr(0, wcslen(name))));
}

// The instance ids of the device and its parents, nearest first, up to the root.
std::vector<std::string> instanceChain(DEVINST device)
{
    std::vector<std::string> ids;
    for (int depth = 0; depth < 16; ++depth) {
        wchar_t id[MAX_DEVICE_ID_LEN + 1] = {};
        if (CM_Get_Device_IDW(device, id, MAX_DEVICE_ID_LEN, 0) != CR_SUCCESS)
            break;
        ids.push_back(utf8FromWide(id));
        DEVINST parent = 0;
        if (CM_Get_Parent(&parent, device, 0) != CR_SUCCESS)
            break;
        device = parent;
    }
    return ids;
}

} // namespace

std::map<std::string, PortDetails> systemPortDetails()
{
    std::map<std::string, PortDetails> details;
    const DeviceList list;
    if (list.get() == INVALID_HANDLE_VALUE)
        return details;
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    for (DWORD index = 0; SetupDiEnumDeviceInfo(list.get(), index, &device); ++index) {
        const std::string name = portName(list.get(), device);
        if (name.empty())
            continue; // no port that a name opens
        PortDetails& port = details[name];
        port.friendlyName = property(list.get(), device, SPDRP_FRIENDLYNAME);
        port.maker = property(list.get(), device, SPDRP_MFG);
        port.hardwareId = firstOfMultiString(property(list.get(), device, SPDRP_HARDWAREID));
        port.service = property(list.get(), device, SPDRP_SERVICE);
        port.usb = usbIdentityOf(instanceChain(device.DevInst));
    }
    return details;
}

} // namespace qvlk
