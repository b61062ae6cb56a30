// SPDX-License-Identifier: GPL-3.0-or-later
#include "command_line.h"

#include <getopt.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <vector>

namespace {

// Options shared by every command.
constexpr int helpOption = 'h';

// One row of the command table: readToolArguments matches argv[1] against name, scans the
// remaining arguments with options, and prints usage and help when --help is met. The texts are
// plain pointers that the row does not own, so they must outlive the table, as string literals do.
struct Subcommand
{
    const char *name;
    ToolRequest::Command command;
    const char *usage; // after "usage: qdvtool "
    const char *help; // what it does and its options, one per line
    // getopt_long finds the end of the list by the all-zero entry, so without the closing {} it
    // would read past the vector. The last member of an entry is the code that takeOption switches
    // on, so a new option needs a case there too.
    std::vector<option> options; // for getopt_long, ending in a zero entry
};

// The table is built on the first call and lives until the program ends, so a pointer to one of
// its rows stays valid after the loop that found it.
const std::vector<Subcommand> &subcommands()
{
    // clang-format off
    static const std::vector<Subcommand> table = {
        { "info", ToolRequest::Command::Info, "info FILE",
            "Prints one JSON object with the clip's facts.\n",
            { { "help", no_argument, nullptr, helpOption }, {} } },
        { "grab", ToolRequest::Command::Grab, "grab FILE (--frame N | --time T) -o OUT.png",
            "Writes one exact frame as a PNG picture.\n"
            "  --frame N     frame number N, counted from 0\n"
            "  --time T      the frame shown at T seconds\n"
            "  -o OUT.png    the picture's file\n",
            { { "frame", required_argument, nullptr, 'f' },
                { "time", required_argument, nullptr, 't' },
                { "output", required_argument, nullptr, 'o' },
                { "help", no_argument, nullptr, helpOption }, {} } },
        { "frames", ToolRequest::Command::Frames, "frames [--json] [--hash] [--gaps] FILE",
            "Prints one line per frame: number, time, duration, start point, picture\n"
            "type and packet size, as comma-separated values.\n"
            "  --json        a JSON array, one object a line\n"
            "  --hash        a checksum of each decoded picture\n"
            "  --gaps        only where the recording dropped or repeated frames\n",
            { { "json", no_argument, nullptr, 'j' }, { "hash", no_argument, nullptr, 'H' },
                { "gaps", no_argument, nullptr, 'g' },
                { "help", no_argument, nullptr, helpOption }, {} } },
        { "bench", ToolRequest::Command::Bench,
            "bench FILE [--steps N] [--jumps N] [--pace MS] [--cache MIB] [--threads N] "
            "[--play SECONDS]",
            "Walks the clip as a user does and prints the timings as one JSON object.\n"
            "  --steps N       single steps forward and back (300)\n"
            "  --jumps N       random jumps (40)\n"
            "  --pace MS       milliseconds between steps (33)\n"
            "  --cache MIB     the decoded-frame cache\n"
            "  --threads N     decoding threads\n"
            "  --play SECONDS  playback from the start (10)\n",
            { { "steps", required_argument, nullptr, 's' },
                { "jumps", required_argument, nullptr, 'J' },
                { "pace", required_argument, nullptr, 'p' },
                { "cache", required_argument, nullptr, 'c' },
                { "threads", required_argument, nullptr, 'T' },
                { "play", required_argument, nullptr, 'P' },
                { "help", no_argument, nullptr, helpOption }, {} } },
    };
    // clang-format on
    return table;
}

// The largest count or size a bench option takes.
constexpr long long maxBenchValue = 999999;

std::string usageLines()
{
    std::string text;
    // Only the first line finds text empty and gets "usage: "; the later ones get seven spaces,
    // the same width, so the command names line up.
    for (const Subcommand &s : subcommands())
        text += std::string(text.empty() ? "usage: " : "       ") + "qdvtool " + s.usage + "\n";
    return text;
}

void printHelp()
{
    std::cout << usageLines() << "       qdvtool (--help | --version)\n"
              << "       qdvtool COMMAND --help\n\n"
              << "The media engine of QDV, the exact frame stepper, on the command line.\n"
              << "Exit status: 0 done, 1 the file cannot be opened or the work failed, "
                 "2 wrong arguments.\n";
}

// Prints the usage and the reason to stderr; returns the status to end with.
int wrongArguments(const std::string &reason)
{
    std::cerr << usageLines() << "qdvtool: " << reason << "\n";
    return wrongArgumentsStatus;
}

// The whole text must be a number: "12" gives 12, while "12x" leaves end at the x and gives
// nothing. The empty text is refused first because strtoll would leave end at the terminator and
// it would pass as 0. A sign is accepted, so the range is the caller's to check.
std::optional<long long> parseInt(const char *s)
{
    if (!*s)
        return std::nullopt;
    // strtoll sets errno on overflow but does not clear it on success, so a value left by an
    // earlier call would make a good number look wrong.
    errno = 0;
    char *end = nullptr;
    const long long v = std::strtoll(s, &end, 10);
    if (errno || *end)
        return std::nullopt;
    return v;
}

std::optional<double> parseDouble(const char *s)
{
    if (!*s)
        return std::nullopt;
    errno = 0;
    char *end = nullptr;
    const double v = std::strtod(s, &end);
    // strtod reads "inf" and "nan" without an error, so they need the separate isfinite test.
    if (errno || *end || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// One option of the command with its value; false when the value is wrong.
bool takeOption(int code, const char *value, ToolRequest *request)
{
    switch (code) {
    case 'f':
        // The assignment yields the optional, and bool() asks whether it holds a value, not
        // whether that value is nonzero: "--frame 0" is accepted.
        return bool(request->frame = parseInt(value));
    case 't':
        return bool(request->time = parseDouble(value));
    case 'o':
        request->out = value;
        return !request->out.empty();
    case 'j':
        // Flags take no argument, so value is null here. They must return before the number
        // parsing below, and the assignment's own result, true, reports success.
        return request->list.json = true;
    case 'H':
        return request->list.hash = true;
    case 'g':
        return request->list.gaps = true;
    }
    // The codes that get this far share one rule, a whole number from 1 to maxBenchValue, so
    // "--pace 0" is refused. The upper limit also keeps the casts to int below from losing
    // anything.
    const std::optional<long long> n = parseInt(value);
    if (!n || *n <= 0 || *n > maxBenchValue)
        return false;
    switch (code) {
    case 's':
        request->bench.steps = int(*n);
        return true;
    case 'J':
        request->bench.jumps = int(*n);
        return true;
    case 'p':
        request->bench.paceMs = int(*n);
        return true;
    case 'c':
        request->cacheMib = n;
        return true;
    case 'T':
        request->threads = n;
        return true;
    case 'P':
        request->bench.playSeconds = int(*n);
        return true;
    }
    // An option that is in the table and has a valid number, but no case above, ends here and is
    // reported as a wrong value.
    return false;
}

// The short options of a command's table, for getopt_long: "-o" for grab.
std::string shortOptions(const Subcommand &s)
{
    // ':' first: a missing value is told apart from an unknown option.
    return s.command == ToolRequest::Command::Grab ? ":o:" : ":";
}

} // namespace

// Goes from the general to the particular: options of the tool itself, the command's name, that
// command's options, then the rules that span several arguments. *status is written only on the
// paths that return nothing; with a request returned it keeps the caller's value.
std::optional<ToolRequest> readToolArguments(int argc, char **argv, int *status)
{
    opterr = 0; // the reasons are ours, after the usage
    if (argc >= 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) {
        printHelp();
        *status = 0;
        return std::nullopt;
    }
    if (argc >= 2 && !std::strcmp(argv[1], "--version")) {
        std::cout << "qdvtool " << QDV_VERSION << "\n";
        *status = 0;
        return std::nullopt;
    }
    if (argc < 2) {
        *status = wrongArguments("no command");
        return std::nullopt;
    }
    const Subcommand *sub = nullptr;
    // The std::string makes this a comparison of text; two char pointers would be compared by
    // address.
    for (const Subcommand &s : subcommands())
        if (argv[1] == std::string(s.name))
            sub = &s;
    if (!sub) {
        *status = wrongArguments(std::string("unknown command ") + argv[1]);
        return std::nullopt;
    }
    ToolRequest request;
    request.command = sub->command;
    // The command's own arguments, with the command in the program's place.
    const int subArgc = argc - 1;
    // getopt_long skips element 0 of the array it is given, so the command's name takes that place
    // and optind counts from there. For "qdvtool info a.mp4", subArgc is 2 and the file is
    // subArgv[1].
    char **subArgv = argv + 1;
    optind = 0; // a full new scan
    const std::string shorts = shortOptions(*sub);
    for (;;) {
        // GNU getopt_long by default moves operands behind the options as it scans, which lets
        // FILE stand before, between or after them. The order of the caller's argv can therefore
        // change.
        const int code
            = getopt_long(subArgc, subArgv, shorts.c_str(), sub->options.data(), nullptr);
        if (code == -1)
            break;
        // Help takes effect when the scan reaches it, before the check for FILE, so "grab --help"
        // works alone. A wrong option further left is still reported first.
        if (code == helpOption) {
            std::cout << "usage: qdvtool " << sub->usage << "\n\n" << sub->help;
            *status = 0;
            return std::nullopt;
        }
        const std::string given = optind - 1 < subArgc ? subArgv[optind - 1] : "";
        if (code == '?') {
            *status = wrongArguments(std::string("unknown option ") + given + " for " + sub->name);
            return std::nullopt;
        }
        // The leading colon from shortOptions is what makes a missing value arrive as ':' and not
        // as '?'.
        if (code == ':') {
            *status = wrongArguments("option " + given + " needs a value");
            return std::nullopt;
        }
        // optarg is null for flags, but takeOption accepts those every time, so the message below
        // is built only for options that carry a value.
        if (!takeOption(code, optarg, &request)) {
            *status = wrongArguments(std::string("wrong value ") + optarg + " of " + given);
            return std::nullopt;
        }
    }
    // After the scan optind is the first operand, so the difference is the number of operands: 0
    // without a file, 2 with two. The empty-name test reads subArgv[optind] only once exactly one
    // is known to be there.
    if (subArgc - optind != 1 || !*subArgv[optind]) {
        *status = wrongArguments(std::string(sub->name) + " takes one FILE");
        return std::nullopt;
    }
    // The name is stored twice because listFrames is handed only the FrameListOptions, not the
    // whole request.
    request.file = request.list.file = subArgv[optind];
    // Equal has_value() results mean that both or neither were given, so only exactly one of them
    // passes. Presence is compared, not the number, so frame 0 counts as given.
    if (sub->command == ToolRequest::Command::Grab
        && (request.out.empty() || request.frame.has_value() == request.time.has_value())) {
        *status = wrongArguments("grab takes -o OUT.png and one of --frame and --time");
        return std::nullopt;
    }
    return request;
}
