// A batch of start types opens the Service Control Manager once for the whole
// command, however many services it sets and reads back: on this computer
// and on one reached by name (under Wine the prefix's own name answers).
#include "core/change_runner.h"
#include "system/remote_computer.h"
#include "support/registered_service.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace {

// Says yes to every question and keeps what it was told.
class YesFrontEnd : public ChangeFrontEnd {
  public:
    std::vector<std::wstring> told;
    bool ask(QuestionKind, std::wstring_view, std::wstring_view) override { return true; }
    void tell_information(std::wstring_view title, std::wstring_view text) override {
        told.push_back(std::wstring(title) + L": " + std::wstring(text));
    }
    void tell_error(std::wstring_view title, std::wstring_view text) override {
        told.push_back(std::wstring(title) + L": " + std::wstring(text));
    }
    void log(std::wstring_view) override {}
    void value_changed(const ValueTarget&) override {}
    void command_finished(const ChangeOutcome&) override {}
};

// Administrator rights are the operating system's to decide.
LocalComputerHooks an_administrator() {
    LocalComputerHooks hooks;
    hooks.is_admin = [] { return true; };
    return hooks;
}

std::wstring own_name() {
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD length = static_cast<DWORD>(std::size(name));
    EXPECT_TRUE(GetComputerNameW(name, &length));
    return std::wstring(name, length);
}

TEST(ManagerOpens, ABatchOpensTheServiceControlManagerOncePerCommand) {
    const std::vector<std::wstring> names = {L"ZzOpensOnce0", L"ZzOpensOnce1", L"ZzOpensOnce2",
                                             L"ZzOpensOnce3"};
    std::vector<std::unique_ptr<RegisteredService>> services;
    for (const std::wstring& name : names)
        services.push_back(std::make_unique<RegisteredService>(name));
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        (L"dorvanel opens " + std::to_wstring(GetCurrentProcessId()));
    std::filesystem::create_directories(folder);

    struct Case {
        const char* name;
        std::function<std::unique_ptr<RootedComputer>()> make;
    };
    const std::vector<Case> cases = {
        {"this computer", [] { return std::make_unique<LocalComputer>(an_administrator()); }},
        {"by name",
         [] { return std::make_unique<RemoteComputer>(own_name(), an_administrator()); }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const std::unique_ptr<RootedComputer> computer = test.make();
        YesFrontEnd person;
        RunnerSettings settings;
        settings.backups_folder = folder.wstring();
        ChangeRunner runner(*computer, person, settings);
        // Two commands, each setting every service and reading it back.
        for (const std::uint32_t start : {4u, 3u}) {
            const std::size_t before = computer->service_manager_opens();
            const ChangeOutcome outcome =
                runner.run(set_start_plan(names, WholeNumber::from_unsigned(start)));
            EXPECT_EQ(outcome.status, ChangeStatus::done)
                << (person.told.empty() ? std::wstring() : person.told.back());
            EXPECT_EQ(computer->service_manager_opens() - before, 1u) << "start " << start;
            for (const auto& service : services)
                EXPECT_EQ(service->start_type_in_manager(), start);
        }
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

} // namespace
