#include "registry_data/errors.h"
#include "registry_data/reg_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

std::wstring reg_text(std::wstring_view body) {
    return std::wstring(REG_FILE_HEADER) + L"\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Probe]\r\n" +
           std::wstring(body) + L"\r\n";
}

std::string utf16le_with_bom(std::wstring_view text) {
    std::string bytes = "\xFF\xFE";
    for (wchar_t c : text) {
        bytes += static_cast<char>(static_cast<std::uint32_t>(c) & 0xFF);
        bytes += static_cast<char>((static_cast<std::uint32_t>(c) >> 8) & 0xFF);
    }
    return bytes;
}

struct ValueLineCase {
    const wchar_t* line;
    const wchar_t* name;
    std::uint32_t type;
    Bytes data;
    bool removed = false;
};

class RegValueLineTest : public ::testing::TestWithParam<ValueLineCase> {};

TEST_P(RegValueLineTest, GivesNameTypeAndTheBytesTheRegistryHolds) {
    const ValueLineCase& expected = GetParam();
    RegFile file = parse_reg_text(reg_text(expected.line));
    ASSERT_EQ(file.sections.size(), 1u);
    ASSERT_EQ(file.sections[0].values.size(), 1u);
    const RegFileValue& value = file.sections[0].values[0];
    EXPECT_EQ(value.name, expected.name);
    EXPECT_EQ(value.removed, expected.removed);
    if (!expected.removed) {
        EXPECT_EQ(value.type, expected.type);
        EXPECT_EQ(value.data, expected.data);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RegValueLineTest,
    ::testing::Values(
        ValueLineCase{L"\"Start\"=dword:00000004", L"Start", reg_type::dword, {4, 0, 0, 0}},
        ValueLineCase{L"\"Big\"=dword:FFFFFFFE", L"Big", reg_type::dword, {0xFE, 0xFF, 0xFF, 0xFF}},
        ValueLineCase{L"@=\"x\"", L"", reg_type::sz, {'x', 0, 0, 0}},
        ValueLineCase{L"\"\"=\"\"", L"", reg_type::sz, {0, 0}},
        // Escapes in names and data; an unknown escape stays as written.
        ValueLineCase{L"\"a\\\\b\\\"c\"=\"C:\\\\x \\\"q\\\" \\t\"",
                      L"a\\b\"c",
                      reg_type::sz,
                      {'C', 0, ':', 0, '\\', 0, 'x',  0, ' ', 0, '"', 0,
                       'q', 0, '"', 0, ' ',  0, '\\', 0, 't', 0, 0,   0}},
        ValueLineCase{
            L"\"n\\nr\\r\"=\"1\\n2\"", L"n\nr\r", reg_type::sz, {'1', 0, '\n', 0, '2', 0, 0, 0}},
        ValueLineCase{L"\"=[]\"=\"=\"", L"=[]", reg_type::sz, {'=', 0, 0, 0}},
        ValueLineCase{L"\"Zw\u200b\"=\"\u00e9\"", L"Zw\u200b", reg_type::sz, {0xE9, 0, 0, 0}},
        ValueLineCase{L"\"Bin\"=hex:00,ff,1A", L"Bin", reg_type::binary, {0, 0xFF, 0x1A}},
        ValueLineCase{L"\"Empty\"=hex:", L"Empty", reg_type::binary, {}},
        ValueLineCase{L"\"None\"=hex(0):", L"None", reg_type::none, {}},
        ValueLineCase{L"\"Q\"=hex(b):01,00,00,00,00,00,00,80",
                      L"Q",
                      reg_type::qword,
                      {1, 0, 0, 0, 0, 0, 0, 0x80}},
        ValueLineCase{L"\"Odd\"=hex(12345678):aa", L"Odd", 0x12345678u, {0xAA}},
        // Continuation lines, as the reg tool wraps long hex data.
        ValueLineCase{L"\"Multi\"=hex(7):61,00,00,00,\\\r\n  62,00,00,00,\\\r\n  00,00",
                      L"Multi",
                      reg_type::multi_sz,
                      {'a', 0, 0, 0, 'b', 0, 0, 0, 0, 0}},
        ValueLineCase{L"\"Exp\"=hex(2):25,00,00,00", L"Exp", reg_type::expand_sz, {'%', 0, 0, 0}},
        ValueLineCase{L"\"Gone\"=-", L"Gone", reg_type::none, {}, true}));

struct BadTextCase {
    std::wstring text;
    const wchar_t* reason;
};

class RegBadTextTest : public ::testing::TestWithParam<BadTextCase> {};

TEST_P(RegBadTextTest, IsRefusedWithTheReason) {
    try {
        parse_reg_text(GetParam().text);
        FAIL() << "parsed";
    } catch (const AppError& error) {
        EXPECT_EQ(error.message(), GetParam().reason);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RegBadTextTest,
    ::testing::Values(
        BadTextCase{L"", L"the first line is not \"Windows Registry Editor Version 5.00\""},
        BadTextCase{L"REGEDIT4\r\n",
                    L"the first line is not \"Windows Registry Editor Version 5.00\""},
        BadTextCase{reg_text(L"\"Start\"=dword:"),
                    L"line 4 cannot be read: \"dword:\" is not followed by 1 to 8 hex digits"},
        BadTextCase{reg_text(L"\"Start\"=dword:000000004"),
                    L"line 4 cannot be read: \"dword:\" is not followed by 1 to 8 hex digits"},
        // A file cut inside a value line.
        BadTextCase{reg_text(L"\"Image\"=\"C:\\\\Win"),
                    L"line 4 cannot be read: the quoted value data does not end with a quote"},
        BadTextCase{reg_text(L"\"Start"),
                    L"line 4 cannot be read: the value name does not end with a quote"},
        BadTextCase{reg_text(L"\"Bin\"=hex:0g"),
                    L"line 4 cannot be read: the hex data is not a list of bytes"},
        BadTextCase{reg_text(L"\"Bin\"=hex:00,\\\r\n"),
                    L"line 4 cannot be read: the hex data is not a list of bytes"},
        BadTextCase{reg_text(L"\"T\"=hex(7:00"),
                    L"line 4 cannot be read: \"hex(\" is not followed by a hex type and \")\""},
        BadTextCase{reg_text(L"\"T\"=word:1"),
                    L"line 4 cannot be read: the value data is not a string, dword: or hex data"},
        BadTextCase{reg_text(L"\"T\" dword:1"),
                    L"line 4 cannot be read: the value name is not followed by \"=\""},
        BadTextCase{reg_text(L"[HKEY_LOCAL_MACHINE\\Cut"),
                    L"line 4 cannot be read: the key line does not end with \"]\""},
        BadTextCase{std::wstring(REG_FILE_HEADER) + L"\r\n\"Start\"=dword:4",
                    L"line 2 cannot be read: a value comes before any key"},
        BadTextCase{reg_text(L"Start=4"),
                    L"line 4 cannot be read: it is neither a key, a value nor a comment"}));

TEST(RegFile, ReadsSectionsSubkeysRemovalsAndComments) {
    RegFile file = parse_reg_text(
        std::wstring(REG_FILE_HEADER) +
        L"\n\n[HKEY_LOCAL_MACHINE\\SYSTEM\\S\\RtTrail ]\n\"Start\"=dword:00000003\n"
        L"; a comment\n\n[HKEY_LOCAL_MACHINE\\SYSTEM\\S\\RtTrail \\Sub [x]]\n@=\"d\"\n"
        L"[-HKEY_CURRENT_USER\\Old]\n");
    ASSERT_EQ(file.sections.size(), 3u);
    EXPECT_EQ(file.sections[0].key, L"HKEY_LOCAL_MACHINE\\SYSTEM\\S\\RtTrail ");
    EXPECT_EQ(file.sections[1].key, L"HKEY_LOCAL_MACHINE\\SYSTEM\\S\\RtTrail \\Sub [x]");
    EXPECT_TRUE(file.sections[2].removed);
    EXPECT_EQ(file.sections[2].key, L"HKEY_CURRENT_USER\\Old");

    // The trailing blank is part of the key's name: the key without it is another key.
    EXPECT_EQ(find_section(file, L"HKEY_LOCAL_MACHINE\\SYSTEM\\S\\RtTrail"), nullptr);
    const RegFileSection* section = find_section(file, L"hkey_local_machine\\system\\s\\RTTRAIL ");
    ASSERT_NE(section, nullptr);
    EXPECT_NE(find_value(*section, L"START"), nullptr);
    EXPECT_EQ(find_value(*section, L"Start\u200b"), nullptr);
    EXPECT_EQ(find_value(*section, L""), nullptr);
    EXPECT_NE(find_value(file.sections[1], L""), nullptr);
    EXPECT_EQ(find_section(file, L"HKEY_CURRENT_USER\\Old"), nullptr);
}

// A lone CR ends a line for the import, so a "comment" holding one can carry a
// section the import will write: the reader must see it too.
TEST(RegFile, LoneCarriageReturnsAndLineFeedsEndLinesAsForTheImport) {
    const std::wstring hidden = std::wstring(REG_FILE_HEADER) +
                                L"\r\n\r\n[HKEY_LOCAL_MACHINE\\SYSTEM\\S\\A]\r\n"
                                L"; note\r[HKEY_LOCAL_MACHINE\\SOFTWARE\\Hidden]\r\"Run\"=\"x\"\r\n"
                                L"\"Bin\"=hex:01,\\\r  02,\\\n  03\n\r\n\"Last\"=dword:1";
    RegFile file = parse_reg_text(hidden);
    ASSERT_EQ(file.sections.size(), 2u);
    EXPECT_EQ(file.sections[0].key, L"HKEY_LOCAL_MACHINE\\SYSTEM\\S\\A");
    EXPECT_TRUE(file.sections[0].values.empty());
    EXPECT_EQ(file.sections[1].key, L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Hidden");
    ASSERT_EQ(file.sections[1].values.size(), 3u);
    EXPECT_EQ(file.sections[1].values[0].name, L"Run");
    EXPECT_EQ(file.sections[1].values[1].data, (Bytes{1, 2, 3}));
    EXPECT_EQ(file.sections[1].values[2].name, L"Last");

    // Line numbers in errors count the same line ends: CR LF is one, CR CR two.
    try {
        parse_reg_text(std::wstring(REG_FILE_HEADER) + L"\r\r\n[HKEY_CURRENT_USER\\A]\r\rjunk");
        ADD_FAILURE() << "parsed";
    } catch (const AppError& error) {
        EXPECT_EQ(error.message(),
                  L"line 5 cannot be read: it is neither a key, a value nor a comment");
    }
}

TEST(RegFile, BytesNeedTheByteOrderMarkAndWholeCharacters) {
    std::string bytes = utf16le_with_bom(reg_text(L"\"Start\"=dword:00000002"));
    RegFile file = parse_reg_file_bytes(bytes);
    ASSERT_EQ(file.sections.size(), 1u);
    EXPECT_EQ(file.sections[0].values.at(0).data, (Bytes{2, 0, 0, 0}));

    struct BadBytes {
        std::string bytes;
        const wchar_t* reason;
    };
    for (const BadBytes& bad : {
             BadBytes{"", L"the file is empty"},
             BadBytes{bytes.substr(2), L"the file does not start with the UTF-16 byte-order mark"},
             BadBytes{"\xEF\xBB\xBFWindows",
                      L"the file does not start with the UTF-16 byte-order mark"},
             BadBytes{bytes.substr(0, bytes.size() - 1),
                      L"the file ends in the middle of a character"},
         }) {
        try {
            parse_reg_file_bytes(bad.bytes);
            ADD_FAILURE() << "accepted";
        } catch (const AppError& error) {
            EXPECT_EQ(error.message(), bad.reason);
        }
    }
}

TEST(RegFile, NamesAsTheRegToolWritesThem) {
    EXPECT_EQ(long_root_key_name(L"HKLM", L"SYSTEM\\X"), L"HKEY_LOCAL_MACHINE\\SYSTEM\\X");
    EXPECT_EQ(long_root_key_name(L"hkcu", L"A"), L"HKEY_CURRENT_USER\\A");
    EXPECT_EQ(long_root_key_name(L"HKU", L".DEFAULT"), L"HKEY_USERS\\.DEFAULT");
    EXPECT_EQ(long_root_key_name(L"HKCR", L"x"), L"HKEY_CLASSES_ROOT\\x");
    EXPECT_EQ(long_root_key_name(L"HKCC", L"x"), L"HKEY_CURRENT_CONFIG\\x");
    EXPECT_EQ(reg_value_line_start(L""), L"@=");
    EXPECT_EQ(reg_value_line_start(L"Start"), L"\"Start\"=");
    EXPECT_EQ(reg_value_line_start(L"a\\\"b"), L"\"a\\\\\\\"b\"=");
}

} // namespace

// A key whose name holds a line break, as the reg tool exports it: the
// section line is cut, and the key is given back with "\n" at each break.
TEST(KeyCutByLineBreak, NamesTheKeyWhoseSectionLineIsCut) {
    const std::wstring header = L"Windows Registry Editor Version 5.00\r\n\r\n";
    const std::wstring services = L"HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\";
    struct Case {
        const char* what;
        std::wstring text;
        std::optional<std::wstring> key;
    };
    const Case cases[] = {
        {"no cut", header + L"[" + services + L"A]\r\n\"Start\"=dword:00000003\r\n", std::nullopt},
        {"line feed in a subkey",
         header + L"[" + services + L"A]\r\n\r\n[" + services + L"A\\Sub\nKey]\r\n\"X\"=\"[y\"\r\n",
         services + L"A\\Sub\nKey"},
        {"carriage return in the service",
         header + L"[" + services + L"Cut\rName]\r\n\"Start\"=dword:00000002\r\n",
         services + L"Cut\nName"},
        {"two breaks", header + L"[" + services + L"A\nB\r\nC]\r\n", services + L"A\nB\nC"},
        {"the first of two cut keys",
         header + L"[" + services + L"One\nX]\r\n\r\n[" + services + L"Two\nY]\r\n",
         services + L"One\nX"},
        {"never closed", header + L"[" + services + L"Open\nrest", services + L"Open\nrest"},
        {"a value's data holding a bracket", header + L"[" + services + L"A]\r\n\"D\"=\"[x\"\r\n",
         std::nullopt},
    };
    for (const Case& test : cases)
        EXPECT_EQ(key_cut_by_line_break(test.text), test.key) << test.what;
}
