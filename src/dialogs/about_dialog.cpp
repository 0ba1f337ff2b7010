#include "dialogs/help_menu.h"

#include "dialogs/modal_dialog.h"

#include <app_config.h>

namespace {

const int ABOUT_PADDING = 22;
const wchar_t PRODUCT_NAME[] = L"Virelak Windows Dorvanel";
const wchar_t VERSION_LINE[] = L"Version " DORVANEL_VERSION_TEXT;
const wchar_t PARTNERSHIP_LINE[] = L"In partnership with Ombrisk Marketing, Inc.";
const wchar_t PARTNER_DESCRIPTION[] =
    L"Ombrisk Marketing helps software makers reach the people who need their tools.";
// The line of the licence (MIT) the program is released under.
const wchar_t COPYRIGHT_LINE[] = L"Copyright (c) " DORVANEL_COPYRIGHT_YEAR_TEXT L" " DORVANEL_AUTHOR;
const wchar_t ATTRIBUTION_LINE[] = L"Designed and built by " DORVANEL_AUTHOR L".";

// A clickable line in `parent` that shows text and opens url, 8 pixels above the next line.
HWND create_link_label(ModalDialog& parent, const std::wstring& text, const std::wstring& url,
                       const UrlOpener& opener) {
    HWND dialog = parent.window();
    return parent.add_link(text, [dialog, url, opener] { open_url(dialog, url, opener); }, {0, 8});
}

} // namespace

void show_about_dialog(HWND owner, const UrlOpener& opener) {
    ModalDialog dialog(owner, L"About Virelak Windows Dorvanel", ABOUT_PADDING);
    HFONT text_font = dialog.ui_font(10);
    dialog.add_label(PRODUCT_NAME, dialog.ui_font(14));
    dialog.add_label(VERSION_LINE, text_font, {4, 18});
    dialog.add_label(PARTNERSHIP_LINE, text_font);
    dialog.add_label(PARTNER_DESCRIPTION, text_font, {4, 0});
    create_link_label(dialog, OMBRISK_URL, OMBRISK_URL, opener);
    dialog.add_label(ATTRIBUTION_LINE, text_font, {8, 0});
    create_link_label(dialog, VIRELAK_URL, VIRELAK_URL, opener);
    dialog.add_label(COPYRIGHT_LINE, text_font, {8, 0});
    HWND close = dialog.add_buttons_from_right({L"Close"}, 0, {12, 0})[0];
    dialog.run_modal(close);
}
