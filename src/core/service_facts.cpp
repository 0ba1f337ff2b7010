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
