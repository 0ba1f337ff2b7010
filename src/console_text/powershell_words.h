// The words PowerShell and .NET give a service's facts, for JSON a script
// reads with ConvertFrom-Json and compares as it would Get-Service output.
// Pure.
#pragma once

#include "registry_data/start_types.h"

#include <cstdint>
#include <optional>
#include <string>

// PowerShell 7's StartupType (Microsoft Learn, "ServiceStartupType Enum",
// Microsoft.PowerShell.Commands): "Automatic", "AutomaticDelayedStart" (Start
// 2 with a delayed start), "Manual", "Disabled", and "InvalidValue" for Boot,
// System and every other number; nothing without a Start value.
std::optional<std::wstring> startup_type_name(const std::optional<WholeNumber>& start,
                                              bool delayed);

// .NET's ServiceType flags (Microsoft Learn, "ServiceType Enum",
// System.ServiceProcess): KernelDriver 1, FileSystemDriver 2, Adapter 4,
// RecognizerDriver 8, Win32OwnProcess 16, Win32ShareProcess 32,
// InteractiveProcess 256, joined with ", " from the lowest bit, as a flags
// enum's ToString writes them. A type with bits the enum has no name for
// (per-user services' 64 and 128) is its decimal digits, as .NET writes a
// value its flags cannot make up.
std::wstring service_type_flags_name(std::uint32_t type);

// A local time with its offset from UTC, as ISO 8601 writes it and
// ConvertFrom-Json makes a date of: "2027-01-04T14:52:30+01:00".
struct LocalTime {
    unsigned year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    int offset_minutes = 0; // local time minus UTC
};
std::wstring iso_8601_text(const LocalTime& time);

// `history`'s kinds of file, as JSON names them: "Backup", "StartTypes",
// "Template".
enum class HistoryKind { backup, start_types, template_file };
std::wstring history_kind_name(HistoryKind kind);
// The same kinds as the text lists them: "backup", "start types", "template".
std::wstring history_kind_words(HistoryKind kind);
