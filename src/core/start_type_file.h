// Start-type files: one .reg file that holds the Start value (and the
// DelayedAutostart value where a service has one) of every service key, as
// the system's reg tool imports it. Writing, reading and comparing with the
// values a computer holds now. Pure text work: no Windows header.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// "Saved the start types of all N services: {file}", logged after each save.
std::wstring saved_start_types_message(size_t count, std::wstring_view file);

// The section name of a service key begins with this (the long root name, as
// the reg tool writes and reads it).
inline constexpr std::wstring_view SERVICES_SECTION_PREFIX =
    L"HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\";

struct ServiceStartType {
    std::wstring service; // the key name under the services key
    std::uint32_t start = 0;
    std::optional<std::uint32_t> delayed_autostart;
    bool operator==(const ServiceStartType&) const = default;
};

// A service as this computer holds it now: a key may exist without a Start
// value, or with one that is not a number.
struct CurrentStartType {
    std::wstring service;
    std::optional<std::uint32_t> start;
    std::optional<std::uint32_t> delayed_autostart;
    bool operator==(const CurrentStartType&) const = default;
};

// Whether a key name can stand in a section line and read back unchanged:
// not empty, no backslash (that would name a subkey), no line break, no NUL.
bool can_write_service_section(std::wstring_view service);

// The entries of `now` a start-type file can hold, in the same order: a Start
// that fits a DWORD and a name can_write_service_section accepts. Any other
// is left out, and importing the file leaves it as it is.
std::vector<ServiceStartType> start_types_to_save(const std::vector<CurrentStartType>& now);

// Why a key name cannot stand in a section line (as can_write_service_section
// decides): "an empty name", "a line break in its name", "a backslash in its
// name"; nothing when it can.
std::optional<std::wstring> why_no_service_section(std::wstring_view service);
// The services of `now` with a Start that start_types_to_save leaves out for
// their names, each as "{name, invisible characters shown} ({why})", in order.
std::vector<std::wstring> start_types_left_out(const std::vector<CurrentStartType>& now);
// "Left out N services a .reg file cannot hold: A (why), B (why)."
std::wstring start_types_left_out_text(const std::vector<std::wstring>& left_out);

// "StartTypes_{computer name made safe for a file name}", the start of the
// names of the computer's start-type files (backup_file_name adds the rest).
std::wstring start_types_file_stem(std::wstring_view computer_name);
// Whether file_name is "{stem}_{yyyymmdd}_{hhmmss}.reg" or "…_{N}.reg" for
// this computer's stem (letters in any case, as file names compare).
bool is_start_types_file_of(std::wstring_view file_name, std::wstring_view computer_name);

// The whole file: UTF-16LE with its byte-order mark, the version header, one
// section per service in the order given with its "Start"=dword:… line and,
// where present, its "DelayedAutostart"=dword:… line; CR LF line ends.
// Throws AppError naming a service that can_write_service_section refuses.
std::string write_start_types_reg(const std::vector<ServiceStartType>& services);

// The start types a .reg file holds, in file order. Sections outside the
// services key, of subkeys of a service (…\Services\X\Parameters) and of
// service keys without a Start value are passed over: a backup of one
// service key with all its values and subkeys reads as that one service.
// A service named twice takes the values of its later sections, as an import
// would. Throws AppError with a readable reason when the bytes are not a .reg
// file, when a section or value under the services key would be deleted by
// an import ([-…] or "Start"=-), when Start or DelayedAutostart is not a
// DWORD, or when no service start type is found at all.
std::vector<ServiceStartType> read_start_types_reg(std::string_view bytes);

struct StartTypeDifference {
    ServiceStartType in_file;
    CurrentStartType now; // its service is the key name as this computer spells it
};

struct StartTypeComparison {
    std::vector<StartTypeDifference> differing; // in file order
    std::vector<std::wstring> missing_here;     // services of the file with no key here
};

// What differs between a file and now. Names match without regard to case.
// A service differs when its Start differs (a missing or non-number Start now
// differs from any), or when the file holds a DelayedAutostart that differs
// from the one now (missing now counts as different). A DelayedAutostart
// present now but absent from the file is no difference: importing the file
// would leave it as it is.
StartTypeComparison compare_start_types(const std::vector<ServiceStartType>& in_file,
                                        const std::vector<CurrentStartType>& now);

// The start types of several files as importing them one after the other
// would leave them: a service named again (without regard to case) takes the
// later file's entry, kept at the place where it first appeared.
std::vector<ServiceStartType>
merge_start_types(const std::vector<std::vector<ServiceStartType>>& oldest_first);
