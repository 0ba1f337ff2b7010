#include "console_text/trigger_json.h"

#include "core/json_text.h"

#include <algorithm>

namespace {

constexpr std::size_t GUID_SIZE = 16;

std::string plain_hex(const std::vector<std::uint8_t>& bytes) {
    constexpr char DIGITS[] = "0123456789ABCDEF";
    std::string hex;
    for (std::uint8_t byte : bytes) {
        hex += DIGITS[byte >> 4];
        hex += DIGITS[byte & 0xF];
    }
    return "\"" + hex + "\"";
}

std::string item_json(const TriggerDataItem& item) {
    JsonObject object;
    object.number("DataType", item.data_type)
        .text("DataTypeName", trigger_data_type_name(item.data_type))
        .raw("Hex", plain_hex(item.bytes));
    if (item.data_type == 2)
        if (std::optional<std::vector<std::wstring>> strings = trigger_data_strings(item.bytes)) {
            std::vector<std::string> elements;
            for (const std::wstring& text : *strings)
                elements.push_back(json_string(text));
            object.raw("Strings", json_array(elements));
        }
    if (std::optional<std::uint64_t> number = trigger_data_number(item))
        object.number("Number", *number);
    return object.text("Text", trigger_data_text(item)).str();
}

std::string trigger_json(const ServiceTrigger& trigger) {
    JsonObject object;
    object.number("Type", trigger.type)
        .text("TypeName", trigger_type_name(trigger.type))
        .number("Action", trigger.action)
        .text("ActionName", trigger_action_name(trigger.action));
    std::optional<TriggerGuid> guid;
    if (trigger.subtype.size() == GUID_SIZE) {
        guid.emplace();
        std::copy(trigger.subtype.begin(), trigger.subtype.end(), guid->begin());
    }
    object.optional_text("Subtype", guid ? std::optional(guid_text(*guid)) : std::nullopt)
        .optional_text("SubtypeName", guid ? known_subtype_name(*guid) : std::nullopt)
        .text("SubtypeText", trigger_subtype_text(trigger.subtype));
    std::vector<std::string> items;
    for (const TriggerDataItem& item : trigger.data)
        items.push_back(item_json(item));
    return object.raw("DataItems", json_array(items)).str();
}

} // namespace

std::string triggers_json(const std::vector<ServiceTrigger>& triggers) {
    std::vector<std::string> elements;
    for (const ServiceTrigger& trigger : triggers)
        elements.push_back(trigger_json(trigger));
    return json_array(elements);
}
