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
    follower_->follow(computer_);
}

void RegistryServiceEditor::show_listing_read(WPARAM computer, LPARAM listing) {
    if (!follower_) {
        delete reinterpret_cast<std::vector<ServiceMatch>*>(listing);
        return;
    }
    if (std::unique_ptr<std::vector<ServiceMatch>> read =
            follower_->take_listing(computer, listing))
        show_changes_made_elsewhere(*read);
}

void RegistryServiceEditor::show_changes_made_elsewhere(const std::vector<ServiceMatch>& listing) {
    const std::vector<ServiceChangedElsewhere> changed =
        services_changed_elsewhere(found_.matches(), listing);
    if (changed.empty())
        return;
    const std::vector<TableRow>& rows = tree_.rows();
    const ValueTarget shown = edit_target();
    bool value_line_changed = false;
    for (const ServiceChangedElsewhere& service : changed) {
        found_.update(service.now);
        for (size_t position = 0; position < rows.size(); ++position) {
            if (!same_registry_name(rows[position].cells[0], service.now.key))
                continue;
            tree_.set_cell(position, ServiceColumn::display, service.now.display);
            tree_.set_cell(position, ServiceColumn::start, format_start_value(service.now.start));
            tree_.set_cell(position, ServiceColumn::image, service.now.image);
            tree_.set_description(position, service.now.description);
            tree_.mark_row(position);
        }
        if (service.start_changed)
            log(changed_elsewhere_line(service.now));
        value_line_changed =
            value_line_changed ||
            (!shown.path.empty() &&
             same_key(shown, ValueTarget{service_key_path(service.now.key), L"", PathEnds::exact}));
    }
    SetTimer(window_, CHANGED_ROWS_MARK_TIMER, CHANGED_ROWS_MARK_MS, nullptr);
    // The value line shows the value as it is now; the fields, which may
    // hold what the person is typing, stay as they are.
    if (value_line_changed)
        refresh_current_value(false);
}
