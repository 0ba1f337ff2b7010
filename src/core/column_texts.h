// The texts of the columns View > Columns adds to the service table, in the
// words of Windows' own services console where it has them, and which of
// those columns are shown (remembered with the window's settings).
#pragma once

#include "core/service_listing.h"
#include "core/sort_keys.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

// The added columns and their headings, in their order after the five.
inline constexpr std::array<std::pair<ServiceColumn, std::wstring_view>, 6> ADDED_COLUMN_HEADINGS =
    {{
        {ServiceColumn::description, L"Description"},
        {ServiceColumn::log_on_as, L"Log On As"},
        {ServiceColumn::type, L"Type"},
        {ServiceColumn::startup_type, L"Startup Type"},
        {ServiceColumn::in_effect, L"In Effect"},
        {ServiceColumn::process_id, L"Process ID"},
    }};

// The added columns whose cells come from the registry's values (the
// listing); In Effect and Process ID come from the Service Control Manager.
inline constexpr std::size_t LISTED_ADDED_COLUMN_COUNT = 4;

// Which added columns are shown; none by default.
class AddedColumns {
  public:
    AddedColumns() = default;
    // From the remembered bits; bits of no added column are dropped.
    static AddedColumns from_bits(std::uint32_t bits);
    std::uint32_t bits() const noexcept { return bits_; }
    // False for the five columns shown always.
    bool shows(ServiceColumn column) const noexcept;
    void toggle(ServiceColumn column) noexcept;
    bool any() const noexcept { return bits_ != 0; }
    bool operator==(const AddedColumns&) const = default;

  private:
    std::uint32_t bits_ = 0;
};

// The Log On As column: LocalSystem, NT AUTHORITY\LocalService and
// NT AUTHORITY\NetworkService as the services console names them, "Local
// System" for a service that names no account (the manager runs it as
// LocalSystem), any other account as stored; empty for a driver, whose
// ObjectName is the driver object's name, no account.
std::wstring log_on_as_text(std::wstring_view object_name, const std::optional<WholeNumber>& type);

// The Type column: "Own process", "Share process", "Kernel driver", ... with
// " (interactive)" for SERVICE_INTERACTIVE_PROCESS; the number in hex
// ("0x400") for any other value; empty when there is no Type.
std::wstring service_type_text(const std::optional<WholeNumber>& type);

// The Startup Type column: "Automatic", "Automatic (Delayed Start)",
// "Manual", "Disabled", "Boot", "System", with "(Trigger Start)" for a
// service with start triggers ("Manual (Trigger Start)") as Windows'
// services console writes it; the Start number itself outside that table;
// empty when there is no Start.
std::wstring startup_type_text(const std::optional<WholeNumber>& start,
                               const std::optional<WholeNumber>& delayed_autostart,
                               bool triggers = false);

// The registry's added columns' cells of one service (Description to Startup
// Type), in ADDED_COLUMN_HEADINGS' order.
std::array<std::wstring, LISTED_ADDED_COLUMN_COUNT> added_column_texts(const ServiceMatch& match);
