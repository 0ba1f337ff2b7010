#include "registry_data/errors.h"
#include "system/registry_access.h"
#include "support/registry_fixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

std::optional<std::wstring> text_of(const std::optional<WholeNumber>& number) {
    if (!number)
        return std::nullopt;
    return number->to_text();
}

// The system's own text for an error code, read independently of the code under test.
std::wstring system_text(DWORD code) {
    std::array<wchar_t, 1024> buffer{};
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                       buffer.data(), static_cast<DWORD>(buffer.size()), nullptr);
    std::wstring text(buffer.data(), length);
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' '))
        text.pop_back();
    return text;
}

void expect_file_not_found(const SystemError& error) {
    const std::wstring text = system_text(ERROR_FILE_NOT_FOUND);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(error.code(), static_cast<unsigned long>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(error.message(), L"Error 2: " + text);
}

std::vector<std::uint8_t> bytes_of(std::wstring_view units) {
    std::vector<std::uint8_t> bytes(units.size() * sizeof(wchar_t));
    memcpy(bytes.data(), units.data(), bytes.size());
    return bytes;
}

TEST(ReadRegValue, DwordOfAllOnesReadsUnsigned) {
    TestKey key = TestKey::under_current_user(L"AllOnes");
    key.set_dword(L"Start", 0xFFFFFFFFu);
    const RegValue value = read_reg_value(key.path(), L"Start");
    EXPECT_EQ(value.type, static_cast<DWORD>(REG_DWORD));
    ASSERT_TRUE(std::holds_alternative<std::uint32_t>(value.data));
    EXPECT_EQ(std::get<std::uint32_t>(value.data), 4294967295u);
    EXPECT_EQ(reg_data_to_text(value.data), L"4294967295");
    EXPECT_EQ(text_of(reg_data_to_whole_number(value.data)), L"4294967295");
}

TEST(ReadRegValue, StartOfAnExistingServiceIsADword) {
    const RegValue value = read_reg_value(
        L"HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\Spooler", L"Start");
    EXPECT_EQ(value.type, 4u);
    EXPECT_TRUE(std::holds_alternative<std::uint32_t>(value.data));
}

struct StoredValue {
    std::wstring name;
    DWORD type;
    std::vector<std::uint8_t> bytes;
    std::wstring printable;
};

TEST(ReadRegValue, EveryKindReadsWithItsTypeAndPrintableForm) {
    TestKey key = TestKey::under_current_user(L"Kinds");
    const std::uint64_t qword_max = std::numeric_limits<std::uint64_t>::max();
    std::vector<std::uint8_t> qword_bytes(8);
    memcpy(qword_bytes.data(), &qword_max, 8);
    const std::vector<StoredValue> values = {
        {L"Qword", REG_QWORD, qword_bytes, L"18446744073709551615"},
        {L"Text", REG_SZ, bytes_of(L"Print Spooler\0"s), L"Print Spooler"},
        {L"Expand", REG_EXPAND_SZ, bytes_of(L"%SystemRoot%\\system32\\spoolsv.exe\0"s),
         L"%SystemRoot%\\system32\\spoolsv.exe"},
        {L"Multi", REG_MULTI_SZ, bytes_of(L"a\0b c\0\0"s), L"\"a\", \"b c\""},
        {L"EmptyMulti", REG_MULTI_SZ, bytes_of(L"\0"s), L""},
        {L"Binary", REG_BINARY, {0x04, 0x00, 0x00, 0x00}, L"04 00 00 00"},
        {L"HexCase", REG_BINARY, {0xAB, 0x0F, 0xFF}, L"ab 0f ff"},
        {L"EmptyBinary", REG_BINARY, {}, L""},
        {L"None", REG_NONE, {0x01}, L"01"},
        {L"TextWithNul", REG_SZ, bytes_of(L"ab\0cd\0"s), L"ab"},
        {L"TextWithoutNul", REG_SZ, bytes_of(L"xy"), L"xy"},
        {L"NonAscii", REG_SZ, bytes_of(L"\u00C4rger \U0001F600\0"s), L"\u00C4rger \U0001F600"},
        {L"BigEndian", REG_DWORD_BIG_ENDIAN, {0x00, 0x00, 0x01, 0x02}, L"00 00 01 02"},
        {L"ShortDword", REG_DWORD, {0x01, 0x02, 0x03}, L"01 02 03"},
    };
    for (const StoredValue& stored : values)
        key.set_raw(stored.name, stored.type, stored.bytes);
    for (const StoredValue& stored : values) {
        SCOPED_TRACE(::testing::PrintToString(stored.name));
        const RegValue value = read_reg_value(key.path(), stored.name);
        EXPECT_EQ(value.type, stored.type);
        EXPECT_EQ(reg_data_to_text(value.data), stored.printable);
    }
}

TEST(ReadRegValue, KeepsTheKindOfData) {
    TestKey key = TestKey::under_current_user(L"DataKinds");
    key.set_qword(L"Qword", 5);
    key.set_text(L"Expand", L"%TEMP%\\x", REG_EXPAND_SZ);
    key.set_multi_text(L"Multi", {L"one", L"two"});
    key.set_raw(L"Binary", REG_BINARY, {0x04, 0x00, 0x00, 0x00});
    EXPECT_EQ(std::get<std::uint64_t>(read_reg_value(key.path(), L"Qword").data), 5u);
    EXPECT_EQ(std::get<std::wstring>(read_reg_value(key.path(), L"Expand").data), L"%TEMP%\\x");
    EXPECT_EQ(std::get<std::vector<std::wstring>>(read_reg_value(key.path(), L"Multi").data),
              (std::vector<std::wstring>{L"one", L"two"}));
    EXPECT_EQ(std::get<std::vector<std::uint8_t>>(read_reg_value(key.path(), L"Binary").data),
              (std::vector<std::uint8_t>{0x04, 0x00, 0x00, 0x00}));
}

TEST(ReadRegValue, ValuesLargerThanTheUsualBufferReadWhole) {
    TestKey key = TestKey::under_current_user(L"Large");
    // Lengths around 2048 bytes (1024 UTF-16 units) and far beyond.
    for (size_t length : {1022u, 1023u, 1024u, 1025u, 40000u}) {
        std::wstring text(length, L'x');
        text.front() = L'<';
        text.back() = L'>';
        key.set_text(L"Text", text);
        EXPECT_EQ(std::get<std::wstring>(read_reg_value(key.path(), L"Text").data), text) << length;
    }
    std::vector<std::uint8_t> bytes(10000);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7);
    key.set_raw(L"Binary", REG_BINARY, bytes);
    EXPECT_EQ(std::get<std::vector<std::uint8_t>>(read_reg_value(key.path(), L"Binary").data),
              bytes);
}

TEST(ReadRegValue, MissingValueFailsWithFileNotFound) {
    TestKey key = TestKey::under_current_user(L"MissingValue");
    try {
        read_reg_value(key.path(), L"Absent");
        ADD_FAILURE() << "no error";
    } catch (const SystemError& error) {
        expect_file_not_found(error);
    }
}

TEST(ReadRegValue, MissingKeyFailsWithFileNotFound) {
    TestKey key = TestKey::under_current_user(L"MissingKey");
    try {
        read_reg_value(key.path() + L"\\Absent", L"Start");
        ADD_FAILURE() << "no error";
    } catch (const SystemError& error) {
        expect_file_not_found(error);
    }
}

TEST(ReadRegValue, BadPathFailsWithTheValidationMessage) {
    try {
        read_reg_value(L"SYSTEM\\CurrentControlSet", L"Start");
        ADD_FAILURE() << "no error";
    } catch (const ValidationError& error) {
        EXPECT_EQ(error.message(), INVALID_PATH_MESSAGE);
    }
}

TEST(ReadRegValue, PathNotationsReachTheSameValue) {
    TestKey key = TestKey::under_current_user(L"Notations");
    key.set_text(L"Marker", L"found it");
    const std::vector<std::wstring> paths = {
        key.path(),
        L"hkcu/software/dorvaneltests/notations",
        L"Computer\\HKEY_CURRENT_USER\\Software\\DorvanelTests\\Notations",
        L"computer/hkcu:/Software/DorvanelTests/Notations",
        L"HKCU:\\Software\\DorvanelTests\\Notations",
        L"\u3000 HKEY_CURRENT_USER\\Software\\DorvanelTests\\Notations\u00A0",
    };
    for (const std::wstring& path : paths) {
        SCOPED_TRACE(::testing::PrintToString(path));
        EXPECT_EQ(reg_data_to_text(read_reg_value(path, L"Marker").data), L"found it");
    }
}

// A value set on the root key itself, removed again at the end.
class RootValue {
  public:
    RootValue(HKEY root, std::wstring name, const std::wstring& text)
        : root_(root), name_(std::move(name)) {
        RegSetValueExW(root_, name_.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    }
    ~RootValue() { RegDeleteValueW(root_, name_.c_str()); }
    RootValue(const RootValue&) = delete;
    RootValue& operator=(const RootValue&) = delete;

  private:
    HKEY root_;
    std::wstring name_;
};

TEST(ReadRegValue, RootAloneReadsTheRootKeysOwnValue) {
    const RootValue marker(HKEY_CURRENT_USER, L"DorvanelRootMarker", L"at the root");
    EXPECT_EQ(reg_data_to_text(read_reg_value(L"HKCU", L"DorvanelRootMarker").data),
              L"at the root");
    EXPECT_EQ(reg_data_to_text(read_reg_value(L"HKEY_CURRENT_USER\\", L"DorvanelRootMarker").data),
              L"at the root");
}

TEST(SetDwordValue, CreatesAMissingValueAsDword) {
    TestKey key = TestKey::under_current_user(L"CreateValue");
    set_dword_value(key.path(), L"NewValue", WholeNumber::from_unsigned(7));
    DWORD type = 0;
    const std::vector<std::uint8_t> bytes = key.raw_value(L"NewValue", &type);
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{7, 0, 0, 0}));
}

TEST(SetDwordValue, ReplacesATextValueWithADword) {
    TestKey key = TestKey::under_current_user(L"ReplaceText");
    key.set_text(L"Start", L"3");
    set_dword_value(key.path(), L"Start", WholeNumber::from_unsigned(4));
    EXPECT_EQ(key.dword_value(L"Start"), 4u);
}

TEST(SetDwordValue, WritesTheLargestDword) {
    TestKey key = TestKey::under_current_user(L"LargestDword");
    key.set_dword(L"Start", 3);
    set_dword_value(key.path(), L"Start", WholeNumber::from_digits(L"4294967295"));
    DWORD type = 0;
    EXPECT_EQ(key.raw_value(L"Start", &type), (std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
}

TEST(SetDwordValue, RefusesNumbersOutsideADwordAndWritesNothing) {
    TestKey key = TestKey::under_current_user(L"OutOfRange");
    key.set_dword(L"Start", 3);
    const std::vector<std::pair<WholeNumber, std::wstring>> refused = {
        {WholeNumber::from_digits(L"4294967296"), L"4294967296"},
        {WholeNumber::from_digits(L"123456789012345678901234567890"),
         L"123456789012345678901234567890"},
        {WholeNumber::from_signed(-1), L"-1"},
    };
    for (const auto& [number, shown] : refused) {
        SCOPED_TRACE(::testing::PrintToString(shown));
        for (const std::wstring name : {L"Start", L"Fresh"}) {
            try {
                set_dword_value(key.path(), name, number);
                ADD_FAILURE() << "written";
            } catch (const ValidationError& error) {
                EXPECT_EQ(error.message(), L"The value " + shown +
                                               L" does not fit in a DWORD (0 to 4294967295). "
                                               L"Nothing was written.");
            }
        }
        EXPECT_EQ(key.dword_value(L"Start"), 3u);
        EXPECT_FALSE(key.has_value(L"Fresh"));
    }
}

TEST(SetDwordValue, MissingKeyFailsAndCreatesNoKey) {
    TestKey key = TestKey::under_current_user(L"WriteMissingKey");
    const std::wstring missing = key.subkey() + L"\\Absent";
    // An out-of-range number too: the failed open is reported first.
    for (const WholeNumber& number :
         {WholeNumber::from_unsigned(4), WholeNumber::from_digits(L"4294967296")}) {
        SCOPED_TRACE(::testing::PrintToString(number.to_text()));
        try {
            set_dword_value(key.path() + L"\\Absent", L"Start", number);
            ADD_FAILURE() << "no error";
        } catch (const SystemError& error) {
            expect_file_not_found(error);
        }
        EXPECT_FALSE(registry_key_exists(HKEY_CURRENT_USER, missing));
    }
}

TEST(SetDwordValue, ValueNamesGoUnchanged) {
    TestKey key = TestKey::under_current_user(L"UntrimmedName");
    set_dword_value(key.path(), L" Start ", WholeNumber::from_unsigned(5));
    EXPECT_EQ(key.dword_value(L" Start "), 5u);
    EXPECT_FALSE(key.has_value(L"Start"));
}

TEST(SetDwordValue, AcceptsPathNotations) {
    TestKey key = TestKey::under_current_user(L"WriteNotation");
    set_dword_value(L"hkcu:/software/DorvanelTests/WriteNotation", L"Start",
                    WholeNumber::from_unsigned(2));
    EXPECT_EQ(key.dword_value(L"Start"), 2u);
}

TEST(SetDwordValue, BadPathFailsWithTheValidationMessage) {
    try {
        set_dword_value(L"HKLMX\\Software", L"Start", WholeNumber::from_unsigned(4));
        ADD_FAILURE() << "no error";
    } catch (const ValidationError& error) {
        EXPECT_EQ(error.message(), INVALID_PATH_MESSAGE);
    }
}

TEST(QueryValueSafe, TurnsDataIntoTextOrGivesTheDefault) {
    TestKey key = TestKey::under_current_user(L"ValueSafe");
    key.set_dword(L"Type", 16);
    key.set_text(L"DisplayName", L"Print Spooler");
    key.set_multi_text(L"Deps", {L"RPCSS", L"http"});
    EXPECT_EQ(query_value_safe(key.handle(), L"Description"), L"");
    EXPECT_EQ(query_value_safe(key.handle(), L"Description", L"n/a"), L"n/a");
    EXPECT_EQ(query_value_safe(key.handle(), L"Type"), L"16");
    EXPECT_EQ(query_value_safe(key.handle(), L"DisplayName", L"n/a"), L"Print Spooler");
    EXPECT_EQ(query_value_safe(key.handle(), L"Deps"), L"\"RPCSS\", \"http\"");
    // A handle that is not a key is an operating-system failure like any other.
    EXPECT_EQ(query_value_safe(nullptr, L"DisplayName", L"n/a"), L"n/a");
}

TEST(QueryDwordSafe, ReadsNumbersFromEveryKindOrGivesTheDefault) {
    TestKey key = TestKey::under_current_user(L"DwordSafe");
    key.set_dword(L"Dword", 3);
    key.set_dword(L"AllOnes", 0xFFFFFFFFu);
    key.set_qword(L"Qword", std::numeric_limits<std::uint64_t>::max());
    key.set_text(L"Three", L"3");
    key.set_text(L"MinusOne", L"-1");
    key.set_text(L"Padded", L" +12\t", REG_EXPAND_SZ);
    key.set_text(L"Letters", L"abc");
    key.set_text(L"TwoNumbers", L"3 4");
    key.set_raw(L"BinaryDword", REG_BINARY, {0x04, 0x00, 0x00, 0x00});
    key.set_raw(L"BinaryAscii", REG_BINARY, {'4', '2'});
    key.set_raw(L"BinaryHighByte", REG_BINARY, {'4', 0xB2});
    key.set_multi_text(L"Multi", {L"3"});
    key.set_raw(L"ShortDword", REG_DWORD, {'7'});

    const std::vector<std::pair<std::wstring, std::optional<std::wstring>>> cases = {
        {L"Start", std::nullopt},
        {L"Dword", L"3"},
        {L"AllOnes", L"4294967295"},
        {L"Qword", L"18446744073709551615"},
        {L"Three", L"3"},
        {L"MinusOne", L"-1"},
        {L"Padded", L"12"},
        {L"Letters", std::nullopt},
        {L"TwoNumbers", std::nullopt},
        {L"BinaryDword", std::nullopt},
        {L"BinaryAscii", L"42"},
        {L"BinaryHighByte", std::nullopt},
        {L"Multi", std::nullopt},
        {L"ShortDword", L"7"},
    };
    for (const auto& [name, expected] : cases) {
        SCOPED_TRACE(::testing::PrintToString(name));
        EXPECT_EQ(text_of(query_dword_safe(key.handle(), name)), expected);
        // Where nothing is read, the caller's default comes back.
        EXPECT_EQ(text_of(query_dword_safe(key.handle(), name, WholeNumber::from_signed(-9))),
                  expected.value_or(L"-9"));
    }
    EXPECT_EQ(text_of(query_dword_safe(nullptr, L"Dword", WholeNumber::from_signed(8))), L"8");
}

TEST(DecodeRegData, SplitsAndCutsRawData) {
    auto decode = [](DWORD type, const std::vector<std::uint8_t>& bytes) {
        return decode_reg_data(type, bytes.data(), bytes.size());
    };
    // An odd trailing byte belongs to no character.
    EXPECT_EQ(decode(REG_SZ, {'a', 0, 'b', 0, 'c'}), RegData(std::wstring(L"ab")));
    EXPECT_EQ(decode(REG_LINK, {'a', 0, 0, 0, 'b', 0}), RegData(std::wstring(L"a")));
    EXPECT_EQ(decode(REG_SZ, {}), RegData(std::wstring()));
    EXPECT_EQ(decode(REG_MULTI_SZ, {'a', 0, 0, 0, 'b', 0}),
              RegData(std::vector<std::wstring>{L"a", L"b"}));
    EXPECT_EQ(decode(REG_MULTI_SZ, {'a', 0, 0, 0, 0, 0, 'b', 0, 0, 0}),
              RegData(std::vector<std::wstring>{L"a"}));
    EXPECT_EQ(decode(REG_MULTI_SZ, {}), RegData(std::vector<std::wstring>{}));
    EXPECT_EQ(decode(REG_DWORD, {0x78, 0x56, 0x34, 0x12}), RegData(std::uint32_t{0x12345678}));
    // Windows reads no big-endian DWORD as a number where it matters (Start): raw bytes.
    EXPECT_EQ(decode(REG_DWORD_BIG_ENDIAN, {0x12, 0x34, 0x56, 0x78}),
              RegData(std::vector<std::uint8_t>{0x12, 0x34, 0x56, 0x78}));
    EXPECT_EQ(decode(REG_QWORD, {1, 2, 3, 4, 5, 6, 7, 8}),
              RegData(std::uint64_t{0x0807060504030201}));
    EXPECT_EQ(decode(REG_QWORD, {1, 2, 3, 4}), RegData(std::vector<std::uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(decode(REG_DWORD, {1, 2, 3, 4, 5}),
              RegData(std::vector<std::uint8_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(decode(0x7777, {9}), RegData(std::vector<std::uint8_t>{9}));
}

TEST(ThrowSystemError, JoinsNumberAndSystemText) {
    try {
        throw_system_error(ERROR_ACCESS_DENIED);
    } catch (const SystemError& error) {
        const std::wstring text = system_text(ERROR_ACCESS_DENIED);
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(error.code(), 5u);
        EXPECT_EQ(error.message(), L"Error 5: " + text);
    }
}

TEST(ThrowSystemError, CodeWithoutSystemTextGivesTheNumberAlone) {
    const LONG code = 0x7FFF0000;
    ASSERT_TRUE(system_text(static_cast<DWORD>(code)).empty());
    try {
        throw_system_error(code);
    } catch (const SystemError& error) {
        EXPECT_EQ(error.code(), static_cast<unsigned long>(code));
        EXPECT_EQ(error.message(), L"Error 2147418112");
    }
}

TEST(UniqueHkey, ClosesItsKeyOnReset) {
    TestKey key = TestKey::under_current_user(L"Handles");
    key.set_dword(L"Start", 1);
    unique_hkey first = open_registry_key(HKEY_CURRENT_USER, key.subkey(), KEY_QUERY_VALUE);
    const HKEY raw = first.get();
    ASSERT_NE(raw, nullptr);
    unique_hkey second = std::move(first);
    EXPECT_FALSE(first);
    EXPECT_EQ(second.get(), raw);
    EXPECT_EQ(RegQueryValueExW(raw, L"Start", nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    second.reset();
    EXPECT_FALSE(second);
    EXPECT_EQ(RegQueryValueExW(raw, L"Start", nullptr, nullptr, nullptr, nullptr),
              ERROR_INVALID_HANDLE);
}

TEST(RootKeyHandle, MapsEveryRoot) {
    EXPECT_EQ(root_key_handle(RegistryRoot::LocalMachine), HKEY_LOCAL_MACHINE);
    EXPECT_EQ(root_key_handle(RegistryRoot::CurrentUser), HKEY_CURRENT_USER);
    EXPECT_EQ(root_key_handle(RegistryRoot::ClassesRoot), HKEY_CLASSES_ROOT);
    EXPECT_EQ(root_key_handle(RegistryRoot::Users), HKEY_USERS);
    EXPECT_EQ(root_key_handle(RegistryRoot::CurrentConfig), HKEY_CURRENT_CONFIG);
}

} // namespace
