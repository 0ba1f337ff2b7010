// A front end's computer runs the calls that take a while its way: the
// backups as long work on another thread with each file told afterwards on
// the front end's, in order; a cancel while they are told removes the files
// not told; a failed backup keeps its index. Only the front end's thread
// waits its way.
#include "core/waiting_computer.h"
#include "memory_computer.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

const std::wstring KEY = L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Waiting\\";

struct Cancelled {};

// Runs long work on a thread of its own, as a window does, and says in the
// computer's journal when it ends.
ComputerWaiting recorded_waiting(MemoryComputer& computer, size_t& long_works) {
    return ComputerWaiting{[&computer, &long_works](const std::function<void()>& work) {
                               ++long_works;
                               std::exception_ptr failure;
                               std::thread worker([&] {
                                   try {
                                       work();
                                   } catch (...) {
                                       failure = std::current_exception();
                                   }
                               });
                               worker.join();
                               computer.journal.push_back(L"long work ends");
                               if (failure)
                                   std::rethrow_exception(failure);
                           },
                           [&computer] { computer.journal.push_back(L"waiting"); }};
}

TEST(WaitingComputer, BackupsRunAsLongWorkAndTheirFilesAreToldAfterwardsOnTheCallersThread) {
    struct Case {
        const char* name;
        std::optional<std::wstring> failing;  // the key whose backup fails
        std::optional<size_t> cancel_at_file; // the telling that throws
        std::vector<std::wstring> journal;
        std::optional<size_t> failed_index; // BackupFailed's
    };
    const std::wstring a = KEY + L"A", b = KEY + L"B", c = KEY + L"C";
    const std::vector<Case> cases = {
        {"every backup made",
         std::nullopt,
         std::nullopt,
         {L"backup " + a, L"backup " + b, L"backup " + c, L"long work ends", L"told " + a + L".reg",
          L"told " + b + L".reg", L"told " + c + L".reg"},
         std::nullopt},
        {"a cancel while the second file is told",
         std::nullopt,
         1,
         {L"backup " + a, L"backup " + b, L"backup " + c, L"long work ends", L"told " + a + L".reg",
          L"told " + b + L".reg", L"discard " + c + L".reg"},
         std::nullopt},
        {"the third backup fails",
         c,
         std::nullopt,
         {L"backup " + a, L"backup " + b, L"long work ends", L"told " + a + L".reg",
          L"told " + b + L".reg"},
         2},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        MemoryComputer memory;
        for (const std::wstring& key : {a, b, c})
            memory.set_dword(key, L"Start", 3);
        if (test.failing)
            memory.failing_backups.insert(*test.failing);
        size_t long_works = 0;
        WaitingComputer computer(memory, recorded_waiting(memory, long_works));
        const std::thread::id caller = std::this_thread::get_id();
        size_t told = 0;
        bool told_elsewhere = false;
        auto written = [&](const std::wstring& file) {
            told_elsewhere = told_elsewhere || std::this_thread::get_id() != caller;
            memory.journal.push_back(L"told " + file);
            if (test.cancel_at_file && told++ == *test.cancel_at_file)
                throw Cancelled{};
        };
        std::optional<size_t> failed_index;
        bool cancelled = false;
        try {
            computer.back_up_keys({{a, PathEnds::exact, L"Start"},
                                   {b, PathEnds::exact, L"Start"},
                                   {c, PathEnds::exact, L"Start"}},
                                  L"", written);
        } catch (const BackupFailed& failed) {
            failed_index = failed.key_index();
        } catch (const Cancelled&) {
            cancelled = true;
        }
        EXPECT_EQ(memory.journal, test.journal);
        EXPECT_EQ(long_works, 1u);
        EXPECT_FALSE(told_elsewhere) << "a file was told on the long work's thread";
        EXPECT_EQ(failed_index, test.failed_index);
        EXPECT_EQ(cancelled, test.cancel_at_file.has_value());
    }
}

TEST(WaitingComputer, OnlyTheFrontEndsThreadWaitsItsWay) {
    MemoryComputer memory;
    memory.set_dword(KEY + L"A", L"Start", 3);
    memory.states[L"A"] = ServiceState::running;
    size_t long_works = 0;
    WaitingComputer computer(memory, recorded_waiting(memory, long_works));

    EXPECT_EQ(service_states_of(computer, {L"A"}).front(), ServiceState::running);
    EXPECT_EQ(long_works, 1u) << "the states are long work on the front end's thread";
    computer.read_values({ValueTarget{KEY + L"A", L"Start", PathEnds::exact}});
    EXPECT_EQ(long_works, 1u) << "one value is read as it is";
    computer.read_values({ValueTarget{KEY + L"A", L"Start", PathEnds::exact},
                          ValueTarget{KEY + L"A", L"Type", PathEnds::exact}});
    EXPECT_EQ(long_works, 2u) << "many values are long work";

    // A search worker's call runs on its own thread, as it is.
    std::thread worker([&] { computer.all_service_states(); });
    worker.join();
    EXPECT_EQ(long_works, 2u) << "another thread's call was run as long work";

    // The wait for a stop keeps the front end alive after each progress.
    memory.journal.clear();
    size_t progress = 0;
    computer.stop_service(L"A", std::chrono::seconds(30),
                          [&](std::chrono::milliseconds) { ++progress; }, {});
    ASSERT_EQ(progress, 12u);
    EXPECT_EQ(std::count(memory.journal.begin(), memory.journal.end(), L"waiting"), 12);
}

} // namespace
