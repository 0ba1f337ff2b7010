#include "system/registry_access.h"
#include "system/service_scan.h"
#include "support/registry_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cwctype>
#include <optional>
#include <string>
#include <vector>

namespace {

const wchar_t* const SERVICES_KEY = L"SYSTEM\\CurrentControlSet\\Services";

std::optional<std::wstring> text_of(const std::optional<WholeNumber>& number) {
    if (!number)
        return std::nullopt;
    return number->to_text();
}

// The services key's subkey names in the registry's own order, read directly.
std::vector<std::wstring> enumerated_service_names() {
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, SERVICES_KEY, 0, KEY_READ | KEY_WOW64_64KEY, &key),
              ERROR_SUCCESS);
    std::vector<std::wstring> names;
    for (DWORD index = 0;; ++index) {
        wchar_t name[256];
        DWORD length = 256;
        if (RegEnumKeyExW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            break;
        names.emplace_back(name, length);
    }
    RegCloseKey(key);
    return names;
}

std::optional<DWORD> spooler_start() {
    DWORD value = 0;
    DWORD size = sizeof(value);
    if (RegGetValueW(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Services\\Spooler", L"Start",
                     RRF_RT_REG_DWORD | RRF_SUBKEY_WOW6464KEY, nullptr, &value,
                     &size) != ERROR_SUCCESS)
        return std::nullopt;
    return value;
}

std::vector<std::wstring> keys_of(const std::vector<ServiceMatch>& matches) {
    std::vector<std::wstring> keys;
    for (const ServiceMatch& match : matches)
        keys.push_back(match.key);
    return keys;
}

const ServiceMatch* find_key(const std::vector<ServiceMatch>& matches, const std::wstring& key) {
    auto found = std::find_if(matches.begin(), matches.end(),
                              [&](const ServiceMatch& match) { return match.key == key; });
    return found == matches.end() ? nullptr : &*found;
}

std::wstring lower_ascii(std::wstring text) {
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(towlower(c));
    return text;
}

TEST(ScanServices, FindsSpoolerByItsDescriptionAlone) {
    const std::vector<ServiceMatch> matches = scan_services(L"later printing");
    const ServiceMatch* spooler = find_key(matches, L"Spooler");
    ASSERT_NE(spooler, nullptr);
    EXPECT_EQ(spooler->display, L"Print Spooler");
    EXPECT_NE(lower_ascii(spooler->image).find(L"spoolsv.exe"), std::wstring::npos);
    const std::optional<DWORD> start = spooler_start();
    ASSERT_TRUE(start.has_value());
    EXPECT_EQ(text_of(spooler->start), std::to_wstring(*start));
    // The words are in the description only, which the result does not carry.
    for (const ServiceMatch& match : matches)
        EXPECT_EQ(lower_ascii(match.display).find(L"later printing"), std::wstring::npos);
}

TEST(ScanServices, EmptyQueryListsEveryServiceInEnumerationOrder) {
    TestKey added = TestKey::service(L"DorvanelScanEvery");
    const std::vector<ServiceMatch> matches = scan_services(L"");
    const std::vector<std::wstring> expected = enumerated_service_names();
    EXPECT_EQ(keys_of(matches), expected);
    EXPECT_NE(std::find(expected.begin(), expected.end(), L"Spooler"), expected.end());
    EXPECT_NE(std::find(expected.begin(), expected.end(), L"DorvanelScanEvery"), expected.end());
    EXPECT_GE(expected.size(), 10u);
}

TEST(ScanServices, ServiceWithoutValuesIsListedWithEmptyFields) {
    TestKey added = TestKey::service(L"DorvanelScanBare");
    const std::vector<ServiceMatch> matches = scan_services(L"dorvanelscanbare");
    ASSERT_EQ(matches.size(), 1u);
    EXPECT_EQ(matches[0], (ServiceMatch{L"DorvanelScanBare", L"", std::nullopt, L"", L""}));
}

TEST(ScanServices, StartIsReadAsAWholeNumberOrNone) {
    TestKey no_start = TestKey::service(L"DorvanelScanNoStart");
    no_start.set_text(L"DisplayName", L"Dorvanel Start Check");
    TestKey text_start = TestKey::service(L"DorvanelScanTextStart");
    text_start.set_text(L"DisplayName", L"Dorvanel Start Check");
    text_start.set_text(L"Start", L"3");
    TestKey dword_start = TestKey::service(L"DorvanelScanDwordStart");
    dword_start.set_text(L"DisplayName", L"Dorvanel Start Check");
    dword_start.set_dword(L"Start", 2);
    TestKey word_start = TestKey::service(L"DorvanelScanWordStart");
    word_start.set_text(L"DisplayName", L"Dorvanel Start Check");
    word_start.set_text(L"Start", L"Manual");

    const std::vector<ServiceMatch> matches = scan_services(L"dorvanel start check");
    ASSERT_EQ(matches.size(), 4u);
    const std::vector<std::pair<std::wstring, std::optional<std::wstring>>> expected = {
        {L"DorvanelScanNoStart", std::nullopt},
        {L"DorvanelScanTextStart", L"3"},
        {L"DorvanelScanDwordStart", L"2"},
        {L"DorvanelScanWordStart", std::nullopt},
    };
    for (const auto& [key, start] : expected) {
        SCOPED_TRACE(::testing::PrintToString(key));
        const ServiceMatch* match = find_key(matches, key);
        ASSERT_NE(match, nullptr);
        EXPECT_EQ(text_of(match->start), start);
        EXPECT_EQ(match->display, L"Dorvanel Start Check");
    }
}

TEST(ScanServices, IndirectDisplayNameIsMatchedAndKeptAsStored) {
    TestKey service = TestKey::service(L"DorvanelScanIndirect");
    const std::wstring reference = L"@%SystemRoot%\\system32\\x.dll,-101";
    service.set_text(L"DisplayName", reference);
    service.set_text(L"ImagePath", L"%SystemRoot%\\System32\\Dorvanel.exe", REG_EXPAND_SZ);

    const std::vector<ServiceMatch> matches = scan_services(L"@%systemroot%\\system32\\x.dll,-101");
    ASSERT_EQ(matches.size(), 1u);
    EXPECT_EQ(matches[0].key, L"DorvanelScanIndirect");
    EXPECT_EQ(matches[0].display, reference);
    EXPECT_EQ(matches[0].image, L"%SystemRoot%\\System32\\Dorvanel.exe");
    // The image path is matched unexpanded as well.
    EXPECT_EQ(keys_of(scan_services(L"%systemroot%\\system32\\dorvanel.exe")),
              std::vector<std::wstring>{L"DorvanelScanIndirect"});
}

TEST(ScanServices, QueryMatchesAcrossTheBlankBetweenFields) {
    TestKey service = TestKey::service(L"DorvanelScanJoin");
    service.set_text(L"DisplayName", L"Quartz Helper");
    service.set_text(L"Description", L"Harbor lights");
    service.set_text(L"ImagePath", L"C:\\dorvanel\\join.exe");

    const std::vector<std::pair<std::wstring, bool>> cases = {
        {L"dorvanelscanjoin quartz", true},
        {L"helper harbor", true},
        {L"lights c:\\dorvanel", true},
        {L"dorvanelscanjoin quartz helper harbor lights c:\\dorvanel\\join.exe", true},
        {L"dorvanelscanjoinquartz", false},
        {L"dorvanelscanjoin  quartz", false},
        {L"helperharbor", false},
    };
    for (const auto& [query, found] : cases) {
        SCOPED_TRACE(::testing::PrintToString(query));
        const std::vector<ServiceMatch> matches = scan_services(query);
        EXPECT_EQ(find_key(matches, L"DorvanelScanJoin") != nullptr, found);
    }
}

TEST(ScanServices, StoredUpperCaseMatchesALowerCaseQuery) {
    TestKey ascii = TestKey::service(L"DorvanelScanCase");
    ascii.set_text(L"DisplayName", L"ZEBRA Crossing UNIT");
    TestKey accented = TestKey::service(L"DorvanelScanAccent");
    accented.set_text(L"Description", L"\u00C4RGER \u0130STANBUL \u03A3\u039F\u03A6");

    EXPECT_EQ(keys_of(scan_services(L"zebra crossing unit")),
              std::vector<std::wstring>{L"DorvanelScanCase"});
    EXPECT_EQ(keys_of(scan_services(L"dorvanelscancase")),
              std::vector<std::wstring>{L"DorvanelScanCase"});
    // Full lower-casing: capital I with dot above becomes i and a combining dot.
    EXPECT_EQ(keys_of(scan_services(L"\u00E4rger i\u0307stanbul")),
              std::vector<std::wstring>{L"DorvanelScanAccent"});
    EXPECT_EQ(keys_of(scan_services(L"\u03C3\u03BF\u03C6")),
              std::vector<std::wstring>{L"DorvanelScanAccent"});
    // The query is taken as given: upper case in it never matches.
    EXPECT_TRUE(scan_services(L"ZEBRA").empty());
}

TEST(ScanServices, QueryThatMatchesNothingGivesAnEmptyList) {
    EXPECT_TRUE(scan_services(L"no service has this text \u2603").empty());
}

TEST(ScanServices, OtherValueKindsAreMatchedInTheirPrintableForm) {
    TestKey service = TestKey::service(L"DorvanelScanKinds");
    service.set_dword(L"DisplayName", 4242424);
    service.set_multi_text(L"Description", {L"first", L"second"});
    const std::vector<ServiceMatch> matches = scan_services(L"4242424 \"first\", \"second\"");
    ASSERT_EQ(matches.size(), 1u);
    EXPECT_EQ(matches[0].key, L"DorvanelScanKinds");
    EXPECT_EQ(matches[0].display, L"4242424");
}

} // namespace

// Type and ObjectName come with the scan, for View > Show's kind and the
// Type and Log On As columns; Wine's own NDIS is a kernel driver.
TEST(ScanServices, ReadsTheTypeAndTheAccount) {
    TestKey added = TestKey::service(L"DorvanelScanTyped");
    added.set_dword(L"Type", 0x20);
    added.set_text(L"ObjectName", L"NT AUTHORITY\\LocalService");
    const std::vector<ServiceMatch> matches = scan_services(L"dorvanelscantyped");
    ASSERT_EQ(matches.size(), 1u);
    EXPECT_EQ(matches[0].type, WholeNumber::from_unsigned(0x20));
    EXPECT_EQ(matches[0].object_name, L"NT AUTHORITY\\LocalService");
    for (const ServiceMatch& match : scan_services(L"ndis"))
        if (match.key == L"NDIS")
            EXPECT_EQ(match.type, WholeNumber::from_unsigned(0x1));
}
