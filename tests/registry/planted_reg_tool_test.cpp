// A backup tool that misbehaves (planted in the test prefix in place of the
// system's reg.exe) never yields a backup, never holds the caller past the
// time limit and never hands back more than the kept output.
#include "registry_data/errors.h"
#include "support/editor_fixture.h"
#include "system/backup_export.h"
#include "support/registry_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::wstring own_folder() {
    wchar_t path[MAX_PATH + 1] = {};
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH + 1);
    std::wstring text(path, length);
    return text.substr(0, text.find_last_of(L'\\'));
}

std::wstring environment_text(const wchar_t* name) {
    wchar_t buffer[1024] = {};
    DWORD length = GetEnvironmentVariableW(name, buffer, 1024);
    return length < 1024 ? std::wstring(buffer, length) : std::wstring();
}

// Puts fake_reg.exe in place of the system folder's reg.exe and puts the real
// one back at the end. Wine runs a replaced reg.exe only when WINEDLLOVERRIDES
// holds "reg.exe=n" as the test program starts (Wine reads it then, not from
// the Windows environment later), so ctest runs this test on its own with it.
class PlantedRegTool {
  public:
    PlantedRegTool() : target_(system_reg_tool()), saved_(target_ + L".dorvanel-saved") {
        if (environment_text(L"WINEDLLOVERRIDES").find(L"reg.exe=n") == std::wstring::npos)
            return;
        planted_ = CopyFileW(target_.c_str(), saved_.c_str(), FALSE) &&
                   CopyFileW((own_folder() + L"\\fake_reg.exe").c_str(), target_.c_str(), FALSE);
    }
    ~PlantedRegTool() {
        SetEnvironmentVariableW(L"DORVANEL_FAKE_REG_MODE", nullptr);
        if (!planted_)
            return;
        CopyFileW(saved_.c_str(), target_.c_str(), FALSE);
        DeleteFileW(saved_.c_str());
    }
    PlantedRegTool(const PlantedRegTool&) = delete;
    PlantedRegTool& operator=(const PlantedRegTool&) = delete;
    bool planted() const { return planted_; }
    void set_mode(const std::wstring& mode) {
        SetEnvironmentVariableW(L"DORVANEL_FAKE_REG_MODE", mode.c_str());
    }

  private:
    std::wstring target_;
    std::wstring saved_;
    bool planted_ = false;
};

} // namespace

TEST(PlantedRegTool, MisbehavingBackupToolNeverCountsAsABackup) {
    PlantedRegTool tool;
    if (!tool.planted())
        GTEST_SKIP() << "runs on its own with WINEDLLOVERRIDES=reg.exe=n (ctest planted_reg_tool)";
    TestKey service = TestKey::service(L"DorvanelPlantedReg");
    service.set_dword(L"Start", 3);
    const std::wstring key_section = L"[" + service.path() + L"]";
    // A short limit for the tool that hangs; the others get room for a busy
    // machine (a 20 MB flood takes a while), and a runner that waited for the
    // pipes would still show, as the time-out message instead of the tool's.
    const auto hang_limit = std::chrono::milliseconds(2000);
    const auto busy_limit = std::chrono::milliseconds(20000);

    struct Case {
        const wchar_t* mode;
        std::wstring message_start;
        std::chrono::milliseconds limit;
    };
    const std::wstring unverified(UNVERIFIED_BACKUP_MESSAGE);
    const std::wstring removed = L". The file was removed.";
    const std::vector<Case> cases = {
        {L"no_file", unverified + L"Could not open ", busy_limit},
        {L"empty", unverified + L"the file is empty" + removed, busy_limit},
        {L"no_bom",
         unverified + L"the file does not start with the UTF-16 byte-order mark" + removed,
         busy_limit},
        {L"cut",
         unverified + L"line 4 cannot be read: the value name does not end with a quote" + removed,
         busy_limit},
        {L"other_key", unverified + L"it holds no section " + key_section + removed, busy_limit},
        {L"no_value",
         unverified + L"the key's section holds no line \"Start\"= for the value to be written" +
             removed,
         busy_limit},
        {L"hang", L"The backup tool (reg export) did not finish within 2 seconds and was stopped.",
         hang_limit},
        {L"flood", std::wstring(200, L'x'), busy_limit},
        {L"child_holds_pipe", L"ERROR: gave up", busy_limit},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(test.mode)));
        tool.set_mode(test.mode);
        TemporaryProfile profile;
        ProcessLimits limits;
        limits.time_limit = test.limit;
        auto started = Clock::now();
        try {
            export_registry_backup(service.path(), L"Start", limits);
            ADD_FAILURE() << "counted as a backup";
        } catch (const AppError& error) {
            EXPECT_EQ(error.message().rfind(test.message_start, 0), 0u)
                << testing::PrintToString(error.message().substr(0, 300));
            EXPECT_LE(error.message().size(), MAX_KEPT_OUTPUT_BYTES) << "output kept whole";
        }
        auto took = Clock::now() - started;
        EXPECT_LT(took, limits.time_limit + std::chrono::milliseconds(1000))
            << "the runner waited past its limit (for a grandchild or the pipes)";
        EXPECT_TRUE(profile.backup_files().empty()) << "an unproven backup was kept";
        EXPECT_EQ(service.dword_value(L"Start"), 3u);
    }
}

// Two keys the registry holds apart, though full case folding would join
// them: an export that names the other one is not a backup of this one.
TEST(PlantedRegTool, ExportOfAKeyNamedAlikeByFullCaseFoldingIsRefused) {
    PlantedRegTool tool;
    if (!tool.planted())
        GTEST_SKIP() << "runs on its own with WINEDLLOVERRIDES=reg.exe=n (ctest planted_reg_tool)";
    tool.set_mode(L"upper_cased_key");
    const struct {
        const wchar_t* asked;
        const wchar_t* exported;
    } cases[] = {
        {L"DorvanelZzStra\u00DFe", L"DORVANELZZSTRASSE"},
        {L"Dorvanel\u212AelvinSvc", L"DORVANELKELVINSVC"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(test.asked)));
        TestKey asked = TestKey::service(test.asked);
        TestKey other = TestKey::service(test.exported);
        asked.set_dword(L"Start", 2);
        other.set_dword(L"Start", 3);
        ASSERT_EQ(asked.dword_value(L"Start"), 2u) << "the registry joined the two names";
        TemporaryProfile profile;
        try {
            export_registry_backup(asked.path(), L"Start");
            ADD_FAILURE() << "the other key's export counted as a backup";
        } catch (const AppError& error) {
            EXPECT_EQ(error.message(), std::wstring(UNVERIFIED_BACKUP_MESSAGE) +
                                           L"it holds no section [" + asked.path() +
                                           L"]. The file was removed.");
        }
        EXPECT_TRUE(profile.backup_files().empty()) << "an unproven backup was kept";
    }
}

namespace {

class PlantedRegToolWindow : public EditorTest {};

} // namespace

// The window's side of a hanging tool: the write is refused soon after the
// limit, and the window answers messages all the while.
TEST_F(PlantedRegToolWindow, HangingToolEndsInARefusedWriteWhileTheWindowAnswers) {
    PlantedRegTool tool;
    if (!tool.planted())
        GTEST_SKIP() << "runs on its own with WINEDLLOVERRIDES=reg.exe=n (ctest planted_reg_tool)";
    tool.set_mode(L"hang");
    TestKey service = TestKey::service(L"DorvanelPlantedWindow");
    service.set_dword(L"Start", 3);
    TemporaryProfile profile;
    EditorSetup setup;
    setup.reg_tool_time_limit = std::chrono::milliseconds(2000);
    open_editor(setup);
    editor().set_path_var(service.path());
    editor().set_value_name_var(L"Start");
    editor().set_value_data_var(L"4");

    HWND window = editor().window();
    std::atomic<bool> done{false};
    std::atomic<long long> worst_wait_ms{0};
    std::atomic<bool> probe_finished{false};
    std::thread probe([&] {
        while (!done) {
            auto sent = Clock::now();
            DWORD_PTR result = 0;
            SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &result);
            long long waited =
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent).count();
            if (waited > worst_wait_ms)
                worst_wait_ms = waited;
            Sleep(20);
        }
        probe_finished = true;
    });
    auto seen = apply_answering({{L"Confirm registry write", L"Yes"}, {L"Write failed", L"OK"}});
    done = true;
    // The probe may be waiting on this thread's window: keep answering until it ends.
    while (!probe_finished) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&message);
        Sleep(5);
    }
    probe.join();

    ASSERT_TRUE(seen[1].found);
    EXPECT_NE(seen[1].text.find(L"did not finish within 2 seconds"), std::wstring::npos)
        << testing::PrintToString(seen[1].text);
    // The tool hangs for ever: a refusal within seconds of the 2 s limit shows
    // that the window stopped it rather than waiting for it or its pipes. Yes
    // to the refusal also covers the guard, the journal and the held folder,
    // which a loaded machine stretches past a second.
    EXPECT_LT(seen[1].seen_at - seen[0].seen_at, std::chrono::milliseconds(10000))
        << "the refusal came long after the limit";
    EXPECT_LT(worst_wait_ms.load(), 500) << "the window stopped answering while the tool ran";
    EXPECT_EQ(service.dword_value(L"Start"), 3u);
    EXPECT_TRUE(profile.backup_files().empty());
}
