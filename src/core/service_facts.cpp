#include "core/service_facts.h"

std::wstring service_state_label(ServiceState state) {
    switch (state) {
    case ServiceState::stopped:
        return L"Stopped";
    case ServiceState::start_pending:
        return L"Start pending";
    case ServiceState::stop_pending:
        return L"Stop pending";
    case ServiceState::running:
        return L"Running";
    case ServiceState::continue_pending:
        return L"Continue pending";
    case ServiceState::pause_pending:
        return L"Pause pending";
    case ServiceState::paused:
        return L"Paused";
    }
    return L"In state " + std::to_wstring(static_cast<std::uint32_t>(state));
}

std::wstring service_status_word(unsigned long state) {
    switch (static_cast<ServiceState>(state)) {
    case ServiceState::stopped:
        return L"Stopped";
    case ServiceState::start_pending:
        return L"Starting";
    case ServiceState::stop_pending:
        return L"Stopping";
    case ServiceState::running:
        return L"Running";
    case ServiceState::continue_pending:
        return L"Resuming";
    case ServiceState::pause_pending:
        return L"Pausing";
    case ServiceState::paused:
        return L"Paused";
    }
    return {};
}
