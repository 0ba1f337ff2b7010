#include "core/key_side_effects.h"

#include "registry_data/errors.h"
#include "text/counted_noun.h"
#include "text/registry_name.h"

#include <algorithm>

namespace {

std::wstring shown_value_name(const std::wstring& name) {
    return name.empty() ? std::wstring(L"(Default)") : name;
}

// "Description", "Description and ImagePath", "A, B and C".
std::wstring joined_names(const std::vector<std::wstring>& names) {
    std::wstring text;
    for (size_t index = 0; index < names.size(); ++index) {
        if (index)
            text += index + 1 == names.size() ? L" and " : L", ";
        text += shown_value_name(names[index]);
    }
    return text;
}

bool is_asked(const std::wstring& name, const std::vector<std::wstring>& asked) {
    return std::any_of(asked.begin(), asked.end(),
                       [&](const std::wstring& one) { return same_registry_name(one, name); });
}

std::optional<StoredValue> value_named(const std::vector<NamedStoredValue>& values,
                                       const std::wstring& name) {
    for (const NamedStoredValue& value : values)
        if (same_registry_name(value.name, name))
            return value.value;
    return std::nullopt;
}

// "removed Description and changed ImagePath" for the manager's sentence;
// the names removed and the names changed, in the key's order.
struct RemovedAndChanged {
    std::vector<std::wstring> removed;
    std::vector<std::wstring> changed;
};

RemovedAndChanged sorted_by_kind(const std::vector<UnaskedChange>& changes) {
    RemovedAndChanged kinds;
    for (const UnaskedChange& change : changes)
        (change.after ? kinds.changed : kinds.removed).push_back(change.before.name);
    return kinds;
}

std::wstring manager_sentence(const RemovedAndChanged& kinds) {
    std::wstring text = L"Windows' Service Control Manager ";
    if (!kinds.removed.empty())
        text += L"removed " + joined_names(kinds.removed);
    if (!kinds.removed.empty() && !kinds.changed.empty())
        text += L" and ";
    if (!kinds.changed.empty())
        text += L"changed " + joined_names(kinds.changed);
    return text;
}

std::wstring registry_sentence(const RemovedAndChanged& kinds) {
    auto part = [](const std::vector<std::wstring>& names, std::wstring_view verb) {
        return joined_names(names) + (names.size() == 1 ? L" was " : L" were ") +
               std::wstring(verb);
    };
    std::wstring text;
    if (!kinds.removed.empty())
        text += part(kinds.removed, L"removed");
    if (!kinds.removed.empty() && !kinds.changed.empty())
        text += L" and ";
    if (!kinds.changed.empty())
        text += part(kinds.changed, L"changed");
    return text + L" during the write";
}

std::wstring what_happened(KeyWriter writer, const std::vector<UnaskedChange>& changes) {
    const RemovedAndChanged kinds = sorted_by_kind(changes);
    return writer == KeyWriter::manager ? manager_sentence(kinds) : registry_sentence(kinds);
}

} // namespace

std::vector<UnaskedChange> unasked_changes(const std::vector<NamedStoredValue>& before,
                                           const std::vector<NamedStoredValue>& after,
                                           const std::vector<std::wstring>& asked) {
    std::vector<UnaskedChange> changes;
    for (const NamedStoredValue& value : before) {
        if (is_asked(value.name, asked))
            continue;
        std::optional<StoredValue> now = value_named(after, value.name);
        if (now != value.value)
            changes.push_back({value, std::move(now)});
    }
    return changes;
}

std::wstring put_back_line(KeyWriter writer, const std::vector<UnaskedChange>& changes) {
    return what_happened(writer, changes) +
           (changes.size() == 1 ? L"; it was put back." : L"; they were put back.");
}

KeyBeforeWrite read_key_before_write(Computer& machine, const std::wstring& path, PathEnds ends) {
    KeyBeforeWrite before{path, ends, std::nullopt};
    try {
        before.values = machine.values_of_key(path, ends);
    } catch (const std::exception&) {
        // An unreadable key: the write itself says what is wrong.
    }
    return before;
}

std::optional<std::wstring> put_back_unasked_changes(Computer& machine,
                                                     const KeyBeforeWrite& before,
                                                     const std::vector<std::wstring>& asked,
                                                     KeyWriter writer, const std::wstring& who,
                                                     KeyValuesRead* values_after) {
    if (!before.values)
        return std::nullopt;
    std::optional<std::vector<NamedStoredValue>> after;
    try {
        after = machine.values_of_key(before.path, before.ends);
    } catch (const AppError& error) {
        throw AppError(who + L": the key's other values could not be read after the write: " +
                       error.message());
    }
    const std::vector<UnaskedChange> changes =
        unasked_changes(*before.values, after.value_or(std::vector<NamedStoredValue>{}), asked);
    if (changes.empty()) {
        if (values_after && after)
            *values_after = std::move(*after);
        return std::nullopt;
    }
    const std::wstring not_put_back =
        who + L": " + what_happened(writer, changes) +
        (changes.size() == 1 ? L"; it could not be put back: " : L"; they could not be put back: ");
    for (const UnaskedChange& change : changes) {
        try {
            machine.write_value(ValueTarget{before.path, change.before.name, before.ends},
                                change.before.value);
        } catch (const AppError& error) {
            throw AppError(not_put_back + error.message());
        }
    }
    // Read once more: a value put back is told only once it holds its data.
    const std::optional<std::vector<NamedStoredValue>> again =
        machine.values_of_key(before.path, before.ends);
    if (!again || !unasked_changes(*before.values, *again, asked).empty())
        throw AppError(not_put_back + L"the key holds other data after the write.");
    if (values_after)
        *values_after = *again;
    return who + L": " + put_back_line(writer, changes);
}

std::wstring text_with_put_back_lines(const std::wstring& text,
                                      const std::vector<std::wstring>& lines) {
    constexpr size_t MOST_LINES = 10;
    if (lines.empty())
        return text;
    std::wstring whole = text + L"\n";
    for (size_t index = 0; index < lines.size() && index < MOST_LINES; ++index)
        whole += L"\n" + lines[index];
    if (lines.size() > MOST_LINES)
        whole += L"\nand " + grouped_number(lines.size() - MOST_LINES) + L" more (see the log)";
    return whole;
}
