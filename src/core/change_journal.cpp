#include "core/change_journal.h"

#include "core/json_reading.h"
#include "core/json_text.h"

#include <array>
#include <map>
#include <set>

namespace {

constexpr std::string_view CHECK_KEY = ",\"check\":\"";
// ,"check":"xxxxxxxx"}
constexpr size_t CHECK_LENGTH = CHECK_KEY.size() + 8 + 2;

// CRC-32 (the polynomial of zip and PNG) of the record's bytes: a line
// damaged inside (a torn sector after a power loss) is refused too.
std::uint32_t crc32_of(std::string_view bytes) {
    static constexpr std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> entries{};
        for (std::uint32_t index = 0; index < 256; ++index) {
            std::uint32_t crc = index;
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
            entries[index] = crc;
        }
        return entries;
    }();
    std::uint32_t crc = 0xFFFFFFFFu;
    for (char byte : bytes)
        crc = table[(crc ^ static_cast<unsigned char>(byte)) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

constexpr char HEX[] = "0123456789abcdef";

std::string hex_of(std::uint32_t number) {
    std::string text(8, '0');
    for (int index = 7; index >= 0; --index, number >>= 4)
        text[static_cast<size_t>(index)] = HEX[number & 0xF];
    return text;
}

std::wstring hex_data(const std::vector<std::uint8_t>& bytes) {
    std::wstring text;
    text.reserve(bytes.size() * 2);
    for (std::uint8_t byte : bytes) {
        text += static_cast<wchar_t>(HEX[byte >> 4]);
        text += static_cast<wchar_t>(HEX[byte & 0xF]);
    }
    return text;
}

int hex_digit(wchar_t c) {
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    return -1;
}

std::optional<std::vector<std::uint8_t>> bytes_of_hex(const std::wstring& text) {
    if (text.size() % 2)
        return std::nullopt;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 2);
    for (size_t index = 0; index < text.size(); index += 2) {
        const int high = hex_digit(text[index]);
        const int low = hex_digit(text[index + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    return bytes;
}

std::string stored_json(const std::optional<StoredValue>& value) {
    if (!value)
        return "null";
    return JsonObject().number("type", value->type).text("data", hex_data(value->bytes)).str();
}

std::string value_json(const JournalValue& value) {
    JsonObject object;
    object.text("path", value.target.path)
        .text("name", value.target.name)
        .text("ends", value.target.ends == PathEnds::exact ? L"exact" : L"trimmed");
    if (value.old_value)
        object.raw("old", stored_json(*value.old_value));
    object.raw("new", stored_json(value.new_value));
    return object.str();
}

template <typename Items, typename Make> std::string array_of(const Items& items, Make make) {
    std::vector<std::string> elements;
    elements.reserve(items.size());
    for (const auto& item : items)
        elements.push_back(make(item));
    return json_array(elements);
}

JsonObject record_object(const JournalPlanned& planned) {
    JsonObject object;
    object.text("record", L"planned")
        .text("command", planned.stamp.command)
        .text("time", planned.stamp.time)
        .text("computer", planned.stamp.computer)
        .text("user", planned.stamp.user)
        .text("kind", change_kind_name(planned.kind));
    if (planned.undoes)
        object.text("undoes", *planned.undoes);
    object.raw("values", array_of(planned.values, value_json));
    object.raw("backups", array_of(planned.backups,
                                   [](const std::wstring& file) { return json_string(file); }));
    return object;
}

JsonObject record_object(const JournalEnded& ended) {
    JsonObject object;
    object.text("record", L"ended").text("command", ended.command).text("time", ended.time);
    object.raw("written",
               array_of(ended.written, [](size_t index) { return std::to_string(index); }));
    object.raw("failed", array_of(ended.failed, [](const JournalFailure& failure) {
                   return JsonObject()
                       .number("value", failure.value)
                       .text("message", failure.message)
                       .str();
               }));
    return object;
}

JsonObject record_object(const JournalTold& told) {
    JsonObject object;
    object.text("record", L"told").text("command", told.command).text("time", told.time);
    return object;
}

// Reading: each helper gives nothing for a member that is missing or of
// another kind, and the whole record is then refused.
std::optional<std::wstring> text_member(const JsonValue& object, std::string_view key) {
    const JsonValue* member = object.member(key);
    if (!member || !member->text())
        return std::nullopt;
    return *member->text();
}

// A value's data: nothing for a malformed one; nothing inside for null.
std::optional<std::optional<StoredValue>> stored_of(const JsonValue& json) {
    if (json.is_null())
        return std::optional<StoredValue>();
    const JsonValue* type = json.member("type");
    const std::optional<std::wstring> data = text_member(json, "data");
    if (!type || !type->number() || *type->number() > UINT32_MAX || !data)
        return std::nullopt;
    std::optional<std::vector<std::uint8_t>> bytes = bytes_of_hex(*data);
    if (!bytes)
        return std::nullopt;
    return std::optional<StoredValue>(
        StoredValue{static_cast<std::uint32_t>(*type->number()), std::move(*bytes)});
}

std::optional<JournalValue> value_of(const JsonValue& json) {
    const std::optional<std::wstring> path = text_member(json, "path");
    const std::optional<std::wstring> name = text_member(json, "name");
    const std::optional<std::wstring> ends = text_member(json, "ends");
    const JsonValue* new_json = json.member("new");
    if (!path || !name || !ends || (*ends != L"exact" && *ends != L"trimmed") || !new_json)
        return std::nullopt;
    JournalValue value;
    value.target =
        ValueTarget{*path, *name, *ends == L"exact" ? PathEnds::exact : PathEnds::trimmed};
    std::optional<std::optional<StoredValue>> new_value = stored_of(*new_json);
    if (!new_value)
        return std::nullopt;
    value.new_value = std::move(*new_value);
    if (const JsonValue* old_json = json.member("old")) {
        value.old_value = stored_of(*old_json);
        if (!value.old_value)
            return std::nullopt;
    }
    return value;
}

std::optional<ChangeKind> kind_named(std::wstring_view name) {
    for (ChangeKind kind : {ChangeKind::apply_dword, ChangeKind::set_start, ChangeKind::undo,
                            ChangeKind::restore, ChangeKind::put_back})
        if (change_kind_name(kind) == name)
            return kind;
    return std::nullopt;
}

std::optional<JournalRecord> planned_of(const JsonValue& json) {
    JournalPlanned planned;
    const std::optional<std::wstring> command = text_member(json, "command");
    const std::optional<std::wstring> time = text_member(json, "time");
    const std::optional<std::wstring> computer = text_member(json, "computer");
    const std::optional<std::wstring> user = text_member(json, "user");
    const std::optional<std::wstring> kind_text = text_member(json, "kind");
    const JsonValue* values = json.member("values");
    const JsonValue* backups = json.member("backups");
    if (!command || !time || !computer || !user || !kind_text || !values || !values->elements() ||
        !backups || !backups->elements())
        return std::nullopt;
    const std::optional<ChangeKind> kind = kind_named(*kind_text);
    if (!kind)
        return std::nullopt;
    planned.stamp = JournalStamp{*command, *time, *computer, *user};
    planned.kind = *kind;
    if (json.member("undoes")) {
        planned.undoes = text_member(json, "undoes");
        if (!planned.undoes)
            return std::nullopt;
    }
    for (const JsonValue& element : *values->elements()) {
        std::optional<JournalValue> value = value_of(element);
        if (!value)
            return std::nullopt;
        planned.values.push_back(std::move(*value));
    }
    for (const JsonValue& element : *backups->elements()) {
        if (!element.text())
            return std::nullopt;
        planned.backups.push_back(*element.text());
    }
    return planned;
}

std::optional<JournalRecord> ended_of(const JsonValue& json) {
    JournalEnded ended;
    const std::optional<std::wstring> command = text_member(json, "command");
    const std::optional<std::wstring> time = text_member(json, "time");
    const JsonValue* written = json.member("written");
    const JsonValue* failed = json.member("failed");
    if (!command || !time || !written || !written->elements() || !failed || !failed->elements())
        return std::nullopt;
    ended.command = *command;
    ended.time = *time;
    for (const JsonValue& element : *written->elements()) {
        if (!element.number())
            return std::nullopt;
        ended.written.push_back(static_cast<size_t>(*element.number()));
    }
    for (const JsonValue& element : *failed->elements()) {
        const JsonValue* value = element.member("value");
        const std::optional<std::wstring> message = text_member(element, "message");
        if (!value || !value->number() || !message)
            return std::nullopt;
        ended.failed.push_back({static_cast<size_t>(*value->number()), *message});
    }
    return ended;
}

std::optional<JournalRecord> told_of(const JsonValue& json) {
    const std::optional<std::wstring> command = text_member(json, "command");
    const std::optional<std::wstring> time = text_member(json, "time");
    if (!command || !time)
        return std::nullopt;
    return JournalTold{*command, *time};
}

const std::wstring& command_of(const JournalRecord& record) {
    return std::visit(
        [](const auto& item) -> const std::wstring& {
            if constexpr (std::is_same_v<std::decay_t<decltype(item)>, JournalPlanned>)
                return item.stamp.command;
            else
                return item.command;
        },
        record);
}

// Each line of the bytes with its "\n" (a last line without one is cut).
std::vector<std::string_view> lines_of(std::string_view bytes) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start < bytes.size()) {
        const size_t end = bytes.find('\n', start);
        if (end == std::string_view::npos) {
            lines.push_back(bytes.substr(start));
            break;
        }
        lines.push_back(bytes.substr(start, end + 1 - start));
        start = end + 1;
    }
    return lines;
}

} // namespace

bool operator==(const JournalStamp& left, const JournalStamp& right) {
    return left.command == right.command && left.time == right.time &&
           left.computer == right.computer && left.user == right.user;
}
bool operator==(const JournalPlanned& left, const JournalPlanned& right) {
    return left.stamp == right.stamp && left.kind == right.kind && left.undoes == right.undoes &&
           left.values == right.values && left.backups == right.backups;
}
bool operator==(const JournalEnded& left, const JournalEnded& right) {
    return left.command == right.command && left.time == right.time &&
           left.written == right.written && left.failed == right.failed;
}
bool operator==(const JournalTold& left, const JournalTold& right) {
    return left.command == right.command && left.time == right.time;
}

std::wstring_view change_kind_name(ChangeKind kind) {
    switch (kind) {
    case ChangeKind::apply_dword:
        return L"apply_dword";
    case ChangeKind::set_start:
        return L"set_start";
    case ChangeKind::undo:
        return L"undo";
    case ChangeKind::restore:
        return L"restore";
    case ChangeKind::put_back:
        return L"put_back";
    }
    return L"set_start";
}

std::string journal_line(const JournalRecord& record) {
    std::string text =
        std::visit([](const auto& item) { return record_object(item).str(); }, record);
    text.pop_back(); // the closing brace: the check comes last
    return text + std::string(CHECK_KEY) + hex_of(crc32_of(text)) + "\"}\n";
}

std::optional<JournalRecord> parse_journal_line(std::string_view line) {
    if (!line.empty() && line.back() == '\n')
        line.remove_suffix(1);
    if (line.size() < CHECK_LENGTH + 2 || line.substr(line.size() - 2) != "\"}")
        return std::nullopt;
    const size_t check_at = line.size() - CHECK_LENGTH;
    if (line.substr(check_at, CHECK_KEY.size()) != CHECK_KEY ||
        line.substr(check_at + CHECK_KEY.size(), 8) != hex_of(crc32_of(line.substr(0, check_at))))
        return std::nullopt;
    const std::optional<JsonValue> json = read_json(line);
    if (!json || !json->members())
        return std::nullopt;
    const std::optional<std::wstring> kind = text_member(*json, "record");
    if (kind == L"planned")
        return planned_of(*json);
    if (kind == L"ended")
        return ended_of(*json);
    if (kind == L"told")
        return told_of(*json);
    return std::nullopt; // a record of a later version: left alone
}

std::vector<JournalRecord> parse_journal(std::string_view bytes) {
    std::vector<JournalRecord> records;
    for (std::string_view line : lines_of(bytes)) {
        if (line.back() != '\n')
            continue; // cut by a kill while it was written
        if (std::optional<JournalRecord> record = parse_journal_line(line))
            records.push_back(std::move(*record));
    }
    return records;
}

std::string journal_append_bytes(std::string_view existing, const JournalRecord& record) {
    const std::string line = journal_line(record);
    if (!existing.empty() && existing.back() != '\n')
        return "\n" + line;
    return line;
}

std::vector<JournalCommand> journal_commands(const std::vector<JournalRecord>& records) {
    std::vector<JournalCommand> commands;
    std::map<std::wstring, size_t> index_of;
    for (const JournalRecord& record : records)
        if (const auto* planned = std::get_if<JournalPlanned>(&record))
            if (index_of.emplace(planned->stamp.command, commands.size()).second)
                commands.push_back(JournalCommand{*planned, std::nullopt, false, false});
    for (const JournalRecord& record : records) {
        const auto found = index_of.find(command_of(record));
        if (found == index_of.end())
            continue;
        JournalCommand& command = commands[found->second];
        if (const auto* ended = std::get_if<JournalEnded>(&record))
            command.ended = *ended;
        else if (std::holds_alternative<JournalTold>(record))
            command.told = true;
    }
    // An undo that wrote something, or did not finish, has put its command back.
    for (const JournalCommand& command : commands) {
        if (!command.planned.undoes)
            continue;
        const bool wrote = !command.ended || !command.ended->written.empty();
        const auto undone = index_of.find(*command.planned.undoes);
        if (wrote && undone != index_of.end())
            commands[undone->second].undone = true;
    }
    return commands;
}

std::optional<JournalSplit> split_journal(std::string_view bytes, size_t limit) {
    if (bytes.size() <= limit)
        return std::nullopt;
    const std::vector<std::string_view> lines = lines_of(bytes);
    std::vector<std::optional<JournalRecord>> records;
    records.reserve(lines.size());
    std::map<std::wstring, size_t> size_of; // bytes of each command's lines
    std::set<std::wstring> open;            // unfinished, not told
    std::vector<std::wstring> order;        // commands, oldest first
    for (std::string_view line : lines) {
        records.push_back(line.back() == '\n' ? parse_journal_line(line) : std::nullopt);
        if (!records.back())
            continue;
        const std::wstring& command = command_of(*records.back());
        if (std::holds_alternative<JournalPlanned>(*records.back())) {
            order.push_back(command);
            open.insert(command);
        } else {
            open.erase(command);
        }
        size_of[command] += line.size();
    }
    size_t kept_size = bytes.size();
    std::set<std::wstring> moved_commands;
    for (const std::wstring& command : order) {
        if (kept_size <= limit / 2)
            break;
        if (open.contains(command))
            continue;
        moved_commands.insert(command);
        kept_size -= size_of[command];
    }
    JournalSplit split;
    for (size_t index = 0; index < lines.size(); ++index) {
        const std::optional<JournalRecord>& record = records[index];
        // Lines that are no whole record go with the moved ones: nothing is lost.
        const bool moved = !record || moved_commands.contains(command_of(*record));
        std::string& into = moved ? split.moved : split.kept;
        into += lines[index];
        if (into.back() != '\n')
            into += '\n';
    }
    return split;
}
