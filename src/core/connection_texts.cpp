#include "core/connection_texts.h"

#include "text/unicode_text.h"

namespace {

// System error numbers (winerror.h) that say which side to look at.
constexpr unsigned long ACCESS_DENIED = 5;
constexpr unsigned long BAD_NETPATH = 53; // no computer answers to the name
constexpr unsigned long BAD_NET_NAME = 67;
constexpr unsigned long LOGON_FAILURE = 1326;
constexpr unsigned long RPC_SERVER_UNAVAILABLE = 1722; // service stopped or firewall
constexpr unsigned long UNEXPECTED_NETWORK_ERROR = 59;
constexpr unsigned long NETWORK_NAME_DELETED = 64;
constexpr unsigned long SEMAPHORE_TIMEOUT = 121;
constexpr unsigned long NETWORK_UNREACHABLE = 1231;
constexpr unsigned long CONNECTION_ABORTED = 1236;
constexpr unsigned long RPC_CALL_FAILED = 1726;
constexpr unsigned long RPC_CALL_FAILED_DID_NOT_EXECUTE = 1727;

std::wstring what_failed(std::wstring_view computer, ConnectionPart part) {
    const std::wstring name(computer);
    return part == ConnectionPart::registry
               ? L"Could not reach the registry of " + name + L"."
               : L"Could not reach the Service Control Manager of " + name + L".";
}

// A name that no computer answers to (53, 67) may also be a computer whose
// firewall drops File and Printer Sharing, which carries the registry's
// remote protocol (Microsoft Learn, [MS-RRP] "2.1 Transport": RPC over the
// winreg named pipe), or whose Remote Registry service is not running
// (Microsoft Learn, "RegConnectRegistryW function": the service must run).
// Windows 10's own key for it holds Start 4, Disabled, with a trigger on that
// pipe that cannot start it while Disabled (Windows 10's service keys, kept
// in the shared fixtures as win10-services.reg).
std::wstring unreachable_name_advice(std::wstring_view computer, ConnectionPart part) {
    const std::wstring name(computer);
    const std::wstring check = L"Check the name: no computer called " + name +
                               L" answers on the network (is it switched on, and does the name "
                               L"resolve?).";
    if (part == ConnectionPart::service_manager)
        return check + L" If it does, its firewall must allow File and Printer Sharing and "
                       L"Remote Service Management.";
    return check + L" If it does, its firewall must allow File and Printer Sharing, and its "
                   L"Remote Registry service must run (Windows 10 ships it Disabled: set it to "
                   L"Manual and start it).";
}

// User Account Control's remote restrictions (Microsoft KB 951016,
// "Description of User Account Control and remote restrictions"): over the
// network, a local account of the other computer gets no administrator
// rights there, even in its Administrators group; a domain account does.
// LocalAccountTokenFilterPolicy 1 lifts the restriction.
std::wstring access_denied_advice(std::wstring_view computer) {
    const std::wstring name(computer);
    return L"Run this program as an account that is an administrator on " + name +
           L". User Account Control refuses a local account of " + name +
           L" its administrator rights over the network (Microsoft KB 951016): use a domain "
           L"account that is an administrator there, or set the DWORD "
           L"LocalAccountTokenFilterPolicy to 1 under "
           L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System "
           L"on " +
           name + L".";
}

std::wstring what_to_check(std::wstring_view computer, ConnectionPart part, unsigned long code) {
    const std::wstring name(computer);
    switch (code) {
    case BAD_NETPATH:
    case BAD_NET_NAME:
        return unreachable_name_advice(computer, part);
    case ACCESS_DENIED:
        return access_denied_advice(computer);
    case LOGON_FAILURE:
        return L"Run this program as an account that is an administrator on " + name + L".";
    case RPC_SERVER_UNAVAILABLE:
        // The manager is reached by RPC over TCP first, then over named pipes
        // (Microsoft Learn, "Services and RPC/TCP"); Windows Firewall lets
        // both through with its "Remote Service Management" rules.
        return part == ConnectionPart::registry
                   ? L"Check that the Remote Registry service runs on " + name +
                         L" and that its firewall allows remote service management."
                   : L"Check that the firewall of " + name +
                         L" allows remote service management: its Service Control Manager "
                         L"answers through its remote procedure call endpoint, which the "
                         L"\"Remote Service Management\" rules let through.";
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

std::wstring connection_timeout_text(std::wstring_view computer, int seconds) {
    const std::wstring name(computer);
    return L"Could not reach " + name + L": no answer within " + std::to_wstring(seconds) +
           L" seconds.\n\nCheck the name, that " + name +
           L" is switched on and reachable from here, and that its firewall allows remote "
           L"service management. Nothing was changed.";
}

std::wstring question_on_computer(std::wstring_view computer, std::wstring_view question) {
    return L"On " + std::wstring(computer) + L":\n\n" + std::wstring(question);
}

std::wstring title_on_computer(std::wstring_view computer, std::wstring_view title) {
    return std::wstring(computer) + L" - " + std::wstring(title);
}

bool means_connection_lost(unsigned long code) {
    switch (code) {
    case BAD_NETPATH:
    case UNEXPECTED_NETWORK_ERROR:
    case NETWORK_NAME_DELETED:
    case SEMAPHORE_TIMEOUT:
    case NETWORK_UNREACHABLE:
    case CONNECTION_ABORTED:
    case RPC_SERVER_UNAVAILABLE:
    case RPC_CALL_FAILED:
    case RPC_CALL_FAILED_DID_NOT_EXECUTE:
        return true;
    default:
        return false;
    }
}

std::wstring connection_lost_text(std::wstring_view computer, std::wstring_view system_words) {
    return L"The connection to " + std::wstring(computer) + L" was lost: " +
           std::wstring(system_words);
}

std::wstring administrator_needed_on(std::wstring_view computer) {
    const std::wstring name(computer);
    return L"This change requires administrator rights on " + name +
           L". Run this program as an account that is an administrator there.";
}
