// The console as a front end of the change runner: questions are answered
// from the flags (--yes the confirmation, --force the warnings), or asked y/N
// when standard input is a console; a script's redirected input is never
// read, so nothing waits for an answer that cannot come. Whatever refuses a
// change is printed on standard error, once: the window both logs a failure
// and shows it in a box, which on a console would be the same lines twice.
#pragma once

#include "console_text/console_arguments.h"
#include "console/console_stream.h"
#include "core/change_runner.h"
#include "core/front_end.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

// Asks a person; nothing when nobody can answer (input is not a console).
using PersonQuestion = std::function<std::optional<bool>(std::wstring_view prompt)>;

class ConsoleFrontEnd : public ChangeFrontEnd {
  public:
    ConsoleFrontEnd(const ConsoleRequest& request, ConsoleStream& out, ConsoleStream& err,
                    PersonQuestion ask_person);

    bool ask(QuestionKind kind, std::wstring_view title, std::wstring_view text) override;
    void tell_information(std::wstring_view title, std::wstring_view text) override;
    void tell_error(std::wstring_view title, std::wstring_view text) override;
    void log(std::wstring_view text) override;
    void value_changed(const ValueTarget&) override {}
    void command_finished(const ChangeOutcome& outcome) override {
        clear_progress();
        outcome_ = outcome;
    }
    // On a console only: one line of standard error, overwritten in place at
    // most four times a second and cleared before anything else is written.
    // Redirected output never holds it.
    void batch_progress(const BatchProgress& progress) override;
    // A service waited for: the same one line, on a console only.
    void service_wait(const ServiceWait& wait) override;

    const std::optional<ChangeOutcome>& outcome() const noexcept { return outcome_; }

  private:
    bool answer_warning(std::wstring_view title, std::wstring_view text);
    bool answer_confirmation(std::wstring_view title, std::wstring_view text);
    void write_error_once(const std::wstring& block);
    void clear_progress();
    void show_progress(const std::wstring& text);

    const ConsoleRequest& request_;
    ConsoleStream& out_;
    ConsoleStream& err_;
    PersonQuestion ask_person_;
    std::optional<ChangeOutcome> outcome_;
    std::vector<std::wstring> errors_written_;   // each as written to standard error
    size_t progress_shown_ = 0;                  // characters of the progress line on screen
    unsigned long long progress_written_at_ = 0; // GetTickCount64 when it was last written
};

// How the console's user writes without a backup, for the line-break refusal.
inline constexpr std::wstring_view NO_BACKUP_HINT = L"Add --no-backup to write without a backup.";

// y/N on the console when standard input is one; nothing otherwise.
std::optional<bool> ask_on_console(std::wstring_view prompt, ConsoleStream& err);

// The exit code for the runner's outcome.
ExitCode exit_code_of(ChangeStatus status);
