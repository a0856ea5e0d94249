#include "cli/ports/adapter_identity.h"

#include "cli/ports/port_list.h"
#include "platform/serial_ports.h"

#include <filesystem>

namespace qvlk::cli {
namespace {

namespace fs = std::filesystem;

std::optional<std::string> known(std::string text)
{
    return text.empty() ? std::nullopt : std::optional(std::move(text));
}

} // namespace

// Windows has no by-id names: none leads to the port there. Its device is the
// one the registry names, the serial number its device manager's.
AdapterIdentity identifyAdapter(const std::string& port)
{
    AdapterIdentity identity;
    identity.device = known(deviceBehindPort(port));
    identity.byId = byIdName(port);
    identity.serial = known(describePort(port).serial);
    return identity;
}

std::optional<std::string> byIdName(const std::string& port, const std::string& rootText)
{
    const fs::path root = rootText;
    std::error_code ec;
    const fs::path device = fs::canonical(port, ec);
    if (ec)
        return std::nullopt;
    for (const ListedPort& listed : listSerialPorts(rootText)) {
        if (listed.target.empty())
            continue;
        const fs::path link = root / fs::path(listed.path).relative_path();
        if (fs::canonical(link, ec) == device && !ec)
            return listed.path;
    }
    return std::nullopt;
}

} // namespace qvlk::cli
