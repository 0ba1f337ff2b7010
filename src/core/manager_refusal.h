// What a refusal of the Service Control Manager means for a start type, and
// so what the runner does after it, decided from facts read first:
// - a per-user instance ("Per-user services in Windows 10 and Windows
//   Server", Microsoft Learn) is made again from its template at each
//   sign-in, so nothing is written to it and the template is offered instead;
// - Boot or System on a service that is not a driver is written, but what
//   Windows does with it at its next start is not documented (the services
//   key's "Start" entry, Microsoft Learn: a Win32 service's Start is 2, 3 or 4);
// - an access denied by the manager, where the key lets the write through,
//   takes effect at Windows' next start;
// - every other refusal is told as it always was.
#pragma once

#include "core/change_plan.h"
#include "core/service_facts.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The manager's error codes the runner tells apart (Microsoft Learn, "System
// Error Codes (0-499)" and "System Error Codes (1000-1299)").
namespace manager_error {
inline constexpr std::uint32_t access_denied = 5;          // ERROR_ACCESS_DENIED
inline constexpr std::uint32_t not_supported = 50;         // ERROR_NOT_SUPPORTED
inline constexpr std::uint32_t invalid_parameter = 87;     // ERROR_INVALID_PARAMETER
inline constexpr std::uint32_t call_not_implemented = 120; // ERROR_CALL_NOT_IMPLEMENTED
inline constexpr std::uint32_t invalid_level = 124;        // ERROR_INVALID_LEVEL
inline constexpr std::uint32_t service_does_not_exist = 1060;
} // namespace manager_error

// The outcome of a call to the manager that failed with `code`; system_words
// is the system's own text for the code ("The parameter is incorrect.").
ManagerOutcome manager_outcome_of_error(std::uint32_t code, ManagerSetting setting,
                                        std::uint32_t number, std::wstring_view system_words);

// Type bits (Microsoft Learn, "SERVICE_STATUS structure", dwServiceType, and
// "Per-user services in Windows 10 and Windows Server").
bool is_driver_type(std::uint32_t type);            // kernel, file system, adapter, recognizer
bool is_per_user_instance_type(std::uint32_t type); // SERVICE_USERSERVICE_INSTANCE (0x80)
bool is_per_user_template_type(std::uint32_t type); // SERVICE_USER_SERVICE (0x40) without 0x80

// The names an instance's template may have: the instance's name cut before
// each "_" from the last one back ("CDPUserSvc_1a2b3" gives "CDPUserSvc"),
// the longest first; nothing for a name without a suffix.
std::vector<std::wstring> template_name_candidates(std::wstring_view instance);

// What was read about a refused service before deciding.
struct RefusedServiceFacts {
    std::optional<std::uint32_t> type; // its Type; nothing when it cannot be read
    // A per-user instance's template: a candidate whose key marks it as one.
    std::optional<std::wstring> template_name;
};

enum class RefusalCase {
    none,              // the manager took the setting, or did not know the service
                       // (an instance it does not know is per_user_instance)
    per_user_instance, // nothing is written; the template is offered
    not_a_driver,      // Boot or System written; what Windows does with it is not documented
    access_denied,     // written where the key lets it; in effect at Windows' next start
    other,             // today's texts: in effect when Windows restarts
};

RefusalCase refusal_case(const ManagerOutcome& outcome, ManagerSetting setting,
                         std::uint32_t number, const RefusedServiceFacts& facts);

// The log line for an instance left unwritten.
std::wstring per_user_refusal_line(const std::wstring& instance, const ManagerOutcome& outcome,
                                   const std::optional<std::wstring>& template_name);
// For a what-if line: " (a per-user instance: ...)" when the facts say the
// service is one, which the run leaves alone unless the manager takes it;
// empty otherwise.
std::wstring per_user_what_if_note(const RefusedServiceFacts& facts);
// The reason kept for an instance among a batch's failures.
inline constexpr std::wstring_view PER_USER_NOT_WRITTEN =
    L"a per-user instance Windows makes again at sign-in; nothing was written";

// The offer to change the templates of refused instances instead.
struct TemplateOffer {
    std::vector<std::wstring> instances;
    std::vector<std::wstring> templates; // each once, in the order first met
    std::wstring question;
    ChangePlan plan; // the same start type for the templates, through the runner
};

inline constexpr std::wstring_view TEMPLATE_OFFER_TITLE = L"Change the template instead";

// Nothing without a template to offer. start_words: the start type as the
// menu names it ("Disabled", "Automatic (Delayed Start)").
std::optional<TemplateOffer>
template_offer(const std::vector<std::pair<std::wstring, std::wstring>>& instance_templates,
               const WholeNumber& start, std::optional<std::uint32_t> delayed,
               const std::wstring& start_words);

// The instances one command left alone, each once, with its template.
class InstancesLeft {
  public:
    // False when the instance was told already.
    bool add(const std::wstring& instance, const std::optional<std::wstring>& template_name);
    bool empty() const noexcept { return left_.empty(); }
    // The offer for those whose template is known; nothing when none is.
    std::optional<TemplateOffer> offer(const WholeNumber& start,
                                       std::optional<std::uint32_t> delayed,
                                       const std::wstring& start_words) const;

  private:
    std::vector<std::pair<std::wstring, std::optional<std::wstring>>> left_;
};

class Computer;

// The refused service's Type, and its template's name when it is a per-user
// instance; what cannot be read stays unknown. Never throws.
RefusedServiceFacts read_refused_service_facts(Computer& machine, const std::wstring& service);
