#include "dialogs/help_menu.h"

#include "dialogs/error_text.h"
#include "dialogs/shell_call.h"
#include "handles/unique_resource.h"
#include "registry_data/errors.h"
#include "system/system_error.h"

#include <app_config.h>

#include <cwctype>
#include <utility>

namespace {

// Only web pages are opened: the shell would also run a program or open a file
// handed to it by path.
bool is_https_address(const std::wstring& url) {
    const std::wstring scheme = L"https://";
    if (url.size() <= scheme.size())
        return false;
    for (size_t index = 0; index < scheme.size(); ++index)
        if (std::towlower(url[index]) != scheme[index])
            return false;
    return true;
}

} // namespace

void open_in_default_browser(const std::wstring& url) {
    INT_PTR result = shell_execute(L"open", url, nullptr);
    if (result <= 32)
        throw_system_error(static_cast<LONG>(shell_result_error_code(result)));
}

std::wstring url_for_help_command(UINT command) {
    switch (command) {
    case IDM_HELP_VISIT_WEBSITE:
        return WEBSITE_URL;
    case IDM_HELP_USER_MANUAL:
        return USER_MANUAL_URL;
    case IDM_HELP_DONATE:
        return DONATE_URL;
    default:
        return {};
    }
}

void open_url(HWND owner, const std::wstring& url, const UrlOpener& opener) {
    std::wstring problem;
    try {
        if (!is_https_address(url))
            throw AppError(L"Only web addresses starting with https:// are opened.");
        opener(url);
        return;
    } catch (const std::exception& error) {
        problem = error_text(error);
    } catch (...) {
        problem = L"Unknown error.";
    }
    show_error_box(owner, L"Could not open link", L"Could not open:\n\n" + url + L"\n\n" + problem);
}
