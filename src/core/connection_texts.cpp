#include "core/connection_texts.h"

#include "text/unicode_text.h"

namespace {

// System error numbers (winerror.h) that say which side to look at.
constexpr unsigned long ACCESS_DENIED = 5;
constexpr unsigned long BAD_NETPATH = 53; // no computer answers to the name
constexpr unsigned long BAD_NET_NAME = 67;
constexpr unsigned long LOGON_FAILURE = 1326;
constexpr unsigned long RPC_SERVER_UNAVAILABLE = 1722; // service stopped or firewall

std::wstring what_failed(std::wstring_view computer, ConnectionPart part) {
    const std::wstring name(computer);
    return part == ConnectionPart::registry
               ? L"Could not reach the registry of " + name + L"."
               : L"Could not reach the Service Control Manager of " + name + L".";
}

std::wstring what_to_check(std::wstring_view computer, ConnectionPart part, unsigned long code) {
    const std::wstring name(computer);
    switch (code) {
    case BAD_NETPATH:
    case BAD_NET_NAME:
        return L"Check the name: no computer called " + name +
               L" answers on the network (is it switched on, and does the name resolve?).";
    case ACCESS_DENIED:
    case LOGON_FAILURE:
        return L"Run this program as an account that is an administrator on " + name + L".";
    case RPC_SERVER_UNAVAILABLE:
        return part == ConnectionPart::registry
                   ? L"Check that the Remote Registry service runs on " + name +
                         L" and that its firewall allows remote service management."
                   : L"Check that the firewall of " + name + L" allows remote service management.";
    default:
        return L"Check that " + name +
               L" is reachable, that the Remote Registry service runs there, that its firewall "
               L"allows remote service management, and that this account is an administrator "
               L"there.";
    }
}

} // namespace

std::wstring computer_name_from_typed(std::wstring_view typed) {
    std::wstring name = trim_white_space(typed);
    const size_t start = name.find_first_not_of(L'\\');
    return start == std::wstring::npos ? std::wstring() : name.substr(start);
}

std::wstring connection_failure_text(std::wstring_view computer, ConnectionPart part,
                                     unsigned long code, std::wstring_view system_words) {
    return what_failed(computer, part) + L" " + std::wstring(system_words) + L"\n\n" +
           what_to_check(computer, part, code) + L" Nothing was changed.";
}
