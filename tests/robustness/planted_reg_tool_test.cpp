// A backup tool that misbehaves (planted in the test prefix in place of the
// system's reg.exe) never leads to a write, never freezes the window and never
// floods a box or the log.
#include "robustness_support.h"

#include "registry/backup_export.h"
#include "support/registry_fixture.h"
#include "text/display_text.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Drops the file name and its backslash from the running program's path, so "C:\t\a.exe" gives
// "C:\t" and callers add the separator themselves.
std::wstring own_folder() {
    wchar_t path[MAX_PATH + 1] = {};
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH + 1);
    std::wstring text(path, length);
    return text.substr(0, text.find_last_of(L'\\'));
}

std::wstring environment_text(const wchar_t* name) {
    wchar_t buffer[1024] = {};
    DWORD length = GetEnvironmentVariableW(name, buffer, 1024);
    // On success the length excludes the closing null; for a buffer that is too small it is the
    // size needed, 1024 or more, and the result is empty. An unset variable also reads as empty.
    return length < 1024 ? std::wstring(buffer, length) : std::wstring();
}

// Puts fake_reg.exe in place of the system folder's reg.exe and makes Wine run
// it instead of its built-in tool (WINEDLLOVERRIDES reaches the child); puts
// everything back at the end.
class PlantedRegTool {
  public:
    PlantedRegTool()
        : target_(system_reg_tool()), saved_(target_ + L".dorvanel-saved"),
          old_overrides_(environment_text(L"WINEDLLOVERRIDES")) {
        // The tool is overwritten only once its copy exists, because && stops at the first
        // failure. FALSE lets CopyFileW replace an existing file.
        planted_ = CopyFileW(target_.c_str(), saved_.c_str(), FALSE) &&
                   CopyFileW((own_folder() + L"\\fake_reg.exe").c_str(), target_.c_str(), FALSE);
        // Entries are separated by ";", so overrides that were already set stay in force in front
        // of the new one.
        std::wstring overrides = old_overrides_.empty() ? L"" : old_overrides_ + L";";
        SetEnvironmentVariableW(L"WINEDLLOVERRIDES", (overrides + L"reg.exe=n").c_str());
    }
    ~PlantedRegTool() {
        SetEnvironmentVariableW(L"DORVANEL_FAKE_REG_MODE", nullptr);
        SetEnvironmentVariableW(L"WINEDLLOVERRIDES", old_overrides_.c_str());
        // The copy back must come before the saved file is deleted, as that file is the only
        // source for the original. If saving had failed, there is nothing to copy and the target
        // stays as it was.
        CopyFileW(saved_.c_str(), target_.c_str(), FALSE);
        DeleteFileW(saved_.c_str());
    }
    PlantedRegTool(const PlantedRegTool&) = delete;
    PlantedRegTool& operator=(const PlantedRegTool&) = delete;
    bool planted() const { return planted_; }
    // A child process inherits the environment as it stands when it starts, so the mode must be
    // set before the write launches the tool.
    void set_mode(const std::wstring& mode) {
        SetEnvironmentVariableW(L"DORVANEL_FAKE_REG_MODE", mode.c_str());
    }

  private:
    std::wstring target_;
    std::wstring saved_;
    std::wstring old_overrides_;
    bool planted_ = false;
};

// Asks the window something every 50 ms from another thread while the write
// runs; keeps the slowest answer and when the "Write failed" box appeared.
class ResponsivenessProbe {
  public:
    explicit ResponsivenessProbe(HWND window)
        : start_(Clock::now()), thread_([this, window] { run(window); }) {}
    ~ResponsivenessProbe() { stop(); }
    // Joining makes the two plain duration fields readable from the test's thread, so call this
    // before the getters. A second call does nothing, which lets the destructor call it again
    // after an early exit from the test.
    void stop() {
        done_ = true;
        if (thread_.joinable())
            thread_.join();
    }
    std::chrono::milliseconds slowest_answer() const { return slowest_; }
    std::chrono::milliseconds failure_box_after() const { return box_after_; }

  private:
    void run(HWND window) {
        while (!done_) {
            auto asked = Clock::now();
            DWORD_PTR result = 0;
            // WM_NULL does no work, so the time until it returns is how long the window's thread
            // took to get to its messages. A frozen window costs 5000 ms at most and still counts
            // as a slow answer.
            SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &result);
            auto waited =
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - asked);
            slowest_ = std::max(slowest_, waited);
            // Zero stands for "not seen yet", so only the first sighting is kept. It can lag the
            // box by one pause plus one slow answer.
            if (box_after_.count() == 0 && find_process_window(L"Write failed"))
                box_after_ =
                    std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start_);
            Sleep(50);
        }
    }

    Clock::time_point start_;
    std::atomic<bool> done_{false};
    std::chrono::milliseconds slowest_{0};
    std::chrono::milliseconds box_after_{0};
    // Declared last so that the thread starts after every field it uses has been initialised.
    std::thread thread_;
};

} // namespace

TEST_F(RobustnessTest, MisbehavingBackupToolEndsInARefusedWrite) {
    PlantedRegTool tool;
    // Skipping returns from the test, and the destructor of tool still puts the environment and
    // the file back.
    if (!tool.planted())
        GTEST_SKIP() << "the system folder's reg.exe cannot be replaced here";
    const std::wstring service_name = L"DorvanelPlantedReg";
    TestKey service = TestKey::service(service_name);
    service.set_dword(L"Start", 3);
    const std::wstring key_section = L"[" + service.path() + L"]";
    constexpr auto limit = std::chrono::milliseconds(2000);

    struct Case {
        const wchar_t* mode;
        // Compared as a prefix, so an entry may stop where the text starts to vary, as after
        // "Could not open ".
        std::wstring message_start;
    };
    const std::wstring unverified(UNVERIFIED_BACKUP_MESSAGE);
    const std::vector<Case> cases = {
        {L"no_file", unverified + L"Could not open "},
        {L"empty", unverified + L"the file is empty. The file was removed."},
        {L"no_bom", unverified + L"the file does not start with the UTF-16 byte-order mark. The "
                                 L"file was removed."},
        {L"cut", unverified + L"line 4 cannot be read: the value name does not end with a quote. "
                              L"The file was removed."},
        {L"other_key",
         unverified + L"it holds no section " + key_section + L". The file was removed."},
        {L"no_value", unverified +
                          L"the key's section holds no line \"Start\"= for the value to be "
                          L"written. The file was removed."},
        {L"hang", L"The backup tool (reg export) did not finish within 2 seconds and was stopped."},
        {L"flood", L"xxxxxxxxxx"},
        {L"child_holds_pipe", L"ERROR: gave up"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(test.mode)));
        tool.set_mode(test.mode);
        // A new profile for each case means that a backup file found at the end can only come from
        // this case.
        TemporaryProfile profile;
        EditorSetup setup;
        setup.reg_tool_time_limit = limit;
        open_editor(setup);
        editor().set_path_var(service.path());
        editor().set_value_name_var(L"Start");
        editor().set_value_data_var(L"Disabled (4)");
        // Taken just before the write, so that the entries compared later are those of this write
        // alone.
        size_t before = log_line_count();

        // Runs on its own thread because this one is busy in apply_answering until both boxes are
        // answered.
        ResponsivenessProbe probe(editor().window());
        auto seen =
            apply_answering({{L"Confirm registry write", L"Yes"}, {L"Write failed", L"OK"}});
        probe.stop();

        ASSERT_TRUE(seen[1].found) << "no Write failed box";
        EXPECT_EQ(seen[1].text.rfind(test.message_start, 0), 0u)
            << testing::PrintToString(seen[1].text.substr(0, 300));
        EXPECT_LE(seen[1].text.size(), MAX_SHOWN_MESSAGE_LENGTH);
        std::vector<std::wstring> entries = new_log_entries(before);
        // A single entry also shows that no "Backup exported" or "Set" line was logged.
        ASSERT_EQ(entries.size(), 1u) << "only the failure is logged";
        EXPECT_LE(entries[0].size(), MAX_SHOWN_MESSAGE_LENGTH);
        // For flood only the start and the closing ellipsis of the log entry are checked; in the
        // other modes it must repeat the box text in full.
        if (std::wstring(test.mode) == L"flood") {
            EXPECT_EQ(seen[1].text.back(), L'\u2026') << "a flood of output is cut";
            EXPECT_EQ(entries[0].rfind(L"Write failed: xxx", 0), 0u);
            EXPECT_EQ(entries[0].back(), L'\u2026');
        } else {
            EXPECT_EQ(entries[0], L"Write failed: " + seen[1].text);
        }
        // Start was set to 3 once before the loop; a write that went through would leave 4 here.
        EXPECT_EQ(service.dword_value(L"Start"), 3u) << "written without a proven backup";
        EXPECT_TRUE(profile.backup_files().empty()) << "an unproven backup was kept";

        // The bound is half the tool's time limit, so a window blocked for the whole of a 2000 ms
        // hang would fail it.
        EXPECT_LT(probe.slowest_answer(), std::chrono::milliseconds(1000))
            << "the window stopped answering";
        // Above zero proves the probe saw the box at all. The upper bound is 2000 + 1000 = 3000
        // ms, counted from the probe's start and so including the confirmation box.
        EXPECT_GT(probe.failure_box_after().count(), 0);
        EXPECT_LT(probe.failure_box_after(), limit + std::chrono::milliseconds(1000));
        close_editor();
    }
}
