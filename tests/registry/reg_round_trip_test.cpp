// Backups made by the real reg tool bring back exactly what they hold: export,
// change every value, import, and compare bytes. The .reg reader must agree
// with the registry about every value as well.
#include "registry_data/reg_text_writer.h"
#include "system/backup_export.h"
#include "system/raw_value.h"
#include "registry_data/reg_file.h"
#include "system/reg_import.h"
#include "support/editor_fixture.h"
#include "support/registry_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

struct ValueShape {
    std::wstring name;
    DWORD type;
    Bytes data;
};

Bytes utf16(std::wstring_view text, bool terminated = true) {
    Bytes bytes;
    for (wchar_t c : text) {
        bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    if (terminated)
        bytes.insert(bytes.end(), {0, 0});
    return bytes;
}

Bytes counting_bytes(size_t count) {
    Bytes bytes;
    for (size_t i = 0; i < count; ++i)
        bytes.push_back(static_cast<std::uint8_t>(i * 7));
    return bytes;
}

// Names and data that need the .reg escapes, the continuation lines of long
// hex data, and every type the reg tool writes in its own way.
const std::vector<ValueShape> VALUE_SHAPES = {
    {L"Start", REG_DWORD, {4, 0, 0, 0}},
    {L"", REG_SZ, utf16(L"default value")},
    {L"Quote\"and\\back\\slash", REG_SZ, utf16(L"C:\\Program Files\\\"x\" \\\\server")},
    {L"=[Section]?;", REG_SZ, utf16(L"")},
    {L"Start\u200b", REG_DWORD, {9, 0, 0, 0}},
    {L"\u00e9\u4e2d", REG_SZ, utf16(L"\u00a0\u3000\U0001F600")},
    {L"Expand", REG_EXPAND_SZ, utf16(L"%SystemRoot%\\system32\\x.exe")},
    {L"Multi", REG_MULTI_SZ, utf16(std::wstring(L"one\0two \"2\"\0\0", 13), false)},
    {L"LongBinary", REG_BINARY, counting_bytes(300)},
    {L"EmptyBinary", REG_BINARY, {}},
    {L"Qword", REG_QWORD, {1, 2, 3, 4, 5, 6, 7, 0x80}},
    {L"None", REG_NONE, {0xAB, 0xCD}},
};

std::wstring first_hostile_names[] = {
    L"Trail ",   L"\u00a0",          L"Semi;colon [x] =eq",
    L"Quote\"d", L"Zero\u200bWidth", L"\u00fcml\u00e4ut",
};

void change_every_value(const TestKey& key) {
    for (const ValueShape& shape : VALUE_SHAPES)
        key.set_raw(shape.name, REG_DWORD, {0x11, 0x22, 0x33, 0x44});
}

class RegRoundTripTest : public ::testing::TestWithParam<std::wstring> {};

TEST_P(RegRoundTripTest, ImportingTheBackupRestoresEveryByte) {
    TemporaryProfile profile;
    TestKey key = TestKey::under_current_user(L"RoundTrip\\" + GetParam());
    for (const ValueShape& shape : VALUE_SHAPES)
        key.set_raw(shape.name, shape.type, shape.data);

    std::wstring file = export_registry_backup(key.path(), L"Start", {}, PathEnds::exact);
    RegFile parsed = parse_reg_file_bytes(read_whole_file(file));
    const RegFileSection* section = find_section(parsed, key.path());
    ASSERT_NE(section, nullptr) << "no section for the key";
    for (const ValueShape& shape : VALUE_SHAPES) {
        SCOPED_TRACE(testing::PrintToString(shape.name));
        const RegFileValue* value = find_value(*section, shape.name);
        ASSERT_NE(value, nullptr) << "the reader finds no such value";
        EXPECT_EQ(value->type, shape.type);
        EXPECT_EQ(value->data, shape.data) << "the reader disagrees with the registry";
    }

    change_every_value(key);
    import_registry_file(file);
    for (const ValueShape& shape : VALUE_SHAPES) {
        SCOPED_TRACE(testing::PrintToString(shape.name));
        DWORD type = 0;
        Bytes data = key.raw_value(shape.name, &type);
        EXPECT_EQ(type, shape.type);
        EXPECT_EQ(data, shape.data) << "not restored byte for byte";
    }
}

// The program's own .reg text of a key is the reg tool's export of it, byte
// for byte, and the reg tool imports it back to the same bytes.
TEST_P(RegRoundTripTest, OwnTextIsTheExportAndImportsBackEveryByte) {
    TemporaryProfile profile;
    TestKey key = TestKey::under_current_user(L"OwnText\\" + GetParam());
    for (const ValueShape& shape : VALUE_SHAPES)
        key.set_raw(shape.name, shape.type, shape.data);

    RegFileSection section{key.path(), false, {}};
    for (const NamedRawValue& held : read_all_raw_values(key.path(), PathEnds::exact))
        section.values.push_back({held.name, false, held.value.type, held.value.bytes});
    const std::string own = reg_file_bytes(RegFile{{section}});
    const std::wstring exported = export_registry_backup(key.path(), L"Start", {}, PathEnds::exact);
    EXPECT_EQ(read_whole_file(exported), own) << "the export writes other text";

    const std::wstring own_file = profile.folder() + L"\\own.reg";
    HANDLE file = CreateFileW(own_file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, own.data(), static_cast<DWORD>(own.size()), &written, nullptr);
    CloseHandle(file);
    change_every_value(key);
    import_registry_file(own_file);
    for (const ValueShape& shape : VALUE_SHAPES) {
        SCOPED_TRACE(testing::PrintToString(shape.name));
        DWORD type = 0;
        Bytes data = key.raw_value(shape.name, &type);
        EXPECT_EQ(type, shape.type);
        EXPECT_EQ(data, shape.data) << "not imported byte for byte";
    }
}

INSTANTIATE_TEST_SUITE_P(HostileKeyNames, RegRoundTripTest,
                         ::testing::ValuesIn(first_hostile_names));

} // namespace
