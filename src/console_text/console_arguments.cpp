#include "console_text/console_arguments.h"

#include "core/connection_texts.h"

#include "registry_data/errors.h"
#include "registry_data/registry_path.h"
#include "registry_data/start_types.h"
#include "text/registry_name.h"
#include "text/unicode_text.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <vector>

namespace {

enum Option : unsigned {
    FORMAT = 1u << 0,
    WHAT_IF = 1u << 1,
    YES = 1u << 2,
    FORCE = 1u << 3,
    NO_BACKUP = 1u << 4,
    BACKUP_DIR = 1u << 5,
    TO = 1u << 6,
    COMPUTER = 1u << 7, // every command takes it
    START_TYPE = 1u << 8,
    STATUS = 1u << 9,
    TEMPLATES = 1u << 10,
    IGNORE_WARNINGS = 1u << 11,
    HEADINGS = 1u << 12,
};
constexpr unsigned WRITING =
    WHAT_IF | YES | FORCE | IGNORE_WARNINGS | NO_BACKUP | BACKUP_DIR | TEMPLATES;
constexpr unsigned SERVICE_CONTROL = WHAT_IF | FORCE | FORMAT;

struct CommandEntry {
    ConsoleCommand command;
    std::wstring_view name;
    size_t min_operands;
    size_t max_operands;
    unsigned options;
    std::initializer_list<OutputFormat> formats; // the first is the default
    std::wstring_view usage;
    std::wstring_view summary;
    std::wstring_view exit_codes; // the codes this command can give
    std::wstring_view example;
};

constexpr size_t MANY = static_cast<size_t>(-1);

const std::array<CommandEntry, 13> COMMANDS = {{
    {ConsoleCommand::list,
     L"list",
     0,
     1,
     FORMAT | START_TYPE | STATUS | HEADINGS,
     {OutputFormat::text, OutputFormat::csv, OutputFormat::json},
     L"list [QUERY] [--format text|csv|json] [--headings window|json] [--start-type TYPE] "
     L"[--status STATE]",
     L"The services whose key, display name, description or image path contains QUERY\n"
     L"(any letter case; all services without QUERY); a QUERY with * or ? is a name\n"
     L"pattern instead, as Get-Service takes one: whole key names, or display names\n"
     L"where no key's name matches (none matching: exit 4). Key, display name, start\n"
     L"number and type, status and image path. CSV has the window's export headings first\n"
     L"(Registry Key, Display Name, ...) and, into a file or a pipe, a UTF-8\n"
     L"byte-order mark; JSON names the properties as Get-Service does (Name,\n"
     L"DisplayName, Status, StartType, DelayedAutoStart, BinaryPathName, ...).\n"
     L"\n"
     L"  --headings json    CSV with the JSON's property names as headings and its\n"
     L"                     values as cells (Import-Csv then gives what ConvertFrom-Json\n"
     L"                     gives); window, the default, keeps the window's headings\n"
     L"  --start-type TYPE  only the services of that start type: automatic (delayed\n"
     L"                     ones too), delayed (Automatic with a delayed start),\n"
     L"                     trigger (with start triggers, whatever the Start value),\n"
     L"                     manual, disabled, or boot-system (Start 0 or 1)\n"
     L"  --status STATE     only the services the Service Control Manager reports in\n"
     L"                     that state: running, stopped, paused, startpending,\n"
     L"                     stoppending, continuepending or pausepending (PowerShell's\n"
     L"                     names); one it does not know is in none\n"
     L"  Given both, a service must pass both.",
     L"  0  listed (also when no service matches a QUERY without * or ?)\n"
     L"  2  wrong usage\n"
     L"  4  failed: a pattern matched no service, the services could not be read, or\n"
     L"     the output could not be written\n",
     L"dorvanel list spool --format csv"},
    {ConsoleCommand::get,
     L"get",
     2,
     2,
     FORMAT,
     {OutputFormat::text, OutputFormat::json},
     L"get PATH NAME [--format text|json]",
     L"One registry value: its data and its type as the registry names it (REG_SZ,\n"
     L"REG_DWORD, ...). JSON: Path, Name, Type, TypeNumber, Data, Number (DWORD and\n"
     L"QWORD), Shown.",
     L"  0  shown\n"
     L"  2  wrong usage, or a PATH that does not start with a registry root\n"
     L"  4  failed: the key or the value cannot be read, or the output could not be\n"
     L"     written\n",
     L"dorvanel get HKLM\\SYSTEM\\CurrentControlSet\\Services\\Spooler Start"},
    {ConsoleCommand::get_service,
     L"get-service",
     1,
     1,
     FORMAT,
     {OutputFormat::text, OutputFormat::json},
     L"get-service NAME [--format text|json]",
     L"One service's properties, as Windows' services console shows them: its names,\n"
     L"description, path to executable, log-on account, startup type, status and\n"
     L"process id, dependencies both ways, recovery actions, service SID type,\n"
     L"required privileges, per-user kind and protection. NAME is its key's name, or\n"
     L"else its display name; with * or ? each service it matches (JSON: an array).\n"
     L"Text: one \"Label: value\" line each. JSON names the properties as Get-Service\n"
     L"and Win32_Service do (Name, DisplayName, Description, BinaryPathName,\n"
     L"UserName, StartType, DelayedAutoStart, Status, ProcessId, ServicesDependedOn,\n"
     L"DependentServices, ...).",
     L"  0  shown\n"
     L"  2  wrong usage\n"
     L"  4  failed: there is no such service, its key cannot be read, or the output\n"
     L"     could not be written\n",
     L"dorvanel get-service Spooler --format json"},
    {ConsoleCommand::set_start,
     L"set-start",
     1,
     MANY,
     WRITING | TO | FORMAT,
     {OutputFormat::text, OutputFormat::json},
     L"set-start SERVICE... --to disabled|manual|automatic|delayed|system|boot|N [--format "
     L"text|json] [OPTIONS]",
     L"Sets the start type of each service. delayed is Automatic with a delayed start;\n"
     L"automatic also ends a delayed start. N writes that number as it is. sc's words\n"
     L"(auto, demand, delayed-auto) and PowerShell's (Automatic, Manual, Disabled,\n"
     L"AutomaticDelayedStart) are taken too. A service named twice (in any letter\n"
     L"case) is set once. SERVICE may be a display name and may hold * and ?.",
     L"  0  done (with --what-if: every check passed)\n"
     L"  2  wrong usage\n"
     L"  3  refused: not administrator, a warning without --force, a confirmation\n"
     L"     declined or missing\n"
     L"  4  failed: a service without a key here (or a pattern matching none), the\n"
     L"     backup, the write or the read-back;\n"
     L"     nothing was written from that step on\n"
     L"  5  partly done: some services were set and some failed, each named\n",
     L"dorvanel set-start RemoteRegistry --to disabled --yes"},
    {ConsoleCommand::set_dword,
     L"set-dword",
     3,
     3,
     WRITING | FORMAT,
     {OutputFormat::text, OutputFormat::json},
     L"set-dword PATH NAME VALUE [--format text|json] [OPTIONS]",
     L"Writes one DWORD at any path the window accepts. VALUE is a decimal number\n"
     L"(0 to 4294967295) or a hexadecimal one after 0x (0x0 to 0xFFFFFFFF); anything\n"
     L"else is wrong usage and nothing is written.",
     L"  0  done (with --what-if: every check passed)\n"
     L"  2  wrong usage: also a PATH without a registry root, or a VALUE that is not\n"
     L"     a DWORD number\n"
     L"  3  refused: not administrator, a warning without --force, a confirmation\n"
     L"     declined or missing\n"
     L"  4  failed: a key that does not exist, the backup, the write or the read-back;\n"
     L"     nothing was written from that step on\n",
     L"dorvanel set-dword HKLM\\SYSTEM\\CurrentControlSet\\Services\\Spooler Start 4 "
     L"--what-if"},
    {ConsoleCommand::save,
     L"save",
     1,
     MANY,
     FORMAT,
     {OutputFormat::reg, OutputFormat::inf},
     L"save FILE [--format reg|inf] [SERVICE...]",
     L"Saves the start types of all (or the named) services as a start-type .reg file,\n"
     L"or as a Group Policy security template (--format inf, or a FILE ending in .inf).\n"
     L"A template holds only Automatic, Manual and Disabled. Without SERVICE names the\n"
     L"file holds every service it can and names the ones left out (a .reg file: a\n"
     L"line break in the name; a template also: no Start value, boot or system start,\n"
     L"delayed start, other numbers); a named service it cannot hold is refused, and\n"
     L"no file is written.",
     L"  0  saved\n"
     L"  2  wrong usage\n"
     L"  4  failed: a named service without a Start value or with a start the template\n"
     L"     cannot hold, or the file could not be written; no file was written\n",
     L"dorvanel save baseline.inf"},
    {ConsoleCommand::compare,
     L"compare",
     1,
     1,
     FORMAT,
     {OutputFormat::text, OutputFormat::json},
     L"compare FILE [--format text|json]",
     L"The services whose start type differs from a start-type file (.reg or .inf).\n"
     L"Services the file names that this computer lacks are listed, not counted.",
     L"  0  no difference\n"
     L"  1  differences found\n"
     L"  2  wrong usage\n"
     L"  4  failed: the file could not be read, or the output could not be written\n",
     L"dorvanel compare baseline.reg --format json"},
    {ConsoleCommand::apply,
     L"apply",
     1,
     1,
     WRITING | FORMAT,
     {OutputFormat::text, OutputFormat::json},
     L"apply FILE [--format text|json] [OPTIONS]",
     L"Sets the start types a start-type file (.reg or .inf) holds, through the same\n"
     L"checks, backups and confirmation as set-start.",
     L"  0  done, or no difference (with --what-if: every check passed)\n"
     L"  2  wrong usage\n"
     L"  3  refused: not administrator, a warning without --force, a confirmation\n"
     L"     declined or missing\n"
     L"  4  failed: the file could not be read, or the backup, the write or the\n"
     L"     read-back failed; nothing was written from that step on\n"
     L"  5  partly done: some services were set and some failed, each named\n",
     L"dorvanel apply baseline.reg --yes --backup-dir C:\\ProgramData\\Dorvanel\\Backups"},
    {ConsoleCommand::history,
     L"history",
     0,
     0,
     FORMAT | BACKUP_DIR,
     {OutputFormat::text, OutputFormat::json},
     L"history [--format text|json] [--backup-dir DIR]",
     L"The backups and start-type files in the backups folder, then the commands its\n"
     L"journal holds, oldest first: time, id (for undo), what each planned and wrote.",
     L"  0  listed\n"
     L"  2  wrong usage\n"
     L"  4  failed: the output could not be written\n",
     L"dorvanel history --format json"},
    {ConsoleCommand::undo,
     L"undo",
     0,
     1,
     WRITING | FORMAT,
     {OutputFormat::text, OutputFormat::json},
     L"undo [COMMAND] [--format text|json] [OPTIONS]",
     L"Puts back the values the last command that wrote (or the command of that id, as\n"
     L"history lists it) changed, from the journal in the backups folder, through the\n"
     L"same questions, backups and read-backs as the window's Undo; it reaches commands\n"
     L"of earlier runs and of runs that were killed (only what they wrote goes back).\n"
     L"A value changed since by another hand is asked about first.",
     L"  0  done (with --what-if: every check passed)\n"
     L"  2  wrong usage\n"
     L"  3  refused: not administrator, a confirmation declined or missing\n"
     L"  4  failed: nothing to undo, no such command, the backup, the write or the\n"
     L"     read-back; nothing was written from that step on\n"
     L"  5  partly done: some values were put back and some failed, each named\n",
     L"dorvanel undo --yes"},
    {ConsoleCommand::start,
     L"start",
     1,
     MANY,
     SERVICE_CONTROL,
     {OutputFormat::text, OutputFormat::json},
     L"start SERVICE... [--what-if] [--format text|json]",
     L"Starts each stopped service and waits for it to run, at most 30 s each, as the\n"
     L"window's Start does; one already running, paused or on its way is left as it\n"
     L"is. SERVICE may be a display name and may hold the wildcards * and ?.\n"
     L"\n"
     L"  --what-if  say what would be started, and nothing more\n"
     L"  --format json  one JSON object: Command, Status, ExitCode, WhatIf, MachineName\n"
     L"             and Services, each with Name, Outcome, Message and ErrorCode",
     L"  0  done, or nothing to do\n"
     L"  2  wrong usage\n"
     L"  3  refused: not administrator\n"
     L"  4  failed: no such service, or a service did not start; each is named\n",
     L"dorvanel start Spooler"},
    {ConsoleCommand::stop,
     L"stop",
     1,
     MANY,
     SERVICE_CONTROL,
     {OutputFormat::text, OutputFormat::json},
     L"stop SERVICE... [--force] [--what-if] [--format text|json]",
     L"Stops each service that is not stopped and waits for it, at most 30 s each.\n"
     L"A service others depend on is refused unless --force is given, which stops\n"
     L"the running services that depend on it first, as Stop-Service -Force does.\n"
     L"SERVICE may be a display name and may hold the wildcards * and ?.\n"
     L"\n"
     L"  --force    stop the running services that depend on it first\n"
     L"  --what-if  say what would be stopped, in order, and nothing more\n"
     L"  --format json  one JSON object: Command, Status, ExitCode, WhatIf, MachineName\n"
     L"             and Services, each with Name, Outcome, Message and ErrorCode",
     L"  0  done, or nothing to do\n"
     L"  2  wrong usage\n"
     L"  3  refused: not administrator, or others depend on it and no --force\n"
     L"  4  failed: no such service, or a service did not stop; each is named\n",
     L"dorvanel stop Spooler --force"},
    {ConsoleCommand::restart,
     L"restart",
     1,
     MANY,
     SERVICE_CONTROL,
     {OutputFormat::text, OutputFormat::json},
     L"restart SERVICE... [--force] [--what-if] [--format text|json]",
     L"Stops each service that is not stopped and starts it again (a stopped one is\n"
     L"only started), at most 30 s for each step. With --force the running services\n"
     L"that depend on it are stopped first and started again after it.\n"
     L"SERVICE may be a display name and may hold the wildcards * and ?.\n"
     L"\n"
     L"  --force    stop the running services that depend on it first, and start\n"
     L"             them again after it\n"
     L"  --what-if  say what would be stopped and started, in order, and nothing more\n"
     L"  --format json  one JSON object: Command, Status, ExitCode, WhatIf, MachineName\n"
     L"             and Services, each with Name, Outcome, Message and ErrorCode",
     L"  0  done, or nothing to do\n"
     L"  2  wrong usage\n"
     L"  3  refused: not administrator, or others depend on it and no --force\n"
     L"  4  failed: no such service, or a step failed; each is named\n",
     L"dorvanel restart Spooler"},
}};

constexpr std::wstring_view WRITING_OPTIONS =
    L"Options of set-start, set-dword and apply:\n"
    L"  --what-if         make every check the run makes (administrator rights, the\n"
    L"                    warnings as --force answers them, the keys, the backups\n"
    L"                    folder), print each warning and what would be written, one\n"
    L"                    line per value, and exit with the code the run with --yes\n"
    L"                    would give; nothing is confirmed, backed up or written\n"
    L"  --yes             answer the confirmation with yes\n"
    L"  --ignore-warnings go on past the warnings (write target, driver-only start\n"
    L"                    types, services Windows needs), which otherwise refuse;\n"
    L"                    --force, its earlier name, is still taken\n"
    L"  --no-backup       write without a .reg backup of each key first\n"
    L"  --templates       where the Service Control Manager refuses a per-user\n"
    L"                    instance (nothing is written to it), set its template\n"
    L"                    instead, with its own checks and backup; without it the\n"
    L"                    offer is answered no\n"
    L"  --backup-dir DIR  keep backups and start-type files in DIR instead of the\n"
    L"                    RegistryBackups folder on the desktop\n"
    L"  --format json     print one JSON object on standard output: Changed (true\n"
    L"                    only when something was written), Status, ExitCode,\n"
    L"                    WhatIf, Written, AlreadySet, Failed, BackupFiles; the\n"
    L"                    lines of text go to standard error\n"
    L"Without --yes the program asks y/N when its input is a console, and refuses\n"
    L"(exit code 3) when it is not, so a script never waits for an answer.\n";

constexpr std::wstring_view EXIT_CODES =
    L"Exit codes:\n"
    L"  0  done, or no difference\n"
    L"  1  compare found differences\n"
    L"  2  wrong usage (unknown command, option or value)\n"
    L"  3  refused (not administrator, a warning without --force, a confirmation\n"
    L"     declined or missing)\n"
    L"  4  failed (backup, write, read-back or import); nothing written from that step on\n"
    L"  5  partly done: some services were set and some failed, each named\n";

bool is_ascii_digit(wchar_t c) {
    return c >= L'0' && c <= L'9';
}

// 0 to 15 for a hexadecimal digit, 16 for anything else.
unsigned hex_digit_value(wchar_t c) {
    if (is_ascii_digit(c))
        return static_cast<unsigned>(c - L'0');
    if (c >= L'a' && c <= L'f')
        return static_cast<unsigned>(c - L'a' + 10);
    if (c >= L'A' && c <= L'F')
        return static_cast<unsigned>(c - L'A' + 10);
    return 16;
}

bool has_hex_prefix(std::wstring_view text) {
    return text.size() >= 2 && text[0] == L'0' && (text[1] == L'x' || text[1] == L'X');
}

// Decimal digits, or 0x and hexadecimal digits, whatever their size.
bool is_number_form(std::wstring_view text) {
    if (has_hex_prefix(text)) {
        text.remove_prefix(2);
        return !text.empty() && std::all_of(text.begin(), text.end(),
                                            [](wchar_t c) { return hex_digit_value(c) < 16; });
    }
    return !text.empty() && std::all_of(text.begin(), text.end(), is_ascii_digit);
}

const std::wstring GENERAL_HINT = L"Run 'dorvanel --help' for the commands and options.";

// Commands and options are taken in any letter case, as sc, reg and
// PowerShell take theirs.
bool same_word(std::wstring_view typed, std::wstring_view name) {
    return to_lower_full(typed) == name;
}

const CommandEntry* find_command(std::wstring_view name) {
    for (const CommandEntry& entry : COMMANDS)
        if (same_word(name, entry.name))
            return &entry;
    return nullptr;
}

const CommandEntry& entry_of(ConsoleCommand command) {
    for (const CommandEntry& entry : COMMANDS)
        if (entry.command == command)
            return entry;
    return COMMANDS.front();
}

std::wstring command_hint(const CommandEntry& entry) {
    return L"Usage: dorvanel " + std::wstring(entry.usage) + L" (see 'dorvanel " +
           std::wstring(entry.name) + L" --help')";
}

std::optional<OutputFormat> format_named(std::wstring_view name) {
    struct Named {
        std::wstring_view name;
        OutputFormat format;
    };
    static constexpr Named FORMATS[] = {{L"text", OutputFormat::text},
                                        {L"csv", OutputFormat::csv},
                                        {L"json", OutputFormat::json},
                                        {L"reg", OutputFormat::reg},
                                        {L"inf", OutputFormat::inf}};
    std::wstring lower = to_lower_full(name);
    for (const Named& format : FORMATS)
        if (format.name == lower)
            return format.format;
    return std::nullopt;
}

std::wstring format_list(const CommandEntry& entry) {
    static constexpr std::wstring_view NAMES[] = {L"text", L"csv", L"json", L"reg", L"inf"};
    std::wstring list;
    for (OutputFormat format : entry.formats)
        list += (list.empty() ? L"" : L", ") + std::wstring(NAMES[static_cast<int>(format)]);
    return list;
}

struct OptionName {
    std::wstring_view name;
    Option option;
    bool takes_value;
};
constexpr OptionName OPTIONS[] = {
    {L"--format", FORMAT, true},
    {L"--what-if", WHAT_IF, false},
    {L"--yes", YES, false},
    {L"--force", FORCE, false},
    {L"--ignore-warnings", IGNORE_WARNINGS, false},
    {L"--headings", HEADINGS, true},
    {L"--no-backup", NO_BACKUP, false},
    {L"--templates", TEMPLATES, false},
    {L"--backup-dir", BACKUP_DIR, true},
    {L"--to", TO, true},
    {L"--computer", COMPUTER, true},
    {L"--start-type", START_TYPE, true},
    {L"--status", STATUS, true},
};

// PowerShell's and the reg tool's spellings that mean the same as one of
// ours (any letter case): -WhatIf is PowerShell's common parameter, -y and /y
// answer yes as reg does, -ComputerName is Get-Service's parameter.
struct OptionAlias {
    std::wstring_view alias;
    std::wstring_view name;
};
constexpr OptionAlias ALIASES[] = {
    {L"-whatif", L"--what-if"}, {L"/whatif", L"--what-if"},        {L"-y", L"--yes"},
    {L"/y", L"--yes"},          {L"-computername", L"--computer"},
};

const OptionName* option_named(std::wstring_view typed) {
    const std::wstring lower = to_lower_full(typed);
    for (const OptionAlias& alias : ALIASES)
        if (alias.alias == lower)
            return option_named(alias.name);
    for (const OptionName& option : OPTIONS)
        if (option.name == lower)
            return &option;
    return nullptr;
}

bool is_ascii_letter(wchar_t c) {
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
}

// A word a person meant as an option: one or two dashes, or a slash, then a
// name of letters, digits and dashes (a value may follow after = or :).
// "-4", "-k netsvcs" and a path such as /tmp/base.reg stay arguments.
bool looks_like_option(std::wstring_view word) {
    size_t start = 0;
    if (word.starts_with(L"--"))
        start = 2;
    else if (word.starts_with(L"-") || word.starts_with(L"/"))
        start = 1;
    else
        return false;
    const std::wstring_view name = word.substr(start, word.find_first_of(L"=:", start) - start);
    if (name.empty() || !is_ascii_letter(name.front()))
        return false;
    if (word.front() == L'/' && word.find_first_of(L"/\\", 1) != std::wstring_view::npos)
        return false;
    return std::all_of(name.begin(), name.end(), [](wchar_t c) {
        return is_ascii_letter(c) || is_ascii_digit(c) || c == L'-';
    });
}

// An option's letters and digits in lower case: "-WhatIf", "--what-if" and
// "/WHATIF" are all "whatif".
std::wstring option_letters(std::wstring_view word) {
    std::wstring letters;
    for (wchar_t c : word.substr(0, word.find_first_of(L"=:", 1)))
        if (is_ascii_letter(c) || is_ascii_digit(c))
            letters += static_cast<wchar_t>(c | 0x20);
    return letters;
}

size_t edit_distance(const std::wstring& a, const std::wstring& b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// "; did you mean --what-if?" for the option the word is closest to (the same
// letters, or at most two letters off), or nothing.
std::wstring option_suggestion(std::wstring_view word) {
    const std::wstring letters = option_letters(word);
    const OptionName* best = nullptr;
    size_t best_distance = 3;
    for (const OptionName& option : OPTIONS) {
        const size_t distance = edit_distance(letters, option_letters(option.name));
        if (distance < best_distance) {
            best = &option;
            best_distance = distance;
        }
    }
    return best ? L"; did you mean " + std::wstring(best->name) + L"?" : L"";
}

constexpr std::wstring_view SPELLINGS =
    L"Commands and options are taken in any letter case. -WhatIf and /WhatIf mean\n"
    L"--what-if, -y and /y --yes, -ComputerName --computer. A word that looks like an\n"
    L"option and is none is wrong usage (put '--' before arguments that begin with a\n"
    L"dash), and so is an option given twice with different values.\n";

constexpr std::wstring_view COMPUTER_OPTION =
    L"Every command:\n"
    L"  --computer NAME   work on another computer (SERVER01, \\\\SERVER01 or an\n"
    L"                    address) through its Remote Registry service and Service\n"
    L"                    Control Manager, as this account; its backups go into a\n"
    L"                    folder of its name inside the backups folder\n";

bool is_help_word(std::wstring_view word) {
    const std::wstring lower = to_lower_full(word);
    return lower == L"--help" || lower == L"-h" || lower == L"/?" || lower == L"-?";
}

// Reads the options and operands after the command name.
class CommandLineReader {
  public:
    CommandLineReader(const CommandEntry& entry, ConsoleRequest& request)
        : entry_(entry), request_(request) {}

    void read(const std::vector<std::wstring>& arguments, size_t first) {
        bool operands_only = false;
        for (size_t index = first; index < arguments.size(); ++index) {
            const std::wstring& word = arguments[index];
            if (!operands_only && word == L"--") {
                operands_only = true;
                continue;
            }
            if (operands_only || !looks_like_option(word)) {
                request_.operands.push_back(word);
                continue;
            }
            size_t equals = word.find(L'=');
            std::wstring name = word.substr(0, equals);
            const OptionName* option = find_option(name);
            std::optional<std::wstring> value;
            if (equals != std::wstring::npos)
                value = word.substr(equals + 1);
            if (option->takes_value && !value) {
                if (index + 1 >= arguments.size())
                    throw UsageError(name + L" needs a value", command_hint(entry_));
                value = arguments[++index];
            } else if (!option->takes_value && value) {
                throw UsageError(name + L" takes no value", command_hint(entry_));
            }
            apply(*option, value.value_or(L""));
        }
        check_operands();
        if ((entry_.options & TO) && !request_.to)
            throw UsageError(L"set-start needs --to", command_hint(entry_));
    }

  private:
    const OptionName* find_option(const std::wstring& name) const {
        const OptionName* option = option_named(name);
        if (!option)
            throw UsageError(L"unknown option " + name + option_suggestion(name),
                             command_hint(entry_));
        if (option->option != COMPUTER && !(entry_.options & option->option))
            throw UsageError(std::wstring(entry_.name) + L" has no option " + name,
                             command_hint(entry_));
        return option;
    }

    // An option given twice must say the same both times: a script that
    // passes --to 4 --to 3 has a fault, and neither value is the one meant.
    template <typename Value>
    void set_once(std::optional<Value>& field, const Value& value, const OptionName& option) {
        if (field && !(*field == value))
            throw UsageError(std::wstring(option.name) + L" is given twice with different values",
                             command_hint(entry_));
        field = value;
    }

    void apply(const OptionName& option, const std::wstring& value) {
        switch (option.option) {
        case FORMAT:
            read_format(value);
            break;
        case WHAT_IF:
            request_.what_if = true;
            break;
        case YES:
            request_.yes = true;
            break;
        case FORCE:
        case IGNORE_WARNINGS:
            request_.force = true;
            break;
        case NO_BACKUP:
            request_.no_backup = true;
            break;
        case TEMPLATES:
            request_.templates = true;
            break;
        case BACKUP_DIR:
            if (trim_white_space(value).empty())
                throw UsageError(L"--backup-dir needs a folder", command_hint(entry_));
            set_once(request_.backup_dir, value, option);
            break;
        case COMPUTER: {
            const std::wstring computer = computer_name_from_typed(value);
            if (computer.empty())
                throw UsageError(L"--computer needs the name of a computer", command_hint(entry_));
            // Computer names compare without letter case.
            if (request_.computer && to_lower_full(*request_.computer) != to_lower_full(computer))
                throw UsageError(L"--computer is given twice with different values",
                                 command_hint(entry_));
            request_.computer = computer;
            break;
        }
        case HEADINGS: {
            const std::wstring word = to_lower_full(value);
            if (word != L"json" && word != L"window")
                throw UsageError(L"unknown headings \"" + value + L"\"",
                                 L"--headings takes window or json");
            set_once(headings_word_, word, option);
            request_.json_headings = word == L"json";
            break;
        }
        case START_TYPE: {
            // delayed and trigger pick by more than the Start value: the
            // service's delayed flag and its triggers, which list reads.
            const std::wstring word = to_lower_full(value);
            const std::optional<StartGroup> group = word == L"delayed"
                                                        ? std::optional(StartGroup::automatic)
                                                        : parse_start_group(value);
            if (!group && word != L"trigger")
                throw UsageError(L"unknown start type \"" + value + L"\"",
                                 L"--start-type takes automatic, delayed, trigger, manual, "
                                 L"disabled or boot-system");
            set_once(start_type_word_, word, option);
            if (group)
                request_.filter.start_group = *group;
            if (word == L"delayed")
                request_.start_extra = StartExtra::delayed;
            if (word == L"trigger")
                request_.start_extra = StartExtra::trigger;
            break;
        }
        case STATUS: {
            const std::optional<RunState> state = parse_run_state(value);
            if (!state)
                throw UsageError(L"unknown status \"" + value + L"\"",
                                 L"--status takes running, stopped, paused, startpending, "
                                 L"stoppending, continuepending or pausepending");
            set_once(request_.filter.run_state, *state, option);
            break;
        }
        case TO: {
            const std::optional<StartTypeChoice> choice = parse_start_choice(value);
            if (!choice)
                throw UsageError(L"unknown start type \"" + value + L"\"",
                                 L"--to takes disabled, manual, automatic, delayed, system, boot "
                                 L"(or sc's demand, auto, delayed-auto, PowerShell's "
                                 L"AutomaticDelayedStart) or a number from 0 to 4294967295");
            set_once(request_.to, *choice, option);
            break;
        }
        }
    }

    void read_format(const std::wstring& value) {
        std::optional<OutputFormat> format = format_named(value);
        if (!format || std::find(entry_.formats.begin(), entry_.formats.end(), *format) ==
                           entry_.formats.end())
            throw UsageError(std::wstring(entry_.name) + L" has no format \"" + value + L"\"",
                             L"--format takes " + format_list(entry_));
        if (format_given_ && request_.format != *format)
            throw UsageError(L"--format is given twice with different values",
                             command_hint(entry_));
        request_.format = *format;
        format_given_ = true;
    }

    void check_operands() {
        const size_t count = request_.operands.size();
        if (count < entry_.min_operands)
            throw UsageError(std::wstring(entry_.name) + L" needs more arguments",
                             command_hint(entry_));
        if (count > entry_.max_operands) {
            const std::wstring& extra = request_.operands[entry_.max_operands];
            std::wstring message = L"unexpected argument \"" + extra + L"\"";
            if (extra.size() > 1 && extra[0] == L'-')
                message = L"unknown option " + extra;
            throw UsageError(message,
                             entry_.command == ConsoleCommand::list
                                 ? L"Put a QUERY with blanks in quotes. " + command_hint(entry_)
                                 : command_hint(entry_));
        }
        for (const std::wstring& operand : request_.operands)
            if (trim_white_space(operand).empty() && entry_.command != ConsoleCommand::list)
                throw UsageError(std::wstring(entry_.name) + L" got an empty argument",
                                 command_hint(entry_));
        if (entry_.command == ConsoleCommand::get || entry_.command == ConsoleCommand::set_dword)
            check_registry_path(request_.operands.front());
        if (entry_.command == ConsoleCommand::set_dword)
            read_dword(request_.operands[2]);
        if (entry_.command == ConsoleCommand::set_start ||
            entry_.command == ConsoleCommand::start || entry_.command == ConsoleCommand::stop ||
            entry_.command == ConsoleCommand::restart)
            keep_each_service_once(request_.operands.begin());
        if (entry_.command == ConsoleCommand::save)
            keep_each_service_once(request_.operands.begin() + 1);
        // save FILE.inf writes a template unless --format says otherwise.
        if (entry_.command == ConsoleCommand::save && !format_given_ &&
            is_inf_name(request_.operands.front()))
            request_.format = OutputFormat::inf;
    }

    // Service names from `first` on: a name given again (in any letter case,
    // as the registry compares key names) is one service, counted once.
    void keep_each_service_once(std::vector<std::wstring>::iterator first) {
        std::vector<std::wstring>& operands = request_.operands;
        std::vector<std::wstring> once(operands.begin(), first);
        const size_t services_from = once.size();
        for (auto name = first; name != operands.end(); ++name) {
            const bool seen = std::any_of(
                once.begin() + static_cast<std::ptrdiff_t>(services_from), once.end(),
                [&](const std::wstring& kept) { return same_registry_name(kept, *name); });
            if (!seen)
                once.push_back(*name);
        }
        operands = std::move(once);
    }

    // A path without a registry root is a wrong argument like any other;
    // a key that does not exist is found out when it is opened.
    void check_registry_path(const std::wstring& path) const {
        try {
            normalize_registry_path(path, PathEnds::trimmed);
        } catch (const ValidationError&) {
            throw UsageError(L"\"" + path + L"\" is not a registry path",
                             L"A path starts with a root, for example "
                             L"HKLM\\SYSTEM\\CurrentControlSet\\Services\\Spooler (see 'dorvanel " +
                                 std::wstring(entry_.name) + L" --help')");
        }
    }

    void read_dword(const std::wstring& value) {
        request_.dword = parse_console_dword(value);
        if (request_.dword)
            return;
        throw UsageError(L"VALUE \"" + value + L"\" " +
                             (is_number_form(value) ? L"does not fit in a DWORD (0 to 4294967295)"
                                                    : L"is not a DWORD number"),
                         L"VALUE is a decimal number from 0 to 4294967295, or 0x and "
                         L"hexadecimal digits up to 0xFFFFFFFF");
    }

    static bool is_inf_name(const std::wstring& file) {
        return file.size() >= 4 && to_lower_full(file.substr(file.size() - 4)) == L".inf";
    }

    const CommandEntry& entry_;
    ConsoleRequest& request_;
    bool format_given_ = false;
    std::optional<std::wstring> start_type_word_; // --start-type as given, lower case
    std::optional<std::wstring> headings_word_;   // --headings as given, lower case
};

} // namespace

std::optional<StartTypeChoice> parse_start_choice(std::wstring_view text) {
    struct Named {
        std::wstring_view name;
        StartTypeChoice choice;
    };
    // Ours, then sc config's start= words (auto, demand, delayed-auto) and
    // PowerShell's StartupType name for a delayed start.
    static const Named NAMES[] = {
        {L"boot", {0, std::nullopt}},
        {L"system", {1, std::nullopt}},
        {L"automatic", {2, 0u}},
        {L"delayed", {2, 1u}},
        {L"manual", {3, std::nullopt}},
        {L"disabled", {4, std::nullopt}},
        {L"auto", {2, 0u}},
        {L"delayed-auto", {2, 1u}},
        {L"demand", {3, std::nullopt}},
        {L"automaticdelayedstart", {2, 1u}},
    };
    std::wstring lower = to_lower_full(text);
    for (const Named& named : NAMES)
        if (named.name == lower)
            return named.choice;
    if (text.empty() ||
        !std::all_of(text.begin(), text.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; }))
        return std::nullopt;
    std::optional<std::uint32_t> number = WholeNumber::from_digits(text).to_dword();
    if (!number)
        return std::nullopt;
    return StartTypeChoice{*number, std::nullopt};
}

std::optional<StartGroup> parse_start_group(std::wstring_view text) {
    const std::wstring lower = to_lower_full(text);
    if (lower == L"automatic")
        return StartGroup::automatic;
    if (lower == L"manual")
        return StartGroup::manual;
    if (lower == L"disabled")
        return StartGroup::disabled;
    if (lower == L"boot-system")
        return StartGroup::boot_and_system;
    return std::nullopt;
}

bool passes_start_extra(const std::optional<StartExtra>& extra, const ListedStartFacts& facts) {
    if (!extra)
        return true;
    return *extra == StartExtra::delayed ? facts.delayed : facts.triggers;
}

std::optional<RunState> parse_run_state(std::wstring_view text) {
    // PowerShell's ServiceControllerStatus names, any letter case.
    struct Named {
        std::wstring_view name;
        RunState state;
    };
    static constexpr Named NAMES[] = {
        {L"running", RunState::running},
        {L"stopped", RunState::stopped},
        {L"paused", RunState::paused},
        {L"startpending", RunState::start_pending},
        {L"stoppending", RunState::stop_pending},
        {L"continuepending", RunState::continue_pending},
        {L"pausepending", RunState::pause_pending},
    };
    const std::wstring lower = to_lower_full(text);
    for (const Named& named : NAMES)
        if (named.name == lower)
            return named.state;
    return std::nullopt;
}

std::optional<std::uint32_t> parse_console_dword(std::wstring_view text) {
    if (!is_number_form(text))
        return std::nullopt;
    if (!has_hex_prefix(text))
        return WholeNumber::from_digits(text).to_dword();
    std::uint64_t number = 0;
    for (wchar_t c : text.substr(2)) {
        number = number * 16 + hex_digit_value(c);
        if (number > 0xFFFFFFFFu)
            return std::nullopt;
    }
    return static_cast<std::uint32_t>(number);
}

ConsoleRequest parse_console_arguments(const std::vector<std::wstring>& arguments) {
    ConsoleRequest request;
    if (arguments.empty()) {
        request.action = ConsoleRequest::Action::help;
        return request;
    }
    const std::wstring& first = arguments.front();
    if (is_help_word(first)) {
        request.action = ConsoleRequest::Action::help;
        return request;
    }
    if (same_word(first, L"--version")) {
        request.action = ConsoleRequest::Action::version;
        return request;
    }
    const CommandEntry* entry = find_command(first);
    if (!entry) {
        std::wstring message = looks_like_option(first)
                                   ? L"unknown option " + first + option_suggestion(first)
                                   : L"unknown command \"" + first + L"\"";
        throw UsageError(message, GENERAL_HINT);
    }
    request.command = entry->command;
    request.format = *entry->formats.begin();
    if (std::any_of(arguments.begin() + 1, arguments.end(),
                    [](const std::wstring& word) { return is_help_word(word); })) {
        request.action = ConsoleRequest::Action::help;
        return request;
    }
    CommandLineReader(*entry, request).read(arguments, 1);
    return request;
}

std::wstring_view command_name(ConsoleCommand command) {
    return entry_of(command).name;
}

std::wstring general_help() {
    std::wstring text = L"Usage: dorvanel COMMAND [ARGUMENTS] [OPTIONS]\n\n"
                        L"Lists, reads and sets Windows service start types, as the window "
                        L"program\nVirelakDorvanel.exe does, for scripts and remote "
                        L"administration.\n\nCommands:\n";
    for (const CommandEntry& entry : COMMANDS)
        text += L"  dorvanel " + std::wstring(entry.usage) + L"\n";
    text += L"  dorvanel --help | COMMAND --help | --version\n\n";
    text += WRITING_OPTIONS;
    text += L"\n";
    text += SPELLINGS;
    text += L"\n";
    text += COMPUTER_OPTION;
    text += L"\n";
    text += EXIT_CODES;
    return text;
}

std::wstring command_help(ConsoleCommand command) {
    const CommandEntry& entry = entry_of(command);
    std::wstring text = L"Usage: dorvanel " + std::wstring(entry.usage) + L"\n\n" +
                        std::wstring(entry.summary) + L"\n";
    if (entry.options & WHAT_IF)
        text += L"\n" + std::wstring(WRITING_OPTIONS);
    else if (entry.options & BACKUP_DIR)
        text += L"\n  --backup-dir DIR  list DIR instead of the RegistryBackups folder\n";
    text += L"\n" + std::wstring(COMPUTER_OPTION);
    text += L"\nExit codes:\n" + std::wstring(entry.exit_codes);
    text += L"\nExample:\n  " + std::wstring(entry.example) + L"\n";
    return text;
}

std::wstring version_text(std::wstring_view version) {
    return L"dorvanel " + std::wstring(version) + L"\n";
}
