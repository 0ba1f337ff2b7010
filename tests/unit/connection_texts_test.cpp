// What a failed connection to another computer says, from the system's error number.
#include "core/connection_texts.h"

#include <gtest/gtest.h>

namespace {

TEST(ConnectionTexts, TypedNamesLoseBackslashesAndBlanks) {
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"SERVER01", L"SERVER01"},
        {L"\\\\SERVER01", L"SERVER01"},
        {L"  server01 ", L"server01"},
        {L"192.168.1.20", L"192.168.1.20"},
        {L"\\\\", L""},
        {L"   ", L""},
    };
    for (const auto& [typed, shown] : cases)
        EXPECT_EQ(computer_name_from_typed(typed), shown) << typed;
}

TEST(ConnectionTexts, EachFailureSaysWhatFailedAndWhatToCheck) {
    struct Case {
        ConnectionPart part;
        unsigned long code;
        const wchar_t* first_line;
        const wchar_t* advice;
    };
    const Case cases[] = {
        {ConnectionPart::registry, 53, L"Could not reach the registry of SRV.",
         L"no computer called SRV answers"},
        {ConnectionPart::registry, 5, L"Could not reach the registry of SRV.",
         L"an administrator on SRV"},
        {ConnectionPart::registry, 1722, L"Could not reach the registry of SRV.",
         L"Remote Registry service runs on SRV"},
        {ConnectionPart::service_manager, 1722,
         L"Could not reach the Service Control Manager of SRV.",
         L"allows remote service management"},
        {ConnectionPart::service_manager, 31,
         L"Could not reach the Service Control Manager of SRV.",
         L"is reachable, that the Remote Registry service runs there"},
    };
    for (const Case& one : cases) {
        const std::wstring text =
            connection_failure_text(L"SRV", one.part, one.code, L"Error 9: x");
        EXPECT_EQ(text.rfind(one.first_line, 0), 0u) << text;
        EXPECT_NE(text.find(L"Error 9: x"), std::wstring::npos) << text;
        EXPECT_NE(text.find(one.advice), std::wstring::npos) << text;
        EXPECT_NE(text.find(L"Nothing was changed."), std::wstring::npos) << text;
    }
    // Stopped Remote Registry and a refused manager do not read alike.
    EXPECT_EQ(connection_failure_text(L"SRV", ConnectionPart::service_manager, 1722, L"e")
                  .find(L"Remote Registry"),
              std::wstring::npos);
}

} // namespace

// A computer that stops answering ends a batch; a value the system refuses
// (access, a missing key, a bad parameter) is that value's own failure.
TEST(ConnectionTexts, OnlyNetworkFailuresMeanTheConnectionIsLost) {
    for (unsigned long gone : {53ul, 59ul, 64ul, 121ul, 1231ul, 1236ul, 1722ul, 1726ul, 1727ul})
        EXPECT_TRUE(means_connection_lost(gone)) << gone;
    for (unsigned long own : {0ul, 2ul, 5ul, 87ul, 1326ul, 1060ul})
        EXPECT_FALSE(means_connection_lost(own)) << own;
    EXPECT_EQ(connection_lost_text(L"SRV", L"Error 1722: The RPC server is unavailable."),
              L"The connection to SRV was lost: Error 1722: The RPC server is unavailable.");
    EXPECT_EQ(question_on_computer(L"SRV", L"Set it?"), L"On SRV:\n\nSet it?");
    EXPECT_EQ(title_on_computer(L"SRV", L"Program"), L"SRV - Program");
}

// The advice for the failures that have a known fix on the other computer,
// word for word: each names what to change there.
TEST(ConnectionTexts, EachKnownFailureLeadsToItsFix) {
    struct Case {
        ConnectionPart part;
        unsigned long code;
        std::wstring advice; // between the system's words and "Nothing was changed."
    };
    const std::wstring uac =
        L"Run this program as an account that is an administrator on SRV. User Account Control "
        L"refuses a local account of SRV its administrator rights over the network (Microsoft KB "
        L"951016): use a domain account that is an administrator there, or set the DWORD "
        L"LocalAccountTokenFilterPolicy to 1 under "
        L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System on "
        L"SRV.";
    const std::wstring no_name = L"Check the name: no computer called SRV answers on the network "
                                 L"(is it switched on, and does the name resolve?).";
    const std::wstring registry_side =
        no_name + L" If it does, its firewall must allow File and Printer Sharing, and its Remote "
                  L"Registry service must run (Windows 10 ships it Disabled: set it to Manual and "
                  L"start it).";
    const std::wstring manager_side = no_name + L" If it does, its firewall must allow File and "
                                                L"Printer Sharing and Remote Service Management.";
    const Case cases[] = {
        {ConnectionPart::registry, 5, uac},
        {ConnectionPart::service_manager, 5, uac},
        {ConnectionPart::registry, 53, registry_side},
        {ConnectionPart::registry, 67, registry_side},
        {ConnectionPart::service_manager, 53, manager_side},
        {ConnectionPart::service_manager, 67, manager_side},
        {ConnectionPart::service_manager, 1722,
         L"Check that the firewall of SRV allows remote service management: its Service Control "
         L"Manager answers through its remote procedure call endpoint, which the \"Remote Service "
         L"Management\" rules let through."},
        // Unchanged: a wrong password is no matter of remote restrictions.
        {ConnectionPart::registry, 1326,
         L"Run this program as an account that is an administrator on SRV."},
        {ConnectionPart::registry, 1722,
         L"Check that the Remote Registry service runs on SRV and that its firewall allows remote "
         L"service management."},
    };
    for (const Case& one : cases)
        EXPECT_EQ(connection_failure_text(L"SRV", one.part, one.code, L"Error N: x"),
                  (one.part == ConnectionPart::registry
                       ? L"Could not reach the registry of SRV."
                       : L"Could not reach the Service Control Manager of SRV.") +
                      std::wstring(L" Error N: x\n\n") + one.advice + L" Nothing was changed.")
            << one.code;
}
