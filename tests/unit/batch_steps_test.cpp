// A batch tells every step as it begins, in the order it takes them, and the
// computer is held for the whole command: the front end's steps, the
// computer's work and the hold in one journal.
#include "core/change_runner.h"
#include "memory_computer.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

const std::wstring SERVICES = L"HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\";

// Journals its hold and the question for the states beside the rest.
class HeldComputer : public MemoryComputer {
  public:
    std::unique_ptr<CommandHold> hold_for_command() override {
        journal.push_back(L"hold");
        return std::make_unique<Release>(journal);
    }
    RegistryNameMap<unsigned long> all_service_states() override {
        journal.push_back(L"states");
        return MemoryComputer::all_service_states();
    }

  private:
    struct Release : CommandHold {
        explicit Release(std::vector<std::wstring>& journal) : journal_(journal) {}
        ~Release() override { journal_.push_back(L"release"); }
        std::vector<std::wstring>& journal_;
    };
};

// Puts each step told into the computer's journal.
class StepsIntoJournal : public ScriptedFrontEnd {
  public:
    explicit StepsIntoJournal(std::vector<std::wstring>& journal) : journal_(journal) {}
    void batch_progress(const BatchProgress& progress) override {
        journal_.push_back(L"step " + batch_progress_text(progress));
    }
    void command_finished(const ChangeOutcome& outcome) override {
        journal_.push_back(L"finished");
        ScriptedFrontEnd::command_finished(outcome);
    }

  private:
    std::vector<std::wstring>& journal_;
};

TEST(BatchSteps, EveryStepIsToldAsItBeginsInOrderWithTheComputerHeldThroughout) {
    struct Case {
        const char* name;
        bool backup;
        std::vector<std::wstring> journal;
    };
    // The manager takes each start type and writes the registry itself.
    const std::wstring a = SERVICES + L"A";
    const std::wstring b = SERVICES + L"B";
    const std::vector<Case> cases = {
        {"with backups",
         true,
         {L"hold",
          L"states",
          L"step Backing up 0 of 2\u2026",
          L"step Saving every service's start type before the first change\u2026",
          L"save untouched",
          L"step Backing up 0 of 2\u2026",
          L"backup " + a,
          L"step Backing up 1 of 2\u2026",
          L"backup " + b,
          L"step Backing up 2 of 2\u2026",
          L"step Reading 2 values again\u2026",
          L"step Writing 0 of 2\u2026",
          L"manager A start 4",
          L"step Writing 1 of 2\u2026",
          L"manager B start 4",
          L"step Writing 2 of 2\u2026",
          L"step Showing 2 changed values\u2026",
          L"step Reading the state of 2 services\u2026",
          L"states",
          L"finished",
          L"release"}},
        {"without backups",
         false,
         {L"hold", L"states", L"step Writing 0 of 2\u2026",
          L"step Saving every service's start type before the first change\u2026",
          L"save untouched", L"step Reading 2 values again\u2026", L"step Writing 0 of 2\u2026",
          L"manager A start 4", L"step Writing 1 of 2\u2026", L"manager B start 4",
          L"step Writing 2 of 2\u2026", L"step Showing 2 changed values\u2026",
          L"step Reading the state of 2 services\u2026", L"states", L"finished", L"release"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        HeldComputer machine;
        for (const std::wstring& service : {L"A", L"B"}) {
            machine.set_dword(SERVICES + service, L"Start", 3);
            machine.manager[service] = ManagerStartType{3, false};
        }
        StepsIntoJournal person(machine.journal);
        person.answers = {true};
        RunnerSettings settings;
        settings.backup = test.backup;
        ChangeRunner runner(machine, person, settings);
        EXPECT_EQ(runner.run(set_start_plan({L"A", L"B"}, WholeNumber::from_unsigned(4))).status,
                  ChangeStatus::done);
        EXPECT_EQ(machine.journal, test.journal);
    }
}

} // namespace
