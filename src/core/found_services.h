// Every service the last search found, whether or not View > Show lists it,
// so that choosing another filter lists them again without a new scan.
#pragma once

#include "core/column_texts.h"
#include "core/filter_membership.h"
#include "core/service_filter.h"
#include "core/service_listing.h"

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

// The five columns shown always, then the six View > Columns adds.
inline constexpr std::size_t SERVICE_COLUMN_COUNT = 11;
// One row's texts, in column order.
using RowCells = std::array<std::wstring, SERVICE_COLUMN_COUNT>;

// The rows a filter lets through, ready for the table.
struct ShownRows {
    std::vector<RowCells> cells;
    std::vector<std::wstring> descriptions;
};

class FoundServices {
  public:
    // states: the Service Control Manager's state of each match, in their
    // order; nothing where it knows none (a short list leaves the rest unknown).
    void replace(const std::vector<ServiceMatch>& matches,
                 const std::vector<std::optional<unsigned long>>& states);
    std::size_t size() const noexcept { return found_.size(); }
    bool contains(const std::wstring& service) const;
    // The found service of that key; null when none was found.
    const ServiceMatch* find(const std::wstring& service) const;

    // Keeps a found service's Start and state as they are now, so that a
    // later change of filter judges it by what the table shows.
    void set_start(const std::wstring& service, const std::optional<WholeNumber>& start);
    // Every found service's state from state_of(key), in one pass; nothing
    // from state_of leaves that service's state as it is.
    void set_states(
        const std::function<std::optional<std::optional<unsigned long>>(const std::wstring& key)>&
            state_of);

    // Takes these services' values as read now (their states stay); their
    // keys spelled as found.
    void update(const std::vector<ServiceMatch>& services);
    std::vector<ServiceMatch> matches() const;

    // windows_names: the Display Name column shows Windows' names (View menu).
    ShownRows rows_passing(const ServiceFilter& filter, bool windows_names) const;
    std::size_t count_passing(const ServiceFilter& filter) const;
    // What the filter judges of each found service now, in found order.
    std::vector<FilteredFacts> filtered_facts() const;

  private:
    struct Found {
        ServiceMatch match;
        std::optional<unsigned long> state;
    };
    // Where each service is in found_, by registry_name_key: a batch looks
    // up thousands of services among tens of thousands.
    template <typename Each> void for_each_named(const std::wstring& service, Each each);
    std::vector<Found> found_;
    std::unordered_multimap<std::wstring, std::size_t> positions_;
};

// A row's cells: the five columns, then the added ones.
// windows_names: the Display Name column shows Windows' names (View menu).
RowCells row_cells(const ServiceMatch& match, std::optional<unsigned long> state,
                   bool windows_names = false);

// The Status column's word for a state; empty when none is known.
std::wstring status_word_of(std::optional<unsigned long> state);
