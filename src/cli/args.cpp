#include "cli/args.h"

#include <algorithm>

namespace qvlk::cli {

std::variant<Args, UsageError> parseArgs(const std::vector<std::string_view>& arguments,
                                         const std::vector<std::string_view>& valueOptions)
{
    Args args;
    bool optionsEnded = false;
    std::vector<std::string> words;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string_view arg = arguments[i];
        // The short forms that users of comparable tools reach for first.
        if (!optionsEnded && arg == "-h") {
            args.help = true;
            continue;
        }
        if (!optionsEnded && arg == "-p") {
            if (i + 1 >= arguments.size() || arguments[i + 1].empty())
                return UsageError{"option -p needs a device"};
            args.ports.emplace_back(arguments[++i]);
            continue;
        }
        if (optionsEnded || !arg.starts_with("--") || arg == "--") {
            if (arg == "--" && !optionsEnded) {
                optionsEnded = true;
                continue;
            }
            words.emplace_back(arg);
            continue;
        }
        std::optional<std::string> inlineValue;
        if (const auto eq = arg.find('='); eq != std::string_view::npos) {
            inlineValue = std::string(arg.substr(eq + 1));
            arg = arg.substr(0, eq);
        }
        const std::string name(arg.substr(2));
        // A value may begin with "-" (--power -6), so the next word is taken as it is.
        auto value = [&]() -> std::optional<std::string> {
            if (inlineValue)
                return inlineValue;
            if (i + 1 < arguments.size())
                return std::string(arguments[++i]);
            return std::nullopt;
        };
        bool* flag = name == "json"      ? &args.json
                     : name == "trace"   ? &args.trace
                     : name == "probe"   ? &args.probe
                     : name == "nearest" ? &args.nearest
                     : name == "help"    ? &args.help
                     : name == "version" ? &args.version
                                         : nullptr;
        if (flag) {
            if (inlineValue)
                return UsageError{"option --" + name + " takes no value"};
            *flag = true;
            continue;
        }
        std::optional<std::string>* watchOption = name == "log"     ? &args.log
                                                  : name == "count" ? &args.count
                                                  : name == "wait"  ? &args.wait
                                                                    : nullptr;
        const bool known = name == "port" || name == "backup" || name == "profile" || watchOption ||
                           std::find(valueOptions.begin(), valueOptions.end(), name) != valueOptions.end();
        if (!known)
            return UsageError{"unknown option --" + name};
        const auto v = value();
        if (!v)
            return UsageError{"option --" + name + " needs a value"};
        if (name == "port") {
            if (v->empty())
                return UsageError{"option --port needs a device"};
            args.ports.push_back(*v);
        } else if (watchOption) {
            *watchOption = *v;
        } else if (name == "backup" || name == "profile") {
            if (v->empty())
                return UsageError{"option --" + name + " needs a file name"};
            (name == "backup" ? args.backup : args.profile) = *v;
        } else {
            for (const auto& [earlier, _] : args.values)
                if (earlier == name)
                    return UsageError{"option --" + name + " is given twice"};
            args.values.emplace_back(name, *v);
        }
    }
    if (!words.empty()) {
        args.command = words.front();
        args.operands.assign(words.begin() + 1, words.end());
    }
    return args;
}

} // namespace qvlk::cli
