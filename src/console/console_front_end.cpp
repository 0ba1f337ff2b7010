#include "console/console_front_end.h"

#include "core/change_texts.h"
#include "core/service_wait.h"
#include "text/unicode_text.h"

#include <algorithm>

namespace {

// A box's text as lines for the console: its blank lines kept, one ending.
std::wstring as_block(std::wstring_view title, std::wstring_view text) {
    std::wstring block = std::wstring(title) + L": " + std::wstring(text);
    while (!block.empty() && (block.back() == L'\n' || block.back() == L'\r'))
        block.pop_back();
    return block + L"\n";
}

} // namespace

ConsoleFrontEnd::ConsoleFrontEnd(const ConsoleRequest& request, ConsoleStream& out,
                                 ConsoleStream& err, PersonQuestion ask_person)
    : request_(request), out_(out), err_(err), ask_person_(std::move(ask_person)) {}

bool ConsoleFrontEnd::ask(QuestionKind kind, std::wstring_view title, std::wstring_view text) {
    clear_progress();
    switch (kind) {
    case QuestionKind::driver_only:
    case QuestionKind::target_warning:
    case QuestionKind::service_warning:
        return answer_warning(title, text);
    case QuestionKind::confirmation:
    case QuestionKind::confirmation_with_stop: // its check box stays unticked: see stop_services
        return answer_confirmation(title, text);
    case QuestionKind::changed_since_confirmation:
        // A script confirmed what it saw: a value changed since is another
        // hand's, and is left to it.
        err_.write(L"Refused: " + as_block(title, text));
        return false;
    case QuestionKind::per_user_template:
        // A script says beforehand whether a refused instance's template may
        // be changed instead.
        if (!request_.templates)
            err_.write(L"Not done: " + as_block(title, text) +
                       L"Add --templates to set the template instead.\n");
        return request_.templates;
    case QuestionKind::undo_changed_since:
    case QuestionKind::restore_preview:
    case QuestionKind::stop_services:
        // Not offered on the console: a script decides on its own whether to
        // stop a service (sc stop), and undo or restore are the window's.
        return false;
    }
    return false;
}

bool ConsoleFrontEnd::answer_warning(std::wstring_view title, std::wstring_view text) {
    if (request_.force) {
        err_.write(L"Warning (going on: --force): " + as_block(title, text));
        return true;
    }
    err_.write(L"Refused: " + as_block(title, text) + L"Add --force to go on past this warning.\n");
    return false;
}

bool ConsoleFrontEnd::answer_confirmation(std::wstring_view title, std::wstring_view text) {
    if (request_.yes)
        return true;
    std::optional<bool> answer = ask_person_(as_block(title, text));
    if (!answer) {
        err_.write(L"Refused: " + as_block(title, text) +
                   L"Nobody can answer here (input is not a console); add --yes to confirm.\n");
        return false;
    }
    if (!*answer)
        err_.write(L"Declined.\n");
    return *answer;
}

void ConsoleFrontEnd::tell_information(std::wstring_view title, std::wstring_view text) {
    clear_progress();
    out_.write(as_block(title, text));
}

void ConsoleFrontEnd::tell_error(std::wstring_view title, std::wstring_view text) {
    clear_progress();
    write_error_once(as_block(title, text));
}

void ConsoleFrontEnd::log(std::wstring_view text) {
    clear_progress();
    // A failure's log line is an error like its box: standard error.
    const std::wstring failed = std::wstring(WRITE_FAILED_TITLE) + L": ";
    if (text.starts_with(failed))
        write_error_once(as_block(WRITE_FAILED_TITLE, text.substr(failed.size())));
    else
        out_.write(std::wstring(text) + L"\n");
}

void ConsoleFrontEnd::batch_progress(const BatchProgress& progress) {
    show_progress(batch_progress_text(progress));
}

void ConsoleFrontEnd::service_wait(const ServiceWait& wait) {
    show_progress(service_wait_text(wait));
}

void ConsoleFrontEnd::show_progress(const std::wstring& text) {
    if (!err_.is_console())
        return;
    const unsigned long long now = GetTickCount64();
    if (progress_shown_ > 0 && now - progress_written_at_ < 250)
        return;
    // Blanks cover what is left of a longer line before it.
    const size_t covering = progress_shown_ > text.size() ? progress_shown_ - text.size() : 0;
    err_.write(L"\r" + text + std::wstring(covering, L' '));
    progress_shown_ = text.size() + covering;
    progress_written_at_ = now;
}

void ConsoleFrontEnd::clear_progress() {
    if (progress_shown_ == 0)
        return;
    err_.write(L"\r" + std::wstring(progress_shown_, L' ') + L"\r");
    progress_shown_ = 0;
}

void ConsoleFrontEnd::write_error_once(const std::wstring& block) {
    if (std::find(errors_written_.begin(), errors_written_.end(), block) != errors_written_.end())
        return;
    errors_written_.push_back(block);
    err_.write(block);
}

std::optional<bool> ask_on_console(std::wstring_view prompt, ConsoleStream& err) {
    if (!input_is_console())
        return std::nullopt;
    err.write(std::wstring(prompt) + L"Continue? [y/N] ");
    std::optional<std::wstring> line = read_console_line();
    if (!line)
        return false;
    const std::wstring answer = to_lower_full(trim_white_space(*line));
    return answer == L"y" || answer == L"yes";
}

ExitCode exit_code_of(ChangeStatus status) {
    switch (status) {
    case ChangeStatus::done:
    case ChangeStatus::nothing_to_do:
        return ExitCode::done;
    case ChangeStatus::refused:
    case ChangeStatus::declined:
        return ExitCode::refused;
    case ChangeStatus::failed:
        return ExitCode::failed;
    case ChangeStatus::partial:
        return ExitCode::partial;
    }
    return ExitCode::failed;
}
