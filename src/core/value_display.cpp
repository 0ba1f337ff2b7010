#include "core/value_display.h"

#include "core/change_texts.h"
#include "registry_data/start_types.h"
#include "registry_data/stored_value.h"

std::wstring registry_type_label(std::uint32_t type) {
    return type == stored_type::dword ? std::wstring(L"REG_DWORD")
                                      : L"Registry type " + std::to_wstring(type);
}

std::optional<std::uint64_t> integer_of(const StoredValue& value) {
    const bool dword = value.type == stored_type::dword && value.bytes.size() == 4;
    const bool qword = value.type == stored_type::qword && value.bytes.size() == 8;
    if (!dword && !qword)
        return std::nullopt;
    std::uint64_t number = 0;
    for (size_t index = value.bytes.size(); index-- > 0;)
        number = number << 8 | value.bytes[index];
    return number;
}

namespace {

std::wstring value_text_with(std::wstring_view value_name, const StoredValue& value,
                             const std::wstring& type) {
    const std::wstring text = stored_value_text(value);
    const std::optional<std::uint64_t> number = integer_of(value);
    if (is_start_value_name(value_name) && number) {
        std::optional<std::wstring_view> label = start_label(WholeNumber::from_unsigned(*number));
        return text + L" - " + std::wstring(label ? *label : L"Unknown") + L" (" + type + L")";
    }
    return text + L" (" + type + L")";
}

} // namespace

std::wstring shown_value_text(std::wstring_view value_name, const StoredValue& value) {
    return value_text_with(value_name, value, registry_type_label(value.type));
}

std::wstring value_text_with_type_name(std::wstring_view value_name, const StoredValue& value) {
    return value_text_with(value_name, value, stored_type_name(value.type));
}
