// Every kind of registry value read through the window's value editor, with
// odd and extreme data: the "Current value:" line and the log show each one
// whole and in its printable form.
#include "robustness_support.h"

#include "support/registry_fixture.h"

#include <cstdint>
#include <memory>

namespace {

// A literal with its embedded NULs, without the one that ends it.
template <size_t N> std::wstring with_nuls(const wchar_t (&text)[N]) {
    return std::wstring(text, N - 1);
}

std::vector<std::uint8_t> utf16_bytes(const std::wstring& text) {
    std::vector<std::uint8_t> bytes;
    for (wchar_t c : text) {
        bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    return bytes;
}

struct ValueCase {
    std::wstring subkey; // below the test key; value names ignore letter case, so
                         // names that differ only in case need keys of their own
    std::wstring name;
    DWORD type;
    std::vector<std::uint8_t> bytes;
    std::wstring shown;  // the "Current value:" line
    std::wstring logged; // the value part of the "Read" log entry
};

std::vector<ValueCase> value_cases() {
    const std::vector<std::uint8_t> all_ones = {0xFF, 0xFF, 0xFF, 0xFF};
    const std::vector<std::uint8_t> qword_max(8, 0xFF);
    const std::vector<std::uint8_t> qword_four = {4, 0, 0, 0, 0, 0, 0, 0};
    return {
        {L"", L"Multi", REG_MULTI_SZ,
         utf16_bytes(with_nuls(L"first\0second item\0\u00DCml\u00E4ut \u4E2D\0\0")),
         L"\"first\", \"second item\", \"\u00DCml\u00E4ut \u4E2D\" (Registry type 7)",
         L"\"first\", \"second item\", \"\u00DCml\u00E4ut \u4E2D\""},
        {L"", L"MultiEmpty", REG_MULTI_SZ, {0, 0}, L" (Registry type 7)", L""},
        {L"", L"MultiWithoutTerminators", REG_MULTI_SZ, utf16_bytes(with_nuls(L"a\0b")),
         L"\"a\", \"b\" (Registry type 7)", L"\"a\", \"b\""},
        {L"",
         L"Binary",
         REG_BINARY,
         {0x00, 0x0A, 0xAB, 0x10, 0xFF},
         L"00 0a ab 10 ff (Registry type 3)",
         L"00 0a ab 10 ff"},
        {L"", L"BinaryEmpty", REG_BINARY, {}, L" (Registry type 3)", L""},
        {L"", L"QwordMax", REG_QWORD, qword_max, L"18446744073709551615 (Registry type 11)",
         L"18446744073709551615"},
        {L"", L"DwordAllOnes", REG_DWORD, all_ones, L"4294967295 (REG_DWORD)", L"4294967295"},
        {L"",
         L"DwordBigEndian",
         REG_DWORD_BIG_ENDIAN,
         {0, 0, 1, 2},
         L"00 00 01 02 (Registry type 5)",
         L"00 00 01 02"},
        {L"", L"DwordTooShort", REG_DWORD, {1, 2}, L"01 02 (REG_DWORD)", L"01 02"},
        {L"", L"Expand", REG_EXPAND_SZ, utf16_bytes(with_nuls(L"%SystemRoot%\\x;%TEMP%\0")),
         L"%SystemRoot%\\x;%TEMP% (Registry type 2)", L"%SystemRoot%\\x;%TEMP%"},
        {L"", L"None", REG_NONE, {0x01, 0xFE}, L"01 fe (Registry type 0)", L"01 fe"},
        {L"", L"NoneEmpty", REG_NONE, {}, L" (Registry type 0)", L""},
        {L"",
         L"ResourceList",
         REG_RESOURCE_LIST,
         {0xDE, 0xAD},
         L"de ad (Registry type 8)",
         L"de ad"},
        {L"", L"TextEmpty", REG_SZ, {0, 0}, L" (Registry type 1)", L""},
        {L"", L"TextWithoutTerminator", REG_SZ, utf16_bytes(L"abc"), L"abc (Registry type 1)",
         L"abc"},
        {L"", L"TextOddLength", REG_SZ, {'h', 0, 'i', 0, 'x'}, L"hi (Registry type 1)", L"hi"},
        {L"", L"TextStopsAtNul", REG_SZ, utf16_bytes(with_nuls(L"kept\0hidden\0")),
         L"kept (Registry type 1)", L"kept"},
        // "start" in any letter case gets a start label only for numbers.
        {L"", L"start", REG_SZ, utf16_bytes(with_nuls(L"3\0")), L"3 (Registry type 1)", L"3"},
        {L"Upper", L"START", REG_QWORD, qword_four, L"4 - Disabled (Registry type 11)", L"4"},
        {L"Mixed",
         L"Start",
         REG_BINARY,
         {4, 0, 0, 0},
         L"04 00 00 00 (Registry type 3)",
         L"04 00 00 00"},
        // Windows does not read a big-endian Start as a start type: bytes, no label.
        {L"BigEndian",
         L"Start",
         REG_DWORD_BIG_ENDIAN,
         {0, 0, 0, 4},
         L"00 00 00 04 (Registry type 5)",
         L"00 00 00 04"},
    };
}

} // namespace

TEST_F(RobustnessTest, EveryKindOfValueReadsInItsPrintableForm) {
    TestKey key = TestKey::under_current_user(L"RobustValueKindsF");
    const auto cases = value_cases();
    std::vector<std::unique_ptr<TestKey>> children;
    for (const ValueCase& test : cases) {
        if (test.subkey.empty()) {
            key.set_raw(test.name, test.type, test.bytes);
            continue;
        }
        children.push_back(
            std::make_unique<TestKey>(HKEY_CURRENT_USER, key.subkey() + L"\\" + test.subkey));
        children.back()->set_raw(test.name, test.type, test.bytes);
    }
    open_editor();
    for (const ValueCase& test : cases) {
        SCOPED_TRACE(testing::PrintToString(test.subkey + L"\\" + test.name));
        std::wstring path = key.path() + (test.subkey.empty() ? L"" : L"\\" + test.subkey);
        editor().set_path_var(path);
        editor().set_value_name_var(test.name);
        size_t before = log_line_count();
        press(controls().read_button);
        EXPECT_EQ(editor().current_value_var(), test.shown);
        EXPECT_EQ(
            new_log_entries(before),
            std::vector<std::wstring>{L"Read " + path + L"\\" + test.name + L": " + test.logged});
    }
}

TEST_F(RobustnessTest, VeryLongTextIsShownAndLoggedWhole) {
    TestKey key = TestKey::under_current_user(L"RobustLongTextF");
    std::wstring long_text;
    long_text.reserve(100000);
    // Words of seven letters, as long texts in the registry (lists, paths) have
    // break points; the log wraps at them.
    for (size_t index = 0; long_text.size() < 100000; ++index)
        long_text += index % 8 == 7 ? L' ' : static_cast<wchar_t>(L'a' + index % 26);
    long_text.back() = L'Z'; // the last character proves nothing was cut
    key.set_text(L"Long", long_text);
    open_editor();
    editor().set_path_var(key.path());
    editor().set_value_name_var(L"Long");
    size_t before = log_line_count();
    press(controls().read_button);

    std::wstring shown = editor().current_value_var();
    EXPECT_EQ(shown.size(), long_text.size() + 18);
    EXPECT_TRUE(shown == long_text + L" (Registry type 1)") << "the Current value line differs";
    auto added = new_log_entries(before);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_TRUE(added[0] == L"Read " + key.path() + L"\\Long: " + long_text)
        << "the log entry differs; its length is " << added[0].size();
    EXPECT_TRUE(has_time_prefix(log_lines().back()));

    // The window goes on working after it.
    editor().set_value_name_var(L"NoSuchValueF");
    press(controls().read_button);
    EXPECT_EQ(editor().current_value_var().rfind(L"Could not read value: ", 0), 0u);
}
