// A large batch from the table's menu: its progress shows over the window
// before the summary, and Cancel ends it with exactly what was written kept.
#include "support/editor_fixture.h"
#include "support/dialog_driver.h"
#include "support/registry_fixture.h"
#include "ui/ui_support.h"
#include "window/batch_progress_panel.h"
#include "window/control_ids.h"

#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <memory>
#include <thread>

namespace {

const std::wstring SERVICES_KEY = L"SYSTEM\\CurrentControlSet\\Services\\";
// Long enough that a Cancel pressed at the second write lands well before
// the end even on a loaded machine; the run to its end is kept shorter.
constexpr int SERVICE_COUNT = 400;
constexpr int SHORT_BATCH = 60;

std::wstring service_name(int index) {
    wchar_t digits[8];
    swprintf(digits, 8, L"%03d", index);
    return L"DorvanelProgress" + std::wstring(digits);
}

DWORD start_of(const std::wstring& name) {
    DWORD value = 0;
    DWORD size = sizeof(value);
    RegGetValueW(HKEY_LOCAL_MACHINE, (SERVICES_KEY + name).c_str(), L"Start",
                 RRF_RT_REG_DWORD | RRF_SUBKEY_WOW6464KEY, nullptr, &value, &size);
    return value;
}

// What the progress panel showed, read from a thread of its own the way a
// person reads it; Cancel is pressed once it shows a write after the first.
struct SeenProgress {
    std::vector<std::wstring> texts; // each text as it changed
    std::vector<std::wstring> steps; // each step line as it changed, without its seconds
    bool owner_was_disabled = false;
    bool cancelled = false;
};

// How Cancel is pressed: not at all, a sent BM_CLICK (a click), or posted as
// an automation tool posts it: BM_CLICK, Escape on the button, the close box.
enum class Press { none, sent_click, posted_click, posted_escape, posted_close };

void press(HWND panel, Press how) {
    HWND cancel = find_child_button(panel, L"Cancel");
    DWORD_PTR ignored = 0;
    switch (how) {
    case Press::none:
        return;
    case Press::sent_click:
        SendMessageTimeoutW(cancel, BM_CLICK, 0, 0, SMTO_ABORTIFHUNG, 5000, &ignored);
        return;
    case Press::posted_click:
        PostMessageW(cancel, BM_CLICK, 0, 0);
        return;
    case Press::posted_escape:
        PostMessageW(cancel, WM_KEYDOWN, VK_ESCAPE, 0);
        return;
    case Press::posted_close:
        PostMessageW(panel, WM_SYSCOMMAND, SC_CLOSE, 0);
        return;
    }
}

SeenProgress watch_progress(HWND owner, Press how, std::atomic<bool>& done) {
    const bool press_cancel = how != Press::none;
    SeenProgress seen;
    while (!done) {
        HWND panel = find_process_window(BATCH_PROGRESS_TITLE);
        HWND label = panel ? FindWindowExW(panel, nullptr, L"STATIC", nullptr) : nullptr;
        if (!label) {
            std::this_thread::sleep_for(2ms);
            continue;
        }
        wchar_t text[128] = {};
        DWORD_PTR ignored = 0;
        SendMessageTimeoutW(label, WM_GETTEXT, std::size(text), reinterpret_cast<LPARAM>(text),
                            SMTO_ABORTIFHUNG, 2000, &ignored);
        if (seen.texts.empty() || seen.texts.back() != text) {
            seen.texts.push_back(text);
            seen.owner_was_disabled = seen.owner_was_disabled || !IsWindowEnabled(owner);
        }
        if (HWND step_line = FindWindowExW(panel, label, L"STATIC", nullptr)) {
            wchar_t step[128] = {};
            SendMessageTimeoutW(step_line, WM_GETTEXT, std::size(step),
                                reinterpret_cast<LPARAM>(step), SMTO_ABORTIFHUNG, 2000, &ignored);
            std::wstring name = step;
            name = name.substr(0, name.find(L" ("));
            if (!name.empty() && (seen.steps.empty() || seen.steps.back() != name))
                seen.steps.push_back(name);
        }
        const std::wstring shown = text;
        if (press_cancel && !seen.cancelled && shown.starts_with(L"Writing ") &&
            !shown.starts_with(L"Writing 0 ")) {
            press(panel, how);
            seen.cancelled = true;
        }
        std::this_thread::sleep_for(2ms);
    }
    return seen;
}

bool has_entry(const std::vector<std::wstring>& entries, std::wstring_view start) {
    return std::any_of(entries.begin(), entries.end(),
                       [&](const std::wstring& entry) { return entry.starts_with(start); });
}

} // namespace

class BatchProgressTest : public EditorTest {
  protected:
    void prepare(int count) {
        for (int index = 0; index < count; ++index) {
            keys_.push_back(
                std::make_unique<TestKey>(HKEY_LOCAL_MACHINE, SERVICES_KEY + service_name(index)));
            keys_.back()->set_dword(L"Start", 3);
        }
        open_editor();
        search_and_wait(L"DorvanelProgress");
        ListView_SetItemState(controls().tree, -1, LVIS_SELECTED, LVIS_SELECTED);
        pump_messages_for(50ms);
    }
    // Disables every service of the table through its menu, answering Yes and
    // the summary; what the panel showed meanwhile and the summary's text.
    std::pair<SeenProgress, SeenDialog> disable_all(Press how) {
        std::atomic<bool> done{false};
        std::future<SeenProgress> progress = std::async(
            std::launch::async, [&] { return watch_progress(editor().window(), how, done); });
        std::vector<SeenDialog> seen =
            run_answering([&] { menu_command(IDM_TABLE_SET_DISABLED); },
                          {{L"Confirm registry write", L"Yes"}, {L"Start types changed", L"OK"}});
        done = true;
        return {progress.get(), seen[1]};
    }

    std::vector<std::unique_ptr<TestKey>> keys_;
    TemporaryProfile profile_{UntouchedStartTypes::already_saved};
};

TEST_F(BatchProgressTest, ProgressShowsBeforeTheSummaryAndTheWindowTakesNoInputMeanwhile) {
    prepare(SHORT_BATCH);
    const auto [progress, summary] = disable_all(Press::none);
    ASSERT_TRUE(summary.found);
    EXPECT_EQ(summary.text, L"60 of 60 changed.");
    ASSERT_FALSE(progress.texts.empty()) << "no progress was seen before the summary";
    EXPECT_TRUE(has_entry(progress.texts, L"Writing ")) << progress.texts.back();
    for (const std::wstring& text : progress.texts)
        EXPECT_TRUE(text.ends_with(L" of 60\u2026")) << text;
    EXPECT_TRUE(progress.owner_was_disabled);
    EXPECT_TRUE(IsWindowEnabled(editor().window()));
    EXPECT_EQ(find_process_window(BATCH_PROGRESS_TITLE), nullptr);
}

TEST_F(BatchProgressTest, CancelEndsTheBatchWithWhatWasWrittenKept) {
    prepare(SERVICE_COUNT);
    const auto [progress, summary] = disable_all(Press::sent_click);
    ASSERT_TRUE(progress.cancelled);
    ASSERT_TRUE(summary.found);
    // The services are written in the table's order: the first ones only.
    int written = 0;
    while (written < SERVICE_COUNT && start_of(service_name(written)) == 4)
        ++written;
    for (int index = written; index < SERVICE_COUNT; ++index)
        ASSERT_EQ(start_of(service_name(index)), 3u) << "written after the cancel: " << index;
    EXPECT_GE(written, 1);
    EXPECT_LT(written, SERVICE_COUNT);
    // The person's own cancel: an information box with the counts; the
    // names of what was not written are in the log, not in the box.
    EXPECT_EQ(summary.text, std::to_wstring(written) + L" of 400 changed; " +
                                std::to_wstring(SERVICE_COUNT - written) +
                                L" not written (cancelled)");
    EXPECT_EQ(summary.icon, L"information");
    const std::vector<std::wstring> entries = log_entries_without_time();
    EXPECT_TRUE(has_entry(entries, L"Cancelled: " + std::to_wstring(written) +
                                       L" of 400 written; the rest were left as they are."));
    EXPECT_TRUE(has_entry(entries, L"Not written (cancelled): " + service_name(written)));
    // The backups of what was written stay: they record it. Those of the
    // services never written go.
    EXPECT_EQ(profile_.backup_files().size(), static_cast<size_t>(written));
}

// Below the counts, the step under way: each a step's name, in the order a
// batch takes them, the backups and the writes among them.
TEST_F(BatchProgressTest, TheStepLineNamesTheStepsInTheOrderTheBatchTakesThem) {
    prepare(SHORT_BATCH);
    const auto [progress, summary] = disable_all(Press::none);
    ASSERT_TRUE(summary.found);
    const std::vector<std::wstring> order = {
        L"Saving the start types",   L"Backing up",          L"Reading the values again",
        L"Writing and reading back", L"Showing the changes", L"Reading the services' states"};
    size_t at = 0;
    for (const std::wstring& step : progress.steps) {
        const auto found = std::find(order.begin(), order.end(), step);
        ASSERT_NE(found, order.end()) << "not a step: " << testing::PrintToString(step);
        const size_t index = static_cast<size_t>(found - order.begin());
        EXPECT_GE(index, at) << testing::PrintToString(step) << " out of order";
        at = index;
    }
    EXPECT_NE(std::find(progress.steps.begin(), progress.steps.end(), L"Backing up"),
              progress.steps.end());
    EXPECT_NE(std::find(progress.steps.begin(), progress.steps.end(), L"Writing and reading back"),
              progress.steps.end());
}

// However Cancel is pressed, the batch ends before its last write: a
// BM_CLICK or a key posted by an automation tool, the close box.
TEST_F(BatchProgressTest, CancelTakesEveryWayItIsPressed) {
    prepare(SERVICE_COUNT);
    for (const Press how : {Press::posted_click, Press::posted_escape, Press::posted_close}) {
        SCOPED_TRACE(static_cast<int>(how));
        for (int index = 0; index < SERVICE_COUNT; ++index)
            keys_[static_cast<size_t>(index)]->set_dword(L"Start", 3);
        search_and_wait(L"DorvanelProgress");
        ListView_SetItemState(controls().tree, -1, LVIS_SELECTED, LVIS_SELECTED);
        pump_messages_for(50ms);
        const auto [progress, summary] = disable_all(how);
        ASSERT_TRUE(progress.cancelled);
        ASSERT_TRUE(summary.found);
        EXPECT_TRUE(summary.text.ends_with(L" not written (cancelled)")) << summary.text;
        EXPECT_EQ(start_of(service_name(SERVICE_COUNT - 1)), 3u) << "the batch ran to its end";
    }
}

namespace {

// What the panel's bar showed each time the log was painted under it.
struct BarAtPaint {
    int position;
    std::wstring step; // the panel's text
    size_t backed_up;  // "Backup exported" lines of the log
    size_t written;    // "Set" lines
};

struct PaintWatch {
    HWND log = nullptr;
    std::vector<BarAtPaint> seen;
};

size_t occurrences(const std::wstring& text, std::wstring_view part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::wstring::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

PaintWatch* paint_watch = nullptr; // the one watch of this thread's hook

LRESULT CALLBACK look_at_paint(int code, WPARAM wparam, LPARAM lparam) {
    const auto* message = reinterpret_cast<const MSG*>(lparam);
    if (code == HC_ACTION && wparam == PM_REMOVE && paint_watch && message->message == WM_PAINT &&
        message->hwnd == paint_watch->log) {
        HWND panel = find_process_window(BATCH_PROGRESS_TITLE);
        HWND bar = panel ? FindWindowExW(panel, nullptr, PROGRESS_CLASSW, nullptr) : nullptr;
        HWND label = panel ? FindWindowExW(panel, nullptr, L"STATIC", nullptr) : nullptr;
        if (bar && label) {
            BarAtPaint at{static_cast<int>(SendMessageW(bar, PBM_GETPOS, 0, 0)), window_text(label),
                          0, 0};
            // Each entry begins with its time: "[14:02:33] Set ...".
            const std::wstring log = window_text(paint_watch->log);
            at.backed_up = occurrences(log, L"] Backup exported: ");
            at.written = occurrences(log, L"] Set ");
            paint_watch->seen.push_back(std::move(at));
        }
    }
    return CallNextHookEx(nullptr, code, wparam, lparam);
}

} // namespace

// Whenever the log is painted during a batch, the bar under it counts what
// it shows: the backups made while backing up, the writes while writing.
TEST_F(BatchProgressTest, TheBarCountsWhatTheLogShows) {
    prepare(SHORT_BATCH);
    PaintWatch watch{controls().log_text, {}};
    paint_watch = &watch;
    HHOOK hook = SetWindowsHookExW(WH_GETMESSAGE, look_at_paint, nullptr, GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    const auto [progress, summary] = disable_all(Press::none);
    UnhookWindowsHookEx(hook);
    paint_watch = nullptr;
    ASSERT_TRUE(summary.found);
    ASSERT_GE(watch.seen.size(), 2u) << "the log was not painted under the panel";
    size_t counted = 0;
    for (const BarAtPaint& at : watch.seen) {
        if (at.step.starts_with(L"Cancelling"))
            continue;
        const bool writing = at.step.starts_with(L"Writing ");
        const size_t count = writing ? at.written : at.backed_up;
        EXPECT_EQ(static_cast<size_t>(at.position), count)
            << testing::PrintToString(at.step) << " backed up " << at.backed_up << ", written "
            << at.written;
        counted += at.position > 0 ? 1 : 0;
    }
    EXPECT_GE(counted, 1u) << "the bar never moved";
}
