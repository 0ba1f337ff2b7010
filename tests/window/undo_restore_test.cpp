// The Backups menu end to end: undo of the last write and restore from a .reg
// file, with the real registry, the real reg.exe and the boxes answered here.
#include "support/editor_fixture.h"

#include "core/restore_file_limit.h"
#include "system/reg_import.h"
#include "support/registry_fixture.h"
#include "support/screenshot.h"
#include "window/control_ids.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

namespace {

std::vector<std::uint8_t> text_bytes(const std::wstring& text) {
    const auto* first = reinterpret_cast<const std::uint8_t*>(text.c_str());
    return std::vector<std::uint8_t>(first, first + (text.size() + 1) * sizeof(wchar_t));
}

// Writes text as the reg tool does: UTF-16LE with a byte-order mark, CR LF line ends.
void write_reg_file(const std::wstring& path, const std::vector<std::wstring>& lines) {
    std::wstring text = L"\uFEFF";
    for (const std::wstring& line : lines)
        text += line + L"\r\n";
    std::ofstream file(std::filesystem::path(path), std::ios::binary);
    file.write(reinterpret_cast<const char*>(text.data()),
               static_cast<std::streamsize>(text.size() * sizeof(wchar_t)));
}

bool contains(const std::vector<std::wstring>& lines, const std::wstring& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

} // namespace

class UndoRestoreTest : public EditorTest {
  protected:
    std::vector<SeenDialog> undo_with_ctrl_z(const std::vector<Answer>& answers) {
        return run_answering([this] { press_key(controls().tree, 'Z', {.control = true}); },
                             answers);
    }

    TestKey key_ = TestKey::under_current_user(L"UndoRestoreD");
    TemporaryProfile profile_{UntouchedStartTypes::already_saved};
};

TEST_F(UndoRestoreTest, UndoPutsBackWhatTheLastWriteReplaced) {
    const std::vector<std::uint8_t> expandable = text_bytes(L"%SystemRoot%\\agent.exe");
    key_.set_raw(L"Replaced", REG_EXPAND_SZ, expandable);
    struct Case {
        const char* what;
        std::wstring name;
        bool existed;
        std::vector<Answer> apply_answers;
        std::wstring after_text; // as the confirmation says it
        std::wstring logged;     // what the log line says it got back
    };
    const std::vector<Case> cases = {
        {"a string replaced by a DWORD",
         L"Replaced",
         true,
         {{L"Check the write target", L"Yes"},
          {L"Confirm registry write", L"Yes"},
          {L"Registry updated", L"OK"}},
         L"%SystemRoot%\\agent.exe",
         L"%SystemRoot%\\agent.exe"},
        {"a value the write created",
         L"Created",
         false,
         {{L"Confirm registry write", L"Yes"}, {L"Registry updated", L"OK"}},
         L"the value is removed",
         L"(removed)"},
    };
    open_editor();
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        editor().set_path_var(key_.path());
        editor().set_value_name_var(test.name);
        editor().set_value_data_var(L"4");
        for (const SeenDialog& seen : apply_answering(test.apply_answers))
            ASSERT_TRUE(seen.found);
        ASSERT_EQ(key_.dword_value(test.name), 4u);
        const size_t backups_before = profile_.backup_files().size();

        // In a text field Ctrl+Z is the field's own.
        DialogAnswerer none(L"Confirm undo", L"No", 500ms);
        press_key(controls().path_entry, 'Z', {.control = true});
        EXPECT_FALSE(none.result().found);

        const size_t log_before = log_line_count();
        std::vector<SeenDialog> seen = undo_with_ctrl_z({{L"Confirm undo", L"Yes"}});
        ASSERT_TRUE(seen[0].found);
        const std::wstring where = key_.path() + L"\\" + test.name;
        EXPECT_EQ(seen[0].text, L"This will put back:\n\n" + where +
                                    L"\n\nNow: 4\nAfter the undo: " + test.after_text +
                                    L"\n\nContinue?");
        if (test.existed) {
            DWORD type = REG_NONE;
            EXPECT_EQ(key_.raw_value(test.name, &type), expandable);
            EXPECT_EQ(type, static_cast<DWORD>(REG_EXPAND_SZ));
        } else {
            EXPECT_FALSE(key_.has_value(test.name));
        }
        EXPECT_EQ(profile_.backup_files().size(), backups_before + 1);
        auto entries = log_entries_without_time();
        EXPECT_TRUE(
            contains({entries.begin() + static_cast<std::ptrdiff_t>(log_before), entries.end()},
                     L"Undid " + where + L": 4 -> " + test.logged));
    }
    // One step back only: the undo itself is not undone.
    std::vector<SeenDialog> seen = undo_with_ctrl_z({{L"Undo last change", L"OK"}});
    ASSERT_TRUE(seen[0].found);
    EXPECT_EQ(seen[0].text, L"There is no change of this session to undo.");
    EXPECT_FALSE(key_.has_value(L"Created"));
}

// The undo question names a value another hand changed since this program
// wrote it, with both data; No leaves that change alone.
TEST_F(UndoRestoreTest, AForeignChangeIsNamedInTheUndoQuestion) {
    key_.set_dword(L"Foreign", 1);
    open_editor();
    editor().set_path_var(key_.path());
    editor().set_value_name_var(L"Foreign");
    editor().set_value_data_var(L"4");
    for (const SeenDialog& seen :
         apply_answering({{L"Confirm registry write", L"Yes"}, {L"Registry updated", L"OK"}}))
        ASSERT_TRUE(seen.found);
    key_.set_dword(L"Foreign", 3);
    std::vector<SeenDialog> seen = undo_with_ctrl_z({{L"Confirm undo", L"No"}});
    ASSERT_TRUE(seen[0].found);
    const std::wstring where = key_.path() + L"\\Foreign";
    EXPECT_EQ(seen[0].text, L"This will put back:\n\n" + where +
                                L"\n\nNow: 3\nAfter the undo: 1\n\nChanged since this program "
                                L"wrote it (the undo overwrites that change):\n" +
                                where + L": this program wrote 4, it holds 3 now.\n\nContinue?");
    EXPECT_EQ(key_.dword_value(L"Foreign"), 3u);
    EXPECT_TRUE(editor().can_undo());
}

// Backups > Undo last change is greyed while there is nothing to undo.
TEST_F(UndoRestoreTest, UndoIsGreyedUntilSomethingWasWritten) {
    open_editor();
    HMENU bar = GetMenu(editor().window());
    HMENU backups = nullptr;
    for (int position = 0; position < GetMenuItemCount(bar) && !backups; ++position)
        if (GetMenuState(GetSubMenu(bar, position), IDM_BACKUPS_UNDO, MF_BYCOMMAND) != UINT(-1))
            backups = GetSubMenu(bar, position);
    ASSERT_NE(backups, nullptr);
    auto undo_greyed = [&] {
        SendMessageW(editor().window(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(backups), 0);
        return (GetMenuState(backups, IDM_BACKUPS_UNDO, MF_BYCOMMAND) & MF_GRAYED) != 0;
    };
    EXPECT_TRUE(undo_greyed());
    editor().set_path_var(key_.path());
    editor().set_value_name_var(L"Greyed");
    editor().set_value_data_var(L"4");
    for (const SeenDialog& seen :
         apply_answering({{L"Confirm registry write", L"Yes"}, {L"Registry updated", L"OK"}}))
        ASSERT_TRUE(seen.found);
    EXPECT_FALSE(undo_greyed());
    ASSERT_TRUE(undo_with_ctrl_z({{L"Confirm undo", L"Yes"}})[0].found);
    EXPECT_TRUE(undo_greyed());
}

class RestoreTest : public UndoRestoreTest {
  protected:
    void SetUp() override {
        key_.set_dword(L"A", 1);
        key_.set_text(L"B", L"old");
        key_.set_text(L"C", L"same");
        key_.set_dword(L"D", 7);
        write_reg_file(file_,
                       {L"Windows Registry Editor Version 5.00", L"", L"[" + key_.path() + L"]",
                        L"\"A\"=dword:00000002", L"\"B\"=\"new\"", L"\"C\"=\"same\"", L""});
    }
    std::vector<SeenDialog> restore_answering(const std::vector<Answer>& answers) {
        return run_answering([this] { menu_command(IDM_BACKUPS_RESTORE); }, answers);
    }
    EditorSetup setup() {
        return {.choose_restore_file = [this](HWND, const std::wstring& folder) {
            chosen_in_ = folder;
            return std::optional<std::wstring>(file_);
        }};
    }

    std::wstring file_ = profile_.folder() + L"\\restore-me.reg";
    std::wstring chosen_in_;
};

TEST_F(RestoreTest, PreviewListsTheChangesThenTheImportIsVerified) {
    open_editor(setup());
    std::vector<SeenDialog> seen =
        restore_answering({{L"Restore from backup", L"Yes"}, {L"Restored", L"OK"}});
    ASSERT_TRUE(seen[0].found);
    // The test key lies outside the services key, and the preview says so.
    EXPECT_EQ(seen[0].text, L"This will import:\n" + file_ + L"\n\ninto the key:\n" + key_.path() +
                                L"\n\nThis key lies outside "
                                L"HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services.\n"
                                L"\nValues that change (now \u2192 in the file):\n"
                                L"  A: 1 \u2192 2\n  B: old \u2192 new\n\n"
                                L"Not in the file, left alone: D\n\nContinue?");
    ASSERT_TRUE(seen[1].found);
    EXPECT_EQ(chosen_in_, profile_.backup_folder());
    EXPECT_EQ(key_.dword_value(L"A"), 2u);
    EXPECT_EQ(key_.raw_value(L"B"), text_bytes(L"new"));
    EXPECT_EQ(key_.dword_value(L"D"), 7u);
    // The key as it was went to a verified backup before the import.
    auto backups = profile_.backup_files();
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_NE(read_utf16_file(backups[0]).find(L"\"B\"=\"old\""), std::wstring::npos);
    EXPECT_EQ(log_entries_without_time().back(), L"Restored " + key_.path() + L" from " + file_);
}

TEST_F(RestoreTest, AnImportThatChangesNothingNamesTheValues) {
    EditorSetup quiet_import = setup();
    quiet_import.import_reg_file = [](const std::wstring&, const ProcessLimits&) {};
    open_editor(quiet_import);
    std::vector<SeenDialog> seen =
        restore_answering({{L"Restore from backup", L"Yes"}, {L"Restore incomplete", L"OK"}});
    ASSERT_TRUE(seen[1].found);
    EXPECT_EQ(seen[1].text, L"The import ran, but these values of " + key_.path() +
                                L" do not hold the file's data:\n\nA, B");
    EXPECT_EQ(key_.dword_value(L"A"), 1u);
    auto entries = log_entries_without_time();
    EXPECT_FALSE(contains(entries, L"Restored " + key_.path() + L" from " + file_));
}

TEST_F(RestoreTest, AFileWithTwoKeysIsRefusedBeforeAnythingIsWritten) {
    write_reg_file(file_, {L"Windows Registry Editor Version 5.00", L"", L"[" + key_.path() + L"]",
                           L"\"A\"=dword:00000002", L"", L"[" + key_.path() + L"\\Sub]", L""});
    open_editor(setup());
    std::vector<SeenDialog> seen = restore_answering({{L"Restore from backup", L"OK"}});
    ASSERT_TRUE(seen[0].found);
    EXPECT_EQ(seen[0].text,
              L"The file must hold exactly one registry key to restore; " + file_ + L" holds 2.");
    EXPECT_EQ(key_.dword_value(L"A"), 1u);
    EXPECT_TRUE(profile_.backup_files().empty());
}

// A key path that climbs with "..", or a DWORD of the wrong length, is refused
// in the preview: no key named ".." appears, and nothing is written.
TEST_F(RestoreTest, AnUnsoundKeyOrValueIsRefusedBeforeThePreview) {
    struct Case {
        const char* what;
        std::wstring key;
        std::wstring line;
        std::wstring problem;
    };
    const std::wstring climbing = key_.path() + L"\\..\\..\\Evil";
    const std::vector<Case> cases = {
        {"dots", climbing, L"\"A\"=dword:00000002",
         L"the key " + climbing +
             L" has the part \"..\", which the registry takes as the name of a key, not as a step "
             L"to another key."},
        {"short DWORD", key_.path(), L"\"A\"=hex(4):04,00",
         L"its value A is a REG_DWORD of 2 bytes, and a REG_DWORD holds exactly 4."},
        {"slash", key_.path() + L"/Sub", L"\"A\"=dword:00000002",
         L"the key " + key_.path() +
             L"/Sub holds a \"/\", which the import would not keep in the key's name: it would "
             L"write another key than the one named."},
        {"line break in a name", key_.path(), L"\"A\\nB\"=dword:00000002",
         L"its value name A<U+000A>B holds a line break, which no line of a .reg file can carry, "
         L"so no import can write it."},
    };
    open_editor(setup());
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        write_reg_file(file_, {L"Windows Registry Editor Version 5.00", L"", L"[" + test.key + L"]",
                               test.line, L""});
        std::vector<SeenDialog> seen = restore_answering({{L"Restore from backup", L"OK"}});
        ASSERT_TRUE(seen[0].found);
        EXPECT_EQ(seen[0].text, L"The file " + file_ + L" cannot be restored: " + test.problem +
                                    L"\n\nNothing was written.");
        EXPECT_EQ(key_.dword_value(L"A"), 1u);
        HKEY created = nullptr;
        EXPECT_NE(RegOpenKeyExW(HKEY_CURRENT_USER, (key_.subkey() + L"\\..").c_str(), 0, KEY_READ,
                                &created),
                  ERROR_SUCCESS)
            << "a key named .. was made";
        if (created)
            RegCloseKey(created);
        EXPECT_TRUE(profile_.backup_files().empty());
    }
}

// The preview as a person sees it, for the README; No leaves the key as it is.
TEST_F(RestoreTest, ScreenshotOfThePreview) {
    open_editor(setup());
    RECT area{};
    GetWindowRect(editor().window(), &area);
    auto shot = std::async(std::launch::async, [&] {
        HWND box = nullptr;
        for (int attempt = 0; attempt < 500 && !box; ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            box = FindWindowW(L"#32770", L"Restore from backup");
        }
        Screenshot capture;
        if (!box)
            return std::pair{false, capture};
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        RECT box_rect{};
        GetWindowRect(box, &box_rect);
        UnionRect(&area, &area, &box_rect);
        capture = capture_screen(area);
        PostMessageW(box, WM_COMMAND, IDNO, 0);
        return std::pair{true, capture};
    });
    menu_command(IDM_BACKUPS_RESTORE);
    auto [preview_seen, capture] = shot.get();
    ASSERT_TRUE(preview_seen);
    save_bitmap(capture, L"restore_preview.bmp");
    EXPECT_TRUE(std::filesystem::exists(beside_test_program(L"restore_preview.bmp")));
    EXPECT_EQ(key_.dword_value(L"A"), 1u) << "No restored the file anyway";
    EXPECT_TRUE(profile_.backup_files().empty());
}

// A file beyond the size limit is refused before a byte of it is read, with a
// message that says the limit; nothing is backed up or written.
TEST_F(RestoreTest, AFileOverTheSizeLimitIsRefusedSayingTheLimit) {
    {
        // A valid beginning: only the size can be the reason.
        std::wstring start = L"\uFEFFWindows Registry Editor Version 5.00\r\n\r\n[" + key_.path() +
                             L"]\r\n\"A\"=dword:00000002\r\n";
        std::string bytes(reinterpret_cast<const char*>(start.data()), start.size() * 2);
        bytes.resize(RESTORE_FILE_MAX_BYTES + 2, ';');
        std::ofstream file(std::filesystem::path(file_), std::ios::binary);
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    open_editor(setup());
    std::vector<SeenDialog> seen = restore_answering({{L"Restore failed", L"OK"}});
    ASSERT_TRUE(seen[0].found);
    const std::wstring expected = restore_file_too_large_text(file_, RESTORE_FILE_MAX_BYTES + 2);
    EXPECT_EQ(seen[0].text, expected);
    EXPECT_NE(seen[0].text.find(L"at most 8 MB"), std::wstring::npos);
    EXPECT_EQ(log_entries_without_time().back(), L"Restore failed: " + expected);
    EXPECT_EQ(key_.dword_value(L"A"), 1u);
    EXPECT_TRUE(profile_.backup_files().empty());
}

// A key of thousands of values is restored end to end (real reg export and
// import), with the import off the window's thread: a close sent from
// another thread while the import runs is answered at once, waits for the
// restore, and the log line and the undo record of what was written stay.
TEST_F(RestoreTest, AKeyOfThousandsOfValuesIsRestoredWhileTheWindowAnswers) {
    constexpr int VALUE_COUNT = 3000;
    auto name_of = [](int index) {
        wchar_t name[16];
        swprintf(name, 16, L"V%04d", index);
        return std::wstring(name);
    };
    std::vector<std::wstring> lines = {L"Windows Registry Editor Version 5.00", L"",
                                       L"[" + key_.path() + L"]"};
    for (int index = 0; index < VALUE_COUNT; ++index) {
        key_.set_dword(name_of(index), static_cast<DWORD>(index));
        wchar_t line[40];
        swprintf(line, 40, L"\"%ls\"=dword:%08x", name_of(index).c_str(), index + 1);
        lines.push_back(line);
    }
    lines.push_back(L"");
    write_reg_file(file_, lines);

    HWND window = nullptr;
    const DWORD window_thread = GetCurrentThreadId();
    std::atomic<bool> import_off_window_thread{false};
    std::atomic<bool> close_answered{false};
    std::wstring log_during_import;
    EditorSetup answering = setup();
    answering.import_reg_file = [&](const std::wstring& file, const ProcessLimits& limits) {
        import_off_window_thread = GetCurrentThreadId() != window_thread;
        // Read while the import runs: the window's thread answers WM_GETTEXT.
        log_during_import = window_text(controls().log_text);
        std::thread closer([&] {
            DWORD_PTR result = 0;
            close_answered =
                SendMessageTimeoutW(window, WM_CLOSE, 0, 0, SMTO_NORMAL, 10000, &result) != 0;
        });
        closer.join();
        import_registry_file(file, limits);
    };
    open_editor(answering);
    window = editor().window();
    std::vector<SeenDialog> seen =
        restore_answering({{L"Restore from backup", L"Yes"}, {L"Restored", L"OK"}});
    ASSERT_TRUE(seen[0].found);
    EXPECT_NE(seen[0].text.find(L"and " + std::to_wstring(VALUE_COUNT - 12) + L" more"),
              std::wstring::npos);
    EXPECT_TRUE(import_off_window_thread);
    EXPECT_TRUE(close_answered) << "the window did not answer while the import ran";
    EXPECT_NE(log_during_import.find(L"] Importing " + std::to_wstring(VALUE_COUNT) +
                                     L" values into " + key_.path() + L"...\r\n"),
              std::wstring::npos);
    // The close waited for the restore and its box, then took effect.
    ASSERT_TRUE(seen[1].found) << "the close cut the restore short";
    EXPECT_EQ(seen[1].text, L"The key " + key_.path() + L" was restored from:\n" + file_);
    EXPECT_TRUE(pump_messages_until([&] { return !IsWindow(window); }, 10s));
    EXPECT_TRUE(editor().can_undo());
    int differing = 0;
    for (int index = 0; index < VALUE_COUNT; ++index)
        differing += key_.dword_value(name_of(index)) != static_cast<DWORD>(index + 1);
    EXPECT_EQ(differing, 0);
    ASSERT_EQ(profile_.backup_files().size(), 1u);
}
