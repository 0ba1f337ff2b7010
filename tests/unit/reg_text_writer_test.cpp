#include "registry_data/reg_text_writer.h"
#include "registry_data/errors.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes utf16z(std::wstring_view text) {
    Bytes bytes;
    for (wchar_t c : text) {
        bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(c) & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>((static_cast<std::uint32_t>(c) >> 8) & 0xFF));
    }
    bytes.insert(bytes.end(), {0, 0});
    return bytes;
}

Bytes counting(size_t count) {
    Bytes bytes;
    for (size_t i = 0; i < count; ++i)
        bytes.push_back(static_cast<std::uint8_t>(i));
    return bytes;
}

RegFileValue value(std::wstring name, std::uint32_t type, Bytes data) {
    return RegFileValue{std::move(name), false, type, std::move(data)};
}

RegFileValue deletion(std::wstring name) {
    return RegFileValue{std::move(name), true, reg_type::none, {}};
}

void expect_same_file(const RegFile& read, const RegFile& written) {
    ASSERT_EQ(read.sections.size(), written.sections.size());
    for (size_t s = 0; s < written.sections.size(); ++s) {
        const RegFileSection& a = read.sections[s];
        const RegFileSection& b = written.sections[s];
        EXPECT_EQ(a.key, b.key);
        EXPECT_EQ(a.removed, b.removed);
        ASSERT_EQ(a.values.size(), b.removed ? 0u : b.values.size()) << "section " << s;
        for (size_t v = 0; v < a.values.size(); ++v) {
            SCOPED_TRACE(testing::PrintToString(b.values[v].name));
            EXPECT_EQ(a.values[v].name, b.values[v].name);
            EXPECT_EQ(a.values[v].removed, b.values[v].removed);
            if (!b.values[v].removed) {
                EXPECT_EQ(a.values[v].type, b.values[v].type);
                EXPECT_EQ(a.values[v].data, b.values[v].data);
            }
        }
    }
}

// The same text the reg tool exports for these values (checked against a real
// export, which the Windows tests repeat).
TEST(RegTextWriter, WritesWhatTheExportWrites) {
    RegFile file;
    file.sections.push_back({L"HKEY_CURRENT_USER\\Software\\Probe",
                             false,
                             {value(L"", reg_type::sz, utf16z(L"default")),
                              value(L"Bin", reg_type::binary, counting(64)),
                              value(L"Exp", reg_type::expand_sz, utf16z(L"%SystemRoot%\\x")),
                              value(L"Q", reg_type::qword, {5, 0, 0, 0, 0, 0, 0, 0}),
                              value(L"Quo\"te\\x", reg_type::sz, utf16z(L"C:\\a \"b\"")),
                              value(L"Start", reg_type::dword, {4, 0, 0, 0}), deletion(L"Old")}});
    file.sections.push_back({L"HKEY_CURRENT_USER\\Software\\Gone", true, {}});
    const std::wstring expected =
        L"Windows Registry Editor Version 5.00\r\n\r\n"
        L"[HKEY_CURRENT_USER\\Software\\Probe]\r\n"
        L"@=\"default\"\r\n"
        L"\"Bin\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,16,\\\r\n"
        L"  17,18,19,1a,1b,1c,1d,1e,1f,20,21,22,23,24,25,26,27,28,29,2a,2b,2c,2d,2e,2f,\\\r\n"
        L"  30,31,32,33,34,35,36,37,38,39,3a,3b,3c,3d,3e,3f\r\n"
        L"\"Exp\"=hex(2):25,00,53,00,79,00,73,00,74,00,65,00,6d,00,52,00,6f,00,6f,00,74,00,\\\r\n"
        L"  25,00,5c,00,78,00,00,00\r\n"
        L"\"Q\"=hex(b):05,00,00,00,00,00,00,00\r\n"
        L"\"Quo\\\"te\\\\x\"=\"C:\\\\a \\\"b\\\"\"\r\n"
        L"\"Start\"=dword:00000004\r\n"
        L"\"Old\"=-\r\n"
        L"\r\n"
        L"[-HKEY_CURRENT_USER\\Software\\Gone]\r\n"
        L"\r\n";
    EXPECT_EQ(reg_file_text(file), expected);
    const std::string bytes = reg_file_bytes(file);
    ASSERT_GE(bytes.size(), 4u);
    EXPECT_EQ(bytes.substr(0, 4), std::string("\xFF\xFE"
                                              "W\0",
                                              4));
    EXPECT_EQ(bytes.size(), 2 + expected.size() * 2);
}

// Everything the reader gives back is what was written, also for data that a
// quoted string cannot carry (it goes as hex(1)).
TEST(RegTextWriter, ReadsBackExactlyWhatWasWritten) {
    RegFileSection section{L"HKEY_LOCAL_MACHINE\\SYSTEM\\S\\Tr ail [x]]", false, {}};
    const std::vector<RegFileValue> values = {
        value(L"Start", reg_type::dword, {0xFE, 0xFF, 0xFF, 0xFF}),
        value(L"ShortDword", reg_type::dword, {1, 2}),
        value(L"LongDword", reg_type::dword, {1, 2, 3, 4, 5}),
        value(L"", reg_type::sz, utf16z(L"")),
        value(L"=[Section]?;\"\\", reg_type::sz, utf16z(L"\\\\server\\\"x\"\\")),
        value(L"Line", reg_type::sz, utf16z(L"one\r\ntwo")),
        value(L"Nul", reg_type::sz, Bytes{'a', 0, 0, 0, 'b', 0, 0, 0}),
        value(L"Unterminated", reg_type::sz, Bytes{'a', 0}),
        value(L"OddBytes", reg_type::sz, Bytes{'a', 0, 0}),
        value(L"EmptySz", reg_type::sz, Bytes{}),
        value(L"\u00e9\u4e2d\u200b", reg_type::sz, utf16z(L"\u00a0\U0001F600")),
        value(L"Multi", reg_type::multi_sz, utf16z(std::wstring(L"a\0b\0", 4))),
        value(L"Empty", reg_type::binary, {}),
        value(L"None", reg_type::none, {0xAB}),
        value(L"Odd", 0x12345678u, counting(200)),
        deletion(L"Gone"),
        deletion(L""),
    };
    for (size_t name_length : {1u, 20u, 21u, 22u, 23u, 24u, 70u, 80u})
        section.values.push_back(
            value(std::wstring(name_length, L'n'), reg_type::binary, counting(100)));
    section.values.insert(section.values.end(), values.begin(), values.end());
    RegFile file{{section, RegFileSection{L"HKEY_CURRENT_USER\\Other", true, {}},
                  RegFileSection{L"HKEY_CURRENT_USER\\Empty", false, {}}}};
    expect_same_file(parse_reg_text(reg_file_text(file)), file);
    expect_same_file(parse_reg_file_bytes(reg_file_bytes(file)), file);

    for (const std::wstring& line :
         {std::wstring(
              L"\"Line\"=hex(1):6f,00,6e,00,65,00,0d,00,0a,00,74,00,77,00,6f,00,00,00\r\n"),
          std::wstring(L"\"ShortDword\"=hex(4):01,02\r\n")})
        EXPECT_NE(reg_file_text(file).find(line), std::wstring::npos)
            << testing::PrintToString(line);
}

TEST(RegTextWriter, RefusesNamesNoLineCanHold) {
    const struct {
        RegFileSection section;
        std::wstring message_start;
    } cases[] = {
        {{L"HKEY_CURRENT_USER\\A\rB", false, {}},
         L"The key path holds a line break or NUL character"},
        {{L"HKEY_CURRENT_USER\\A", false, {value(L"x\ny", reg_type::dword, {1, 0, 0, 0})}},
         L"The value name holds a line break or NUL character"},
        {{L"HKEY_CURRENT_USER\\A", false, {deletion(std::wstring(L"x\0y", 3))}},
         L"The value name holds a line break or NUL character"},
    };
    for (const auto& test : cases) {
        try {
            reg_file_text(RegFile{{test.section}});
            ADD_FAILURE() << "written";
        } catch (const AppError& error) {
            EXPECT_EQ(error.message().rfind(test.message_start, 0), 0u)
                << testing::PrintToString(error.message());
        }
    }
}

} // namespace

// A local backup that meets a cut key says what a backup written by this
// program says: which name, and why no .reg line can carry it.
TEST(UnwritableNameMessage, NamesWhatAndWhy) {
    const std::wstring long_name = L"K\n" + std::wstring(300, L'x');
    const std::pair<std::pair<std::wstring, std::wstring>, std::wstring> cases[] = {
        {{L"The key path", L"HKEY_LOCAL_MACHINE\\A\nB"},
         L"The key path holds a line break or NUL character, which a .reg file cannot hold: "
         L"HKEY_LOCAL_MACHINE\\A\nB"},
        {{L"the key path", long_name},
         L"the key path holds a line break or NUL character, which a .reg file cannot hold: " +
             long_name.substr(0, 200)},
    };
    for (const auto& [given, expected] : cases)
        EXPECT_EQ(unwritable_name_message(given.first, given.second), expected);
}
