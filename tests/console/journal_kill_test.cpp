// A console batch of 300 services killed with TerminateProcess at ten
// moments spread over it, as a power loss or Task Manager would end it:
// after each kill the next run tells exactly what the registry holds,
// once, and dorvanel undo puts back exactly what was written.
#include "support/console_program.h"
#include "support/registry_fixture.h"

#include "core/change_journal.h"
#include "system/journal_file.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <memory>

namespace {

constexpr size_t SERVICES = 300;

std::wstring service_name(size_t index) {
    wchar_t name[32];
    swprintf(name, 32, L"DorvanelKill%03zu", index);
    return name;
}

std::string file_bytes(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), {});
}

size_t occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

class JournalKill : public testing::Test {
  protected:
    JournalKill() {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        folder_ = std::filesystem::path(temp) / L"dorvanel-journal-kill";
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        for (size_t index = 0; index < SERVICES; ++index) {
            keys_.push_back(std::make_unique<TestKey>(HKEY_LOCAL_MACHINE,
                                                      L"SYSTEM\\CurrentControlSet\\Services\\" +
                                                          service_name(index)));
            keys_.back()->set_dword(L"Start", 3);
        }
    }
    ~JournalKill() override { std::filesystem::remove_all(folder_); }

    DWORD start_of(size_t index) const { return keys_[index]->dword_value(L"Start"); }
    size_t disabled_count() const {
        size_t count = 0;
        for (size_t index = 0; index < SERVICES; ++index)
            count += start_of(index) == 4;
        return count;
    }
    std::vector<JournalCommand> commands() const {
        return journal_commands(
            parse_journal(file_bytes(folder_ / std::wstring(JOURNAL_FILE_NAME))));
    }
    std::vector<std::wstring> in_folder(std::vector<std::wstring> arguments) const {
        arguments.insert(arguments.end(), {L"--backup-dir", folder_.wstring()});
        return arguments;
    }
    // Without a backup of each key: 300 exports would take minutes, and the
    // journal is the same with or without them.
    std::vector<std::wstring> writing(std::vector<std::wstring> arguments) const {
        arguments.push_back(L"--no-backup");
        return in_folder(std::move(arguments));
    }

    std::filesystem::path folder_;
    std::vector<std::unique_ptr<TestKey>> keys_;
};

TEST_F(JournalKill, EveryKillIsToldExactlyAndUndoneExactly) {
    std::vector<std::wstring> set_start{L"set-start"};
    for (size_t index = 0; index < SERVICES; ++index)
        set_start.push_back(service_name(index));
    set_start.insert(set_start.end(), {L"--to", L"disabled", L"--yes", L"--force"});
    set_start = writing(set_start);
    // The first moment: the planned record is on the disk, nothing written
    // yet; then the writes of services spread over the batch, the last one
    // (its ended record may or may not be written by then).
    const std::vector<std::optional<size_t>> moments = {std::nullopt, 0,   37,  75,  112,
                                                        150,          187, 225, 262, 299};
    size_t killed = 0;
    for (const std::optional<size_t>& moment : moments) {
        SCOPED_TRACE(moment ? "after service " + std::to_string(*moment) : "after the plan");
        const size_t commands_before = commands().size();
        const ConsoleRun run = run_console_program(set_start, ConsoleInput::nul_device, 120000,
                                                   ConsoleOutput::captured, [&] {
                                                       if (moment)
                                                           return start_of(*moment) == 4;
                                                       return commands().size() > commands_before;
                                                   });
        ASSERT_FALSE(run.timed_out) << run.err;
        killed += run.killed;
        const size_t written = disabled_count();
        const std::vector<JournalCommand> after = commands();
        ASSERT_EQ(after.size(), commands_before + 1) << run.err;
        const JournalCommand& last = after.back();
        ASSERT_EQ(last.planned.values.size(), SERVICES);

        // The next run of any command tells the unfinished one, once.
        const ConsoleRun told = run_console_program(in_folder({L"history"}));
        const ConsoleRun again = run_console_program(in_folder({L"history"}));
        const std::string minute = utf8(last.planned.stamp.time.substr(0, 10) + L" " +
                                        last.planned.stamp.time.substr(11, 5));
        if (last.ended) {
            EXPECT_EQ(written, SERVICES);
            EXPECT_EQ(told.err.find("did not finish"), std::string::npos) << told.err;
        } else {
            std::string expected = "A change of 300 services on " + minute +
                                   " did not finish: " + std::to_string(written) +
                                   (written == 1 ? " was" : " were") + " written, " +
                                   std::to_string(SERVICES - written) + " not. Backups " +
                                   utf8(L"\u2192") + " History shows them";
            expected += written ? "; dorvanel undo puts them back.\n" : ".\n";
            EXPECT_NE(told.err.find(expected), std::string::npos) << expected << "\n" << told.err;
        }
        EXPECT_EQ(again.err.find("did not finish"), std::string::npos) << again.err;

        // Undo puts back exactly the services written, each once.
        const ConsoleRun undo = run_console_program(writing({L"undo", L"--yes"}));
        if (written == 0) {
            EXPECT_EQ(undo.exit_code, 4u) << undo.err;
            EXPECT_NE(undo.err.find("Nothing to undo"), std::string::npos) << undo.err;
        } else {
            EXPECT_EQ(undo.exit_code, 0u) << undo.out << undo.err;
            EXPECT_EQ(occurrences(undo.out + undo.err, "Undid "), written) << undo.err;
        }
        EXPECT_EQ(disabled_count(), 0u);
    }
    // Most kills landed in the middle of the batch (a loaded machine may let
    // one or two finish first; each is checked all the same).
    EXPECT_GE(killed, moments.size() - 2);
}

} // namespace
