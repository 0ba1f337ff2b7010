// The values the Service Control Manager sets itself (a service's Start and
// DelayedAutostart): each one is given to the manager, which acts on it now
// and writes the registry itself, and how it took each is kept for the
// report. What it did not take is written to the registry alone and takes
// effect when Windows restarts: the manager keeps its own copy, which an
// edit of Start does not change (the services key's "Start" entry,
// Microsoft Learn).
#pragma once

#include "core/computer.h"
#include "core/in_effect_texts.h"
#include "core/manager_refusal.h"

#include <optional>
#include <string>
#include <vector>

// A value the manager sets itself: which service, which of its settings.
struct ManagerTarget {
    std::wstring service;
    ManagerSetting setting;
};
std::optional<ManagerTarget> manager_target_of(const ValueTarget& target);

// Thrown for any value of a per-user instance whose setting the manager
// refused: Windows makes the instance again from its template at sign-in,
// so the registry write would not last either.
struct PerUserInstanceLeft {
    std::wstring service;
};

class ManagerStartTypes {
  public:
    explicit ManagerStartTypes(Computer& computer) : computer_(computer) {}

    // True when the manager took the setting (and so wrote the registry);
    // false for a value it has no setting for, or one it refused.
    bool give(const ValueTarget& target, const std::optional<StoredValue>& wanted);
    // What the manager uses after it took a setting, when that is not what
    // it was given; nothing when it agrees or did not take the setting.
    std::optional<std::wstring> disagreement(const ValueTarget& target);
    // Throws PerUserInstanceLeft when the target is a value of an instance
    // the manager refused earlier in this command.
    void leave_refused_instance_alone(const ValueTarget& target) const;
    // How the manager refused the per-user instance, and its template;
    // nothing when it refused no instance of that name.
    struct RefusedInstance {
        ManagerOutcome outcome;
        std::optional<std::wstring> template_name;
    };
    std::optional<RefusedInstance> refused_instance(const std::wstring& service) const;
    // The names of the values the manager took (restore: told apart from
    // what the import changed).
    std::vector<std::wstring> value_names_taken() const;
    // What holds for the service now: as the manager took its settings, and
    // what it uses until Windows restarts when it did not take them.
    StartTypeEffect effect_of(const std::wstring& service, std::optional<ServiceState> state);
    // The registry may already hold the start type while Windows still uses
    // another one (an earlier change that waits for a restart, or another
    // tool's direct edit): then the change is still to be made.
    bool uses_other_start_type(const ValueTarget& target, const std::optional<StoredValue>& wanted);
    // What the manager alone decides at the write, for a what-if line: a
    // per-user instance it refuses is left alone then. Empty otherwise.
    std::wstring what_if_note(const ValueTarget& target);

  private:
    struct Record {
        ValueTarget target;
        std::wstring identity; // value_identity of the target, made once
        ManagerTarget manager;
        ManagerTaken taken;
        RefusalCase refusal = RefusalCase::none;
        RefusedServiceFacts facts; // read only after a refusal
    };
    const Record* record_of(const ValueTarget& target) const;
    std::optional<ManagerTaken> taken(const std::wstring& service, ManagerSetting setting) const;

    Computer& computer_;
    std::vector<Record> records_; // every setting given, in order
};
