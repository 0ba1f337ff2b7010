// The Service Control Manager's refusals through the console, on the prefix's
// real manager and registry: Boot on a service that is not a driver, and a
// per-user instance (keys shaped as Windows makes them; Wine's manager cannot
// make one, so it does not know them).
#include "support/console_program.h"
#include "support/registered_service.h"
#include "support/registry_fixture.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>

namespace {

DWORD registry_start(const std::wstring& service) {
    DWORD value = 0xFFFFFFFF;
    DWORD size = sizeof(value);
    RegGetValueW(HKEY_LOCAL_MACHINE, (L"SYSTEM\\CurrentControlSet\\Services\\" + service).c_str(),
                 L"Start", RRF_RT_REG_DWORD, nullptr, &value, &size);
    return value;
}

// CreateServiceW makes an own-process service, Manual: the manager refuses
// Boot for it, the registry takes it, the log says what is and is not known,
// and get-service gives both start types.
TEST(ConsoleRefusals, BootOnAServiceThatIsNotADriverIsWrittenAndToldTruly) {
    const std::wstring name = L"DorvanelRefusedBoot";
    RegisteredService registered(name);
    const std::filesystem::path folder = empty_temporary_folder(L"dorvanel-refused-boot");
    ConsoleRun run = run_console_program({L"set-start", name, L"--to", L"boot", L"--yes",
                                          L"--force", L"--backup-dir", folder.wstring()},
                                         ConsoleInput::silent_pipe);
    EXPECT_EQ(run.exit_code, 0u) << run.out << run.err;
    EXPECT_EQ(registry_start(name), 0u);
    EXPECT_EQ(registered.start_type_in_manager(), static_cast<DWORD>(SERVICE_DEMAND_START));
    EXPECT_NE(run.out.find(utf8(name) +
                           " is stopped; the Service Control Manager refused Boot (it takes Boot "
                           "and System only for drivers), so only the registry holds it; what "
                           "Windows does with it at its next start is not documented; until then "
                           "Windows uses Manual."),
              std::string::npos)
        << run.out;

    ConsoleRun shown = run_console_program({L"get-service", name});
    EXPECT_EQ(shown.exit_code, 0u) << shown.err;
    EXPECT_NE(shown.out.find("Startup type: Boot (Windows uses Manual)\n"), std::string::npos)
        << shown.out;
    std::filesystem::remove_all(folder);
}

// Without --templates nothing is written anywhere and the offer is answered
// no; with it the template is set (the manager does not know it either, so
// its Start waits for the restart) and the instance is still left alone.
TEST(ConsoleRefusals, APerUserInstanceIsLeftAloneAndItsTemplateSetOnlyWhenAsked) {
    const std::wstring template_name = L"DorvanelUserTpl";
    const std::wstring instance = template_name + L"_1a2b3";
    TestKey template_key = TestKey::service(template_name);
    template_key.set_dword(L"Type", 0x60);
    template_key.set_dword(L"Start", 3);
    TestKey instance_key = TestKey::service(instance);
    instance_key.set_dword(L"Type", 0xE0);
    instance_key.set_dword(L"Start", 3);
    const std::filesystem::path folder = empty_temporary_folder(L"dorvanel-per-user");
    const std::vector<std::wstring> command = {L"set-start",    instance,        L"--to",
                                               L"disabled",     L"--yes",        L"--force",
                                               L"--backup-dir", folder.wstring()};

    ConsoleRun declined = run_console_program(command, ConsoleInput::silent_pipe);
    EXPECT_EQ(declined.exit_code, 4u) << declined.out << declined.err;
    EXPECT_EQ(instance_key.dword_value(L"Start"), 3u);
    EXPECT_EQ(template_key.dword_value(L"Start"), 3u);
    EXPECT_NE(declined.out.find(utf8(instance) + ": nothing was written"), std::string::npos)
        << declined.out;
    EXPECT_NE(declined.err.find("Not done: Change the template instead: " + utf8(instance) +
                                " is a per-user instance"),
              std::string::npos)
        << declined.err;
    EXPECT_NE(declined.err.find("Add --templates to set the template instead."), std::string::npos)
        << declined.err;

    std::vector<std::wstring> with_templates = command;
    with_templates.push_back(L"--templates");
    ConsoleRun accepted = run_console_program(with_templates, ConsoleInput::silent_pipe);
    EXPECT_EQ(accepted.exit_code, 0u) << accepted.out << accepted.err;
    EXPECT_EQ(instance_key.dword_value(L"Start"), 3u);
    EXPECT_EQ(template_key.dword_value(L"Start"), 4u);
    EXPECT_NE(accepted.out.find(utf8(template_name) + ": Disabled takes effect when Windows "
                                                      "restarts"),
              std::string::npos)
        << accepted.out;
    std::filesystem::remove_all(folder);
}

} // namespace
