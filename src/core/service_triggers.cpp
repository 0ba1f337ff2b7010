#include "core/service_triggers.h"

#include "text/registry_name.h"

#include <algorithm>
#include <map>

namespace {

namespace layout = trigger_info_layout;

// dwTriggerType and dwAction (Microsoft Learn, "SERVICE_TRIGGER structure").
constexpr std::uint32_t DEVICE_INTERFACE_ARRIVAL = 1;
constexpr std::uint32_t IP_ADDRESS_AVAILABILITY = 2;
constexpr std::uint32_t DOMAIN_JOIN = 3;
constexpr std::uint32_t FIREWALL_PORT_EVENT = 4;
constexpr std::uint32_t GROUP_POLICY = 5;
constexpr std::uint32_t NETWORK_ENDPOINT = 6;
// Not described on that page: the names of winsvc.h's constants
// SERVICE_TRIGGER_TYPE_CUSTOM_SYSTEM_STATE_CHANGE and
// SERVICE_TRIGGER_TYPE_AGGREGATE (Microsoft's Windows API metadata, the
// "windows" crate's Win32::System::Services). Windows 10's own keys use both.
constexpr std::uint32_t CUSTOM_SYSTEM_STATE_CHANGE = 7;
constexpr std::uint32_t CUSTOM = 20;
constexpr std::uint32_t AGGREGATE = 30;
constexpr std::uint32_t ACTION_START = 1;
constexpr std::uint32_t ACTION_STOP = 2;

// dwDataType (Microsoft Learn, "SERVICE_TRIGGER_SPECIFIC_DATA_ITEM structure").
constexpr std::uint32_t DATA_BINARY = 1;
constexpr std::uint32_t DATA_STRING = 2;
constexpr std::uint32_t DATA_LEVEL = 3;       // a byte
constexpr std::uint32_t DATA_KEYWORD_ANY = 4; // a 64-bit unsigned integer
constexpr std::uint32_t DATA_KEYWORD_ALL = 5;

constexpr std::size_t GUID_SIZE = 16;
const std::wstring NONE_TEXT = L"(none)";

struct NamedGuid {
    TriggerGuid bytes;
    const wchar_t* name;
};

// The subtype GUIDs the SERVICE_TRIGGER page names (Microsoft Learn,
// "SERVICE_TRIGGER structure", pTriggerSubtype), and device interface
// classes with a page of their own (Microsoft Learn, "GUID_DEVINTERFACE_DISK"
// as the SERVICE_TRIGGER page's own example, "GUID_DEVINTERFACE_HID",
// "GUID_BTHPORT_DEVICE_INTERFACE"), as bytes in memory order.
const NamedGuid KNOWN_GUIDS[] = {
    {{0xde, 0xf2, 0x27, 0x4f, 0xe2, 0x14, 0x0b, 0x43, 0xa5, 0x49, 0x7c, 0xd4, 0x8c, 0xbc, 0x82,
      0x45},
     L"NETWORK_MANAGER_FIRST_IP_ADDRESS_ARRIVAL_GUID"},
    {{0x2a, 0xa6, 0x4b, 0xcc, 0x2e, 0x16, 0x48, 0x46, 0x84, 0x7a, 0xb6, 0xbd, 0xf9, 0x93, 0xe3,
      0x35},
     L"NETWORK_MANAGER_LAST_IP_ADDRESS_REMOVAL_GUID"},
    {{0xba, 0x0a, 0xe2, 0x1c, 0x51, 0x98, 0x21, 0x44, 0x94, 0x30, 0x1d, 0xde, 0xb7, 0x66, 0xe8,
      0x09},
     L"DOMAIN_JOIN_GUID"},
    {{0x6e, 0x51, 0xaf, 0xdd, 0xc2, 0x58, 0x66, 0x48, 0x95, 0x74, 0xc3, 0xb6, 0x15, 0xd4, 0x2e,
      0xa1},
     L"DOMAIN_LEAVE_GUID"},
    {{0x07, 0x9e, 0x56, 0xb7, 0x21, 0x84, 0xe0, 0x4e, 0xad, 0x10, 0x86, 0x91, 0x5a, 0xfd, 0xad,
      0x09},
     L"FIREWALL_PORT_OPEN_GUID"},
    {{0x38, 0xed, 0x44, 0xa1, 0x12, 0x8e, 0xe4, 0x4d, 0x9d, 0x96, 0xe6, 0x47, 0x40, 0xb1, 0xa5,
      0x24},
     L"FIREWALL_PORT_CLOSE_GUID"},
    {{0xe6, 0xca, 0x9f, 0x65, 0xdb, 0x5b, 0xa9, 0x4d, 0xb1, 0xff, 0xca, 0x2a, 0x17, 0x8d, 0x46,
      0xe0},
     L"MACHINE_POLICY_PRESENT_GUID"},
    {{0xc8, 0x46, 0xfb, 0x54, 0x89, 0xf0, 0x4c, 0x46, 0xb1, 0xfd, 0x59, 0xd1, 0xb6, 0x2c, 0x3b,
      0x50},
     L"USER_POLICY_PRESENT_GUID"},
    {{0x67, 0xd1, 0x90, 0xbc, 0x70, 0x94, 0x39, 0x41, 0xa9, 0xba, 0xbe, 0x0b, 0xbb, 0xf5, 0xb7,
      0x4d},
     L"RPC_INTERFACE_EVENT_GUID"},
    {{0x31, 0xd1, 0x81, 0x1f, 0xac, 0x3f, 0x37, 0x45, 0x9e, 0x0c, 0x7e, 0x7b, 0x0c, 0x2f, 0x4b,
      0x55},
     L"NAMED_PIPE_EVENT_GUID"},
    {{0x07, 0x63, 0xf5, 0x53, 0xbf, 0xb6, 0xd0, 0x11, 0x94, 0xf2, 0x00, 0xa0, 0xc9, 0x1e, 0xfb,
      0x8b},
     L"GUID_DEVINTERFACE_DISK"},
    {{0xb2, 0x55, 0x1e, 0x4d, 0x6f, 0xf1, 0xcf, 0x11, 0x88, 0xcb, 0x00, 0x11, 0x11, 0x00, 0x00,
      0x30},
     L"GUID_DEVINTERFACE_HID"},
    {{0x2a, 0x30, 0x50, 0x08, 0x44, 0xb3, 0xda, 0x4f, 0x9b, 0xe9, 0x90, 0x57, 0x6b, 0x8d, 0x46,
      0xf0},
     L"GUID_BTHPORT_DEVICE_INTERFACE"},
};

std::uint64_t little_endian(const std::uint8_t* bytes, std::size_t size) {
    std::uint64_t number = 0;
    for (std::size_t index = size; index-- > 0;)
        number = number << 8 | bytes[index];
    return number;
}

std::uint32_t dword_at(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return static_cast<std::uint32_t>(little_endian(bytes.data() + at, 4));
}

std::optional<std::uint32_t> dword_of(const StoredValue& value) {
    if (value.type != stored_type::dword || value.bytes.size() != 4)
        return std::nullopt;
    return dword_at(value.bytes, 0);
}

// The N of "DataN" or "DataTypeN" after the prefix; nothing when the rest is
// not a plain decimal number.
std::optional<std::size_t> index_after(std::wstring_view name, std::wstring_view prefix) {
    if (name.size() <= prefix.size() || name.size() > prefix.size() + 4 ||
        !same_registry_name(name.substr(0, prefix.size()), prefix))
        return std::nullopt;
    std::size_t index = 0;
    for (wchar_t digit : name.substr(prefix.size())) {
        if (digit < L'0' || digit > L'9')
            return std::nullopt;
        index = index * 10 + static_cast<std::size_t>(digit - L'0');
    }
    return index;
}

// A range of `size` bytes at the address `pointer` inside the buffer that
// began at `address`: its offset, or nothing when it leaves the buffer.
std::optional<std::size_t> offset_of(std::uint64_t pointer, std::uint64_t size,
                                     std::uint64_t address, std::size_t buffer_size) {
    if (pointer < address)
        return std::nullopt;
    const std::uint64_t offset = pointer - address;
    if (offset > buffer_size || size > buffer_size - offset)
        return std::nullopt;
    return static_cast<std::size_t>(offset);
}

std::uint64_t pointer_at(const std::vector<std::uint8_t>& buffer, std::size_t at) {
    return little_endian(buffer.data() + at, 8);
}

std::vector<std::uint8_t> bytes_at(const std::vector<std::uint8_t>& buffer, std::size_t at,
                                   std::size_t size) {
    return {buffer.begin() + static_cast<std::ptrdiff_t>(at),
            buffer.begin() + static_cast<std::ptrdiff_t>(at + size)};
}

std::optional<TriggerDataItem> item_from_buffer(const std::vector<std::uint8_t>& buffer,
                                                std::size_t at, std::uint64_t address) {
    TriggerDataItem item{dword_at(buffer, at), {}};
    const std::uint32_t size = dword_at(buffer, at + 4);
    const std::uint64_t data = pointer_at(buffer, at + layout::item_data_at);
    if (size == 0)
        return item;
    const std::optional<std::size_t> offset = offset_of(data, size, address, buffer.size());
    if (!offset)
        return std::nullopt;
    item.bytes = bytes_at(buffer, *offset, size);
    return item;
}

std::optional<ServiceTrigger> trigger_from_buffer(const std::vector<std::uint8_t>& buffer,
                                                  std::size_t at, std::uint64_t address) {
    ServiceTrigger trigger{dword_at(buffer, at), dword_at(buffer, at + 4), {}, {}};
    if (const std::uint64_t subtype = pointer_at(buffer, at + layout::trigger_subtype_at)) {
        const std::optional<std::size_t> offset =
            offset_of(subtype, GUID_SIZE, address, buffer.size());
        if (!offset)
            return std::nullopt;
        trigger.subtype = bytes_at(buffer, *offset, GUID_SIZE);
    }
    const std::uint32_t count = dword_at(buffer, at + layout::trigger_count_at);
    if (count == 0)
        return trigger;
    const std::optional<std::size_t> items =
        offset_of(pointer_at(buffer, at + layout::trigger_items_at),
                  std::uint64_t{count} * layout::item_size, address, buffer.size());
    if (!items)
        return std::nullopt;
    for (std::size_t index = 0; index < count; ++index) {
        std::optional<TriggerDataItem> item =
            item_from_buffer(buffer, *items + index * layout::item_size, address);
        if (!item)
            return std::nullopt;
        trigger.data.push_back(std::move(*item));
    }
    return trigger;
}

std::wstring hex_digits(std::uint64_t number, int digits) {
    constexpr wchar_t DIGITS[] = L"0123456789abcdef";
    std::wstring text(static_cast<std::size_t>(digits), L'0');
    for (int index = digits - 1; index >= 0; --index, number >>= 4)
        text[static_cast<std::size_t>(index)] = DIGITS[number & 0xF];
    return text;
}

std::wstring upper(std::wstring text) {
    for (wchar_t& letter : text)
        if (letter >= L'a' && letter <= L'f')
            letter = static_cast<wchar_t>(letter - L'a' + L'A');
    return text;
}

std::wstring quoted_list(const std::vector<std::wstring>& items) {
    std::wstring text;
    for (const std::wstring& item : items)
        text += (text.empty() ? L"\"" : L", \"") + item + L"\"";
    return text;
}

std::wstring strings_text(const std::vector<std::uint8_t>& bytes) {
    const std::optional<std::vector<std::wstring>> strings = trigger_data_strings(bytes);
    if (!strings)
        return L"String of an odd " + std::to_wstring(bytes.size()) + L" bytes: " +
               trigger_bytes_hex(bytes);
    if (strings->empty())
        return L"String: (empty)";
    if (strings->size() == 1)
        return L"String: " + strings->front();
    return L"Strings: " + quoted_list(*strings);
}

std::wstring number_text(const TriggerDataItem& item, std::size_t size) {
    const std::optional<std::uint64_t> number = trigger_data_number(item);
    const std::wstring name = item.data_type == DATA_LEVEL         ? L"Level"
                              : item.data_type == DATA_KEYWORD_ANY ? L"Keyword (any)"
                                                                   : L"Keyword (all)";
    if (!number)
        return name + L" of " + std::to_wstring(item.bytes.size()) + L" bytes instead of " +
               std::to_wstring(size) + L": " + trigger_bytes_hex(item.bytes);
    if (item.data_type == DATA_LEVEL)
        return name + L": " + std::to_wstring(*number);
    return name + L": 0x" + upper(hex_digits(*number, 16));
}

} // namespace

ServiceTrigger trigger_from_subkey_values(const std::vector<NamedStoredValue>& values) {
    ServiceTrigger trigger;
    std::map<std::size_t, std::vector<std::uint8_t>> data;
    std::map<std::size_t, std::uint32_t> types;
    for (const NamedStoredValue& value : values) {
        if (same_registry_name(value.name, L"Type"))
            trigger.type = dword_of(value.value).value_or(0);
        else if (same_registry_name(value.name, L"Action"))
            trigger.action = dword_of(value.value).value_or(0);
        else if (same_registry_name(value.name, L"GUID"))
            trigger.subtype = value.value.bytes;
        else if (std::optional<std::size_t> index = index_after(value.name, L"DataType"))
            types[*index] = dword_of(value.value).value_or(0);
        else if (std::optional<std::size_t> item = index_after(value.name, L"Data"))
            data[*item] = value.value.bytes;
    }
    for (auto& [index, bytes] : data) {
        const auto type = types.find(index);
        trigger.data.push_back({type == types.end() ? 0 : type->second, std::move(bytes)});
    }
    return trigger;
}

void sort_trigger_subkey_names(std::vector<std::wstring>& names) {
    const auto number = [](const std::wstring& name) -> std::optional<std::uint64_t> {
        if (name.empty() || name.size() > 9)
            return std::nullopt;
        std::uint64_t value = 0;
        for (wchar_t digit : name) {
            if (digit < L'0' || digit > L'9')
                return std::nullopt;
            value = value * 10 + static_cast<std::uint64_t>(digit - L'0');
        }
        return value;
    };
    std::stable_sort(names.begin(), names.end(),
                     [&](const std::wstring& left, const std::wstring& right) {
                         const std::optional<std::uint64_t> a = number(left);
                         const std::optional<std::uint64_t> b = number(right);
                         if (a && b)
                             return *a < *b;
                         if (a || b)
                             return a.has_value();
                         return left < right;
                     });
}

std::optional<std::vector<ServiceTrigger>>
triggers_from_info_buffer(const std::vector<std::uint8_t>& buffer, std::uint64_t address) {
    if (buffer.size() < layout::info_size)
        return std::nullopt;
    const std::uint32_t count = dword_at(buffer, 0);
    std::vector<ServiceTrigger> triggers;
    if (count == 0)
        return triggers;
    const std::optional<std::size_t> first =
        offset_of(pointer_at(buffer, layout::info_triggers_at),
                  std::uint64_t{count} * layout::trigger_size, address, buffer.size());
    if (!first)
        return std::nullopt;
    for (std::size_t index = 0; index < count; ++index) {
        std::optional<ServiceTrigger> trigger =
            trigger_from_buffer(buffer, *first + index * layout::trigger_size, address);
        if (!trigger)
            return std::nullopt;
        triggers.push_back(std::move(*trigger));
    }
    return triggers;
}

std::wstring trigger_type_name(std::uint32_t type) {
    switch (type) {
    case DEVICE_INTERFACE_ARRIVAL:
        return L"Device interface arrival";
    case IP_ADDRESS_AVAILABILITY:
        return L"IP address availability";
    case DOMAIN_JOIN:
        return L"Domain join";
    case FIREWALL_PORT_EVENT:
        return L"Firewall port event";
    case GROUP_POLICY:
        return L"Group policy";
    case NETWORK_ENDPOINT:
        return L"Network endpoint";
    case CUSTOM_SYSTEM_STATE_CHANGE:
        return L"Custom system state change";
    case CUSTOM:
        return L"Custom";
    case AGGREGATE:
        return L"Aggregate";
    default:
        return L"Type " + std::to_wstring(type);
    }
}

std::wstring trigger_action_name(std::uint32_t action) {
    switch (action) {
    case ACTION_START:
        return L"Start";
    case ACTION_STOP:
        return L"Stop";
    default:
        return L"Action " + std::to_wstring(action);
    }
}

std::wstring guid_text(const TriggerGuid& guid) {
    std::wstring text = L"{" + hex_digits(little_endian(guid.data(), 4), 8) + L"-" +
                        hex_digits(little_endian(guid.data() + 4, 2), 4) + L"-" +
                        hex_digits(little_endian(guid.data() + 6, 2), 4) + L"-";
    for (std::size_t index = 8; index < GUID_SIZE; ++index) {
        if (index == 10)
            text += L"-";
        text += hex_digits(guid[index], 2);
    }
    return text + L"}";
}

std::optional<std::wstring> known_subtype_name(const TriggerGuid& guid) {
    for (const NamedGuid& known : KNOWN_GUIDS)
        if (known.bytes == guid)
            return known.name;
    return std::nullopt;
}

std::wstring trigger_subtype_text(const std::vector<std::uint8_t>& subtype) {
    if (subtype.empty())
        return NONE_TEXT;
    if (subtype.size() != GUID_SIZE)
        return L"Not a GUID (" + std::to_wstring(subtype.size()) + L" bytes): " +
               trigger_bytes_hex(subtype);
    TriggerGuid guid{};
    std::copy(subtype.begin(), subtype.end(), guid.begin());
    const std::optional<std::wstring> name = known_subtype_name(guid);
    return name ? *name + L" " + guid_text(guid) : guid_text(guid);
}

std::wstring trigger_data_type_name(std::uint32_t data_type) {
    switch (data_type) {
    case DATA_BINARY:
        return L"Binary";
    case DATA_STRING:
        return L"String";
    case DATA_LEVEL:
        return L"Level";
    case DATA_KEYWORD_ANY:
        return L"KeywordAny";
    case DATA_KEYWORD_ALL:
        return L"KeywordAll";
    default:
        return L"DataType " + std::to_wstring(data_type);
    }
}

std::optional<std::vector<std::wstring>>
trigger_data_strings(const std::vector<std::uint8_t>& bytes) {
    if (bytes.size() % 2 != 0)
        return std::nullopt;
    std::vector<std::wstring> strings(1);
    for (std::size_t at = 0; at < bytes.size(); at += 2) {
        const auto unit = static_cast<wchar_t>(bytes[at] | bytes[at + 1] << 8);
        if (unit == L'\0')
            strings.emplace_back();
        else
            strings.back().push_back(unit);
    }
    // The last NUL ends the last string and an empty string ends the list;
    // an empty string between two others is kept, as data.
    while (!strings.empty() && strings.back().empty())
        strings.pop_back();
    return strings;
}

std::optional<std::uint64_t> trigger_data_number(const TriggerDataItem& item) {
    const std::size_t size =
        item.data_type == DATA_LEVEL                                               ? 1
        : item.data_type == DATA_KEYWORD_ANY || item.data_type == DATA_KEYWORD_ALL ? 8
                                                                                   : 0;
    if (size == 0 || item.bytes.size() != size)
        return std::nullopt;
    return little_endian(item.bytes.data(), size);
}

std::wstring trigger_data_text(const TriggerDataItem& item) {
    switch (item.data_type) {
    case DATA_BINARY:
        return L"Binary: " + trigger_bytes_hex(item.bytes);
    case DATA_STRING:
        return strings_text(item.bytes);
    case DATA_LEVEL:
        return number_text(item, 1);
    case DATA_KEYWORD_ANY:
    case DATA_KEYWORD_ALL:
        return number_text(item, 8);
    default:
        return L"Data of type " + std::to_wstring(item.data_type) + L": " +
               trigger_bytes_hex(item.bytes);
    }
}

std::wstring trigger_bytes_hex(const std::vector<std::uint8_t>& bytes) {
    if (bytes.empty())
        return L"(empty)";
    std::wstring text;
    for (std::uint8_t byte : bytes)
        text += (text.empty() ? L"" : L" ") + upper(hex_digits(byte, 2));
    return text;
}
