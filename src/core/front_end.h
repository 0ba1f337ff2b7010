// The person a change runs for: asks yes/no questions whose safe answer is
// No, tells outcomes, keeps a log and shows what changed. The window answers
// with its message boxes; a console answers from its flags.
#pragma once

#include "registry_data/value_target.h"

#include <string_view>
#include <vector>

// Which question is asked, so that a front end can answer some kinds from
// settings (warnings versus the confirmation).
enum class QuestionKind {
    driver_only,        // Boot (0) or System (1) for a service
    target_warning,     // the target looks wrong (created, other type, invisible characters)
    service_warning,    // what Windows records about a service
    confirmation,       // the write itself
    undo_changed_since, // an undo whose targets another hand changed since
    stop_services,      // stop running services now disabled
    restore_preview,    // a restore after its preview
    changed_since_confirmation, // another hand changed a value after the confirmation
    per_user_template,          // change the template of a per-user instance instead
    // the write itself, with a check box to stop the running services it
    // disables or sets to Manual (a table's Set start type)
    confirmation_with_stop,
};

// The answer to a question with a check box: the check box counts only with Yes.
struct CheckedAnswer {
    bool yes = false;
    bool checked = false;
};

struct ChangeOutcome;
struct BatchProgress;
struct ServiceWait;

class ChangeFrontEnd {
  public:
    virtual ~ChangeFrontEnd() = default;
    // True only for an explicit yes.
    virtual bool ask(QuestionKind kind, std::wstring_view title, std::wstring_view text) = 0;
    // A question with a check box (`check` its words) whose unticked state
    // is the safe one; a front end with no check box answers the question
    // alone, and leaves it unticked.
    virtual CheckedAnswer ask_with_check(QuestionKind kind, std::wstring_view title,
                                         std::wstring_view text, std::wstring_view check) {
        (void)check;
        return CheckedAnswer{ask(kind, title, text), false};
    }
    virtual void tell_information(std::wstring_view title, std::wstring_view text) = 0;
    virtual void tell_error(std::wstring_view title, std::wstring_view text) = 0;
    virtual void log(std::wstring_view text) = 0;
    // Every row or line showing a value of this key should be read again.
    virtual void value_changed(const ValueTarget& target) = 0;
    // The same for every value a command changed, told once at its end: a
    // front end showing thousands of rows updates them in one pass.
    virtual void values_changed(const std::vector<ValueTarget>& targets) {
        for (const ValueTarget& target : targets)
            value_changed(target);
    }
    virtual void command_finished(const ChangeOutcome& outcome) = 0;
    // A batch is about to take its next step (a backup, a write); a front
    // end that shows nothing of it leaves this as it is.
    virtual void batch_progress(const BatchProgress&) {}
    // A service's start or stop is waited for; told at every look at it, so
    // that a front end may show it and answer the person meanwhile.
    virtual void service_wait(const ServiceWait&) {}
};
