#include "core/change_report.h"

#include "core/batch_counts.h"
#include "core/change_texts.h"
#include "core/in_effect_texts.h"
#include "core/key_side_effects.h"
#include "registry_data/stored_value.h"

#include <unordered_map>
#include <unordered_set>

namespace {

class FinalMessage {
  public:
    FinalMessage(ChangeFrontEnd& front_end, const CommandAccount& account)
        : front_end_(front_end), account_(account) {}

    void tell() {
        switch (account_.kind.final_message) {
        case KindFinalMessage::registry_updated:
            registry_updated();
            return;
        case KindFinalMessage::start_types_summary:
            if (account_.changes.size() == 1 && account_.outcome.failed.empty())
                registry_updated();
            else
                batch_summary();
            return;
        case KindFinalMessage::undo_failures:
            if (!account_.outcome.failed.empty())
                front_end_.tell_error(
                    account_.kind.failure_title,
                    failure_list(account_.outcome.failed, account_.outcome.failed.size()));
            return;
        case KindFinalMessage::restore_outcome:
            restore_outcome();
            return;
        }
    }

  private:
    std::wstring with_put_back_lines(const std::wstring& text) const {
        return text_with_put_back_lines(text, account_.put_back_lines);
    }

    void registry_updated() {
        tell_summary(L"Registry updated", with_put_back_lines(std::wstring(REGISTRY_UPDATED_TEXT)),
                     false);
    }

    void batch_summary() {
        const ChangeOutcome& outcome = account_.outcome;
        size_t services = 0;
        size_t changed = 0;
        size_t not_written = 0;
        std::unordered_set<std::wstring> written; // value_identity of each
        written.reserve(outcome.written.size());
        for (const ValueTarget& target : outcome.written)
            written.insert(value_identity(target));
        for (size_t index = 0; index < account_.changes.size(); ++index) {
            const ValueChange& change = account_.changes[index];
            if (!counts_in_summary(account_.kind, change))
                continue;
            ++services;
            if (written.contains(value_identity(change.target)))
                ++changed;
            else if (account_.cancelled_at && index >= *account_.cancelled_at)
                ++not_written;
        }
        if (account_.cancelled_at) {
            cancelled_summary(changed, services, not_written);
            return;
        }
        const std::wstring summary = changed_of_text(changed, services);
        if (outcome.failed.empty())
            tell_summary(START_TYPES_CHANGED_TITLE, with_put_back_lines(summary + L"."), false);
        else
            tell_summary(START_TYPES_CHANGED_TITLE,
                         with_put_back_lines(summary + L"; failed: " +
                                             failure_list(outcome.failed, outcome.failed.size())),
                         true);
    }

    // The summary box, with what the stops chosen in the confirmation did.
    void tell_summary(std::wstring_view title, const std::wstring& text, bool failed) {
        const std::wstring shown =
            account_.stop_outcomes.empty() ? text : text + L"\n\n" + account_.stop_outcomes;
        if (failed || !account_.all_stopped)
            front_end_.tell_error(title, shown);
        else
            front_end_.tell_information(title, shown);
    }

    // The person asked for the cancel: told as information, the names of
    // what was not written in the log only. Failures before the cancel are
    // still an error.
    void cancelled_summary(size_t changed, size_t services, size_t not_written) {
        const std::wstring failures =
            failure_list(account_.outcome.failed, account_.failures_before_cancel);
        const std::wstring summary =
            with_put_back_lines(cancelled_batch_summary(changed, services, not_written, failures));
        if (failures.empty())
            front_end_.tell_information(START_TYPES_CHANGED_TITLE, summary);
        else
            front_end_.tell_error(START_TYPES_CHANGED_TITLE, summary);
    }

    void restore_outcome() {
        const std::wstring& key = account_.plan.restored_key;
        if (!account_.restore_differing.empty()) {
            front_end_.log(restore_incomplete_line(key, account_.restore_differing));
            front_end_.tell_error(L"Restore incomplete",
                                  restore_incomplete_text(key, account_.restore_differing));
            return;
        }
        front_end_.log(L"Restored " + key + L" from " + account_.plan.source_file);
        front_end_.tell_information(
            L"Restored", with_put_back_lines(restored_text(key, account_.plan.source_file)));
    }

    ChangeFrontEnd& front_end_;
    const CommandAccount& account_;
};

} // namespace

std::wstring summary_name(const ValueTarget& target) {
    std::optional<std::wstring> service = service_of_start_target(target);
    return service ? *service : shown_target(target);
}

bool counts_in_summary(const ChangeKindTraits& kind, const ValueChange& change) {
    return !kind.counts_services || is_start_value_name(change.target.name);
}

void tell_batch_step(ChangeFrontEnd& front_end, BatchStep step, size_t done, size_t total) {
    if (total > 1)
        front_end.batch_progress(BatchProgress{step, done, total});
}

std::vector<ValueTarget> values_changed_once(const std::vector<ValueTarget>& touched) {
    // A restore touches as many values as its file holds: a set, not a
    // walk over those told so far for each one.
    std::unordered_set<std::wstring> told;
    told.reserve(touched.size());
    std::vector<ValueTarget> changed;
    for (const ValueTarget& target : touched)
        if (told.insert(value_identity(target)).second)
            changed.push_back(target);
    return changed;
}

std::vector<ServiceWritten> services_written(const std::vector<ValueChange>& changes,
                                             const std::vector<ValueTarget>& written,
                                             bool manual_offers_stop) {
    // Thousands of changes: each written value found by its identity.
    std::unordered_map<std::wstring, const ValueChange*> change_of;
    change_of.reserve(changes.size());
    for (const ValueChange& change : changes)
        change_of[value_identity(change.target)] = &change; // the last one, as before
    std::vector<ServiceWritten> services;
    for (const ValueTarget& target : written) {
        std::optional<std::wstring> service = service_of_start_target(target);
        if (!service)
            continue;
        std::optional<StoredValue> value;
        if (const auto found = change_of.find(value_identity(target)); found != change_of.end())
            value = found->second->new_value;
        const std::optional<WholeNumber> number =
            value ? stored_whole_number(*value) : std::nullopt;
        services.push_back({*service, number && (*number == WholeNumber::from_unsigned(4) ||
                                                 (manual_offers_stop &&
                                                  *number == WholeNumber::from_unsigned(3)))});
    }
    return services;
}

std::vector<std::wstring> report_service_states(const std::vector<ServiceWritten>& written,
                                                Computer& computer, ManagerStartTypes& manager,
                                                ChangeFrontEnd& front_end) {
    if (written.empty())
        return {};
    std::vector<std::wstring> services;
    services.reserve(written.size());
    for (const ServiceWritten& one : written)
        services.push_back(one.service);
    std::vector<std::optional<ServiceState>> states(services.size());
    tell_batch_step(front_end, BatchStep::reading_states, 0, services.size());
    try {
        states = service_states_of(computer, services);
        states.resize(services.size());
    } catch (const std::exception& error) {
        front_end.log(exception_text(error));
    }
    std::vector<std::wstring> running;
    for (size_t index = 0; index < services.size(); ++index) {
        for (const std::wstring& line :
             in_effect_lines(manager.effect_of(services[index], states[index])))
            front_end.log(line);
        if (states[index] == ServiceState::running && written[index].stop_if_running)
            running.push_back(services[index]);
    }
    return running;
}

void tell_final_message(ChangeFrontEnd& front_end, const CommandAccount& account) {
    FinalMessage(front_end, account).tell();
}

std::wstring failure_list(const std::vector<FailedTarget>& failed, size_t count) {
    std::wstring text;
    for (size_t index = 0; index < count && index < failed.size(); ++index)
        text += (index ? L", " : L"") + summary_name(failed[index].target) + L" (" +
                failed[index].message + L")";
    return text;
}
