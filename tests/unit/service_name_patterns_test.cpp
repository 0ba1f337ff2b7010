#include "core/service_name_patterns.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(ServiceNamePatterns, MatchesWholeNamesAsTheRegistryComparesThem) {
    struct Case {
        const wchar_t* pattern;
        const wchar_t* name;
        bool matches;
    };
    const Case cases[] = {
        {L"Spool*", L"Spooler", true},
        {L"spool*", L"SPOOLER", true},       // any letter case
        {L"Spool*", L"PrintSpooler", false}, // the whole name, not a part
        {L"*spool*", L"PrintSpooler", true},
        {L"*", L"", true},
        {L"*", L"Anything", true},
        {L"?", L"", false},
        {L"Spoo?er", L"Spooler", true},
        {L"Spoo?er", L"Spooer", false}, // ? is exactly one character
        {L"Spoo??er", L"Spooler", false},
        {L"W*s*v", L"Winsock2Svc", false}, // must end in v
        {L"W*s*c", L"Winsock2Svc", true},
        {L"*a*a*a*a*b", L"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
        {L"Spooler", L"spooler", true}, // no wildcard: the same name
        {L"Spooler", L"Spooler2", false},
        {L"stra\u00dfe*", L"STRASSE1", false}, // the registry keeps ß and SS apart
        {L"\u00e9*", L"\u00c9t\u00e9", true},  // beyond ASCII upper-cased unit by unit
        {L"*.*", L"Font.Cache", true},
        {L"*.*", L"FontCache", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(matches_name_pattern(c.pattern, c.name), c.matches)
            << "pattern \"" << std::string(c.pattern, c.pattern + wcslen(c.pattern)) << "\" on \""
            << std::string(c.name, c.name + wcslen(c.name)) << "\"";
}

const std::vector<NamedService> SERVICES = {
    {L"Spooler", L"Print Spooler"},
    {L"PrintNotify", L"Printer Extensions and Notifications"},
    {L"BITS", L"Background Intelligent Transfer Service"},
    {L"Print Spooler", L"A key named like another's display name"},
    {L"wuauserv", L"Windows Update"},
};

TEST(ServiceNamePatterns, ResolvesKeysFirstThenDisplayNames) {
    struct Case {
        const char* what;
        std::vector<std::wstring> typed;
        std::vector<std::wstring> keys;
        std::vector<std::wstring> unmatched;
    };
    const Case cases[] = {
        {"a key's name in another letter case", {L"spooler"}, {L"Spooler"}, {}},
        {"a pattern over keys, in the services' order",
         {L"Print*"},
         {L"PrintNotify", L"Print Spooler"},
         {}},
        {"a display name when no key has the name", {L"windows update"}, {L"wuauserv"}, {}},
        {"a key's name wins over a display name", {L"Print Spooler"}, {L"Print Spooler"}, {}},
        {"a display-name pattern when no key matches", {L"*Intelligent*"}, {L"BITS"}, {}},
        {"each key once",
         {L"Spooler", L"SPOOL*", L"Print Spooler"},
         {L"Spooler", L"Print Spooler"},
         {}},
        {"what finds nothing is told, in order",
         {L"Nope", L"BITS", L"Zz*"},
         {L"BITS"},
         {L"Nope", L"Zz*"}},
    };
    for (const Case& c : cases) {
        const NameResolution resolution = resolve_service_names(c.typed, SERVICES);
        EXPECT_EQ(resolution.keys, c.keys) << c.what;
        EXPECT_EQ(resolution.unmatched, c.unmatched) << c.what;
    }
}

TEST(ServiceNamePatterns, SaysWhatFoundNothing) {
    EXPECT_EQ(unmatched_names_text({L"Nope", L"Zz*"}),
              L"There is no service named \"Nope\" (neither a key's name nor a display name). "
              L"No service matches \"Zz*\" (neither a key's name nor a display name).");
}

} // namespace
