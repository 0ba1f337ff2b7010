#include "core/put_back_plan.h"

ChangePlan put_back_plan(const std::vector<StartTypeDifference>& differing,
                         std::wstring source_file) {
    ChangePlan plan;
    plan.kind = ChangeKind::put_back;
    plan.source_file = std::move(source_file);
    for (const StartTypeDifference& difference : differing) {
        const std::wstring path = service_key_path(difference.now.service);
        if (difference.now.start != difference.in_file.start)
            plan.changes.push_back({ValueTarget{path, L"Start", PathEnds::exact},
                                    dword_value(difference.in_file.start),
                                    {},
                                    {}});
        const std::optional<std::uint32_t>& delayed = difference.in_file.delayed_autostart;
        if (delayed && difference.now.delayed_autostart != delayed)
            plan.changes.push_back({ValueTarget{path, L"DelayedAutostart", PathEnds::exact},
                                    dword_value(*delayed),
                                    {},
                                    {}});
    }
    return plan;
}
