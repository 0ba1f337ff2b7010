// Which reparse points make a folder lead somewhere else. Only a name
// surrogate does: a symbolic link, a junction or a mounted folder stands for
// another named place, and a backup written through it lands there. Every
// other reparse point keeps the folder where it is: OneDrive's cloud files
// (the Desktop of most Windows 10 and 11 computers signed in with a Microsoft
// account), deduplicated and compressed (WOF) files, app execution aliases.
// Source: "Reparse Point Tags" and "IsReparseTagNameSurrogate macro (winnt.h)",
// Microsoft Learn: bit 29 of a tag is the name-surrogate bit.
#pragma once

#include <cstdint>
#include <string>

// winnt.h's IO_REPARSE_TAG_* values this program names.
inline constexpr std::uint32_t REPARSE_TAG_MOUNT_POINT = 0xA0000003u; // junction or mounted folder
inline constexpr std::uint32_t REPARSE_TAG_SYMLINK = 0xA000000Cu;

// True when a folder with this tag stands for another place. Tag 0 is no
// valid tag: a reparse point whose tag could not be read counts as a link,
// since a backup must never go somewhere unknown.
bool reparse_tag_leads_elsewhere(std::uint32_t tag);

// "symbolic link", "junction or mounted folder", "link (reparse tag 0x…)"
// for another name surrogate, or for tag 0 "link or junction (a reparse point
// whose tag cannot be read)": the kind a refusal names.
std::wstring reparse_link_kind(std::uint32_t tag);
