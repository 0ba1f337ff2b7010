// A per-user instance through the window: the manager does not know a key of
// that shape in Wine (nor refuses it), the instance is left alone either way,
// and the template is offered in a Yes/No box whose default is No.
#include "support/editor_fixture.h"

#include "support/dialog_driver.h"
#include "support/registry_fixture.h"
#include "window/commands.h"

#include <algorithm>
#include <future>
#include <thread>
#include <memory>

namespace {

const std::wstring SERVICES_KEY = L"SYSTEM\\CurrentControlSet\\Services\\";
const std::wstring OFFER_TITLE = L"Change the template instead";

class PerUserTemplateTest : public EditorTest {
  protected:
    void service(const std::wstring& name, DWORD type, DWORD start) {
        keys_.push_back(std::make_unique<TestKey>(HKEY_LOCAL_MACHINE, SERVICES_KEY + name));
        keys_.back()->set_dword(L"Type", type);
        keys_.back()->set_dword(L"Start", start);
    }
    DWORD start_of(const std::wstring& name) {
        DWORD value = 0;
        DWORD size = sizeof(value);
        RegGetValueW(HKEY_LOCAL_MACHINE, (SERVICES_KEY + name).c_str(), L"Start", RRF_RT_REG_DWORD,
                     nullptr, &value, &size);
        return value;
    }
    void select_service(const std::wstring& name) {
        search_and_wait(name);
        std::optional<int> row = row_of_key(name);
        ASSERT_TRUE(row.has_value());
        size_t before = log_line_count();
        click_row(*row);
        ASSERT_TRUE(pump_messages_until([&] { return log_line_count() > before; }, 30s));
    }

    std::vector<std::unique_ptr<TestKey>> keys_;
    TemporaryProfile profile_{UntouchedStartTypes::already_saved};
};

TEST_F(PerUserTemplateTest, TheTemplateIsOfferedAndSetOnlyOnYes) {
    const std::wstring template_name = L"DorvanelWinTpl";
    const std::wstring instance = template_name + L"_5e6f7";
    service(template_name, 0x60, 3);
    service(instance, 0xE0, 3);
    open_editor();
    select_service(instance);

    auto seen = run_answering([&] { menu_command(IDM_TABLE_SET_DISABLED); },
                              {{L"Per-user service warning", L"Yes"},
                               {L"Confirm registry write", L"Yes"},
                               {OFFER_TITLE, L"No"}});
    ASSERT_TRUE(seen[2].found);
    EXPECT_EQ(seen[2].buttons, (std::vector<std::wstring>{L"Yes", L"No"}));
    EXPECT_EQ(seen[2].text,
              instance + L" is a per-user instance: Windows makes it again from the template " +
                  template_name + L" at each sign-in, so nothing was written to it.\n\nSet " +
                  template_name +
                  L" to Disabled instead? The instances Windows makes from the "
                  L"next sign-in on take the template's start type.");
    EXPECT_EQ(start_of(instance), 3u);
    EXPECT_EQ(start_of(template_name), 3u);

    // The template's own confirmation has the instance's title: it is answered
    // by a watcher that starts once the offer shows, when the first is gone.
    std::future<SeenDialog> template_confirmation = std::async(std::launch::async, [&] {
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (!find_process_window(OFFER_TITLE) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(10ms);
        DialogAnswerer answerer(L"Confirm registry write", L"Yes");
        return answerer.result();
    });
    seen = run_answering([&] { menu_command(IDM_TABLE_SET_DISABLED); },
                         {{L"Per-user service warning", L"Yes"},
                          {L"Confirm registry write", L"Yes"},
                          {OFFER_TITLE, L"Yes"},
                          {L"Registry updated", L"OK"}});
    const SeenDialog template_box = template_confirmation.get();
    ASSERT_TRUE(seen[3].found);
    ASSERT_TRUE(template_box.found);
    EXPECT_NE(template_box.text.find(L"Services\\" + template_name + L"\\Start"),
              std::wstring::npos)
        << template_box.text;
    EXPECT_EQ(start_of(instance), 3u);
    EXPECT_EQ(start_of(template_name), 4u);
}

} // namespace
