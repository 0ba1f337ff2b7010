#include "core/service_filter.h"

#include "core/service_facts.h"

#include <cstdint>

namespace {

bool in_start_group(StartGroup group, const std::optional<WholeNumber>& start) {
    if (!start)
        return false;
    const std::optional<std::uint32_t> number = start->to_dword();
    if (!number)
        return false;
    switch (group) {
    case StartGroup::automatic:
        return *number == 2; // the delayed flag only refines an automatic start
    case StartGroup::manual:
        return *number == 3;
    case StartGroup::disabled:
        return *number == 4;
    case StartGroup::boot_and_system:
        return *number == 0 || *number == 1;
    }
    return false;
}

ServiceState state_of(RunState state) {
    switch (state) {
    case RunState::running:
        return ServiceState::running;
    case RunState::stopped:
        return ServiceState::stopped;
    case RunState::paused:
        return ServiceState::paused;
    case RunState::start_pending:
        return ServiceState::start_pending;
    case RunState::stop_pending:
        return ServiceState::stop_pending;
    case RunState::continue_pending:
        return ServiceState::continue_pending;
    case RunState::pause_pending:
        return ServiceState::pause_pending;
    }
    return ServiceState::running;
}

bool in_run_state(RunState wanted, std::optional<unsigned long> state) {
    return state && *state == static_cast<unsigned long>(state_of(wanted));
}

const wchar_t* start_group_name(StartGroup group) {
    switch (group) {
    case StartGroup::automatic:
        return L"Automatic";
    case StartGroup::manual:
        return L"Manual";
    case StartGroup::disabled:
        return L"Disabled";
    case StartGroup::boot_and_system:
        return L"Boot and system";
    }
    return L"";
}

std::wstring run_state_name(RunState state) {
    return service_status_word(static_cast<unsigned long>(state_of(state)));
}

const wchar_t* kind_name(ServiceKind kind) {
    return kind == ServiceKind::drivers ? L"Drivers" : L"Services";
}

constexpr std::uint32_t DRIVER_TYPE_BITS = 0x1 | 0x2;    // kernel, file system
constexpr std::uint32_t SERVICE_TYPE_BITS = 0x10 | 0x20; // own process, share process

} // namespace

std::optional<ServiceKind> service_kind_of(const std::optional<WholeNumber>& type) {
    const std::optional<std::uint32_t> bits = type ? type->to_dword() : std::nullopt;
    if (!bits)
        return std::nullopt;
    if (*bits & DRIVER_TYPE_BITS)
        return ServiceKind::drivers;
    if (*bits & SERVICE_TYPE_BITS)
        return ServiceKind::services;
    return std::nullopt;
}

bool passes_service_filter(const ServiceFilter& filter, const std::optional<WholeNumber>& start,
                           std::optional<unsigned long> state,
                           const std::optional<WholeNumber>& type) {
    if (filter.start_group && !in_start_group(*filter.start_group, start))
        return false;
    if (filter.run_state && !in_run_state(*filter.run_state, state))
        return false;
    if (filter.kind && service_kind_of(type) != filter.kind)
        return false;
    return true;
}

std::wstring service_filter_name(const ServiceFilter& filter) {
    std::wstring name;
    if (filter.start_group)
        name = start_group_name(*filter.start_group);
    if (filter.run_state) {
        if (!name.empty())
            name += L", ";
        name += run_state_name(*filter.run_state);
    }
    if (filter.kind) {
        if (!name.empty())
            name += L", ";
        name += kind_name(*filter.kind);
    }
    return name.empty() ? L"All" : name;
}

namespace {

std::wstring services_found(std::size_t found) {
    return std::to_wstring(found) + (found == 1 ? L" service found" : L" services found");
}

} // namespace

std::wstring shown_count_line(std::size_t shown, std::size_t found, const ServiceFilter& filter) {
    return L"Showing " + std::to_wstring(shown) + L" of " + services_found(found) + L" (Show: " +
           service_filter_name(filter) + L").";
}

std::wstring nothing_shown_text(std::size_t found, const ServiceFilter& filter) {
    return L"None of the " + services_found(found) + L" is " + service_filter_name(filter) + L".";
}
