// Windows' own names of services: a DisplayName or Description stored as an
// indirect string (a reference into a file's string table, such as
// "@%SystemRoot%\system32\spoolsv.exe,-1") shown as Windows shows it.
// Microsoft Learn, "Using Registry String Redirection".
#pragma once

#include "core/change_texts.h"
#include "core/service_details.h"
#include "core/service_facts.h"
#include "core/service_listing.h"

#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

enum class IndirectKind {
    none,          // plain text, shown as stored
    resource_file, // "@file,-id" with an optional ";comment" (RegLoadMUIStringW)
    shell,         // "ms-resource:..." or "@{package?ms-resource://...}" (SHLoadIndirectString)
};

IndirectKind indirect_kind(std::wstring_view text);

// One stored text to resolve, with where it is stored: RegLoadMUIStringW reads
// the reference from the value itself.
struct StoredText {
    std::wstring service;
    std::wstring value_name; // "DisplayName" or "Description"
    std::wstring text;
};

// Windows' texts by reference text, asked once per reference (the same DLL
// string serves every service that points at it). Safe to use from the
// search's worker and the window's thread at once; resolve may be called
// from both at the same time.
class IndirectStringCache {
  public:
    // Windows' text for a reference; nothing when it cannot be resolved.
    using Resolve = std::function<std::optional<std::wstring>(const StoredText& stored)>;
    explicit IndirectStringCache(Resolve resolve) : resolve_(std::move(resolve)) {}
    // Windows' text; the stored text itself when it is no reference or cannot
    // be resolved.
    std::wstring text_of(const StoredText& stored);

  private:
    Resolve resolve_;
    std::mutex mutex_;
    std::unordered_map<std::wstring, std::optional<std::wstring>> known_;
};

// A service's display name and description as stored, for Computer::windows_names.
struct StoredNames {
    std::wstring service;
    std::wstring display;
    std::wstring description;
};

struct WindowsNames {
    std::wstring display;
    std::wstring description;
    bool operator==(const WindowsNames&) const = default;
};

// Both texts through the cache (descriptions only when asked; empty otherwise).
WindowsNames windows_names_through(IndirectStringCache& cache, const StoredNames& stored,
                                   bool with_descriptions);

// Fills each match's windows_display and windows_description.
class Computer;
void add_windows_names(Computer& computer, std::vector<ServiceMatch>& matches);

// Whether the service matches query (trimmed and folded; empty matches all)
// in its stored texts, or in Windows' texts when the match holds them.
bool service_matches_either_text(const ServiceMatch& match, std::wstring_view query);

// The search with Windows' names: every service is listed, given Windows'
// texts, and kept when either its stored or Windows' texts hold the query.
// Nothing when stop is requested first; throws AppError as find_services does.
std::optional<std::vector<ServiceMatch>>
find_services_by_either_text(Computer& computer, const std::wstring& query, std::stop_token stop);

// The display name a table or a line shows: Windows' when the match holds it.
const std::wstring& shown_display(const ServiceMatch& match);

// Whether any of these services stores its display name as a reference.
bool any_display_name_is_reference(const std::vector<ServiceMatch>& matches);

// The one log line that points at the View menu's choice.
inline constexpr std::wstring_view REFERENCE_NAMES_LINE =
    L"Display names here are stored as references to Windows' own texts; "
    L"View \u2192 Windows' names shows the texts.";

// Windows' display name of one service, read through the computer: the key
// alone's display name as stored when it cannot be resolved, empty when the
// service has none or its key cannot be read. Never throws.
std::wstring windows_display_name(Computer& computer, const std::wstring& service);

// Gives each warning Windows' display name, so that the guard's box names
// "Print Spooler (Spooler)" rather than the reference. Never throws.
void name_warnings_as_windows_does(Computer& computer, std::vector<ServiceWarning>& warnings);

// Gives the details Windows' display name and description, as the services
// console shows them. Never throws.
void give_windows_names(Computer& computer, ServiceDetails& details);

// The Display Name cell: Windows' name with the View menu's choice on, the
// stored text (today's table) with it off.
const std::wstring& table_display(const ServiceMatch& match, bool windows_names);
// What the row's tip says of the service, whatever the choice: Windows'
// description; with the choice off and a name stored as a reference, first
// Windows' name written "Print Spooler (Spooler)".
std::wstring tip_description(const ServiceMatch& match, bool windows_names);
// The same for a row holding the stored texts, resolved through the computer
// now (the View menu's choice off). Never throws.
std::wstring tip_description_of(Computer& computer, const std::wstring& service,
                                const std::wstring& display, const std::wstring& description);

// The service as a confirmation names it: "Print Spooler (Spooler)" where its
// display name is stored as a reference that Windows' texts resolve, since
// the stored text says nothing to a person; the key's name alone otherwise,
// as before. Names the first `at_most` lines, reading their display names.
void name_start_lines_as_windows_does(Computer& computer, std::vector<StartLine>& lines,
                                      size_t at_most);
