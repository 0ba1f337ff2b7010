// A service's triggers: the events on which the Service Control Manager
// starts or stops it (Microsoft Learn, "Service Trigger Events"), decoded
// from either place they are read from, and put into words. Pure: the bytes
// come from QueryServiceConfig2W(SERVICE_CONFIG_TRIGGER_INFO) or from the
// service key's TriggerInfo subkeys, read by the computer.
#pragma once

#include "registry_data/value_target.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A GUID's 16 bytes as they lie in memory and in a REG_BINARY value: Data1,
// Data2 and Data3 little-endian, then Data4's eight bytes.
using TriggerGuid = std::array<std::uint8_t, 16>;

// One SERVICE_TRIGGER_SPECIFIC_DATA_ITEM: its dwDataType and its bytes
// (Microsoft Learn, "SERVICE_TRIGGER_SPECIFIC_DATA_ITEM structure").
struct TriggerDataItem {
    std::uint32_t data_type = 0; // 0: the registry named no type for it
    std::vector<std::uint8_t> bytes;
    bool operator==(const TriggerDataItem&) const = default;
};

// One SERVICE_TRIGGER (Microsoft Learn, "SERVICE_TRIGGER structure"). The
// subtype is kept as the bytes found: 16 for a GUID, none when there is no
// subtype, any other count for one that is malformed.
struct ServiceTrigger {
    std::uint32_t type = 0;   // dwTriggerType; 0: not set
    std::uint32_t action = 0; // dwAction: 1 start, 2 stop; 0: not set
    std::vector<std::uint8_t> subtype;
    std::vector<TriggerDataItem> data;
    bool operator==(const ServiceTrigger&) const = default;
};

// One trigger from the values of one TriggerInfo\N subkey. Microsoft
// documents the API, not the subkey: the layout is read from Windows 10's own
// keys. Type and Action are DWORDs; GUID (any case) is the subtype as 16
// bytes of REG_BINARY; DataN holds item N's bytes and DataTypeN its
// dwDataType, N counting from 0. Items follow their number, not the order
// the registry lists the values in; a DataTypeN without its DataN is no item.
ServiceTrigger trigger_from_subkey_values(const std::vector<NamedStoredValue>& values);

// TriggerInfo's subkey names in trigger order: "0", "1", ... "10" by their
// number (the registry lists "10" before "2"), then any name that is no
// number, by name.
void sort_trigger_subkey_names(std::vector<std::wstring>& names);

// The triggers of a SERVICE_TRIGGER_INFO buffer as QueryServiceConfig2W fills
// it in a 64-bit process: the structures first, then what their pointers
// point to, every pointer an address inside the same buffer. `address` is
// where the buffer's first byte lay when it was filled. Nothing when the
// buffer is too short for what its counts say or a pointer leads outside it.
std::optional<std::vector<ServiceTrigger>>
triggers_from_info_buffer(const std::vector<std::uint8_t>& buffer, std::uint64_t address);

// The offsets of that buffer's structures (SERVICE_TRIGGER_INFO,
// SERVICE_TRIGGER, SERVICE_TRIGGER_SPECIFIC_DATA_ITEM with 8-byte pointers,
// each pointer aligned to 8), which the computer checks its own declarations
// against.
namespace trigger_info_layout {
inline constexpr std::size_t info_size = 24;         // cTriggers, pTriggers, pReserved
inline constexpr std::size_t info_triggers_at = 8;   // pTriggers
inline constexpr std::size_t trigger_size = 32;      // dwTriggerType ... pDataItems
inline constexpr std::size_t trigger_subtype_at = 8; // pTriggerSubtype
inline constexpr std::size_t trigger_count_at = 16;  // cDataItems
inline constexpr std::size_t trigger_items_at = 24;  // pDataItems
inline constexpr std::size_t item_size = 16;         // dwDataType, cbData, pData
inline constexpr std::size_t item_data_at = 8;       // pData
} // namespace trigger_info_layout

// dwTriggerType as the SERVICE_TRIGGER page names it: "Device interface
// arrival", "IP address availability", "Domain join", "Firewall port event",
// "Group policy", "Network endpoint", "Custom"; "Type N" otherwise.
std::wstring trigger_type_name(std::uint32_t type);
// "Start", "Stop"; "Action N" otherwise.
std::wstring trigger_action_name(std::uint32_t action);
// "{53f56307-b6bf-11d0-94f2-00a0c91efb8b}", the way Microsoft writes them.
std::wstring guid_text(const TriggerGuid& guid);
// The documented name of a subtype GUID (DOMAIN_JOIN_GUID,
// GUID_DEVINTERFACE_DISK, ...); nothing for one this program does not know.
std::optional<std::wstring> known_subtype_name(const TriggerGuid& guid);
// "RPC_INTERFACE_EVENT_GUID {bc90d167-...}", the GUID alone when it has no
// known name, "(none)" without one, and the bytes in hex when they are not 16.
std::wstring trigger_subtype_text(const std::vector<std::uint8_t>& subtype);

// dwDataType's name: "Binary", "String", "Level", "KeywordAny",
// "KeywordAll"; "DataType N" otherwise.
std::wstring trigger_data_type_name(std::uint32_t data_type);
// The strings of a string item (UTF-16LE, each ended by a NUL, the list ended
// by an empty one); nothing when its byte count is odd.
std::optional<std::vector<std::wstring>>
trigger_data_strings(const std::vector<std::uint8_t>& bytes);
// The number of a level (one byte) or keyword (eight bytes, little-endian)
// item; nothing for any other type or a size that does not fit it.
std::optional<std::uint64_t> trigger_data_number(const TriggerDataItem& item);
// One item decoded by its type: "String: USBSTOR\GenDisk", "Strings: "5001",
// "UDP"", "Binary: 75 30 BC A3", "Level: 4", "Keyword (any):
// 0x0000000000000010". Bytes that do not fit the type are shown in hex with
// what is wrong, never read as something else.
std::wstring trigger_data_text(const TriggerDataItem& item);
// Bytes as "75 30 BC A3"; "(empty)" for none.
std::wstring trigger_bytes_hex(const std::vector<std::uint8_t>& bytes);
