#include "core/service_workspace.h"

#include "core/filter_membership.h"
#include "core/windows_names.h"
#include "text/unicode_text.h"

#include <utility>

ServiceWorkspace::ServiceWorkspace(std::shared_ptr<Computer> home)
    : computer_(std::move(home)), home_(computer_), administrator_(computer_->is_admin()) {}

void ServiceWorkspace::host_changes(ChangeHostMaker make) {
    make_host_ = std::move(make);
    changes_.reset();
    changes_ = make_host_(*computer_);
}

ChangeOutcome ServiceWorkspace::run_change(const ChangePlan& plan, bool backup) {
    running_kind_ = plan.kind;
    try {
        ChangeOutcome outcome = changes_->run(plan, backup);
        running_kind_.reset();
        return outcome;
    } catch (...) {
        running_kind_.reset();
        throw;
    }
}

ComputerSwitch ServiceWorkspace::use_computer(std::shared_ptr<Computer> computer,
                                              bool administrator) {
    if (change_running())
        return {}; // the program takes no command while one runs
    const ComputerSwitch done{true, can_undo()};
    // The old computer lives on until the host made with it has gone.
    const std::shared_ptr<Computer> previous = std::exchange(computer_, std::move(computer));
    changes_.reset();
    if (make_host_)
        changes_ = make_host_(*computer_);
    administrator_ = administrator;
    return done;
}

SearchStart ServiceWorkspace::start_search(const std::wstring& text) {
    last_search_ = text;
    return SearchStart{searches_.start(), to_lower_full(trim_white_space(text)), windows_names_};
}

std::vector<std::wstring>
ServiceWorkspace::take_found(const std::vector<ServiceMatch>& matches,
                             const std::vector<std::optional<unsigned long>>& states) {
    found_.replace(matches, states);
    std::vector<std::wstring> lines{L"Found " + std::to_wstring(matches.size()) +
                                    L" matching service entries."};
    if (!windows_names_ && !reference_names_told_ && any_display_name_is_reference(matches)) {
        reference_names_told_ = true;
        lines.emplace_back(REFERENCE_NAMES_LINE);
    }
    if (filter_ != ServiceFilter{})
        lines.push_back(shown_count_line(found_.count_passing(filter_)));
    return lines;
}

std::wstring ServiceWorkspace::empty_table_text(std::size_t shown) const {
    if (found_.size() == 0) {
        // Says why a search left the table empty; nothing when it lists everything.
        const std::wstring searched = trim_white_space(last_search_.value_or(L""));
        return searched.empty() ? std::wstring()
                                : L"No service matches \u201C" + searched + L"\u201D.";
    }
    if (shown == 0)
        return nothing_shown_text(found_.size(), filter_);
    return {};
}

std::wstring ServiceWorkspace::shown_count_line(std::size_t shown) const {
    return ::shown_count_line(shown, found_.size(), filter_);
}

std::optional<std::size_t> ServiceWorkspace::found_count_beside_filter() const {
    if (filter_ == ServiceFilter{})
        return std::nullopt;
    return found_.size();
}

bool ServiceWorkspace::listing_follows_filter(const std::vector<std::wstring>& listed) const {
    if (filter_ == ServiceFilter{})
        return false; // every found service is listed already
    return membership_change(filter_, listed, found_.filtered_facts()).any();
}

ChangesElsewhere ServiceWorkspace::take_listing(std::vector<ServiceMatch> listing) {
    // As the search gave them, or every row would differ. Each reference is
    // resolved once: only a changed one costs anything here.
    if (windows_names_)
        add_windows_names(*computer_, listing);
    const std::vector<ServiceChangedElsewhere> changed =
        services_changed_elsewhere(found_.matches(), listing);
    ChangesElsewhere changes;
    if (changed.empty())
        return changes;
    changes.services.reserve(changed.size());
    for (const ServiceChangedElsewhere& service : changed)
        changes.services.push_back(service.now);
    found_.update(changes.services);
    changes.lines = changed_elsewhere_lines(changed);
    return changes;
}

void ServiceWorkspace::add_facts(WindowFacts& facts) const {
    facts.sort_column = sort_.column();
    facts.sort_reverse = sort_.descending();
    facts.filter = filter_;
    facts.windows_names = windows_names_;
    facts.on_another_computer = on_another_computer();
}
