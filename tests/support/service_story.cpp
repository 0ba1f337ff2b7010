#include "support/service_story.h"

namespace {

void put_dword(std::vector<std::uint8_t>& bytes, std::uint32_t number) {
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<std::uint8_t>(number >> shift));
}

// FailureActions as Windows stores it: reset period, the two pointer fields,
// the count, the array field (its offset, 20), then each action's type and delay.
std::vector<std::uint8_t> failure_actions_bytes() {
    std::vector<std::uint8_t> bytes;
    for (std::uint32_t field : {ServiceStory::RESET_SECONDS, 0u, 0u, 3u, 20u})
        put_dword(bytes, field);
    for (const auto& action : ServiceStory::ACTIONS) {
        put_dword(bytes, action[0]);
        put_dword(bytes, action[1]);
    }
    return bytes;
}

} // namespace

ServiceStory::ServiceStory()
    : main(TestKey::service(MAIN)), base(TestKey::service(BASE)),
      sibling(TestKey::service(SIBLING)), by_group(TestKey::service(BY_GROUP)) {
    main.set_text(L"DisplayName", DISPLAY);
    main.set_text(L"Description", DESCRIPTION);
    main.set_text(L"ImagePath", IMAGE, REG_EXPAND_SZ);
    main.set_text(L"ObjectName", ACCOUNT);
    main.set_dword(L"Start", 2);
    main.set_dword(L"DelayedAutostart", 1);
    main.set_dword(L"Type", TYPE);
    main.set_dword(L"ErrorControl", 1);
    main.set_text(L"Group", GROUP);
    main.set_multi_text(L"DependOnService", {BASE, L"+" + BASE_GROUP});
    main.set_raw(L"FailureActions", REG_BINARY, failure_actions_bytes());
    main.set_text(L"FailureCommand", COMMAND);
    main.set_dword(L"ServiceSidType", 3);
    main.set_multi_text(L"RequiredPrivileges", PRIVILEGES);
    main.set_dword(L"LaunchProtected", 0);
    base.set_dword(L"Start", 3);
    base.set_text(L"Group", BASE_GROUP);
    sibling.set_dword(L"Start", 3);
    sibling.set_text(L"Group", GROUP);
    sibling.set_multi_text(L"DependOnService", {MAIN});
    by_group.set_dword(L"Start", 3);
    by_group.set_multi_text(L"DependOnGroup", {GROUP});
}
