#include "cli/system_texts.h"

#include <stdexcept>
#include <string>

namespace qvlk::cli {
namespace {

struct SystemText {
    std::string_view name;
    std::string_view posix;
    std::string_view windows;
};

// A piece that ends a line holds no line end of its own; one of several
// lines holds those between them. In cmd.exe single quotes stay in the word,
// so the Windows pieces give a glob bare.
constexpr SystemText kTexts[] = {
    {"PORT_OPTION",
     "  -p, --port DEVICE      the serial device (repeatable, or a glob such as\n"
     "                         '/dev/ttyUSB*'); several run side by side.\n"
     "                         Default: $QVLK_COM1, else /dev/ttyS0",
     "  -p, --port PORT        the serial port, COM3 (above COM9 also \\\\.\\COM12;\n"
     "                         repeatable, or a glob such as COM*); several run\n"
     "                         side by side. Default: COM1"},
    {"WATCH_PORT_OPTION",
     "  --port GLOB            the folder to watch and the names in it, e.g.\n"
     "                         '/dev/serial/by-id/*' (required, repeatable; a\n"
     "                         folder not there yet is waited for)",
     "  --port GLOB            the ports to watch, a name or a glob such as COM*\n"
     "                         (required, repeatable), looked for in the\n"
     "                         system's list of ports every 500 ms"},
    {"RECORD_OPTIONS",
     "  --record URL           also one row per module on a PostgreSQL server,\n"
     "                         e.g. postgresql://line@db.example/qvlk (the\n"
     "                         password from ~/.pgpass or PGPASSWORD, never here)\n"
     "  --spool DIR            where records wait while the server is away\n"
     "                         (default ~/.local/state/qvlk/spool)",
     "  --record URL, --spool DIR  not in qvlk.exe, which has no PostgreSQL\n"
     "                         client: keep the records with --log FILE"},
    {"RECORDS_SOURCE_OPTIONS", "  --log FILE, --record URL  where the records are read from (one of them)",
     "  --log FILE             the log the records are read from"},
    {"GLOB_QUOTING",
     "A glob goes in single quotes ('/dev/ttyUSB*'), so that qvlk matches it,\n"
     "not the shell.",
     "A glob is matched against the system's list of ports. In cmd.exe give it\n"
     "bare or in double quotes (COM* or \"COM*\"): single quotes stay in the name.\n"
     "In PowerShell bare, 'COM*' and \"COM*\" all do."},
    {"PORT_FILE_NAME", "the device's name (ttyUSB0)", "the port's name (COM3)"},
    {"STOP_STATUSES",
     "129, 130, 143 stopped by SIGHUP, SIGINT, SIGTERM\n"
     "(a write's frames all go out first).",
     "129, 130, 149 stopped by closing the console, Ctrl-C, Ctrl-Break\n"
     "(a write's frames all go out first)."},
    {"MANUAL_POINTER", "See qvlk(1).", "See qvlk.txt beside qvlk.exe."},
    {"WATCH_PORT_EXAMPLE", "'/dev/serial/by-id/*'", "COM*"},
    // What a port that failed on the default port should try. QVLK_COM1 is
    // how Linux maps port 1; Windows has COM1 and reads no variable for it.
    {"DEFAULT_PORT_ADVICE",
     " (this is the default port, as QVLK_COM1 is not set); give --port DEVICE, or find the module with "
     "'qvlk ports --probe'",
     " (this is the default port); give --port COM5 or the like, or find the module with 'qvlk ports --probe'"},
};

} // namespace

std::string_view systemText(std::string_view name, System system)
{
    for (const SystemText& text : kTexts)
        if (text.name == name)
            return system == System::Windows ? text.windows : text.posix;
    throw std::invalid_argument("@" + std::string(name) + "@ names no text of the systems");
}

} // namespace qvlk::cli
