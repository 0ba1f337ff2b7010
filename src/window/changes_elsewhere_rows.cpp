// Rows following changes made elsewhere: a fresh listing updates, in place,
// the rows of the services whose values another hand changed.
#include "window/main_window.h"

#include "core/change_plan.h"
#include "core/changes_elsewhere.h"
#include "registry_data/start_types.h"
#include "text/registry_name.h"
#include "window/control_ids.h"

#include <unordered_map>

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
    if (std::unique_ptr<std::vector<ServiceMatch>> read =
            follower_->take_listing(computer, listing)) {
        show_changes_made_elsewhere(std::move(*read));
    }
}

// One pass over the rows whatever the number of changes: another hand may
// set thousands of start types at once.
void RegistryServiceEditor::show_changes_made_elsewhere(std::vector<ServiceMatch> listing) {
    const ChangesElsewhere changed = workspace_.take_listing(std::move(listing));
    if (changed.services.empty())
        return;
    const std::vector<ServiceMatch>& now = changed.services;
    const bool windows_names = workspace_.windows_names();
    // Rows show the keys as found, which is how `changed` names them.
    std::unordered_map<std::wstring, const ServiceMatch*> by_key;
    for (const ServiceMatch& service : now)
        by_key.emplace(service.key, &service);
    keep_rows_to_filter();

    const std::vector<TableRow>& rows = tree_.rows();
    for (size_t position = 0; position < rows.size(); ++position) {
        const auto found = by_key.find(rows[position].cells[0]);
        if (found == by_key.end())
            continue;
        const ServiceMatch& service = *found->second;
        // Redrawn once below: a redraw per cell costs a round trip each.
        tree_.set_cell(position, ServiceColumn::display, table_display(service, windows_names),
                       false);
        tree_.set_cell(position, ServiceColumn::start, format_start_value(service.start), false);
        tree_.set_cell(position, ServiceColumn::image, service.image, false);
        const auto added = added_column_texts(service);
        for (std::size_t index = 0; index < added.size(); ++index)
            tree_.set_cell(position, ADDED_COLUMN_HEADINGS[index].first, added[index], false);
        tree_.set_description(position,
                              windows_names ? tip_description(service, true) : service.description);
        tree_.mark_row(position, false);
    }
    tree_.redraw_rows();
    for (const std::wstring& line : changed.lines)
        log(line);
    SetTimer(window_, CHANGED_ROWS_MARK_TIMER, CHANGED_ROWS_MARK_MS, nullptr);

    // The value line shows the value as it is now; the fields, which may
    // hold what the person is typing, stay as they are.
    const ValueTarget shown = edit_target();
    if (shown.path.empty())
        return;
    for (const ServiceMatch& service : now)
        if (same_key(shown, ValueTarget{service_key_path(service.key), L"", PathEnds::exact})) {
            refresh_current_value(false);
            return;
        }
}
