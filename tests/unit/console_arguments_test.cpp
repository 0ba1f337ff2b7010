#include "console_text/console_arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Words = std::vector<std::wstring>;

TEST(ConsoleArguments, ReadsEachCommandWithItsOperandsOptionsAndDefaultFormat) {
    ConsoleRequest list = parse_console_arguments({L"list", L"spool", L"--format", L"csv"});
    EXPECT_EQ(list.command, ConsoleCommand::list);
    EXPECT_EQ(list.operands, Words{L"spool"});
    EXPECT_EQ(list.format, OutputFormat::csv);

    ConsoleRequest set =
        parse_console_arguments({L"set-start", L"Spooler", L"BITS", L"--to=Disabled", L"--what-if",
                                 L"--yes", L"--force", L"--no-backup", L"--backup-dir", L"C:\\b"});
    EXPECT_EQ(set.command, ConsoleCommand::set_start);
    EXPECT_EQ(set.operands, (Words{L"Spooler", L"BITS"}));
    EXPECT_EQ(set.to, (StartTypeChoice{4, std::nullopt}));
    EXPECT_TRUE(set.what_if && set.yes && set.force && set.no_backup);
    EXPECT_EQ(set.backup_dir, L"C:\\b");

    EXPECT_EQ(parse_console_arguments({L"get", L"HKLM\\X", L"Start"}).format, OutputFormat::text);
    // save picks the template from the file name unless --format says otherwise.
    EXPECT_EQ(parse_console_arguments({L"save", L"base.INF"}).format, OutputFormat::inf);
    EXPECT_EQ(parse_console_arguments({L"save", L"base.reg"}).format, OutputFormat::reg);
    EXPECT_EQ(parse_console_arguments({L"save", L"base.inf", L"--format", L"reg"}).format,
              OutputFormat::reg);
    // After "--" everything is an operand, even what looks like an option.
    EXPECT_EQ(parse_console_arguments({L"set-start", L"--to", L"3", L"--", L"--odd"}).operands,
              Words{L"--odd"});
}

// list's filters: the same rule as the window's View > Show.
TEST(ConsoleArguments, ListTakesAStartTypeAndAStatusFilter) {
    struct Case {
        Words words;
        ServiceFilter filter;
    };
    const Case cases[] = {
        {{L"list"}, ServiceFilter{}},
        {{L"list", L"--start-type", L"automatic"}, {StartGroup::automatic, std::nullopt}},
        {{L"list", L"--start-type=Manual"}, {StartGroup::manual, std::nullopt}},
        {{L"list", L"--start-type", L"DISABLED"}, {StartGroup::disabled, std::nullopt}},
        {{L"list", L"--start-type", L"boot-system"}, {StartGroup::boot_and_system, std::nullopt}},
        {{L"list", L"--status", L"running"}, {std::nullopt, RunState::running}},
        {{L"list", L"spool", L"--status=Stopped", L"--start-type", L"manual", L"--format", L"csv"},
         {StartGroup::manual, RunState::stopped}},
    };
    for (const Case& item : cases)
        EXPECT_EQ(parse_console_arguments(item.words).filter, item.filter)
            << testing::PrintToString(item.words);
    EXPECT_EQ(parse_console_arguments({L"list", L"spool", L"--status", L"running"}).operands,
              Words{L"spool"});
    EXPECT_NE(command_help(ConsoleCommand::list).find(L"--start-type TYPE"), std::wstring::npos);
    EXPECT_NE(general_help().find(L"[--status STATE]"), std::wstring::npos);
}

// delayed and trigger need more than the Start value: list reads the delayed
// flag and the triggers, and passes_start_extra decides on them.
TEST(ConsoleArguments, ListTakesDelayedAndTriggerStartTypes) {
    struct Case {
        Words words;
        ServiceFilter filter;
        std::optional<StartExtra> extra;
    };
    const Case cases[] = {
        {{L"list", L"--start-type", L"Delayed"},
         {StartGroup::automatic, std::nullopt},
         StartExtra::delayed},
        {{L"list", L"--start-type=trigger", L"--status", L"stopped"},
         {std::nullopt, RunState::stopped},
         StartExtra::trigger},
        {{L"list", L"--start-type", L"automatic"},
         {StartGroup::automatic, std::nullopt},
         std::nullopt},
        {{L"list", L"--start-type", L"delayed", L"--start-type", L"DELAYED"},
         {StartGroup::automatic, std::nullopt},
         StartExtra::delayed},
    };
    for (const Case& item : cases) {
        const ConsoleRequest request = parse_console_arguments(item.words);
        EXPECT_EQ(request.filter, item.filter) << testing::PrintToString(item.words);
        EXPECT_EQ(request.start_extra, item.extra) << testing::PrintToString(item.words);
    }
    struct Pass {
        std::optional<StartExtra> extra;
        ListedStartFacts facts;
        bool passes;
    };
    const Pass passes[] = {
        {std::nullopt, {false, false}, true},        {StartExtra::delayed, {true, false}, true},
        {StartExtra::delayed, {false, true}, false}, {StartExtra::trigger, {false, true}, true},
        {StartExtra::trigger, {true, false}, false},
    };
    for (const Pass& item : passes)
        EXPECT_EQ(passes_start_extra(item.extra, item.facts), item.passes);
}

// start, stop and restart name services as set-start does; --force is
// Stop-Service's (stop the dependents first), and the writing commands' old
// --force is --ignore-warnings now, the old spelling still taken.
TEST(ConsoleArguments, ServiceCommandsAndTheTwoMeaningsOfForce) {
    struct Case {
        Words words;
        ConsoleCommand command;
        Words operands;
        bool force;
        bool what_if;
    };
    const Case cases[] = {
        {{L"start", L"Spool*", L"Print Spooler"},
         ConsoleCommand::start,
         Words{L"Spool*", L"Print Spooler"},
         false,
         false},
        {{L"STOP", L"Spooler", L"--force", L"-WhatIf"},
         ConsoleCommand::stop,
         Words{L"Spooler"},
         true,
         true},
        {{L"restart", L"Spooler", L"spooler", L"BITS"},
         ConsoleCommand::restart,
         Words{L"Spooler", L"BITS"},
         false,
         false},
        {{L"set-start", L"Spooler", L"--to", L"4", L"--ignore-warnings"},
         ConsoleCommand::set_start,
         Words{L"Spooler"},
         true,
         false},
        {{L"set-dword", L"HKLM\\X", L"V", L"1", L"--force"},
         ConsoleCommand::set_dword,
         Words{L"HKLM\\X", L"V", L"1"},
         true,
         false},
        {{L"apply", L"a.reg", L"--IGNORE-WARNINGS"},
         ConsoleCommand::apply,
         Words{L"a.reg"},
         true,
         false},
    };
    for (const Case& item : cases) {
        const ConsoleRequest request = parse_console_arguments(item.words);
        EXPECT_EQ(request.command, item.command) << testing::PrintToString(item.words);
        EXPECT_EQ(request.operands, item.operands) << testing::PrintToString(item.words);
        EXPECT_EQ(request.force, item.force) << testing::PrintToString(item.words);
        EXPECT_EQ(request.what_if, item.what_if) << testing::PrintToString(item.words);
    }
    EXPECT_NE(general_help().find(L"--ignore-warnings"), std::wstring::npos);
    EXPECT_NE(command_help(ConsoleCommand::stop).find(L"--force"), std::wstring::npos);
}

TEST(ConsoleArguments, EveryCommandTakesAnotherComputer) {
    const std::pair<Words, std::wstring> cases[] = {
        {{L"list", L"--computer", L"SERVER01"}, L"SERVER01"},
        {{L"history", L"--computer=\\\\srv"}, L"srv"},
        {{L"set-start", L"Spooler", L"--to", L"4", L"--computer", L" 10.0.0.7 "}, L"10.0.0.7"},
        {{L"get", L"HKLM\\X", L"Start", L"--computer", L"Srv"}, L"Srv"},
    };
    for (const auto& [words, computer] : cases)
        EXPECT_EQ(parse_console_arguments(words).computer, computer)
            << testing::PrintToString(words);
    EXPECT_FALSE(parse_console_arguments({L"list"}).computer);
}

TEST(ConsoleArguments, HelpAndVersionWinOverEverythingElse) {
    EXPECT_EQ(parse_console_arguments({}).action, ConsoleRequest::Action::help);
    EXPECT_EQ(parse_console_arguments({L"--help"}).action, ConsoleRequest::Action::help);
    EXPECT_EQ(parse_console_arguments({L"--version"}).action, ConsoleRequest::Action::version);
    ConsoleRequest help = parse_console_arguments({L"set-start", L"--help"});
    EXPECT_EQ(help.action, ConsoleRequest::Action::help);
    EXPECT_EQ(help.command, ConsoleCommand::set_start); // no --to needed to ask for help
}

TEST(ConsoleArguments, WrongUsageIsOneMessageAndOneHint) {
    struct Case {
        Words words;
        std::wstring message;
    };
    const Case cases[] = {
        {{L"frobnicate"}, L"unknown command \"frobnicate\""},
        {{L"--verbose"}, L"unknown option --verbose"},
        {{L"list", L"--colour"}, L"unknown option --colour"},
        {{L"list", L"--yes"}, L"list has no option --yes"},
        {{L"list", L"--format", L"reg"}, L"list has no format \"reg\""},
        {{L"list", L"--format"}, L"--format needs a value"},
        {{L"list", L"print", L"spooler"}, L"unexpected argument \"spooler\""},
        {{L"get", L"HKLM\\X"}, L"get needs more arguments"},
        {{L"get", L"HKLM\\X", L"  "}, L"get got an empty argument"},
        {{L"set-start", L"Spooler"}, L"set-start needs --to"},
        {{L"set-start", L"Spooler", L"--to", L"sometimes"}, L"unknown start type \"sometimes\""},
        {{L"set-start", L"--to", L"4"}, L"set-start needs more arguments"},
        {{L"apply", L"a.reg", L"--yes=no"}, L"--yes takes no value"},
        {{L"history", L"extra"}, L"unexpected argument \"extra\""},
        {{L"compare", L"a.reg", L"--backup-dir", L"x"}, L"compare has no option --backup-dir"},
        {{L"apply", L"a.reg", L"--backup-dir", L""}, L"--backup-dir needs a folder"},
        {{L"list", L"--computer", L" \\\\ "}, L"--computer needs the name of a computer"},
        {{L"list", L"--computer"}, L"--computer needs a value"},
        {{L"list", L"--start-type", L"delayed-ish"}, L"unknown start type \"delayed-ish\""},
        {{L"list", L"--start-type", L"delayed", L"--start-type", L"automatic"},
         L"--start-type is given twice with different values"},
        {{L"stop"}, L"stop needs more arguments"},
        {{L"start", L"Spooler", L"--yes"}, L"start has no option --yes"},
        {{L"restart", L"Spooler", L"--ignore-warnings"},
         L"restart has no option --ignore-warnings"},
        {{L"get-service", L"Spooler", L"--force"}, L"get-service has no option --force"},
        {{L"list", L"--start-type", L"boot"}, L"unknown start type \"boot\""},
        {{L"list", L"--start-type"}, L"--start-type needs a value"},
        {{L"list", L"--status", L"sleeping"}, L"unknown status \"sleeping\""},
        {{L"get", L"HKLM\\X", L"Start", L"--status", L"running"}, L"get has no option --status"},
        {{L"set-start", L"Spooler", L"--to", L"4", L"--start-type", L"manual"},
         L"set-start has no option --start-type"},
        // A path without a registry root is a wrong argument, not a failed read.
        {{L"get", L"Spooler", L"Start"}, L"\"Spooler\" is not a registry path"},
        {{L"set-dword", L"Services\\Spooler", L"Start", L"4"},
         L"\"Services\\Spooler\" is not a registry path"},
        // A script's VALUE is a number or nothing: no digits are picked out of text.
        {{L"set-dword", L"HKLM\\X", L"Start", L"-1"}, L"VALUE \"-1\" is not a DWORD number"},
        {{L"set-dword", L"HKLM\\X", L"Start", L"abc 9 def"},
         L"VALUE \"abc 9 def\" is not a DWORD number"},
        {{L"set-dword", L"HKLM\\X", L"Start", L"Disabled (4)"},
         L"VALUE \"Disabled (4)\" is not a DWORD number"},
        {{L"set-dword", L"HKLM\\X", L"Start", L"4294967296"},
         L"VALUE \"4294967296\" does not fit in a DWORD (0 to 4294967295)"},
        {{L"set-dword", L"HKLM\\X", L"Start", L"0x100000000"},
         L"VALUE \"0x100000000\" does not fit in a DWORD (0 to 4294967295)"},
    };
    for (const Case& item : cases) {
        try {
            parse_console_arguments(item.words);
            ADD_FAILURE() << "accepted: " << testing::PrintToString(item.words);
        } catch (const UsageError& error) {
            EXPECT_EQ(error.message(), item.message);
            EXPECT_FALSE(error.hint().empty());
            EXPECT_EQ(error.hint().find(L'\n'), std::wstring::npos);
        }
    }
}

// What an administrator used to sc, reg and PowerShell types: names in any
// letter case, PowerShell's -WhatIf, reg's /y; a word meant as an option that
// is none is wrong usage with the nearest option named; an option given twice
// must say the same twice.
TEST(ConsoleArguments, TakesTheSpellingsOfScRegAndPowerShell) {
    struct Accepted {
        Words words;
        ConsoleCommand command;
        bool what_if;
        bool yes;
        Words operands;
    };
    const Accepted accepted[] = {
        {{L"LIST", L"spool"}, ConsoleCommand::list, false, false, {L"spool"}},
        {{L"Set-Start", L"Spooler", L"--TO", L"Disabled", L"--What-If"},
         ConsoleCommand::set_start,
         true,
         false,
         {L"Spooler"}},
        {{L"set-start", L"Spooler", L"-WhatIf", L"--to", L"4"},
         ConsoleCommand::set_start,
         true,
         false,
         {L"Spooler"}},
        {{L"set-start", L"Spooler", L"/whatif", L"/Y", L"--to", L"4"},
         ConsoleCommand::set_start,
         true,
         true,
         {L"Spooler"}},
        {{L"apply", L"base.reg", L"-y"}, ConsoleCommand::apply, false, true, {L"base.reg"}},
        // Arguments that only begin like an option stay arguments.
        {{L"list", L"-k netsvcs"}, ConsoleCommand::list, false, false, {L"-k netsvcs"}},
        {{L"save", L"/tmp/base.reg"}, ConsoleCommand::save, false, false, {L"/tmp/base.reg"}},
        {{L"list", L"--", L"-WhatIf"}, ConsoleCommand::list, false, false, {L"-WhatIf"}},
        // The same value twice is no contradiction.
        {{L"set-start", L"A", L"--to", L"4", L"--to", L"disabled"},
         ConsoleCommand::set_start,
         false,
         false,
         {L"A"}},
    };
    for (const Accepted& item : accepted) {
        const ConsoleRequest request = parse_console_arguments(item.words);
        EXPECT_EQ(request.command, item.command) << testing::PrintToString(item.words);
        EXPECT_EQ(request.what_if, item.what_if) << testing::PrintToString(item.words);
        EXPECT_EQ(request.yes, item.yes) << testing::PrintToString(item.words);
        EXPECT_EQ(request.operands, item.operands) << testing::PrintToString(item.words);
    }
    EXPECT_EQ(parse_console_arguments({L"list", L"-ComputerName", L"SERVER01"}).computer,
              L"SERVER01");
    EXPECT_EQ(parse_console_arguments({L"--VERSION"}).action, ConsoleRequest::Action::version);

    struct Refused {
        Words words;
        std::wstring message;
    };
    const Refused refused[] = {
        {{L"list", L"-WhatIf"}, L"list has no option -WhatIf"},
        {{L"set-start", L"Spooler", L"-what-if", L"--to", L"disabled"},
         L"unknown option -what-if; did you mean --what-if?"},
        {{L"set-start", L"Spooler", L"--whatif", L"--to", L"disabled"},
         L"unknown option --whatif; did you mean --what-if?"},
        {{L"set-start", L"Spooler", L"--to", L"4", L"-Confirm"}, L"unknown option -Confirm"},
        {{L"list", L"--stauts", L"running"}, L"unknown option --stauts; did you mean --status?"},
        {{L"list", L"/Format", L"json"}, L"unknown option /Format; did you mean --format?"},
        {{L"-WhatIf", L"list"}, L"unknown option -WhatIf; did you mean --what-if?"},
        {{L"set-start", L"A", L"--to", L"4", L"--to", L"3"},
         L"--to is given twice with different values"},
        {{L"list", L"--computer", L"VM", L"--computer", L"NOPE"},
         L"--computer is given twice with different values"},
        {{L"list", L"--format", L"csv", L"--format=json"},
         L"--format is given twice with different values"},
        {{L"list", L"--status", L"running", L"--status", L"stopped"},
         L"--status is given twice with different values"},
    };
    for (const Refused& item : refused) {
        try {
            parse_console_arguments(item.words);
            ADD_FAILURE() << "accepted: " << testing::PrintToString(item.words);
        } catch (const UsageError& error) {
            EXPECT_EQ(error.message(), item.message) << testing::PrintToString(item.words);
        }
    }
    // The same computer in another letter case is the same computer.
    EXPECT_EQ(parse_console_arguments({L"list", L"--computer", L"vm", L"--computer", L"VM"})
                  .computer.has_value(),
              true);
}

// PowerShell's ServiceControllerStatus names for --status.
TEST(ConsoleArguments, StatusTakesEveryStateOfTheManager) {
    const std::pair<std::wstring, RunState> cases[] = {
        {L"Running", RunState::running},
        {L"stopped", RunState::stopped},
        {L"Paused", RunState::paused},
        {L"StartPending", RunState::start_pending},
        {L"stoppending", RunState::stop_pending},
        {L"ContinuePending", RunState::continue_pending},
        {L"PAUSEPENDING", RunState::pause_pending},
    };
    for (const auto& [word, state] : cases)
        EXPECT_EQ(parse_run_state(word), state) << testing::PrintToString(word);
    EXPECT_EQ(parse_run_state(L"pending"), std::nullopt);
}

TEST(ConsoleArguments, StartChoicesByNameOrNumber) {
    struct Case {
        std::wstring text;
        std::optional<StartTypeChoice> choice;
    };
    const Case cases[] = {
        {L"boot", StartTypeChoice{0, std::nullopt}},
        {L"SYSTEM", StartTypeChoice{1, std::nullopt}},
        {L"automatic", StartTypeChoice{2, 0u}}, // ends a delayed start
        {L"Delayed", StartTypeChoice{2, 1u}},
        {L"manual", StartTypeChoice{3, std::nullopt}},
        {L"disabled", StartTypeChoice{4, std::nullopt}},
        {L"2", StartTypeChoice{2, std::nullopt}}, // a number says nothing about the delay
        {L"4294967295", StartTypeChoice{4294967295u, std::nullopt}},
        {L"4294967296", std::nullopt},
        {L"-1", std::nullopt},
        {L"4 ", std::nullopt},
        {L"", std::nullopt},
        // sc config's start= words and PowerShell's StartupType names.
        {L"auto", StartTypeChoice{2, 0u}},
        {L"demand", StartTypeChoice{3, std::nullopt}},
        {L"delayed-auto", StartTypeChoice{2, 1u}},
        {L"AutomaticDelayedStart", StartTypeChoice{2, 1u}},
        {L"automatically", std::nullopt},
    };
    for (const Case& item : cases)
        EXPECT_EQ(parse_start_choice(item.text), item.choice) << testing::PrintToString(item.text);
}

TEST(ConsoleArguments, ConsoleDwordIsADecimalOrHexadecimalNumberAndNothingElse) {
    struct Case {
        std::wstring text;
        std::optional<std::uint32_t> number;
    };
    const Case cases[] = {
        {L"0", 0u},
        {L"4", 4u},
        {L"0004", 4u},
        {L"4294967295", 4294967295u},
        {L"0x1F", 0x1Fu},
        {L"0XfF", 0xFFu},
        {L"0xFFFFFFFF", 0xFFFFFFFFu},
        {L"0x00000000FFFFFFFF", 0xFFFFFFFFu}, // leading zeros add nothing
        {L"4294967296", std::nullopt},
        {L"0x100000000", std::nullopt},
        {L"-1", std::nullopt},
        {L"+4", std::nullopt},
        {L" 4", std::nullopt},
        {L"4 ", std::nullopt},
        {L"abc 9 def", std::nullopt},
        {L"Disabled (4)", std::nullopt},
        {L"4.0", std::nullopt},
        {L"0x", std::nullopt},
        {L"0x1G", std::nullopt},
        {L"x1F", std::nullopt},
        {L"\uFF14", std::nullopt}, // a full-width digit four
        {L"", std::nullopt},
    };
    for (const Case& item : cases)
        EXPECT_EQ(parse_console_dword(item.text), item.number) << testing::PrintToString(item.text);
    EXPECT_EQ(parse_console_arguments({L"set-dword", L"HKLM\\X", L"Start", L"0x10"}).dword, 16u);
}

TEST(ConsoleArguments, AServiceNamedAgainInAnyLetterCaseIsTakenOnce) {
    EXPECT_EQ(parse_console_arguments(
                  {L"set-start", L"Spooler", L"spooler", L"BITS", L"SPOOLER", L"--to", L"4"})
                  .operands,
              (Words{L"Spooler", L"BITS"}));
    // The registry's rule, not full case folding: these are two keys there.
    EXPECT_EQ(
        parse_console_arguments({L"set-start", L"Stra\u00DFe", L"STRASSE", L"--to", L"4"}).operands,
        (Words{L"Stra\u00DFe", L"STRASSE"}));
    // save's FILE is not a service; its services are taken once.
    EXPECT_EQ(parse_console_arguments({L"save", L"bits", L"BITS", L"bits"}).operands,
              (Words{L"bits", L"BITS"}));
}

TEST(ConsoleArguments, HelpNamesEveryCommandAndEveryExitCode) {
    const std::wstring help = general_help();
    for (const wchar_t* command :
         {L"list", L"get", L"set-start", L"set-dword", L"save", L"compare", L"apply", L"history"})
        EXPECT_NE(help.find(L"dorvanel " + std::wstring(command) + L" "), std::wstring::npos)
            << command;
    for (const wchar_t* code : {L"  0  done", L"  1  compare", L"  2  wrong usage", L"  3  refused",
                                L"  4  failed", L"  5  partly done"})
        EXPECT_NE(help.find(code), std::wstring::npos) << code;
    EXPECT_NE(command_help(ConsoleCommand::apply).find(L"--what-if"), std::wstring::npos);
    EXPECT_EQ(command_help(ConsoleCommand::list).find(L"--what-if"), std::wstring::npos);
}

// COMMAND --help gives the codes that command can end with, not the whole
// table, and one example of it.
TEST(ConsoleArguments, CommandHelpShowsItsOwnExitCodesAndAnExample) {
    struct Case {
        ConsoleCommand command;
        std::wstring codes; // the codes listed, in order
    };
    const Case cases[] = {
        {ConsoleCommand::list, L"024"},        {ConsoleCommand::get, L"024"},
        {ConsoleCommand::get_service, L"024"}, {ConsoleCommand::set_start, L"02345"},
        {ConsoleCommand::set_dword, L"0234"},  {ConsoleCommand::save, L"024"},
        {ConsoleCommand::compare, L"0124"},    {ConsoleCommand::apply, L"02345"},
        {ConsoleCommand::history, L"024"},     {ConsoleCommand::undo, L"02345"},
    };
    for (const Case& item : cases) {
        const std::wstring help = command_help(item.command);
        const std::wstring name(command_name(item.command));
        SCOPED_TRACE(testing::PrintToString(name));
        const size_t codes = help.find(L"\nExit codes:\n");
        const size_t example = help.find(L"\nExample:\n  dorvanel " + name + L" ");
        ASSERT_NE(codes, std::wstring::npos) << testing::PrintToString(help);
        ASSERT_NE(example, std::wstring::npos) << testing::PrintToString(help);
        ASSERT_LT(codes, example);
        // Each code line starts "  N  "; continuation lines start with more blanks.
        std::wstring listed;
        for (size_t line = codes + 13; line < example; line = help.find(L'\n', line) + 1)
            if (help.compare(line, 2, L"  ") == 0 && help[line + 2] != L' ')
                listed += help[line + 2];
        EXPECT_EQ(listed, item.codes);
        // The example itself reads as a valid command line.
        const size_t example_start = example + 12;
        std::wstring line =
            help.substr(example_start, help.find(L'\n', example_start) - example_start);
        Words words;
        for (size_t start = 0; start < line.size();) {
            size_t end = line.find(L' ', start);
            if (end == std::wstring::npos)
                end = line.size();
            words.push_back(line.substr(start, end - start));
            start = end + 1;
        }
        ASSERT_GE(words.size(), 2u);
        EXPECT_NO_THROW(parse_console_arguments(Words(words.begin() + 1, words.end())));
    }
}

} // namespace
