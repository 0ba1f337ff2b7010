#include "core/start_type_in_effect.h"

#include "core/in_effect_texts.h"

bool delayed_as_judged(std::optional<bool> manager_delayed, bool registry_delayed) {
    return manager_delayed.value_or(registry_delayed);
}

std::wstring startup_type_with_manager(const std::wstring& registry_words,
                                       std::optional<std::uint32_t> registry_start,
                                       const std::optional<ManagerStartType>& manager) {
    if (!manager || !registry_start || manager->start == *registry_start)
        return registry_words;
    return registry_words + L" (Windows uses " + start_type_name(manager->start) + L")";
}

std::wstring in_effect_column_text(std::optional<std::uint32_t> registry,
                                   std::optional<std::uint32_t> manager) {
    if (!manager)
        return L"not known to the manager";
    if (registry && *registry == *manager)
        return L"as the registry says";
    return start_type_name(*manager);
}
