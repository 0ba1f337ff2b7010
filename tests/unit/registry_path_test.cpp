#include "registry_data/errors.h"
#include "registry_data/registry_path.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct PathCase {
    std::wstring input;
    RegistryRoot root;
    std::wstring subkey;
    std::wstring root_short;
};

TEST(RegistryPath, AcceptedNotations) {
    const std::vector<PathCase> cases = {
        {L"HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\Spooler",
         RegistryRoot::LocalMachine, L"SYSTEM\\CurrentControlSet\\Services\\Spooler", L"HKLM"},
        {L"  hklm/system/currentcontrolset  ", RegistryRoot::LocalMachine,
         L"system\\currentcontrolset", L"HKLM"},
        {L"Computer\\HKEY_CURRENT_USER\\Software", RegistryRoot::CurrentUser, L"Software", L"HKCU"},
        {L"computer\\HKEY_CURRENT_USER\\Software", RegistryRoot::CurrentUser, L"Software", L"HKCU"},
        {L"COMPUTER/hkey_current_user/Software", RegistryRoot::CurrentUser, L"Software", L"HKCU"},
        {L"HKCU:\\Software\\X", RegistryRoot::CurrentUser, L"Software\\X", L"HKCU"},
        {L"hklm:\\Software", RegistryRoot::LocalMachine, L"Software", L"HKLM"},
        {L"hkU:\\.DEFAULT", RegistryRoot::Users, L".DEFAULT", L"HKU"},
        {L"HkCr:\\.txt", RegistryRoot::ClassesRoot, L".txt", L"HKCR"},
        {L"hkcc:\\System", RegistryRoot::CurrentConfig, L"System", L"HKCC"},
        {L"HKU", RegistryRoot::Users, L"", L"HKU"},
        {L"HKLM\\", RegistryRoot::LocalMachine, L"", L"HKLM"},
        {L"HKLM\\\\SYSTEM", RegistryRoot::LocalMachine, L"\\SYSTEM", L"HKLM"},
        {L"HKLM:\\", RegistryRoot::LocalMachine, L"", L"HKLM"},
        {L"hkcu:/Software", RegistryRoot::CurrentUser, L"Software", L"HKCU"},
        {L"Computer\\HKLM:\\Software", RegistryRoot::LocalMachine, L"Software", L"HKLM"},
        {L"HKLM\\SOFTWARE\\Key\u00A0", RegistryRoot::LocalMachine, L"SOFTWARE\\Key", L"HKLM"},
        {L"\u3000\tHKCU\\Software\u2028\u2029\r\n", RegistryRoot::CurrentUser, L"Software",
         L"HKCU"},
        {L"HKLM\\x\u200B", RegistryRoot::LocalMachine, L"x\u200B", L"HKLM"},
        {L"HKLM\\Software\\A/B", RegistryRoot::LocalMachine, L"Software\\A\\B", L"HKLM"},
        {L"HKLM\\Path With  Blanks\\Trailing\\", RegistryRoot::LocalMachine,
         L"Path With  Blanks\\Trailing\\", L"HKLM"},
        {L"HKEY_CLASSES_ROOT", RegistryRoot::ClassesRoot, L"", L"HKCR"},
        {L"HKCR\\.txt", RegistryRoot::ClassesRoot, L".txt", L"HKCR"},
        {L"hkey_users\\S-1-5-18", RegistryRoot::Users, L"S-1-5-18", L"HKU"},
        {L"HKEY_CURRENT_CONFIG\\System", RegistryRoot::CurrentConfig, L"System", L"HKCC"},
        {L"HKCC", RegistryRoot::CurrentConfig, L"", L"HKCC"},
        {L"hkey_current_user", RegistryRoot::CurrentUser, L"", L"HKCU"},
        // The colon belongs to the root only; a colon further on is part of the key name.
        {L"HKLM\\a:\\b", RegistryRoot::LocalMachine, L"a:\\b", L"HKLM"},
        {L"HKLM\\Computer\\X", RegistryRoot::LocalMachine, L"Computer\\X", L"HKLM"},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.input));
        const RegistryLocation location = normalize_registry_path(c.input);
        EXPECT_EQ(location.root, c.root);
        EXPECT_EQ(location.subkey, c.subkey);
        EXPECT_EQ(location.root_short, c.root_short);
    }
}

TEST(RegistryPath, RefusedNotationsGiveTheExactMessage) {
    const std::vector<std::wstring> refused = {
        L"",
        L"   \u00A0",
        L"HKEY_CURRENT_USER:\\Software",
        L"HKLMX\\Software",
        L"HKEY_LOCAL_MACHINEX",
        L"SYSTEM\\CurrentControlSet",
        L"HKLM:",
        L"HKLM:Software",
        L"Computer\\Computer\\HKLM",
        L"Computer\\",
        L"Computer",
        L"HKLM \\SYSTEM",
        L"\\HKLM\\SYSTEM",
        L"\u200BHKLM\\Software",
        L"HK LM",
        L"HKEY_CURRENT",
        // Look-alikes of ASCII letters never stand in for a root name's letters.
        L"HKEY_U\u017FERS",                   // long s
        L"HKEY_LOCAL_MACH\u0131NE\\Software", // dotless i
        L"HKEY_CLA\u00DFES_ROOT",             // sharp s, upper case "SS"
        L"H\u212ALM\\Software",               // Kelvin sign
        L"H\u212ALM:\\Software",
        L"\uFF28\uFF2B\uFF2C\uFF2D", // fullwidth HKLM
        L"Comp\u00FCter\\HKLM",
    };
    for (const std::wstring& input : refused) {
        SCOPED_TRACE(::testing::PrintToString(input));
        try {
            normalize_registry_path(input);
            ADD_FAILURE() << "accepted";
        } catch (const ValidationError& error) {
            EXPECT_EQ(error.message(),
                      L"Invalid registry path. Use a path such as:\n"
                      L"HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\Spooler");
        }
    }
}

TEST(RegistryPath, AliasTableHoldsTheTenAliasesInOrder) {
    struct Expected {
        std::wstring alias;
        RegistryRoot root;
        std::wstring short_name;
    };
    const std::vector<Expected> expected = {
        {L"HKEY_LOCAL_MACHINE", RegistryRoot::LocalMachine, L"HKLM"},
        {L"HKLM", RegistryRoot::LocalMachine, L"HKLM"},
        {L"HKEY_CURRENT_USER", RegistryRoot::CurrentUser, L"HKCU"},
        {L"HKCU", RegistryRoot::CurrentUser, L"HKCU"},
        {L"HKEY_CLASSES_ROOT", RegistryRoot::ClassesRoot, L"HKCR"},
        {L"HKCR", RegistryRoot::ClassesRoot, L"HKCR"},
        {L"HKEY_USERS", RegistryRoot::Users, L"HKU"},
        {L"HKU", RegistryRoot::Users, L"HKU"},
        {L"HKEY_CURRENT_CONFIG", RegistryRoot::CurrentConfig, L"HKCC"},
        {L"HKCC", RegistryRoot::CurrentConfig, L"HKCC"},
    };
    ASSERT_EQ(ROOT_ALIASES.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(std::wstring(ROOT_ALIASES[i].alias), expected[i].alias);
        EXPECT_EQ(ROOT_ALIASES[i].root, expected[i].root);
        EXPECT_EQ(std::wstring(ROOT_ALIASES[i].short_name), expected[i].short_name);
    }
}

TEST(RegistryPath, EveryAliasAloneAndWithSubkeyNamesItsRoot) {
    for (const RootAlias& entry : ROOT_ALIASES) {
        const std::wstring alias(entry.alias);
        SCOPED_TRACE(::testing::PrintToString(alias));
        const RegistryLocation alone = normalize_registry_path(alias);
        EXPECT_EQ(alone.root, entry.root);
        EXPECT_EQ(alone.subkey, L"");
        EXPECT_EQ(alone.root_short, entry.short_name);
        const RegistryLocation below = normalize_registry_path(alias + L"\\Sub\\Key");
        EXPECT_EQ(below.root, entry.root);
        EXPECT_EQ(below.subkey, L"Sub\\Key");
        EXPECT_EQ(below.root_short, entry.short_name);
    }
}

} // namespace
