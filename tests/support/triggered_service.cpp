#include "support/triggered_service.h"

#include <cstdint>

namespace {

const std::wstring INFO =
    L"SYSTEM\\CurrentControlSet\\Services\\" + TriggeredService::NAME + L"\\TriggerInfo";

// The bytes of a .reg "hex:" line's data, "35,00,33,00".
std::vector<std::uint8_t> hex(const std::string& text) {
    std::vector<std::uint8_t> bytes;
    for (size_t at = 0; at < text.size(); at += 3)
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(text.substr(at, 2), nullptr, 16)));
    return bytes;
}

} // namespace

const std::vector<std::pair<std::wstring, std::wstring>> TriggeredService::ROWS = {
    {L"Trigger 1", L"Start: Firewall port event"},
    {L"Trigger 1 subtype", L"FIREWALL_PORT_OPEN_GUID {b7569e07-8421-4ee0-ad10-86915afdad09}"},
    {L"Trigger 1 data 1", L"Strings: \"5355\", \"UDP\""},
    {L"Trigger 2", L"Stop: IP address availability"},
    {L"Trigger 2 subtype",
     L"NETWORK_MANAGER_LAST_IP_ADDRESS_REMOVAL_GUID {cc4ba62a-162e-4648-847a-b6bdf993e335}"},
    {L"Trigger 3", L"Start: Custom system state change"},
    {L"Trigger 3 subtype", L"{2d7a2816-0c5e-45fc-9ce7-570e5ecde9c9}"},
    {L"Trigger 3 data 1", L"Binary: 75 30 BC A3 2B 18 83 41"},
};

// Values exactly as win10-services.reg holds them (Dnscache\TriggerInfo\0,
// lmhosts\TriggerInfo\1, BDESVC\TriggerInfo\0).
TriggeredService::TriggeredService()
    : registered(NAME), info(HKEY_LOCAL_MACHINE, INFO), firewall(HKEY_LOCAL_MACHINE, INFO + L"\\0"),
      last_address(HKEY_LOCAL_MACHINE, INFO + L"\\1"),
      state_change(HKEY_LOCAL_MACHINE, INFO + L"\\2") {
    firewall.set_dword(L"Type", 4);
    firewall.set_dword(L"Action", 1);
    firewall.set_raw(L"GUID", REG_BINARY, hex("07,9e,56,b7,21,84,e0,4e,ad,10,86,91,5a,fd,ad,09"));
    firewall.set_raw(L"Data0", REG_BINARY,
                     hex("35,00,33,00,35,00,35,00,00,00,55,00,44,00,50,00,00,00,00,00"));
    firewall.set_dword(L"DataType0", 2);
    last_address.set_dword(L"Type", 2);
    last_address.set_dword(L"Action", 2);
    last_address.set_raw(L"GUID", REG_BINARY,
                         hex("2a,a6,4b,cc,2e,16,48,46,84,7a,b6,bd,f9,93,e3,35"));
    state_change.set_dword(L"Type", 7);
    state_change.set_dword(L"Action", 1);
    state_change.set_raw(L"GUID", REG_BINARY,
                         hex("16,28,7a,2d,5e,0c,fc,45,9c,e7,57,0e,5e,cd,e9,c9"));
    state_change.set_raw(L"Data0", REG_BINARY, hex("75,30,bc,a3,2b,18,83,41"));
    state_change.set_dword(L"DataType0", 1);
}
