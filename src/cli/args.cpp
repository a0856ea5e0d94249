/*
 * Sorts the command line into options and words in one pass. Reader hands out the arguments in
 * order, so an option that needs a value takes the next argument before the main loop sees it.
 * shortOption and longOption find that value, and take checks it by the option's kind and stores
 * it in Args. The first error ends the parse; otherwise the first word left over is the command
 * and the rest are its operands.
 */
#include "cli/args.h"

#include "cli/options.h"

namespace qvlk::cli {
namespace {

// The arguments, read one at a time.
class Reader {
public:
    explicit Reader(const std::vector<std::string_view>& arguments) : arguments_(arguments) {}
    bool done() const { return i_ >= arguments_.size(); }
    // Call only while done() is false: the index is not checked here.
    std::string_view next() { return arguments_[i_++]; }
    // The word after an option, whatever it is: a value may begin with "-" (--power -6).
    std::optional<std::string> value()
    {
        if (done())
            return std::nullopt;
        return std::string(next());
    }

private:
    // A reference, so the argument vector must outlive the Reader.
    const std::vector<std::string_view>& arguments_;
    std::size_t i_ = 0;
};

// The option's value into args; the name as the user wrote it, for messages.
std::optional<UsageError> take(const OptionSpec& option, const std::string& shown, const std::string& value, Args& args)
{
    switch (option.kind) {
    // Reached by --name=value on a flag; a flag without a value is stored before take is called.
    case OptionKind::Flag: return UsageError{"option " + shown + " takes no value"};
    case OptionKind::Device:
        if (value.empty())
            return UsageError{"option " + shown + " needs a device"};
        // Devices add up when the option is repeated. A File or Text option replaces its earlier
        // value, and a Value option refuses a second one.
        args.ports.push_back(value);
        return std::nullopt;
    case OptionKind::File:
        if (value.empty())
            return UsageError{"option " + shown + " needs a file name"};
        args.*option.stored = value;
        return std::nullopt;
    case OptionKind::Text: args.*option.stored = value; return std::nullopt;
    case OptionKind::Value:
        for (const auto& [earlier, _] : args.values)
            if (earlier == option.name)
                return UsageError{"option " + shown + " is given twice"};
        args.values.emplace_back(option.name, value);
        return std::nullopt;
    }
    return std::nullopt;
}

// -h and -p DEVICE, the short forms that users of comparable tools reach for first.
std::optional<UsageError> shortOption(const OptionSpec& option, std::string_view arg, Reader& reader, Args& args)
{
    if (option.kind == OptionKind::Flag) {
        args.*option.flag = true;
        return std::nullopt;
    }
    const std::optional<std::string> value = reader.value();
    if (!value || value->empty())
        return UsageError{"option " + std::string(arg) + " needs a device"};
    return take(option, std::string(arg), *value, args);
}

// --name, --name=value or --name value.
std::optional<UsageError> longOption(std::string_view arg, Reader& reader, Args& args)
{
    std::optional<std::string> inlineValue;
    // Splits at the first "=", so --name=a=b has the value "a=b".
    if (const auto eq = arg.find('='); eq != std::string_view::npos) {
        inlineValue = std::string(arg.substr(eq + 1));
        arg = arg.substr(0, eq);
    }
    const std::string shown(arg);
    const OptionSpec* option = findOption(arg.substr(2));
    if (!option)
        return UsageError{"unknown option " + shown};
    if (option->kind == OptionKind::Flag && !inlineValue) {
        args.*option->flag = true;
        return std::nullopt;
    }
    // An optional tells "--name=" from "--name": the first has an empty value and leaves the next
    // argument alone, the second takes it.
    const std::optional<std::string> value = inlineValue ? inlineValue : reader.value();
    if (!value)
        return UsageError{"option " + shown + " needs a value"};
    return take(*option, shown, *value, args);
}

} // namespace

std::variant<Args, UsageError> parseArgs(const std::vector<std::string_view>& arguments)
{
    Args args;
    bool optionsEnded = false;
    std::vector<std::string> words;
    Reader reader(arguments);
    while (!reader.done()) {
        const std::string_view arg = reader.next();
        // Only the first "--" met here is dropped; after it, even "--json" or another "--" is a
        // plain word.
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
            continue;
        }
        const bool option = !optionsEnded && arg.starts_with('-');
        // The size test comes before arg[1] is read, so a lone "-" is never indexed past its end
        // and becomes a word. It also means a value cannot be joined to a short option: "-pX" is a
        // word too.
        const OptionSpec* shortForm = option && arg.size() == 2 ? findShortOption(arg[1]) : nullptr;
        std::optional<UsageError> error;
        if (shortForm)
            error = shortOption(*shortForm, arg, reader, args);
        else if (option && arg.starts_with("--"))
            error = longOption(arg, reader, args);
        else
            words.emplace_back(arg); // "-6" and other words that begin with one "-" too
        if (error)
            return *error;
    }
    // With no words the command stays empty and the parse still succeeds, so a line of options
    // alone is no error here.
    if (!words.empty()) {
        args.command = words.front();
        args.operands.assign(words.begin() + 1, words.end());
    }
    return args;
}

} // namespace qvlk::cli
