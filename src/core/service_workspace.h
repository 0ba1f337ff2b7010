// The program without its window: the services the last search found, the
// filter and the sort the table shows them by, which search may fill the
// table, the computer worked on and the one the program started on, and the
// facts the menus' availability is judged by. The window draws what this
// holds and forwards its commands here, so that all of it is tested without
// a window.
#pragma once

#include "core/change_host.h"
#include "core/changes_elsewhere.h"
#include "core/command_availability.h"
#include "core/computer.h"
#include "core/found_services.h"
#include "core/service_filter.h"
#include "core/table_sort.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Which search may fill the table: searches run on workers and may end in
// any order; only the newest one's outcome is shown.
class SearchSequence {
  public:
    // A new search; every older one's outcome is refused from now on.
    std::uint64_t start() noexcept { return ++newest_; }
    bool fills_table(std::uint64_t sequence) const noexcept { return sequence == newest_; }

  private:
    std::uint64_t newest_ = 0;
};

// What a new search asks its worker for.
struct SearchStart {
    std::uint64_t sequence = 0;
    std::wstring query;         // trimmed and folded
    bool windows_names = false; // the query matches Windows' names too
};

struct ComputerSwitch {
    bool switched = false;
    // The last change could be undone before, and can no longer be from here.
    bool undo_lost = false;
};

// The services a listing read now shows changed by another hand.
struct ChangesElsewhere {
    std::vector<ServiceMatch> services; // as they are now, keys spelled as found
    std::vector<std::wstring> lines;    // the log's lines that tell of them
};

class ServiceWorkspace {
  public:
    // Starts on `home`, with the rights the program has there.
    explicit ServiceWorkspace(std::shared_ptr<Computer> home);

    // The computer everything is read from and written to now, as the
    // commands' host uses it (the window's keeps the window painted while a
    // call takes a while); the computer itself before there is a host.
    Computer& computer() const noexcept { return changes_ ? changes_->computer() : *computer_; }
    // The same, for a worker that may outlive the switch to another.
    const std::shared_ptr<Computer>& shared_computer() const noexcept { return computer_; }
    // The computer the program started on.
    const std::shared_ptr<Computer>& home_computer() const noexcept { return home_; }
    bool on_another_computer() const noexcept { return computer_ != home_; }
    bool administrator() const noexcept { return administrator_; }

    // Commands run through the host `make` gives for each computer worked
    // on, from now on (one is made for this computer here).
    using ChangeHostMaker = std::function<std::unique_ptr<ChangeHost>(Computer& computer)>;
    void host_changes(ChangeHostMaker make);
    // Nothing before host_changes, or when making the host failed.
    ChangeHost* changes() const noexcept { return changes_.get(); }
    bool change_running() const noexcept { return changes_ && changes_->running(); }
    bool can_undo() const noexcept { return changes_ && changes_->can_undo(); }
    // Runs the plan through the host (there must be one), with or without a
    // backup first; rethrows what the host threw.
    ChangeOutcome run_change(const ChangePlan& plan, bool backup);
    // The kind of the command running now (the value line logs the read that
    // follows its own write); nothing between commands.
    std::optional<ChangeKind> running_kind() const noexcept { return running_kind_; }

    // From now on everything goes through `computer`, and commands through a
    // host made for it; the services found stay until the next search lists
    // that computer's. Refused while a command runs.
    ComputerSwitch use_computer(std::shared_ptr<Computer> computer, bool administrator);

    // A new search for `text`, which a repeat of the last search uses again.
    SearchStart start_search(const std::wstring& text);
    const std::optional<std::wstring>& last_search_text() const noexcept { return last_search_; }
    bool fills_table(std::uint64_t sequence) const noexcept {
        return searches_.fills_table(sequence);
    }
    // The newest search's result (states: the Service Control Manager's, in
    // the matches' order); returns the log's lines that tell of it.
    std::vector<std::wstring> take_found(const std::vector<ServiceMatch>& matches,
                                         const std::vector<std::optional<unsigned long>>& states);

    // The found services that pass the filter, as the table lists them.
    ShownRows shown_rows() const { return found_.rows_passing(filter_, windows_names_); }
    // What the empty table says with `shown` rows listed: why it is empty, or nothing.
    std::wstring empty_table_text(std::size_t shown) const;
    // "Showing N of M ..." for `shown` rows listed.
    std::wstring shown_count_line(std::size_t shown) const;
    // The number found, for the status bar: only while a filter hides some.
    std::optional<std::size_t> found_count_beside_filter() const;
    bool has_found() const noexcept { return found_.size() != 0; }
    bool is_found(const std::wstring& service) const { return found_.contains(service); }
    // The found service of that key; null when none was found.
    const ServiceMatch* found_service(const std::wstring& service) const {
        return found_.find(service);
    }
    std::vector<ServiceMatch> found_services() const { return found_.matches(); }

    // View > Show.
    const ServiceFilter& filter() const noexcept { return filter_; }
    void set_filter(const ServiceFilter& filter) { filter_ = filter; }
    // View > Windows' names: the Display Name column and the search use
    // Windows' names as well as the stored texts.
    bool windows_names() const noexcept { return windows_names_; }
    void set_windows_names(bool on) noexcept { windows_names_ = on; }
    TableSort& sort() noexcept { return sort_; }
    const TableSort& sort() const noexcept { return sort_; }

    // A found service's Start as read now, so that the filter judges it by
    // what the table shows.
    void note_start(const std::wstring& service, const std::optional<WholeNumber>& start) {
        found_.set_start(service, start);
    }
    // Every found service's state from state_of(key); nothing from state_of
    // leaves that service's state as it is.
    void note_states(
        const std::function<std::optional<std::optional<unsigned long>>(const std::wstring& key)>&
            state_of) {
        found_.set_states(state_of);
    }
    // Whether the table listing `listed` (its key column, in order) must be
    // listed again because the filter now lets a service through or refuses one.
    bool listing_follows_filter(const std::vector<std::wstring>& listed) const;
    // A listing read now of every service: takes the values another hand
    // changed (with Windows' names when the table shows them) and tells which.
    ChangesElsewhere take_listing(std::vector<ServiceMatch> listing);

    // Adds what the workspace knows to the facts the window gathers.
    void add_facts(WindowFacts& facts) const;

  private:
    std::shared_ptr<Computer> computer_;
    std::shared_ptr<Computer> home_;
    bool administrator_ = false;
    FoundServices found_;
    ServiceFilter filter_;
    TableSort sort_;
    bool windows_names_ = false;
    bool reference_names_told_ = false; // the log has pointed at View > Windows' names
    SearchSequence searches_;
    std::optional<std::wstring> last_search_;
    ChangeHostMaker make_host_;
    std::optional<ChangeKind> running_kind_;
    // Last: it is made with the computer and goes before it.
    std::unique_ptr<ChangeHost> changes_;
};
