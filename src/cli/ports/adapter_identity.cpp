#include "cli/ports/adapter_identity.h"

#include "cli/ports/port_list.h"

#ifdef _WIN32
#include "platform/port_name.h"
#include "platform/serial_ports.h"
#endif

#include <filesystem>

namespace qvlk::cli {
namespace {

namespace fs = std::filesystem;

std::optional<std::string> known(std::string text)
{
    return text.empty() ? std::nullopt : std::optional(std::move(text));
}

} // namespace

AdapterIdentity identifyAdapter(const std::string& port)
{
    AdapterIdentity identity;
#ifdef _WIN32
    // The registry names the device behind a port; Windows has no by-id
    // names. The adapter's serial number is its device manager's.
    const auto listed = systemSerialPorts();
    if (const auto* ports = std::get_if<std::vector<SystemPort>>(&listed))
        for (const SystemPort& system : *ports)
            if (portNameMatches(portShortName(port), system.name))
                identity.device = known(system.device);
    identity.serial = known(describePort(port).serial);
    return identity;
#else
    std::error_code ec;
    if (const fs::path device = fs::canonical(port, ec); !ec)
        identity.device = device.string();
    identity.byId = byIdName(port);
    identity.serial = known(describePort(port).serial);
    return identity;
#endif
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
