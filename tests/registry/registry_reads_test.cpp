// A batch reads each key through one handle for the length of its command,
// and one registry call per value: the answers stay those of a fresh read by
// path, whatever happens to the key meanwhile and whatever size a value has.
#include "system/kept_registry_keys.h"
#include "system/raw_value.h"
#include "system/registry_access.h"
#include "system/system_error.h"
#include "support/registry_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

const std::wstring KEY = L"Software\\DorvanelKeptKeys";

std::vector<std::uint8_t> bytes_of(size_t size) {
    std::vector<std::uint8_t> bytes(size);
    for (size_t index = 0; index < size; ++index)
        bytes[index] = static_cast<std::uint8_t>(index * 7 + 1);
    return bytes;
}

// Sizes around the first buffer a read tries, and far beyond it, each read
// alone and in a walk of the key, to the byte.
TEST(RegistryReads, EveryValueSizeIsReadExactlyInOneWalkAndAlone) {
    const TestKey key(HKEY_CURRENT_USER, KEY);
    const struct {
        const wchar_t* name;
        DWORD type;
        size_t size;
    } cases[] = {
        {L"Empty", REG_BINARY, 0},
        {L"EmptySz", REG_SZ, 0},
        {L"OddSz", REG_SZ, 7},
        {L"JustFits", REG_BINARY, 1024},
        {L"OneOver", REG_BINARY, 1025},
        {L"Large", REG_BINARY, 70000},
        {L"LargeOdd", REG_EXPAND_SZ, 4097},
    };
    for (const auto& test : cases)
        key.set_raw(test.name, test.type, bytes_of(test.size));
    // Beside them, a name longer than most, with data larger than most.
    const std::wstring long_name(3000, L'n');
    key.set_raw(long_name, REG_BINARY, bytes_of(2000));
    const std::vector<NamedRawValue> walk = read_all_raw_values(key.path(), PathEnds::exact);
    ASSERT_EQ(walk.size(), std::size(cases) + 1);
    const auto long_one = std::find_if(walk.begin(), walk.end(), [&](const NamedRawValue& value) {
        return value.name == long_name;
    });
    ASSERT_NE(long_one, walk.end()) << "the walk missed the value of the long name";
    EXPECT_EQ(long_one->value, (StoredValue{REG_BINARY, bytes_of(2000)}));
    for (const auto& test : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(test.name)));
        const StoredValue expected{test.type, bytes_of(test.size)};
        const auto walked = std::find_if(walk.begin(), walk.end(), [&](const NamedRawValue& value) {
            return value.name == test.name;
        });
        ASSERT_NE(walked, walk.end()) << "the walk missed the value";
        EXPECT_EQ(walked->value, expected) << "the walk read other bytes";
        EXPECT_EQ(read_raw_value(key.path(), test.name, PathEnds::exact), expected)
            << "the read alone gave other bytes";
    }
    EXPECT_EQ(read_raw_value(key.path(), L"Missing", PathEnds::exact), std::nullopt);
}

class KeptRegistryKeysTest : public testing::Test {
  protected:
    std::optional<StoredValue> read(const wchar_t* name) {
        return kept_.read_value(HKEY_CURRENT_USER, KEY, name);
    }
    KeptRegistryKeys kept_;
};

TEST_F(KeptRegistryKeysTest, ACommandOpensEachKeyOnceAndEachReadAloneOpensItAgain) {
    const TestKey key(HKEY_CURRENT_USER, KEY);
    key.set_dword(L"Start", 3);
    {
        const KeptRegistryKeys::Hold hold = kept_.hold();
        EXPECT_EQ(read(L"Start"), (StoredValue{REG_DWORD, {3, 0, 0, 0}}));
        key.set_dword(L"Start", 4);
        EXPECT_EQ(read(L"Start"), (StoredValue{REG_DWORD, {4, 0, 0, 0}}))
            << "the kept key shows what the key holds now";
        EXPECT_EQ(read(L"Missing"), std::nullopt);
        const auto values = kept_.values_if_readable(HKEY_CURRENT_USER, KEY);
        ASSERT_TRUE(values);
        EXPECT_EQ(values->size(), 1u);
        EXPECT_EQ(kept_.opens(), 1u);
    }
    read(L"Start");
    read(L"Start");
    EXPECT_EQ(kept_.opens(), 3u) << "outside a command every read opens the key for itself";
}

// A key removed, or removed and made again by another hand, while the command
// holds it: each read answers as a read by path would.
TEST_F(KeptRegistryKeysTest, AKeyRemovedOrMadeAgainMeanwhileReadsAsItIsNow) {
    auto key = std::make_unique<TestKey>(HKEY_CURRENT_USER, KEY);
    key->set_dword(L"Start", 3);
    const KeptRegistryKeys::Hold hold = kept_.hold();
    ASSERT_TRUE(read(L"Start"));

    key.reset();
    try {
        read(L"Start");
        ADD_FAILURE() << "a removed key was read";
    } catch (const SystemError& error) {
        EXPECT_EQ(error.code(), static_cast<unsigned long>(ERROR_FILE_NOT_FOUND))
            << "not the answer of a read by path";
    }
    EXPECT_EQ(kept_.values_if_readable(HKEY_CURRENT_USER, KEY), std::nullopt);

    key = std::make_unique<TestKey>(HKEY_CURRENT_USER, KEY);
    key->set_dword(L"Start", 2);
    EXPECT_EQ(read(L"Start"), (StoredValue{REG_DWORD, {2, 0, 0, 0}}));
    key.reset();
    key = std::make_unique<TestKey>(HKEY_CURRENT_USER, KEY);
    key->set_dword(L"Start", 4);
    EXPECT_EQ(read(L"Start"), (StoredValue{REG_DWORD, {4, 0, 0, 0}}))
        << "the key made again was not read";
    const auto values = kept_.values_if_readable(HKEY_CURRENT_USER, KEY);
    ASSERT_TRUE(values);
    ASSERT_EQ(values->size(), 1u);
    EXPECT_EQ(values->front().value, (StoredValue{REG_DWORD, {4, 0, 0, 0}}));
}

} // namespace
