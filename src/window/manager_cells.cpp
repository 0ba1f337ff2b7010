// Draws the cells the Service Control Manager answers: Process ID, In Effect, Trigger Start.
#include "window/manager_cells.h"

#include "core/service_facts.h"

namespace {

template <typename Value>
std::optional<Value> found_in(const RegistryNameMap<Value>& map, const std::wstring& key) {
    const auto found = map.find(key);
    return found == map.end() ? std::nullopt : std::optional<Value>(found->second);
}

bool registry_delayed(const ServiceMatch* match) {
    return match && match->delayed_autostart == WholeNumber::from_unsigned(1);
}

} // namespace

ManagerRead read_manager(Computer& computer, const std::vector<std::wstring>& in_effect_of) {
    ManagerRead read;
    read.listed = computer.all_listed_services();
    for (const auto& [name, listed] : read.listed)
        read.states[name] = listed.state;
    if (!in_effect_of.empty()) {
        const std::vector<std::optional<InEffectFacts>> facts =
            computer.in_effect_facts(in_effect_of);
        read.in_effect.emplace();
        for (std::size_t index = 0; index < in_effect_of.size(); ++index)
            (*read.in_effect)[in_effect_of[index]] =
                index < facts.size() ? facts[index] : std::nullopt;
    }
    return read;
}

bool in_effect_pass_shown(const AddedColumns& columns) {
    return columns.shows(ServiceColumn::in_effect) || columns.shows(ServiceColumn::startup_type);
}

std::vector<std::wstring> ManagerCells::take_in_effect_request(const ServiceTable& table) {
    std::vector<std::wstring> services;
    if (!in_effect_wanted_ || !in_effect_pass_shown(table.added_columns()))
        return services;
    in_effect_wanted_ = false;
    services.reserve(table.rows().size());
    for (const TableRow& row : table.rows())
        services.push_back(row.cells[static_cast<std::size_t>(ServiceColumn::key)]);
    return services;
}

void ManagerCells::take(ManagerRead read) {
    listed_ = std::move(read.listed);
    if (read.in_effect) {
        // The pass covers the rows shown then: keep what it knew of the others.
        if (!in_effect_)
            in_effect_.emplace();
        for (auto& [name, facts] : *read.in_effect)
            (*in_effect_)[name] = facts;
    }
}

void ManagerCells::forget() {
    listed_.clear();
    in_effect_.reset();
}

bool ManagerCells::fill(
    ServiceTable& table,
    const std::function<const ServiceMatch*(const std::wstring& key)>& match_of) const {
    bool changed = false;
    const std::vector<TableRow>& rows = table.rows();
    const bool startup_shown = table.added_columns().shows(ServiceColumn::startup_type);
    for (std::size_t position = 0; position < rows.size(); ++position) {
        const std::wstring key = rows[position].cells[static_cast<std::size_t>(ServiceColumn::key)];
        changed = table.set_cell(position, ServiceColumn::process_id,
                                 process_id_text(found_in(listed_, key)), false) ||
                  changed;
        if (!in_effect_)
            continue;
        const ServiceMatch* match = match_of(key);
        const auto asked = in_effect_->find(key);
        if (asked == in_effect_->end())
            continue; // not asked about yet: the next pass says
        const std::optional<InEffectFacts>& facts = asked->second;
        changed = table.set_cell(position, ServiceColumn::in_effect,
                                 in_effect_cell_text(facts, registry_delayed(match)), false) ||
                  changed;
        if (startup_shown && match)
            changed = table.set_cell(position, ServiceColumn::startup_type,
                                     startup_type_text(match->start, match->delayed_autostart,
                                                       facts && facts->triggers.value_or(false)),
                                     false) ||
                      changed;
    }
    return changed;
}
