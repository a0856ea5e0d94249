// The command line's refusals before any port is opened: words that do not
// parse, and a command with operands or options it does not take. Each names
// what is wrong, points to --help and sends nothing (no port is given, so a
// port would be the machine's first serial device: none is opened).

#include "cli/exit_status.h"
#include "cli_fixture.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace qvlk::cli::test {
namespace {

// Runs qvlk once for each table row and holds its exit status, error text and output against the
// refusal the row expects. A row's words go unchanged to the fixture's qvlk(), and the CliRun it
// returns is compared with the row's message set in a fixed frame. The tables below feed one test
// body: Words for parsing faults, Operands for what follows a command, Options for options given
// to the wrong command. Rows share no state, so a new refusal needs only a new row in the table it
// belongs to.
struct UsageCase {
    // Ends the test's name through the lambda of each table, as in
    // Words/UsageRefusals.SayWhyAndPointToTheHelp/no_command. GoogleTest takes letters, digits and
    // underscores there, and a name may stand only once within a table.
    const char* name;
    // One element is one word, with no shell to split or unquote it: {} is a call without a
    // command, and the "" after --profile is a real, empty word. The order counts: in {"read",
    // "--", "--json"} the last word is an operand because "--" comes before it.
    std::vector<std::string> arguments;
    const char* message; // the whole message, after "qvlk: "
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// UsageCase. Without it a failing row would be shown as the raw bytes of the struct instead of its
// name.
void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }

// Holds nothing of its own: it ties the parameter type to a suite name that TEST_P and the three
// tables refer to.
class UsageRefusals : public ::testing::TestWithParam<UsageCase> {};

// The checks are EXPECTs, so a wrong status doesn't hide the message that came with it: one run
// shows all that differs for a row.
TEST_P(UsageRefusals, SayWhyAndPointToTheHelp)
{
    const CliRun r = qvlk(GetParam().arguments);
    // Every refusal in the tables shares this one status; the rows differ only in their words and
    // message.
    EXPECT_EQ(r.status, kUsage);
    // Compared whole, not searched: a second complaint, a missing newline or a changed word fails
    // the row. For {"read", "--bogus"} the text must be "qvlk: unknown option --bogus", a newline,
    // "Try 'qvlk --help'." and a newline. The std::string is needed because two char pointers
    // can't be joined with +.
    EXPECT_EQ(r.err, "qvlk: " + std::string(GetParam().message) + "\nTry 'qvlk --help'.\n");
    // A refusal belongs in the error text alone, so that whoever reads the output of a refused
    // command gets nothing to mistake for a result.
    EXPECT_EQ(r.out, "");
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Words, UsageRefusals, ::testing::Values(
    UsageCase{"no_command", {}, "no command given"},
    UsageCase{"unknown_command", {"frobnicate"}, "unknown command 'frobnicate'"},
    UsageCase{"unknown_option", {"read", "--bogus"}, "unknown option --bogus"},
    UsageCase{"flag_with_a_value", {"read", "--json=1"}, "option --json takes no value"},
    UsageCase{"port_without_a_value", {"read", "--port"}, "option --port needs a value"},
    UsageCase{"short_port_without_a_device", {"read", "-p"}, "option -p needs a device"},
    UsageCase{"empty_port", {"read", "--port="}, "option --port needs a device"},
    UsageCase{"value_option_without_a_value", {"write", "--power"}, "option --power needs a value"},
    UsageCase{"value_given_twice", {"write", "--power", "0", "--power", "3"}, "option --power is given twice"},
    UsageCase{"empty_backup", {"write", "--backup="}, "option --backup needs a file name"},
    UsageCase{"empty_profile", {"write", "--profile", ""}, "option --profile needs a file name"},
    UsageCase{"unknown_chip_field", {"chip", "write", "--p4", "on"}, "unknown option --p4"},
    UsageCase{"options_end_at_a_double_dash", {"read", "--", "--json"}, "unexpected '--json' after read"}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// clang-format off
INSTANTIATE_TEST_SUITE_P(Operands, UsageRefusals, ::testing::Values(
    UsageCase{"export_without_file", {"export"}, "export takes one FILE"},
    UsageCase{"export_with_two_files", {"export", "a", "b"}, "export takes one FILE"},
    UsageCase{"import_without_file", {"import"}, "import takes one FILE"},
    UsageCase{"chip_alone", {"chip"}, "chip takes one of read, write, status, restore"},
    UsageCase{"chip_unknown", {"chip", "foo"}, "chip takes one of read, write, status, restore"},
    UsageCase{"chip_with_more", {"chip", "read", "extra"}, "chip takes one of read, write, status, restore"},
    UsageCase{"read_with_an_operand", {"read", "extra"}, "unexpected 'extra' after read"},
    UsageCase{"ports_with_an_operand", {"ports", "extra"}, "unexpected 'extra' after ports"},
    UsageCase{"write_with_an_operand", {"write", "extra"}, "unexpected 'extra' after write"}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// An option of another command names the commands that take it; the checks
// run in one order, so with several faults the first of them is named.
// clang-format off
INSTANTIATE_TEST_SUITE_P(Options, UsageRefusals, ::testing::Values(
    UsageCase{"setting_for_read", {"read", "--band", "433"}, "option --band is for write"},
    UsageCase{"chip_field_for_read", {"read", "--ook", "on"}, "option --ook is for chip write"},
    UsageCase{"chip_field_for_write", {"write", "--ook", "on"}, "option --ook is for chip write"},
    UsageCase{"setting_for_chip_write", {"chip", "write", "--power", "-6"}, "option --power is for write"},
    UsageCase{"frequency_for_chip_write", {"chip", "write", "--frequency", "433.92"},
              "option --frequency is for write"},
    UsageCase{"shared_name_for_chip_read", {"chip", "read", "--band", "433"}, "option --band is for write"},
    UsageCase{"chip_write_without_fields", {"chip", "write"},
              "nothing to write: give fields, e.g. chip write --output-power -6 --ook on"},
    UsageCase{"fields_missing_before_flags", {"chip", "write", "--probe"},
              "nothing to write: give fields, e.g. chip write --output-power -6 --ook on"},
    UsageCase{"nearest_for_read", {"read", "--nearest"}, "option --nearest is for write, import and watch"},
    UsageCase{"backup_for_read", {"read", "--backup", "x"}, "option --backup is for write and import"},
    UsageCase{"profile_for_read", {"read", "--profile", "x"}, "option --profile is for write, import and watch"},
    UsageCase{"nearest_named_before_profile", {"default", "--profile", "x", "--nearest"},
              "option --nearest is for write, import and watch"},
    UsageCase{"profile_for_import", {"import", "x", "--profile", "y"},
              "import takes its profile as FILE; --profile is for write and watch"},
    UsageCase{"watch_option_before_a_value", {"read", "--band", "433", "--log", "x"}, "option --log is for watch and records"},
    UsageCase{"watch_option_before_fields", {"chip", "write", "--log", "x"}, "option --log is for watch and records"},
    UsageCase{"probe_for_import", {"import", "x", "--probe"}, "option --probe is for ports"},
    UsageCase{"probe_for_export", {"export", "x", "--probe"}, "option --probe is for ports"}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

} // namespace
} // namespace qvlk::cli::test
