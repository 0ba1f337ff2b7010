// A backups folder swapped for a link and back, again and again, while the
// console changes a start type: whatever the moment of the swap, a backup
// reported is a file in the real folder holding the key, and a change whose
// backup was refused writes nothing.
#include "support/console_program.h"
#include "support/linux_programs.h"
#include "support/registry_fixture.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <filesystem>
#include <iostream>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::wstring SWAPPED_SERVICE = L"DorvanelConsoleSwapped";
constexpr int RUNS = 14;

fs::path fresh_folder(const std::wstring& name) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // A name of its own: a folder left by a stopped run may hold a Linux link,
    // which is not for Windows to remove.
    fs::path folder = fs::path(temp) / (name + L"-" + std::to_wstring(GetCurrentProcessId()) +
                                        L"-" + std::to_wstring(GetTickCount64()));
    fs::create_directories(folder / L"RegistryBackups");
    fs::create_directories(folder / L"elsewhere");
    return folder;
}

std::string file_bytes(const fs::path& file) {
    std::ifstream stream(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), {});
}

// The swapper: exchanges the real folder with a link to another one for
// 40 ms, then puts it back for 40 ms, until told to stop (or two minutes at
// most). renameat2 with RENAME_EXCHANGE (316 and 2 on x86-64 Linux) swaps
// both names at once, so that the folder is never missing for the program
// to make anew.
constexpr char SWAPPER_SCRIPT[] = R"(chdir $ARGV[0] or die "chdir: $!";
symlink($ARGV[1], "aside") or die "symlink: $!";
my ($folder, $aside) = ("RegistryBackups", "aside");
sub exchange { syscall(316, -100, $folder, -100, $aside, 2) == 0 or die "exchange: $!"; }
my $swaps = 0;
while (!-e "stop" && $swaps < 1500) {
    exchange();
    select(undef, undef, undef, 0.04);
    exchange();
    select(undef, undef, undef, 0.04);
    $swaps++;
    open(my $count, ">", "swaps.new") or die; print $count $swaps; close $count;
    rename("swaps.new", "swaps");
}
unlink("aside");
open(my $done, ">", "stopped"); close $done;
)";

bool wait_for_file(const fs::path& file) {
    for (int attempt = 0; attempt < 3000; ++attempt) { // 60 s
        if (fs::exists(file))
            return true;
        Sleep(20);
    }
    return false;
}

std::vector<std::wstring> reported_backups(const std::string& output) {
    std::vector<std::wstring> files;
    std::istringstream lines(output);
    const std::string marker = "Backup exported: ";
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.rfind(marker, 0) == 0)
            files.push_back(fs::u8path(line.substr(marker.size())).wstring());
    }
    return files;
}

std::wstring utf16_text(const std::string& bytes) {
    if (bytes.size() < 2 || bytes.compare(0, 2, "\xFF\xFE") != 0)
        return {};
    std::wstring text((bytes.size() - 2) / 2, L'\0');
    std::memcpy(text.data(), bytes.data() + 2, text.size() * 2);
    return text;
}

} // namespace

TEST(BackupFolderSwap, NoBackupIsReportedThatIsNotTheFileInTheRealFolder) {
    TestKey service = TestKey::service(SWAPPED_SERVICE);
    const fs::path holder = fresh_folder(L"dorvanel-swapped-backups");
    const fs::path backups = holder / L"RegistryBackups";
    const std::string holder_unix = unix_path(holder.wstring());
    const std::string elsewhere_unix = unix_path((holder / L"elsewhere").wstring());
    ASSERT_FALSE(holder_unix.empty() || elsewhere_unix.empty()) << "Wine names no Linux path";
    std::ofstream(holder / L"swap.pl", std::ios::binary) << SWAPPER_SCRIPT;
    ASSERT_TRUE(start_linux(L"Z:\\usr\\bin\\perl", L"\"" + widened(holder_unix) + L"/swap.pl\" \"" +
                                                       widened(holder_unix) + L"\" \"" +
                                                       widened(elsewhere_unix) + L"\""))
        << "cannot start the swapper: error " << GetLastError();
    ASSERT_TRUE(wait_for_file(holder / L"swaps")) << "the swapper never swapped";

    struct Run {
        unsigned long exit_code;
        std::string output;
        DWORD start_after;
    };
    std::vector<Run> runs;
    for (int index = 0; index < RUNS; ++index) {
        service.set_dword(L"Start", 3);
        const ConsoleRun run =
            run_console_program({L"set-start", SWAPPED_SERVICE, L"--to", L"disabled", L"--yes",
                                 L"--backup-dir", backups.wstring()},
                                ConsoleInput::silent_pipe, 120000);
        runs.push_back({run.exit_code, run.out + run.err, service.dword_value(L"Start")});
    }
    { std::ofstream(holder / L"stop").put('\n'); }
    ASSERT_TRUE(wait_for_file(holder / L"stopped")) << "the swapper did not stop";
    const DWORD attributes = GetFileAttributesW(backups.c_str());
    ASSERT_TRUE(attributes != INVALID_FILE_ATTRIBUTES &&
                !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        << "the real folder is not back in its place";

    const std::wstring section =
        L"[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\" + SWAPPED_SERVICE + L"]";
    int written = 0;
    for (size_t index = 0; index < runs.size(); ++index) {
        const Run& run = runs[index];
        SCOPED_TRACE("run " + std::to_string(index) + ": " + run.output);
        const std::vector<std::wstring> files = reported_backups(run.output);
        if (run.start_after == 4u) {
            ++written;
            EXPECT_EQ(run.exit_code, 0u);
            ASSERT_EQ(files.size(), 1u) << "written without a backup reported";
        } else {
            EXPECT_EQ(run.start_after, 3u);
            EXPECT_NE(run.exit_code, 0u) << "a refused change counted as done";
        }
        for (const std::wstring& file : files) {
            EXPECT_TRUE(fs::equivalent(fs::path(file).parent_path(), backups))
                << "reported outside the backups folder";
            const std::wstring text = utf16_text(file_bytes(file));
            EXPECT_NE(text.find(section + L"\r\n"), std::wstring::npos)
                << "the reported file holds no backup of the key: " << fs::path(file).string();
            EXPECT_NE(text.find(L"\"Start\"=dword:00000003\r\n"), std::wstring::npos);
        }
    }
    for (const Run& run : runs)
        if (run.start_after != 4u) {
            std::cout << "[ refused  ] " << run.output << std::endl; // what a user is told
            break;
        }
    std::cout << "[ figures  ] " << written << " of " << runs.size()
              << " changes went ahead while the folder was swapped; "
              << file_bytes(holder / L"swaps") << " swaps" << std::endl;
    fs::remove_all(holder);
}
