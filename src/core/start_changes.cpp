#include "core/start_changes.h"

#include "core/change_texts.h"
#include "registry_data/stored_value.h"
#include "text/registry_name.h"

#include <algorithm>

namespace {

bool is_delayed_autostart(const ValueChange& change) {
    return same_registry_name(change.target.name, L"DelayedAutostart");
}

} // namespace

std::vector<std::wstring> services_of_start_targets(const std::vector<ValueChange>& changes) {
    std::vector<std::wstring> services;
    for (const ValueChange& change : changes)
        if (std::optional<std::wstring> service = service_of_start_target(change.target))
            services.push_back(std::move(*service));
    return services;
}

std::vector<StartChange> start_changes_of(const std::vector<ValueChange>& changes,
                                          const std::optional<WholeNumber>& one_number) {
    std::vector<StartChange> start_changes;
    for (const ValueChange& change : changes) {
        std::optional<std::wstring> service = service_of_start_target(change.target);
        std::optional<WholeNumber> number = one_number;
        if (!number && change.new_value)
            number = stored_whole_number(*change.new_value);
        if (service && number)
            start_changes.push_back(StartChange{*service, *number});
    }
    return start_changes;
}

std::optional<StoredValue> delayed_autostart_written(const std::vector<ValueChange>& changes) {
    for (const ValueChange& change : changes)
        if (is_delayed_autostart(change) && change.new_value)
            return change.new_value;
    return std::nullopt;
}

std::wstring start_type_words_of(const std::vector<ValueChange>& changes,
                                 const std::optional<WholeNumber>& number) {
    const bool delayed = std::any_of(changes.begin(), changes.end(), [](const ValueChange& change) {
        return is_delayed_autostart(change) && change.new_value &&
               stored_whole_number(*change.new_value) == WholeNumber::from_unsigned(1);
    });
    const std::wstring words = number ? label_or(*number, L"Start " + number->to_text()) : L"set";
    return delayed ? words + L" (Delayed Start)" : words;
}
