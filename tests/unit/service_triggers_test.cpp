// A service's triggers decoded from Windows 10's own TriggerInfo subkeys and
// from the manager's SERVICE_TRIGGER_INFO buffer, and put into words.
#include "console_text/trigger_json.h"
#include "core/service_details.h"
#include "core/service_triggers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

// The bytes of a .reg "hex:" line's data, "35,00,33,00".
std::vector<std::uint8_t> hex(const std::string& text) {
    std::vector<std::uint8_t> bytes;
    for (size_t at = 0; at < text.size(); at += 3)
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(text.substr(at, 2), nullptr, 16)));
    return bytes;
}

NamedStoredValue dword(const std::wstring& name, std::uint32_t number) {
    return {name, dword_value(number)};
}

NamedStoredValue binary(const std::wstring& name, const std::string& text) {
    return {name, StoredValue{stored_type::binary, hex(text)}};
}

std::vector<std::uint8_t> utf16(const std::wstring& text) {
    std::vector<std::uint8_t> bytes;
    for (wchar_t c : text) {
        bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    return bytes;
}

// What Properties and get-service show of one trigger: its rows' values.
std::vector<std::wstring> shown(const ServiceTrigger& trigger) {
    std::vector<std::wstring> texts{trigger_action_name(trigger.action) + L": " +
                                        trigger_type_name(trigger.type),
                                    trigger_subtype_text(trigger.subtype)};
    for (const TriggerDataItem& item : trigger.data)
        texts.push_back(trigger_data_text(item));
    return texts;
}

struct SubkeyCase {
    const char* key; // the fixture's key, under Services
    std::vector<NamedStoredValue> values;
    std::vector<std::wstring> expected;
};

// Values exactly as win10-services.reg holds them.
TEST(ServiceTriggers, DecodesWindowsOwnTriggerInfoSubkeys) {
    const SubkeyCase cases[] = {
        {"bthserv\\TriggerInfo\\0",
         {dword(L"Type", 1), dword(L"Action", 1),
          binary(L"GUID", "2a,30,50,08,44,b3,da,4f,9b,e9,90,57,6b,8d,46,f0")},
         {L"Start: Device interface arrival",
          L"GUID_BTHPORT_DEVICE_INTERFACE {0850302a-b344-4fda-9be9-90576b8d46f0}"}},
        {"lmhosts\\TriggerInfo\\1",
         {dword(L"Type", 2), dword(L"Action", 2),
          binary(L"GUID", "2a,a6,4b,cc,2e,16,48,46,84,7a,b6,bd,f9,93,e3,35")},
         {L"Stop: IP address availability",
          L"NETWORK_MANAGER_LAST_IP_ADDRESS_REMOVAL_GUID {cc4ba62a-162e-4648-847a-b6bdf993e335}"}},
        {"W32Time\\TriggerInfo\\0",
         {dword(L"Type", 3), dword(L"Action", 1),
          binary(L"GUID", "ba,0a,e2,1c,51,98,21,44,94,30,1d,de,b7,66,e8,09")},
         {L"Start: Domain join", L"DOMAIN_JOIN_GUID {1ce20aba-9851-4421-9430-1ddeb766e809}"}},
        {"Dnscache\\TriggerInfo\\0",
         {dword(L"Type", 4), dword(L"Action", 1),
          binary(L"GUID", "07,9e,56,b7,21,84,e0,4e,ad,10,86,91,5a,fd,ad,09"),
          binary(L"Data0", "35,00,33,00,35,00,35,00,00,00,55,00,44,00,50,00,00,00,00,00"),
          dword(L"DataType0", 2)},
         {L"Start: Firewall port event",
          L"FIREWALL_PORT_OPEN_GUID {b7569e07-8421-4ee0-ad10-86915afdad09}",
          L"Strings: \"5355\", \"UDP\""}},
        // wuauserv writes its subtype's name as "Guid".
        {"wuauserv\\TriggerInfo\\1",
         {dword(L"Type", 5), dword(L"Action", 1),
          binary(L"Guid", "c8,46,fb,54,89,f0,4c,46,b1,fd,59,d1,b6,2c,3b,50")},
         {L"Start: Group policy",
          L"USER_POLICY_PRESENT_GUID {54fb46c8-f089-464c-b1fd-59d1b62c3b50}"}},
        {"DeviceAssociationService\\TriggerInfo\\0",
         {dword(L"Type", 6), dword(L"Action", 1),
          binary(L"GUID", "67,d1,90,bc,70,94,39,41,a9,ba,be,0b,bb,f5,b7,4d"),
          binary(L"Data0", "62,00,64,00,38,00,34,00,63,00,64,00,38,00,36,00,2d,00,39,00,38,00,"
                           "32,00,35,00,2d,00,34,00,33,00,37,00,36,00,2d,00,38,00,31,00,33,00,"
                           "64,00,2d,00,33,00,33,00,34,00,63,00,35,00,34,00,33,00,66,00,38,00,"
                           "39,00,62,00,31,00,00,00"),
          dword(L"DataType0", 2)},
         {L"Start: Network endpoint",
          L"RPC_INTERFACE_EVENT_GUID {bc90d167-9470-4139-a9ba-be0bbbf5b74d}",
          L"String: bd84cd86-9825-4376-813d-334c543f89b1"}},
        {"BDESVC\\TriggerInfo\\0",
         {dword(L"Type", 7), dword(L"Action", 1),
          binary(L"GUID", "16,28,7a,2d,5e,0c,fc,45,9c,e7,57,0e,5e,cd,e9,c9"),
          binary(L"Data0", "75,30,bc,a3,2b,18,83,41"), dword(L"DataType0", 1)},
         {L"Start: Custom system state change", L"{2d7a2816-0c5e-45fc-9ce7-570e5ecde9c9}",
          L"Binary: 75 30 BC A3 2B 18 83 41"}},
        {"WPDBusEnum\\TriggerInfo\\5",
         {dword(L"Type", 20), dword(L"Action", 1),
          binary(L"GUID", "37,e0,9f,19,82,2b,a9,40,82,ac,e1,d4,6c,79,2b,99"),
          binary(L"Data0", "01,00,00,00,00,00,00,00"), dword(L"DataType0", 4)},
         {L"Start: Custom", L"{199fe037-2b82-40a9-82ac-e1d46c792b99}",
          L"Keyword (any): 0x0000000000000001"}},
        {"CDPSvc\\TriggerInfo\\0",
         {dword(L"Type", 30), dword(L"Action", 1),
          binary(L"GUID", "1e,ff,86,a0,dc,d6,f7,45,b3,e4,6c,d5,c9,fd,d6,d7")},
         {L"Start: Aggregate", L"{a086ff1e-d6dc-45f7-b3e4-6cd5c9fdd6d7}"}},
        // Items by their number, whatever order the values come in.
        {"TabletInputService\\TriggerInfo\\0 (two of its items, listed backwards)",
         {dword(L"DataType1", 2),
          binary(L"Data1", "48,00,49,00,44,00,5f,00,44,00,45,00,56,00,49,00,43,00,45,00,5f,00,"
                           "55,00,50,00,3a,00,30,00,30,00,30,00,44,00,5f,00,55,00,3a,00,30,00,"
                           "30,00,30,00,32,00,00,00"),
          dword(L"Type", 1), dword(L"Action", 1),
          binary(L"GUID", "b2,55,1e,4d,6f,f1,cf,11,88,cb,00,11,11,00,00,30"),
          binary(L"Data0", "48,00,49,00,44,00,5f,00,44,00,45,00,56,00,49,00,43,00,45,00,5f,00,"
                           "55,00,50,00,3a,00,30,00,30,00,30,00,44,00,5f,00,55,00,3a,00,30,00,"
                           "30,00,30,00,31,00,00,00"),
          dword(L"DataType0", 2)},
         {L"Start: Device interface arrival",
          L"GUID_DEVINTERFACE_HID {4d1e55b2-f16f-11cf-88cb-001111000030}",
          L"String: HID_DEVICE_UP:000D_U:0001", L"String: HID_DEVICE_UP:000D_U:0002"}},
        // Garbled subkeys: shown as what they are, never as something else.
        {"no values at all", {}, {L"Action 0: Type 0", L"(none)"}},
        {"a Type that is text, a GUID of 15 bytes, Data without DataType, DataType without Data",
         {{L"Type", StoredValue{stored_type::sz, utf16(std::wstring(L"1\0", 2))}},
          dword(L"Action", 9),
          binary(L"GUID", "01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f"),
          binary(L"Data3", "aa,bb"),
          dword(L"DataType4", 2),
          binary(L"DataX", "cc")},
         {L"Action 9: Type 0",
          L"Not a GUID (15 bytes): 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F",
          L"Data of type 0: AA BB"}},
    };
    for (const SubkeyCase& one : cases)
        EXPECT_EQ(shown(trigger_from_subkey_values(one.values)), one.expected) << one.key;
}

TEST(ServiceTriggers, SubkeysAreReadInTheOrderOfTheirNumbers) {
    std::vector<std::wstring> names = {L"10", L"2", L"0", L"x", L"1", L"01a", L"11"};
    sort_trigger_subkey_names(names);
    EXPECT_EQ(names, (std::vector<std::wstring>{L"0", L"1", L"2", L"10", L"11", L"01a", L"x"}));
}

// Each data type decoded by its type; bytes that do not fit their type are
// shown in hex and said to be wrong.
TEST(ServiceTriggers, DataItemsAreDecodedByTheirTypeAndOddOnesShownAsBytes) {
    struct Case {
        TriggerDataItem item;
        std::wstring expected;
    };
    const Case cases[] = {
        {{1, hex("00,ff,10")}, L"Binary: 00 FF 10"},
        {{1, {}}, L"Binary: (empty)"},
        {{2, utf16(std::wstring(L"USBSTOR\\GenDisk\0", 16))}, L"String: USBSTOR\\GenDisk"},
        {{2, utf16(L"no terminating NUL")}, L"String: no terminating NUL"},
        {{2, utf16(std::wstring(L"5001\0UDP\0%ProgramFiles%\\My.exe\0MyService\0\0", 40))},
         L"Strings: \"5001\", \"UDP\", \"%ProgramFiles%\\My.exe\", \"MyService\""},
        {{2, utf16(std::wstring(L"a\0\0b\0\0", 6))}, L"Strings: \"a\", \"\", \"b\""},
        {{2, utf16(std::wstring(L"\0\0", 2))}, L"String: (empty)"},
        {{2, {}}, L"String: (empty)"},
        {{2, hex("41,00,42")}, L"String of an odd 3 bytes: 41 00 42"},
        {{3, hex("04")}, L"Level: 4"},
        {{3, hex("04,00")}, L"Level of 2 bytes instead of 1: 04 00"},
        {{3, {}}, L"Level of 0 bytes instead of 1: (empty)"},
        {{4, hex("10,00,00,00,00,00,00,80")}, L"Keyword (any): 0x8000000000000010"},
        {{5, hex("ff,ff,ff,ff,ff,ff,ff,ff")}, L"Keyword (all): 0xFFFFFFFFFFFFFFFF"},
        {{5, hex("01,02,03,04,05,06,07")},
         L"Keyword (all) of 7 bytes instead of 8: 01 02 03 04 05 06 07"},
        {{9, hex("01")}, L"Data of type 9: 01"},
    };
    for (const Case& one : cases)
        EXPECT_EQ(trigger_data_text(one.item), one.expected)
            << one.item.data_type << " " << one.item.bytes.size();
}

// A SERVICE_TRIGGER_INFO buffer as QueryServiceConfig2W lays it out in a
// 64-bit process: the structures, then the GUIDs, items and data they point
// to, every pointer an address inside the buffer.
class InfoBuffer {
  public:
    explicit InfoBuffer(std::uint64_t address) : address_(address) {}

    std::vector<std::uint8_t> bytes;
    std::uint64_t address() const { return address_; }
    std::uint64_t at(size_t offset) const { return address_ + offset; }

    size_t reserve(size_t size) {
        const size_t offset = bytes.size();
        bytes.resize(offset + size, 0);
        return offset;
    }
    void put(size_t offset, std::uint64_t number, size_t size) {
        for (size_t index = 0; index < size; ++index)
            bytes[offset + index] = static_cast<std::uint8_t>(number >> (8 * index));
    }
    size_t append(const std::vector<std::uint8_t>& data) {
        const size_t offset = reserve((data.size() + 7) / 8 * 8);
        std::copy(data.begin(), data.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
        return offset;
    }

    // The whole buffer for these triggers.
    static InfoBuffer of(const std::vector<ServiceTrigger>& triggers, std::uint64_t address) {
        InfoBuffer buffer(address);
        buffer.reserve(24);
        buffer.put(0, triggers.size(), 4);
        const size_t first = buffer.reserve(32 * triggers.size());
        buffer.put(8, triggers.empty() ? 0 : buffer.at(first), 8);
        for (size_t index = 0; index < triggers.size(); ++index) {
            const ServiceTrigger& trigger = triggers[index];
            const size_t here = first + 32 * index;
            buffer.put(here, trigger.type, 4);
            buffer.put(here + 4, trigger.action, 4);
            if (!trigger.subtype.empty())
                buffer.put(here + 8, buffer.at(buffer.append(trigger.subtype)), 8);
            buffer.put(here + 16, trigger.data.size(), 4);
            if (trigger.data.empty())
                continue;
            const size_t items = buffer.reserve(16 * trigger.data.size());
            buffer.put(here + 24, buffer.at(items), 8);
            for (size_t item = 0; item < trigger.data.size(); ++item) {
                buffer.put(items + 16 * item, trigger.data[item].data_type, 4);
                buffer.put(items + 16 * item + 4, trigger.data[item].bytes.size(), 4);
                if (!trigger.data[item].bytes.empty())
                    buffer.put(items + 16 * item + 8,
                               buffer.at(buffer.append(trigger.data[item].bytes)), 8);
            }
        }
        return buffer;
    }

  private:
    std::uint64_t address_;
};

const std::vector<ServiceTrigger> THREE_TRIGGERS = {
    {4,
     1,
     hex("07,9e,56,b7,21,84,e0,4e,ad,10,86,91,5a,fd,ad,09"),
     {{2, utf16(std::wstring(L"5355\0UDP\0\0", 10))}}},
    {3, 2, {}, {}},
    {20,
     1,
     hex("37,e0,9f,19,82,2b,a9,40,82,ac,e1,d4,6c,79,2b,99"),
     {{4, hex("01,00,00,00,00,00,00,00")}, {3, hex("05")}, {1, {}}}},
};

TEST(ServiceTriggers, ReadsTheManagersBufferThroughItsPointers) {
    // A buffer high in a 64-bit address space, so that a decoder that kept
    // 32 bits of a pointer reads outside it.
    const std::uint64_t address = 0x00007FF612340000;
    const InfoBuffer buffer = InfoBuffer::of(THREE_TRIGGERS, address);
    EXPECT_EQ(triggers_from_info_buffer(buffer.bytes, address), THREE_TRIGGERS);

    const std::optional<std::vector<ServiceTrigger>> none =
        triggers_from_info_buffer(InfoBuffer::of({}, address).bytes, address);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
}

TEST(ServiceTriggers, RefusesABufferWhoseCountsOrPointersLeaveIt) {
    const std::uint64_t address = 0x10000;
    const InfoBuffer good = InfoBuffer::of(THREE_TRIGGERS, address);
    struct Case {
        const char* what;
        size_t offset; // where a field is overwritten
        std::uint64_t number;
        size_t size;
    };
    const Case cases[] = {
        {"more triggers than the buffer holds", 0, 100, 4},
        {"the trigger array before the buffer", 8, address - 32, 8},
        {"the trigger array past its end", 8, address + good.bytes.size() - 16, 8},
        {"a subtype pointer outside", 24 + 8, address + good.bytes.size(), 8},
        {"a data item count of 64 Ki", 24 + 32 * 2 + 16, 0x10000, 4},
        {"a null item array with items", 24 + 32 * 2 + 24, 0, 8},
        {"a pointer that wraps around", 24 + 8, 0xFFFFFFFFFFFFFFF8, 8},
    };
    for (const Case& one : cases) {
        InfoBuffer bad = good;
        bad.put(one.offset, one.number, one.size);
        EXPECT_FALSE(triggers_from_info_buffer(bad.bytes, address)) << one.what;
    }
    // An item whose size runs past the end: its cbData field, found through
    // the first trigger's item array.
    InfoBuffer long_item = good;
    size_t items = 0;
    for (size_t index = 0; index < 8; ++index)
        items |= size_t{good.bytes[24 + 24 + index]} << (8 * index);
    long_item.put(items - address + 4, good.bytes.size(), 4);
    EXPECT_FALSE(triggers_from_info_buffer(long_item.bytes, address));

    for (size_t size : {0u, 8u, 23u}) {
        std::vector<std::uint8_t> short_buffer(
            good.bytes.begin(), good.bytes.begin() + static_cast<std::ptrdiff_t>(size));
        EXPECT_FALSE(triggers_from_info_buffer(short_buffer, address)) << size;
    }
}

TEST(ServiceTriggers, PropertiesListEachTriggerAfterTheOtherFacts) {
    ServiceDetails details;
    details.key_name = L"Dnscache";
    const size_t without = service_detail_rows(details).size();
    details.triggers = true;
    details.trigger_list = {THREE_TRIGGERS[0], THREE_TRIGGERS[1]};
    const std::vector<DetailRow> rows = service_detail_rows(details);
    ASSERT_EQ(rows.size(), without + 5);
    const std::vector<DetailRow> expected = {
        {L"Trigger 1", L"Start: Firewall port event"},
        {L"Trigger 1 subtype", L"FIREWALL_PORT_OPEN_GUID {b7569e07-8421-4ee0-ad10-86915afdad09}"},
        {L"Trigger 1 data 1", L"Strings: \"5355\", \"UDP\""},
        {L"Trigger 2", L"Stop: Domain join"},
        {L"Trigger 2 subtype", L"(none)"},
    };
    EXPECT_EQ(std::vector<DetailRow>(rows.end() - 5, rows.end()), expected);
    EXPECT_EQ(rows[without - 1].label, L"Protection");

    details.trigger_list.clear();
    details.trigger_list_unreadable = true;
    EXPECT_EQ(service_detail_rows(details).back(),
              (DetailRow{L"Triggers", L"TriggerInfo cannot be read"}));
}

TEST(ServiceTriggers, JsonGivesEachNumberBesideItsName) {
    EXPECT_EQ(triggers_json({}), "[]");
    EXPECT_EQ(
        triggers_json({THREE_TRIGGERS[0], THREE_TRIGGERS[2]}),
        "[{\"Type\":4,\"TypeName\":\"Firewall port event\",\"Action\":1,\"ActionName\":\"Start\","
        "\"Subtype\":\"{b7569e07-8421-4ee0-ad10-86915afdad09}\","
        "\"SubtypeName\":\"FIREWALL_PORT_OPEN_GUID\","
        "\"SubtypeText\":\"FIREWALL_PORT_OPEN_GUID {b7569e07-8421-4ee0-ad10-86915afdad09}\","
        "\"DataItems\":[{\"DataType\":2,\"DataTypeName\":\"String\","
        "\"Hex\":\"3500330035003500000055004400500000000000\",\"Strings\":[\"5355\",\"UDP\"],"
        "\"Text\":\"Strings: \\\"5355\\\", \\\"UDP\\\"\"}]},"
        "{\"Type\":20,\"TypeName\":\"Custom\",\"Action\":1,\"ActionName\":\"Start\","
        "\"Subtype\":\"{199fe037-2b82-40a9-82ac-e1d46c792b99}\",\"SubtypeName\":null,"
        "\"SubtypeText\":\"{199fe037-2b82-40a9-82ac-e1d46c792b99}\","
        "\"DataItems\":[{\"DataType\":4,\"DataTypeName\":\"KeywordAny\","
        "\"Hex\":\"0100000000000000\",\"Number\":1,\"Text\":\"Keyword (any): 0x0000000000000001\"},"
        "{\"DataType\":3,\"DataTypeName\":\"Level\",\"Hex\":\"05\",\"Number\":5,"
        "\"Text\":\"Level: 5\"},"
        "{\"DataType\":1,\"DataTypeName\":\"Binary\",\"Hex\":\"\",\"Text\":\"Binary: "
        "(empty)\"}]}]");
}

} // namespace
