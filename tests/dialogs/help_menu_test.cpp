#include "dialog_test_support.h"

#include "dialogs/help_menu.h"
#include "registry_data/errors.h"

#include <app_config.h>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Splits "https://host/path?query#fragment" after the host.
std::wstring after_host(const std::wstring& url) {
    size_t host_start = url.find(L"://") + 3;
    size_t path_start = url.find_first_of(L"/?#", host_start);
    return path_start == std::wstring::npos ? L"" : url.substr(path_start);
}

TEST(HelpMenu, EachPageCommandOpensItsHttpsAddress) {
    struct Case {
        UINT command;
        std::wstring path;
    };
    const Case cases[] = {
        {IDM_HELP_VISIT_WEBSITE, L"/software-tools/windows-dorvanel/"},
        {IDM_HELP_USER_MANUAL, L"/software-tools/windows-dorvanel#manual"},
    };
    for (const Case& each : cases) {
        std::wstring url = url_for_help_command(each.command);
        EXPECT_EQ(url.rfind(L"https://", 0), 0u) << testing::PrintToString(url);
        EXPECT_EQ(after_host(url), each.path);
        EXPECT_EQ(url.substr(0, url.size() - each.path.size()), VIRELAK_URL);
    }
    std::wstring donate = url_for_help_command(IDM_HELP_DONATE);
    EXPECT_EQ(donate.rfind(L"https://", 0), 0u) << testing::PrintToString(donate);
    const std::wstring donate_path = L"/donate/?hosted_button_id=";
    std::wstring rest = after_host(donate);
    ASSERT_EQ(rest.rfind(donate_path, 0), 0u) << testing::PrintToString(rest);
    EXPECT_GT(rest.size(), donate_path.size()) << "the button identifier is missing";

    EXPECT_EQ(url_for_help_command(IDM_HELP_ABOUT), L"");
    EXPECT_EQ(url_for_help_command(12345), L"");
}

class OpenUrlTest : public testing::Test {
  protected:
    TestOwnerWindow owner{RECT{220, 160, 220 + 800, 160 + 600}};
    std::vector<std::wstring> opened;
    UrlOpener recorder = [this](const std::wstring& url) { opened.push_back(url); };
};

TEST_F(OpenUrlTest, HandsWebAddressesToTheOpenerWithoutABox) {
    const std::wstring addresses[] = {WEBSITE_URL, USER_MANUAL_URL, DONATE_URL, OMBRISK_URL,
                                      L"HTTPS://WWW.EXAMPLE.COM/"};
    for (const std::wstring& url : addresses) {
        opened.clear();
        DialogAbsenceWatch no_box;
        open_url(owner.handle(), url, recorder);
        EXPECT_EQ(opened, std::vector<std::wstring>{url});
        EXPECT_FALSE(no_box.dialog_appeared()) << testing::PrintToString(url);
    }
}

TEST_F(OpenUrlTest, FailureShowsTheAddressAndTheError) {
    struct Case {
        std::function<void()> fail;
        std::wstring shown;
    };
    const Case cases[] = {
        {[] { throw AppError(L"No browser is installed."); }, L"No browser is installed."},
        {[] { throw SystemError(1155, L"Error 1155: No application is associated."); },
         L"Error 1155: No application is associated."},
        {[] { throw std::runtime_error("caf\xC3\xA9 closed"); }, L"caf\u00E9 closed"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(testing::PrintToString(each.shown));
        int calls = 0;
        DialogAnswerer answer(L"Could not open link", L"OK");
        open_url(owner.handle(), DONATE_URL, [&](const std::wstring&) {
            ++calls;
            each.fail();
        });
        SeenDialog seen = answer.result();
        EXPECT_EQ(calls, 1);
        ASSERT_TRUE(seen.found);
        EXPECT_EQ(seen.text,
                  std::wstring(L"Could not open:\n\n") + DONATE_URL + L"\n\n" + each.shown);
        EXPECT_EQ(seen.owner, owner.handle());
        EXPECT_TRUE(seen.owner_was_disabled);
    }
}

TEST_F(OpenUrlTest, RefusesAnythingButAnHttpsAddress) {
    const std::wstring refused[] = {
        L"C:\\windows\\system32\\notepad.exe",
        L"notepad",
        L"http://www.virelak.com",
        L"file:///C:/windows/win.ini",
        L" https://www.virelak.com",
        L"https://",
        L"",
    };
    for (const std::wstring& url : refused) {
        SCOPED_TRACE(testing::PrintToString(url));
        opened.clear();
        DialogAnswerer answer(L"Could not open link", L"OK");
        open_url(owner.handle(), url, recorder);
        SeenDialog seen = answer.result();
        EXPECT_TRUE(opened.empty());
        ASSERT_TRUE(seen.found);
        std::wstring start = L"Could not open:\n\n" + url + L"\n\n";
        EXPECT_EQ(seen.text.rfind(start, 0), 0u) << testing::PrintToString(seen.text);
        EXPECT_GT(seen.text.size(), start.size()) << "the reason is missing";
    }
}

TEST(OpenInDefaultBrowser, ShellFailureRaisesTheSystemsMessage) {
    try {
        open_in_default_browser(L"C:\\no-such-folder\\no-such-page.html");
        FAIL() << "no error raised";
    } catch (const SystemError& error) {
        EXPECT_EQ(error.code(), static_cast<unsigned long>(ERROR_FILE_NOT_FOUND));
        const std::wstring& message = error.message();
        EXPECT_EQ(message.rfind(L"Error 2: ", 0), 0u) << error.what();
        EXPECT_GT(message.size(), std::wstring(L"Error 2: ").size())
            << "the system's text is missing";
        EXPECT_EQ(message.find(L'\n'), std::wstring::npos) << error.what();
    }
}

} // namespace
