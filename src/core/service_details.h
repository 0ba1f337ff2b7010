// Everything Windows records about one service, as its services console
// shows it in a service's properties: names, description, program, account,
// start type, state, dependencies both ways, recovery actions and security
// settings. Pure: the values come from the registry and the Service Control
// Manager through the computer; here they are decoded and put into words.
#pragma once

#include "core/service_facts.h"
#include "core/service_triggers.h"
#include "registry_data/value_target.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One SC_ACTION: what the Service Control Manager does on a failure and how
// long it waits first (Microsoft Learn, "SC_ACTION structure").
struct FailureAction {
    std::uint32_t type = 0; // SC_ACTION_NONE 0, RESTART 1, REBOOT 2, RUN_COMMAND 3
    std::uint32_t delay_ms = 0;
    bool operator==(const FailureAction&) const = default;
};

// The FailureActions value: the failure count is reset after reset_seconds
// without a failure; the Nth failure takes actions[N-1], the last one
// repeating (Microsoft Learn, "SERVICE_FAILURE_ACTIONSW structure").
struct RecoveryActions {
    std::uint32_t reset_seconds = 0; // 0xFFFFFFFF (INFINITE): never reset
    std::vector<FailureAction> actions;
    bool operator==(const RecoveryActions&) const = default;
};

// The registry keeps the structure with its pointers as 32-bit fields (the
// layout of SERVICE_FAILURE_ACTIONS_WOW64 in [MS-SCMR]: five DWORDs, reset
// period at 0 and the count at 12) and the SC_ACTION pairs right after those
// 20 bytes. Nothing when the bytes are shorter than the count says.
std::optional<RecoveryActions> decode_failure_actions(const std::vector<std::uint8_t>& bytes);

// "Take No Action", "Restart the Service", "Restart the Computer", "Run a
// Program", as the services console's Recovery tab names them; "Action N"
// for a number it has no name for.
std::wstring failure_action_name(std::uint32_t type);
// "Restart the Service after 60 seconds"; a wait only where there is an action.
std::wstring failure_action_text(const FailureAction& action);
// "First failure", "Second failure", "Subsequent failures" (the last of three
// repeats), "Failure 4", "Failure 5 and later".
std::wstring failure_label(size_t index, size_t count);
// "86400 seconds (1 day)", "never" for INFINITE.
std::wstring reset_period_text(std::uint32_t seconds);

// Per-user services (Microsoft Learn, "Per-user services in Windows"): a
// template carries SERVICE_USER_SERVICE (0x40) in Type (0x50, 0x60), and
// Windows makes an instance of it for each user who signs in, marked
// SERVICE_USERSERVICE_INSTANCE (0x80).
enum class PerUserKind { none, template_service, instance };
PerUserKind per_user_kind(std::uint32_t type);

// "0x00000050: own process, per-user template (USER_SERVICE)": the number and
// what its bits mean (Microsoft Learn, "SERVICE_STATUS structure",
// dwServiceType; "Per-user services in Windows").
std::wstring service_type_text(std::uint32_t type);

// ServiceSidType: "None" (0), "Unrestricted" (1), "Restricted" (3)
// (Microsoft Learn, "SERVICE_SID_INFO structure"); "Unknown (N)" otherwise.
std::wstring service_sid_type_name(std::uint32_t number);

// LaunchProtected: "None" (0), "Windows" (1), "Windows Light" (2),
// "Antimalware Light" (3) (Microsoft Learn, "SERVICE_LAUNCH_PROTECTED_INFO
// structure"); "Unknown (N)" otherwise.
std::wstring launch_protected_name(std::uint32_t number);

// The start type as Windows' services console names it: "Automatic (Delayed
// Start)", "Automatic (Trigger Start)", "Manual", "Disabled", "Boot", "System";
// the number itself for one it does not know, "Not set" for none.
std::wstring services_console_start_type(std::optional<std::uint32_t> start, bool delayed,
                                         bool triggers);

// What one service of the services key says about dependencies.
struct ServiceLinks {
    std::wstring service;
    std::wstring group;                    // its Group value
    std::vector<std::wstring> on_services; // DependOnService, "+Group" entries included
    std::vector<std::wstring> on_groups;   // DependOnGroup
};

// The members of a load-order group: services whose Group names it.
struct GroupMembers {
    std::wstring group;
    std::vector<std::wstring> members; // in name order
    bool operator==(const GroupMembers&) const = default;
};

struct ServiceDetails {
    std::wstring key_name;
    std::wstring display_name;
    std::wstring description;
    std::wstring image_path;  // ImagePath, as stored
    std::wstring object_name; // the log-on account
    std::wstring group;
    std::optional<std::uint32_t> start;
    bool delayed = false;  // DelayedAutostart 1 (counts only with Start 2)
    bool triggers = false; // a TriggerInfo with one trigger or more
    std::optional<std::uint32_t> type;
    std::optional<ServiceState> state;       // nothing: the manager does not know it
    std::optional<std::uint32_t> process_id; // while it runs
    std::uint32_t controls_accepted = 0;     // SERVICE_STATUS's dwControlsAccepted
    std::vector<std::wstring> depends_on_services;
    // DependOnGroup, and the "+Group" entries of DependOnService, with members.
    std::vector<GroupMembers> depends_on_groups;
    std::vector<std::wstring> dependents;               // name it in DependOnService
    std::vector<std::wstring> dependents_through_group; // name its group only
    std::optional<RecoveryActions> recovery;
    bool recovery_unreadable = false; // FailureActions is there but malformed
    std::wstring failure_command;     // FailureCommand: the program "Run a Program" runs
    std::optional<std::uint32_t> sid_type;
    std::vector<std::wstring> required_privileges;
    std::optional<std::uint32_t> launch_protected;
    // Each trigger, from the manager or the TriggerInfo subkeys (the caller's
    // to add); unreadable when the service has triggers and neither gave them.
    std::vector<ServiceTrigger> trigger_list;
    bool trigger_list_unreadable = false;
    // What the Service Control Manager uses; nothing when it does not know the service.
    std::optional<ManagerStartType> in_manager;
    // Every service's links, so that Properties can open the dependencies
    // of a dependency without reading the services key again.
    std::vector<ServiceLinks> all_links;
};

// The details of key_name from its values (the registry's own bytes) and the
// links of every service (its own included); state, process id and triggers
// are the caller's to add.
ServiceDetails service_details_from_values(const std::wstring& key_name,
                                           const std::vector<NamedStoredValue>& values,
                                           const std::vector<ServiceLinks>& all_links);

// The links one service's values give (Group, DependOnService, DependOnGroup).
ServiceLinks service_links_from_values(const std::wstring& service,
                                       const std::vector<NamedStoredValue>& values);

// One label and its value, as the properties window and the console show them.
struct DetailRow {
    std::wstring label;
    std::wstring value;
    bool operator==(const DetailRow&) const = default;
};

// Every fact, in the order the services console shows them; a list is one
// row with its items joined by ", ", "(none)" when empty. Triggers come last,
// only for a service that has them: "Trigger 1" (action and type), "Trigger 1
// subtype", and "Trigger 1 data 1" for each of its data items.
std::vector<DetailRow> service_detail_rows(const ServiceDetails& details);
// The rows of those facts that tell the failure actions (from "First failure"
// to "Program to run"), and those of the triggers, as service_detail_rows has them.
std::vector<DetailRow> service_recovery_rows(const ServiceDetails& details);
std::vector<DetailRow> service_trigger_rows(const ServiceDetails& details);
