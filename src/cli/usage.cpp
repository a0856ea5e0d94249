/*
 * Puts the help together from a fixed head, one entry for each row of the command table, and a
 * template of option sections. The command entries are laid out in code, while the template is
 * laid out by hand, so a piece filled in on a line of its own must bring its own indentation. Only
 * the template goes through filledText; an @name@ in the head or in a command's help would be
 * printed as it stands.
 */
#include "cli/usage.h"

#include "cli/command_table.h"
#include "cli/value_lists.h"

namespace qvlk::cli {
namespace {

// The line end after "Commands:" belongs to the text, so the first command starts on a line of its
// own.
constexpr const char* kHead = R"(usage: qvlk COMMAND [options]

Configures QV-LK radio modules from the command line.

Commands:
)";

// The options' sections; "@power@" stands for the values of --power, taken
// from its list's table, and "@PORT_OPTION@" for a piece of text written for
// each system (system_texts.cpp).
constexpr const char* kOptions = R"(
Options for every command:
@PORT_OPTION@
  --json                 one JSON object per port on stdout
  --trace                every frame and reply with its time on stderr
  -h, --help             this text (also: qvlk help)
  --version              the program's version

ports:
  --probe                also ask each device whether a module answers

write and import:
  --band MHZ             @band@
  --frequency MHZ        e.g. 433.92; also picks the band it lies in
  --nearest              take the nearest step of a frequency that is none
  --load PF              crystal load, @load@
  --deviation KHZ        @deviation@
  --power DBM            @power@
  --bandwidth KHZ        @bandwidth@
  --baud BPS             @baud@
  --data-bits N          @data-bits@
  --parity P             @parity@
  --stop-bits N          @stop-bits@
  --profile FILE         take the values from a profile (options override it)
  --backup FILE          save the settings found before the write

watch (and the values of write, which override the profile's):
  --profile FILE         the profile each module is given (required)
@WATCH_PORT_OPTION@
  --log FILE             append one JSON line per module to FILE
  --station NAME         the station in each record (default: host name)
@RECORD_OPTIONS@
  --count N              stop after N modules
  --wait SECONDS         how long a module may take to answer (default 10)

records (oldest first):
@RECORDS_SOURCE_OPTIONS@
  --since TIME, --until TIME  ISO 8601, UTC unless an offset is given; a
                         date alone is the whole day
  --port DEVICE --adapter-serial SERIAL --station NAME --failed

chip write:
  --band MHZ --clock-output MHZ --load PF --deviation KHZ --output-power DBM
  --low-voltage V        lists, by the number in the panel's items
  --ms --a1 --a0 --ex --es --ea --eb --et --dc --ook --dwc --ebs  on or off

@GLOB_QUOTING@

A FILE may contain {port}, replaced by @PORT_FILE_NAME@; with
several ports it must, and no two ports may name one file. FILE - is standard
output for export and --backup (the report then goes to stderr), standard
input for import and --profile. A profile may be at most 1 MiB.

Exit status: 0 done, 1 a file could not be read or written, 2 bad usage or a
refused value (nothing was sent), 3 the port cannot be opened, 4 not a serial
line, 5 no module answers or a reply did not come whole, 6 verification
failed, 7 the line failed, 8 the system's list of ports could not be read;
@STOP_STATUSES@
@MANUAL_POINTER@
)";

// Where the help lines begin.
constexpr std::size_t kHelpColumn = 25;

} // namespace

std::string usageText(System system)
{
    std::string text = kHead;
    for (const Command& command : commands()) {
        std::string words = "  " + fullName(command);
        if (!command.synopsis.empty())
            words.append(" ").append(command.synopsis);
        // Words that leave no two blanks before the column put the help on a line of its own.
        if (words.size() + 2 > kHelpColumn) {
            // The two leading blanks count: words of 23 characters still fit, as 23 + 2 is 25, and
            // words of 24 take this branch.
            text += words + "\n";
            words.clear();
        }
        // This pads short words up to the column, or builds 25 blanks from the emptied string so
        // that the help stands under that of the other commands. It would cut words longer than
        // the column, which is why the check above has to come first.
        words.resize(kHelpColumn, ' ');
        text += words;
        text += command.help;
        text += '\n';
    }
    // The template opens with a line end, which leaves a blank line after the last command.
    // filledText throws for a well-formed placeholder that names nothing, so adding one to the
    // template needs its list or piece as well.
    return text + filledText(kOptions, TextKind::Plain, system);
}

} // namespace qvlk::cli
