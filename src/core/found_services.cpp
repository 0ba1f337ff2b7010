// Every service the last search found, and the rows a filter lets through.
#include "core/found_services.h"

#include "core/windows_names.h"

#include "core/service_facts.h"
#include "text/registry_name.h"

#include <unordered_map>

void FoundServices::replace(const std::vector<ServiceMatch>& matches,
                            const std::vector<std::optional<unsigned long>>& states) {
    found_.clear();
    positions_.clear();
    found_.reserve(matches.size());
    positions_.reserve(matches.size());
    for (std::size_t index = 0; index < matches.size(); ++index) {
        found_.push_back(
            Found{matches[index], index < states.size() ? states[index] : std::nullopt});
        positions_.emplace(registry_name_key(matches[index].key), index);
    }
}

template <typename Each>
void FoundServices::for_each_named(const std::wstring& service, Each each) {
    const auto [first, last] = positions_.equal_range(registry_name_key(service));
    for (auto position = first; position != last; ++position)
        each(found_[position->second]);
}

bool FoundServices::contains(const std::wstring& service) const {
    return positions_.contains(registry_name_key(service));
}

const ServiceMatch* FoundServices::find(const std::wstring& service) const {
    const auto found = positions_.find(registry_name_key(service));
    return found == positions_.end() ? nullptr : &found_[found->second].match;
}

void FoundServices::set_start(const std::wstring& service,
                              const std::optional<WholeNumber>& start) {
    for_each_named(service, [&](Found& found) { found.match.start = start; });
}

void FoundServices::set_states(
    const std::function<std::optional<std::optional<unsigned long>>(const std::wstring& key)>&
        state_of) {
    for (Found& found : found_)
        if (const auto state = state_of(found.match.key))
            found.state = *state;
}

void FoundServices::update(const std::vector<ServiceMatch>& services) {
    std::unordered_map<std::wstring, const ServiceMatch*> by_key;
    for (const ServiceMatch& service : services)
        by_key.emplace(service.key, &service);
    for (Found& found : found_)
        if (const auto now = by_key.find(found.match.key); now != by_key.end())
            found.match = *now->second;
}

std::vector<ServiceMatch> FoundServices::matches() const {
    std::vector<ServiceMatch> matches;
    matches.reserve(found_.size());
    for (const Found& found : found_)
        matches.push_back(found.match);
    return matches;
}

ShownRows FoundServices::rows_passing(const ServiceFilter& filter, bool windows_names) const {
    ShownRows shown;
    for (const Found& found : found_) {
        if (!passes_service_filter(filter, found.match.start, found.state, found.match.type))
            continue;
        const ServiceMatch& match = found.match;
        shown.cells.push_back(row_cells(match, found.state, windows_names));
        shown.descriptions.push_back(windows_names ? tip_description(match, true)
                                                   : match.description);
    }
    return shown;
}

std::size_t FoundServices::count_passing(const ServiceFilter& filter) const {
    std::size_t passing = 0;
    for (const Found& found : found_)
        if (passes_service_filter(filter, found.match.start, found.state, found.match.type))
            ++passing;
    return passing;
}

std::vector<FilteredFacts> FoundServices::filtered_facts() const {
    std::vector<FilteredFacts> facts;
    facts.reserve(found_.size());
    for (const Found& found : found_)
        facts.push_back(
            FilteredFacts{found.match.key, found.match.start, found.state, found.match.type});
    return facts;
}

RowCells row_cells(const ServiceMatch& match, std::optional<unsigned long> state,
                   bool windows_names) {
    RowCells cells{match.key, table_display(match, windows_names), format_start_value(match.start),
                   match.image, status_word_of(state)};
    const auto added = added_column_texts(match);
    std::copy(added.begin(), added.end(),
              cells.begin() + static_cast<std::ptrdiff_t>(ServiceColumn::description));
    return cells;
}

std::wstring status_word_of(std::optional<unsigned long> state) {
    return state ? service_status_word(*state) : std::wstring();
}
