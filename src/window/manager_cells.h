// The table's cells the Service Control Manager answers: Process ID from the
// manager's list (read with the states, at no cost of its own), In Effect and
// the Startup Type's "(Trigger Start)" from a pass over the listed services
// that runs only while one of those two columns is shown.
#pragma once

#include "core/column_texts.h"
#include "core/computer.h"
#include "core/manager_columns.h"
#include "core/service_listing.h"
#include "text/registry_name.h"
#include "window/service_table.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

// What one read of the manager gave, handed from the reader's thread.
struct ManagerRead {
    RegistryNameMap<unsigned long> states;
    RegistryNameMap<ManagerListing> listed;
    // Read only when asked for (nothing: not asked this time); each service
    // asked about, with nothing where the manager does not know it.
    std::optional<RegistryNameMap<std::optional<InEffectFacts>>> in_effect;
};

// One read: the list always, the in-effect pass for `in_effect_of` when it is
// not empty. Throws AppError when the list cannot be read.
ManagerRead read_manager(Computer& computer, const std::vector<std::wstring>& in_effect_of);

// Whether the in-effect pass is needed for these columns.
bool in_effect_pass_shown(const AddedColumns& columns);

class ManagerCells {
  public:
    // The next read brings the in-effect pass (the rows or the services changed).
    void want_in_effect() noexcept { in_effect_wanted_ = true; }
    // True while a wish for the pass waits and its columns are shown.
    bool in_effect_waits(const ServiceTable& table) const {
        return in_effect_wanted_ && in_effect_pass_shown(table.added_columns());
    }
    // The services the next read asks the in-effect pass for (and forgets
    // the wish): the rows' keys while the columns are shown; empty otherwise.
    std::vector<std::wstring> take_in_effect_request(const ServiceTable& table);
    // Keeps what a read gave; a read without the pass keeps the last one.
    void take(ManagerRead read);
    // Another computer, or nothing shown any more: what was read is of no use.
    void forget();

    // Sets every row's Process ID and In Effect cells and, once the pass has
    // run, Startup Type with its triggers (match_of gives the row's service
    // as found). Redraws nothing; true when a cell changed.
    bool fill(ServiceTable& table,
              const std::function<const ServiceMatch*(const std::wstring& key)>& match_of) const;

  private:
    RegistryNameMap<ManagerListing> listed_;
    std::optional<RegistryNameMap<std::optional<InEffectFacts>>> in_effect_;
    bool in_effect_wanted_ = false;
};
