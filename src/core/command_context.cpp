/*
 * Gives the steps of one command their common tools: ending it with a status, asking the person,
 * reading the values as they are now and wording them for the log. fail and ask go through end
 * when the command is over, so a step can return their false directly with the outcome already
 * set. The values read are returned and not stored here; confirmed_value and left_as_it_is look up
 * the stored lists by a change's index.
 */
#include "core/command_context.h"

#include "core/change_report.h"
#include "core/change_texts.h"
#include "core/connection_texts.h"
#include "core/start_changes.h"
#include "registry_data/stored_value.h"

namespace {

// The questions whose answer a front end takes from its settings (the
// console's --force), as opposed to the confirmation of the write itself.
bool is_warning(QuestionKind question) {
    return question == QuestionKind::driver_only || question == QuestionKind::target_warning ||
           question == QuestionKind::service_warning;
}

} // namespace

// Computer, front end, settings and plan are held by reference and have to outlive the context.
CommandContext::CommandContext(Computer& computer, ChangeFrontEnd& front_end,
                               const RunnerSettings& settings, const ChangePlan& plan)
    : computer(computer), front_end(front_end), settings(settings), plan(plan),
      kind(traits_of(plan.kind)), manager(computer) {}

bool CommandContext::end(ChangeStatus status) {
    outcome.status = status;
    return false;
}

// Tells the failure in the log and in a box, and sets failure_told so that other code can see that
// the person already knows.
bool CommandContext::fail(const std::wstring& message) {
    failure_told = true;
    front_end.log(std::wstring(kind.failure_title) + L": " + message);
    front_end.tell_error(kind.failure_title, message);
    return end(ChangeStatus::failed);
}

bool CommandContext::ask(QuestionKind question, std::wstring_view title, const std::wstring& text) {
    // In what-if mode a question that is no warning counts as answered with yes, so the run goes
    // on past it.
    if (settings.what_if && !is_warning(question))
        return true;
    if (front_end.ask(question, title, naming_the_computer(text)))
        return true;
    return end(ChangeStatus::declined);
}

std::wstring CommandContext::naming_the_computer(const std::wstring& question) const {
    const std::optional<std::wstring> remote = computer.remote_name();
    return remote ? question_on_computer(*remote, question) : question;
}

void CommandContext::tell_progress(BatchStep step, size_t done, size_t total) const {
    tell_batch_step(front_end, step, done, total);
}

// Two levels of optional keep two cases apart: the outer one is empty when the key could not be
// read, the inner one when it was read but holds no such value. Testing the outer level alone
// would take a missing value for a present one.
std::optional<std::optional<StoredValue>> CommandContext::value_now(const ValueTarget& target) {
    try {
        return computer.read_value(target);
    } catch (const std::exception&) {
        return std::nullopt; // an unreadable key: the write says what is wrong
    }
}

std::vector<std::optional<std::optional<StoredValue>>> CommandContext::values_of_changes_now() {
    std::vector<std::optional<std::optional<StoredValue>>> values;
    values.reserve(changes.size());
    // Only the names are passed on below, so each change has to lie directly in plan.restored_key
    // for the results to belong to it.
    if (kind.one_key_import) {
        // All in one key, perhaps thousands of them: the computer reads them in one pass.
        std::vector<std::wstring> names;
        names.reserve(changes.size());
        for (const ValueChange& change : changes)
            names.push_back(change.target.name);
        // Wrapping makes the outer level filled even when value is empty, so a name without a
        // value counts as missing, not as an unreadable key.
        for (std::optional<StoredValue>& value :
             values_named(computer, plan.restored_key, PathEnds::exact, names))
            values.emplace_back(std::move(value));
        return values;
    }
    std::vector<ValueTarget> targets;
    targets.reserve(changes.size());
    for (const ValueChange& change : changes)
        targets.push_back(change.target);
    return computer.read_values(targets);
}

// Empty in three cases that the caller cannot tell apart: an index past the end, a key that was
// unreadable, and a value that did not exist when it was shown.
std::optional<StoredValue> CommandContext::confirmed_value(size_t index) const {
    return index < confirmed.size() && confirmed[index] ? *confirmed[index] : std::nullopt;
}

// An index past the end counts as not left out, so the list may be empty or shorter than changes.
bool CommandContext::left_as_it_is(size_t index) const {
    return index < left_as_they_are.size() && left_as_they_are[index];
}

std::wstring CommandContext::start_type_words() const {
    return start_type_words_of(changes, number);
}

bool CommandContext::touches_start_types() const {
    return !services_of_start_targets(changes).empty();
}

std::wstring CommandContext::new_value_text(const ValueChange& change) const {
    // The number form needs a command that gives one number and a change it applies to: an unfit
    // number, a Start value or a kind with typed fields. "Custom" is what label_or gets to fall
    // back on. A change without a new value is a removal.
    if (kind.one_number && number &&
        (change.unfit_number || is_start_value_name(change.target.name) || kind.typed_fields))
        return number->to_text() + L" (" + label_or(*number, L"Custom") + L")";
    return change.new_value ? stored_value_text(*change.new_value) : std::wstring(L"(removed)");
}
