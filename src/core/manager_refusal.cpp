#include "core/manager_refusal.h"

#include "core/change_texts.h"
#include "core/computer.h"
#include "registry_data/stored_value.h"

#include "text/registry_name.h"

#include <algorithm>

namespace {

constexpr std::uint32_t DRIVER_BITS = 0x0F; // kernel 1, file system 2, adapter 4, recognizer 8
constexpr std::uint32_t USER_SERVICE_BIT = 0x40;
constexpr std::uint32_t USER_SERVICE_INSTANCE_BIT = 0x80;
constexpr std::uint32_t SYSTEM_START = 1;

std::wstring without_final_period(std::wstring text) {
    while (!text.empty() && (text.back() == L'.' || text.back() == L' ' || text.back() == L'\n' ||
                             text.back() == L'\r'))
        text.pop_back();
    return text;
}

} // namespace

ManagerOutcome manager_outcome_of_error(std::uint32_t code, ManagerSetting setting,
                                        std::uint32_t number, std::wstring_view system_words) {
    using namespace manager_error;
    if (code == service_does_not_exist)
        return {ManagerAnswer::not_known,
                L"the Service Control Manager does not know this service yet", code};
    if (code == access_denied)
        return {ManagerAnswer::refused,
                L"the Service Control Manager denied the change: access denied", code};
    if (setting == ManagerSetting::start_type && number <= SYSTEM_START &&
        code == invalid_parameter)
        return {ManagerAnswer::refused,
                L"the Service Control Manager takes Boot and System only for drivers", code};
    if (setting == ManagerSetting::delayed_start &&
        (code == invalid_level || code == not_supported || code == call_not_implemented))
        return {ManagerAnswer::refused,
                L"the Service Control Manager does not take the delayed start here", code};
    return {ManagerAnswer::refused,
            L"the Service Control Manager refused it: " +
                without_final_period(std::wstring(system_words)),
            code};
}

bool is_driver_type(std::uint32_t type) {
    return (type & DRIVER_BITS) != 0;
}

bool is_per_user_instance_type(std::uint32_t type) {
    return (type & USER_SERVICE_INSTANCE_BIT) != 0;
}

bool is_per_user_template_type(std::uint32_t type) {
    return (type & USER_SERVICE_BIT) != 0 && !is_per_user_instance_type(type);
}

std::vector<std::wstring> template_name_candidates(std::wstring_view instance) {
    std::vector<std::wstring> names;
    for (size_t end = instance.rfind(L'_'); end != std::wstring_view::npos && end > 0;
         end = instance.rfind(L'_', end - 1))
        if (end + 1 < instance.size())
            names.emplace_back(instance.substr(0, end));
    return names;
}

RefusalCase refusal_case(const ManagerOutcome& outcome, ManagerSetting setting,
                         std::uint32_t number, const RefusedServiceFacts& facts) {
    if (outcome.answer == ManagerAnswer::applied)
        return RefusalCase::none;
    // Whatever the manager's reason, and also where it does not know the
    // instance (made by hand, or a sign-in it has not seen), an instance's own
    // settings do not outlast the next sign-in.
    if (facts.type && is_per_user_instance_type(*facts.type))
        return RefusalCase::per_user_instance;
    if (outcome.answer != ManagerAnswer::refused)
        return RefusalCase::none;
    if (!outcome.error)
        return RefusalCase::other;
    if (*outcome.error == manager_error::access_denied)
        return RefusalCase::access_denied;
    if (setting == ManagerSetting::start_type && number <= SYSTEM_START &&
        *outcome.error == manager_error::invalid_parameter &&
        !(facts.type && is_driver_type(*facts.type)))
        return RefusalCase::not_a_driver;
    return RefusalCase::other;
}

std::wstring per_user_refusal_line(const std::wstring& instance, const ManagerOutcome& outcome,
                                   const std::optional<std::wstring>& template_name) {
    return instance + L": nothing was written (" + outcome.reason +
           L"): it is a per-user instance, which Windows makes again from " +
           (template_name ? L"its template " + *template_name : std::wstring(L"its template")) +
           L" at each sign-in.";
}

std::wstring per_user_what_if_note(const RefusedServiceFacts& facts) {
    if (!facts.type || !is_per_user_instance_type(*facts.type))
        return L"";
    return L" (a per-user instance: unless the Service Control Manager takes it, nothing is "
           L"written, since Windows makes it again from " +
           (facts.template_name ? *facts.template_name : std::wstring(L"its template")) +
           L" at each sign-in)";
}

std::optional<TemplateOffer>
template_offer(const std::vector<std::pair<std::wstring, std::wstring>>& instance_templates,
               const WholeNumber& start, std::optional<std::uint32_t> delayed,
               const std::wstring& start_words) {
    TemplateOffer offer;
    for (const auto& [instance, template_name] : instance_templates) {
        offer.instances.push_back(instance);
        if (std::find(offer.templates.begin(), offer.templates.end(), template_name) ==
            offer.templates.end())
            offer.templates.push_back(template_name);
    }
    if (offer.templates.empty())
        return std::nullopt;
    const bool one = offer.instances.size() == 1;
    offer.question = join_names_at_most(offer.instances) +
                     (one ? L" is a per-user instance" : L" are per-user instances") +
                     L": Windows makes " + (one ? L"it" : L"them") + L" again from " +
                     (offer.templates.size() == 1 ? L"the template " : L"the templates ") +
                     join_names_at_most(offer.templates) +
                     L" at each sign-in, so nothing was written to " + (one ? L"it" : L"them") +
                     L".\n\nSet " + join_names_at_most(offer.templates) + L" to " + start_words +
                     L" instead? The instances Windows makes from the next sign-in on take "
                     L"the template's start type.";
    offer.plan = set_start_plan(offer.templates, start, delayed);
    return offer;
}

namespace {

std::optional<std::uint32_t> service_dword(Computer& machine, const std::wstring& service,
                                           const wchar_t* name) {
    try {
        const std::optional<StoredValue> value =
            machine.read_value(ValueTarget{service_key_path(service), name, PathEnds::trimmed});
        if (!value || value->type != stored_type::dword)
            return std::nullopt;
        const std::optional<WholeNumber> number = stored_whole_number(*value);
        return number ? number->to_dword() : std::nullopt;
    } catch (...) {
        return std::nullopt; // unknown: the refusal is told as any other
    }
}

} // namespace

RefusedServiceFacts read_refused_service_facts(Computer& machine, const std::wstring& service) {
    RefusedServiceFacts facts;
    facts.type = service_dword(machine, service, L"Type");
    if (!facts.type || !is_per_user_instance_type(*facts.type))
        return facts;
    for (const std::wstring& candidate : template_name_candidates(service)) {
        const std::optional<std::uint32_t> type = service_dword(machine, candidate, L"Type");
        if (type && is_per_user_template_type(*type)) {
            facts.template_name = candidate;
            break;
        }
    }
    return facts;
}

bool InstancesLeft::add(const std::wstring& instance,
                        const std::optional<std::wstring>& template_name) {
    for (const auto& [known, ignored] : left_)
        if (same_registry_name(known, instance))
            return false;
    left_.emplace_back(instance, template_name);
    return true;
}

std::optional<TemplateOffer> InstancesLeft::offer(const WholeNumber& start,
                                                  std::optional<std::uint32_t> delayed,
                                                  const std::wstring& start_words) const {
    std::vector<std::pair<std::wstring, std::wstring>> with_templates;
    for (const auto& [instance, template_name] : left_)
        if (template_name)
            with_templates.emplace_back(instance, *template_name);
    return template_offer(with_templates, start, delayed, start_words);
}
