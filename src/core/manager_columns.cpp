#include "core/manager_columns.h"

#include "core/in_effect_texts.h"
#include "core/start_type_in_effect.h"

namespace {

constexpr unsigned long STOPPED = 1; // SERVICE_STOPPED

} // namespace

std::wstring process_id_text(const std::optional<ManagerListing>& listed) {
    if (!listed || listed->state == STOPPED || listed->process_id == 0)
        return L"";
    return std::to_wstring(listed->process_id);
}

std::wstring in_effect_cell_text(const std::optional<InEffectFacts>& facts, bool registry_delayed) {
    if (!facts)
        return in_effect_column_text(std::nullopt, std::nullopt);
    StartTypeExtras extras;
    extras.delayed = delayed_as_judged(facts->delayed, registry_delayed);
    extras.triggers = facts->triggers.value_or(false);
    if (std::optional<std::wstring> words = start_type_with_extras(facts->start, extras))
        return *words;
    return start_type_name(facts->start);
}
