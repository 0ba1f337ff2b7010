// What the General and Dependencies pages of a service's Properties offer:
// the startup types a service may be given there, the state buttons a state
// and the service's accepted controls allow, and one level of a dependency
// tree at a time (the tree view asks for a level when it is expanded, so
// that a service thousands depend on costs nothing until it is opened).
#pragma once

#include "core/service_details.h"
#include "core/service_facts.h"
#include "core/start_type_choice.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

// The choices of the "Startup type" box, in the services console's order.
enum class PropertiesStartType { delayed_automatic, automatic, manual, disabled, boot, system };

// Automatic (Delayed Start), Automatic, Manual, Disabled for every service;
// Boot and System too for a driver (Type bit 0x1 kernel driver or 0x2 file
// system driver: Microsoft Learn, "CreateServiceW function", dwStartType:
// SERVICE_BOOT_START and SERVICE_SYSTEM_START are for driver services only).
std::vector<PropertiesStartType> offered_start_types(std::optional<std::uint32_t> type);

// "Automatic (Delayed Start)", "Automatic", "Manual", "Disabled", "Boot", "System".
std::wstring properties_start_type_name(PropertiesStartType start);

// The choice that shows what the service has now (Start 2 with a delay is the
// delayed choice); nothing for a Start that none of them is, or none at all.
std::optional<PropertiesStartType> present_start_type(std::optional<std::uint32_t> start,
                                                      bool delayed);

// The table menu's choice for it; nothing for Boot and System, which the menu
// does not offer.
std::optional<StartChoice> table_choice_of(PropertiesStartType start);
// The Start number, and DelayedAutostart as the table's choices imply it.
StartTypeChoice start_type_choice_of(PropertiesStartType start);

// The four state buttons of the General page.
struct StateButtons {
    bool start = false;
    bool stop = false;
    bool pause = false;
    bool resume = false;
    bool operator==(const StateButtons&) const = default;
};

// dwControlsAccepted bits (Microsoft Learn, "SERVICE_STATUS structure").
inline constexpr std::uint32_t ACCEPTS_STOP = 0x1;           // SERVICE_ACCEPT_STOP
inline constexpr std::uint32_t ACCEPTS_PAUSE_CONTINUE = 0x2; // SERVICE_ACCEPT_PAUSE_CONTINUE

// As the services console has them: Start for a stopped service that is not
// Disabled (the manager refuses to start it: Microsoft Learn, "StartServiceW
// function", ERROR_SERVICE_DISABLED); Stop for a running or paused one that
// accepts stop; Pause for a running one and Resume for a paused one that
// accept pause and continue. Nothing while a state is pending or unknown.
StateButtons state_buttons(std::optional<ServiceState> state, std::uint32_t accepted,
                           std::optional<std::uint32_t> start);

// One entry of a dependency tree: a service, or a load-order group.
struct DependencyEntry {
    std::wstring name;
    bool group = false;
    bool operator==(const DependencyEntry&) const = default;
};

// Who depends on whom, from every service's links (looked up without regard
// to letter case, as the registry's names are).
class DependencyIndex {
  public:
    explicit DependencyIndex(const std::vector<ServiceLinks>& all_links);

    // What this entry needs first: a service's DependOnService entries
    // ("+Group" as a group) then its DependOnGroup; a group's members.
    std::vector<DependencyEntry> depends_on(const DependencyEntry& entry) const;
    // What needs this entry: the services naming a service in DependOnService,
    // then those naming its group (DependOnGroup or "+Group"); for a group,
    // the services that name it.
    std::vector<DependencyEntry> dependents(const DependencyEntry& entry) const;

  private:
    const ServiceLinks* links_of(const std::wstring& service) const;
    std::vector<ServiceLinks> links_;
    std::unordered_map<std::wstring, size_t> by_name_; // registry_name_key
};
