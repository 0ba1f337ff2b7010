#include "core/reparse_tags.h"

#include <cstdio>

namespace {

constexpr std::uint32_t NAME_SURROGATE_BIT = 0x20000000u;

} // namespace

bool reparse_tag_leads_elsewhere(std::uint32_t tag) {
    return tag == 0 || (tag & NAME_SURROGATE_BIT) != 0;
}

std::wstring reparse_link_kind(std::uint32_t tag) {
    if (tag == REPARSE_TAG_SYMLINK)
        return L"symbolic link";
    if (tag == REPARSE_TAG_MOUNT_POINT)
        return L"junction or mounted folder";
    if (tag == 0)
        return L"link or junction (a reparse point whose tag cannot be read)";
    wchar_t hex[16] = {};
    std::swprintf(hex, 16, L"0x%08X", static_cast<unsigned>(tag));
    return L"link (reparse tag " + std::wstring(hex) + L")";
}
