#include "core/column_texts.h"

#include "core/in_effect_texts.h"
#include "core/service_filter.h"
#include "text/registry_name.h"

namespace {

std::uint32_t bit_of(ServiceColumn column) {
    const int index = static_cast<int>(column) - static_cast<int>(ServiceColumn::description);
    return index < 0 ? 0 : std::uint32_t{1} << index;
}

constexpr std::uint32_t ALL_ADDED_BITS = (std::uint32_t{1} << ADDED_COLUMN_HEADINGS.size()) - 1;

bool same_account(std::wstring_view stored, std::wstring_view known) {
    return registry_name_key(stored) == registry_name_key(known);
}

// Type's values (Microsoft Learn, "CreateServiceW function", dwServiceType;
// the per-user kinds: "Per-user services in Windows 10 and Windows Server").
std::optional<std::wstring> type_words(std::uint32_t type) {
    switch (type) {
    case 0x1:
        return L"Kernel driver";
    case 0x2:
        return L"File system driver";
    case 0x4:
        return L"Adapter";
    case 0x8:
        return L"Recognizer driver";
    case 0x10:
        return L"Own process";
    case 0x20:
        return L"Share process";
    case 0x50:
        return L"User own process";
    case 0x60:
        return L"User share process";
    default:
        return std::nullopt;
    }
}

std::wstring hex(std::uint32_t number) {
    constexpr wchar_t DIGITS[] = L"0123456789abcdef";
    std::wstring digits;
    do {
        digits.insert(digits.begin(), DIGITS[number % 16]);
        number /= 16;
    } while (number != 0);
    return L"0x" + digits;
}

constexpr std::uint32_t INTERACTIVE = 0x100; // SERVICE_INTERACTIVE_PROCESS

} // namespace

AddedColumns AddedColumns::from_bits(std::uint32_t bits) {
    AddedColumns columns;
    columns.bits_ = bits & ALL_ADDED_BITS;
    return columns;
}

bool AddedColumns::shows(ServiceColumn column) const noexcept {
    return (bits_ & bit_of(column)) != 0;
}

void AddedColumns::toggle(ServiceColumn column) noexcept {
    bits_ ^= bit_of(column) & ALL_ADDED_BITS;
}

// The account names: Microsoft Learn, "CreateServiceW function",
// lpServiceStartName (NULL is LocalSystem; "NT AUTHORITY\LocalService" and
// "NT AUTHORITY\NetworkService" for those accounts).
std::wstring log_on_as_text(std::wstring_view object_name, const std::optional<WholeNumber>& type) {
    if (service_kind_of(type) == ServiceKind::drivers)
        return L"";
    if (object_name.empty() || same_account(object_name, L"LocalSystem") ||
        same_account(object_name, L".\\LocalSystem"))
        return L"Local System";
    if (same_account(object_name, L"NT AUTHORITY\\LocalService"))
        return L"Local Service";
    if (same_account(object_name, L"NT AUTHORITY\\NetworkService"))
        return L"Network Service";
    return std::wstring(object_name);
}

std::wstring service_type_text(const std::optional<WholeNumber>& type) {
    if (!type)
        return L"";
    const std::optional<std::uint32_t> number = type->to_dword();
    if (!number)
        return type->to_text();
    if (const std::optional<std::wstring> words = type_words(*number & ~INTERACTIVE);
        words && (*number & INTERACTIVE) && (*number & 0x30))
        return *words + L" (interactive)";
    if (const std::optional<std::wstring> words = type_words(*number))
        return *words;
    return hex(*number);
}

std::wstring startup_type_text(const std::optional<WholeNumber>& start,
                               const std::optional<WholeNumber>& delayed_autostart, bool triggers) {
    if (!start)
        return L"";
    const std::optional<std::uint32_t> number = start->to_dword();
    if (!number || *number > 4)
        return start->to_text();
    StartTypeExtras extras;
    extras.delayed = *number == 2 && delayed_autostart == WholeNumber::from_unsigned(1);
    extras.triggers = triggers;
    if (std::optional<std::wstring> with_extras = start_type_with_extras(*number, extras))
        return *with_extras;
    return start_type_name(*number);
}

std::array<std::wstring, LISTED_ADDED_COLUMN_COUNT> added_column_texts(const ServiceMatch& match) {
    return {match.description, log_on_as_text(match.object_name, match.type),
            service_type_text(match.type), startup_type_text(match.start, match.delayed_autostart)};
}
