#include "core/change_plan.h"

namespace {

constexpr std::wstring_view SERVICES_KEY =
    L"HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\";

} // namespace

std::wstring service_key_path(std::wstring_view service) {
    return std::wstring(SERVICES_KEY) + std::wstring(service);
}

ChangePlan set_start_plan(const std::vector<std::wstring>& services, const WholeNumber& start,
                          std::optional<std::uint32_t> delayed_autostart) {
    ChangePlan plan;
    plan.kind = ChangeKind::set_start;
    plan.number = start;
    const std::optional<std::uint32_t> dword = start.to_dword();
    for (const std::wstring& service : services) {
        const std::wstring path = service_key_path(service);
        ValueChange change{ValueTarget{path, L"Start", PathEnds::exact}, std::nullopt, {}, {}};
        if (dword)
            change.new_value = dword_value(*dword);
        else
            change.unfit_number = start;
        plan.changes.push_back(std::move(change));
        if (delayed_autostart)
            plan.changes.push_back({ValueTarget{path, L"DelayedAutostart", PathEnds::exact},
                                    dword_value(*delayed_autostart),
                                    {},
                                    {}});
    }
    return plan;
}

ChangePlan apply_dword_plan(TypedDword typed) {
    ChangePlan plan;
    plan.kind = ChangeKind::apply_dword;
    plan.typed = std::move(typed);
    return plan;
}
