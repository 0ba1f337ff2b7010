// Rows following changes made elsewhere: a fresh listing updates, in place,
// the rows of the services whose values another hand changed.
#include "window/main_window.h"

#include "core/change_plan.h"
#include "core/changes_elsewhere.h"
#include "registry_data/start_types.h"
#include "text/registry_name.h"
#include "window/control_ids.h"

namespace {

// Long enough to be seen when it happens, short enough not to linger.
constexpr UINT CHANGED_ROWS_MARK_MS = 4000;

} // namespace

void RegistryServiceEditor::start_following_service_changes() {
    if (!follower_)
        follower_ = std::make_unique<ServiceChangesFollower>(window_, LISTING_FOLLOW_TIMER);
    follower_->follow(workspace_.shared_computer());
}

void RegistryServiceEditor::show_listing_read(WPARAM computer, LPARAM listing) {
    if (!follower_) {
        delete reinterpret_cast<std::vector<ServiceMatch>*>(listing);
        return;
    }
    std::unique_ptr<std::vector<ServiceMatch>> read = follower_->take_listing(computer, listing);
    if (!read)
        return;
    // One pass over the rows whatever the number of changes: another hand may
    // set thousands of start types at once.
    const ChangesElsewhere changed = workspace_.take_listing(std::move(*read));
    if (changed.services.empty())
        return;
    const std::vector<ServiceMatch>& now = changed.services;
    table_view_.follow_filter(dpi_);
    table_view_.show_changed(now);
    // The manager may hold another start type now (a change through it).
    manager_cells_.fill(tree(),
                        [this](const std::wstring& key) { return workspace_.found_service(key); });
    read_manager_cells_now();
    tree().redraw_rows();
    for (const std::wstring& line : changed.lines)
        log(line);
    SetTimer(window_, CHANGED_ROWS_MARK_TIMER, CHANGED_ROWS_MARK_MS, nullptr);

    // The value line shows the value as it is now; the fields, which may
    // hold what the person is typing, stay as they are.
    if (names_key_of_any(edit_target(), now))
        refresh_current_value(false);
}
