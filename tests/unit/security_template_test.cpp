#include "core/security_template.h"

#include "registry_data/errors.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The UTF-16LE bytes of ASCII text, with the byte-order mark.
std::string utf16_file(std::string_view ascii) {
    std::string bytes = "\xFF\xFE";
    for (char c : ascii) {
        bytes += c;
        bytes += '\0';
    }
    return bytes;
}

TEST(SecurityTemplate, WritesTheSectionsAndOneLinePerServiceInUtf16) {
    const std::string bytes = security_template_bytes(
        {{L"Spooler", 4u, false}, {L"BITS", 2u, false}, {L"Odd\"Name", 3u, true}});
    EXPECT_EQ(bytes, utf16_file("[Unicode]\r\nUnicode=yes\r\n"
                                "[Version]\r\nsignature=\"$CHICAGO$\"\r\nRevision=1\r\n"
                                "[Service General Setting]\r\n"
                                "\"Spooler\",4,\"\"\r\n"
                                "\"BITS\",2,\"\"\r\n"
                                "\"Odd\"\"Name\",3,\"\"\r\n"));
}

TEST(SecurityTemplate, RefusesStartTypesTheFormatLacksNamingEveryService) {
    try {
        security_template_bytes({{L"Spooler", 4u, false},
                                 {L"disk", 0u, false},
                                 {L"Tcpip", 1u, false},
                                 {L"BITS", 2u, true},
                                 {L"Broken", std::nullopt, false},
                                 {L"Odd", 7u, false},
                                 {L"Two\nLines", 3u, false}});
        FAIL() << "written";
    } catch (const AppError& error) {
        const std::wstring& message = error.message();
        for (const wchar_t* part :
             {L"disk (0 - Boot)", L"Tcpip (1 - System)", L"BITS (Automatic (Delayed Start))",
              L"Broken (no start type)", L"Odd (7 - Unknown)", L"the template was not written"})
            EXPECT_NE(message.find(part), std::wstring::npos) << part;
        EXPECT_EQ(message.find(L"Spooler"), std::wstring::npos);
    }
}

// Without names a template keeps every service it can hold, in order, and
// names each one left out with the reason.
TEST(SecurityTemplate, ATemplateOfAllKeepsWhatItCanHoldAndNamesTheRest) {
    const std::vector<TemplateServiceStart> all = {
        {L"Spooler", 4u, false}, {L"VxD", std::nullopt, false}, {L"disk", 0u, false},
        {L"BITS", 2u, false},    {L"Tcpip", 1u, false},         {L"WSearch", 2u, true},
        {L"Odd", 7u, false},     {L"Two\nLines", 3u, false},    {L"Plain", 3u, false}};
    const TemplateOfAll saved = template_of_all_it_can_hold(all);
    EXPECT_EQ(saved.count, 3u);
    EXPECT_EQ(parse_security_template(saved.bytes),
              (std::vector<TemplateService>{{L"Spooler", 4}, {L"BITS", 2}, {L"Plain", 3}}));
    EXPECT_EQ(saved.left_out, (std::vector<std::wstring>{
                                  L"VxD (no start type)", L"disk (0 - Boot)", L"Tcpip (1 - System)",
                                  L"WSearch (Automatic (Delayed Start))", L"Odd (7 - Unknown)",
                                  L"Two\nLines (a line break in its name)"}));
    EXPECT_EQ(left_out_text({L"VxD (no start type)"}),
              L"Left out 1 service a template cannot hold: VxD (no start type).");
    EXPECT_EQ(
        left_out_text(saved.left_out)
            .rfind(L"Left out 6 services a template cannot hold: VxD (no start type), disk", 0),
        0u);

    // Everything fits: nothing left out.
    EXPECT_TRUE(template_of_all_it_can_hold({{L"Spooler", 4u, false}}).left_out.empty());
    // Nothing fits: refused as a template of named services is, naming them.
    try {
        template_of_all_it_can_hold({{L"disk", 0u, false}, {L"VxD", std::nullopt, false}});
        FAIL() << "an empty template was written";
    } catch (const AppError& error) {
        EXPECT_NE(error.message().find(L"disk (0 - Boot), VxD (no start type)"), std::wstring::npos)
            << testing::PrintToString(error.message());
    }
    // No services at all: an empty template, as a save of none writes.
    EXPECT_TRUE(parse_security_template(template_of_all_it_can_hold({}).bytes).empty());
}

TEST(SecurityTemplate, ReadsBackWhatItWrites) {
    const std::vector<TemplateServiceStart> written = {{L"Spooler", 4u, false},
                                                       {L"Odd\"Name, with comma", 3u, false},
                                                       {L"\u00C9t\u00E9", 2u, false}};
    EXPECT_EQ(parse_security_template(security_template_bytes(written)),
              (std::vector<TemplateService>{
                  {L"Spooler", 4}, {L"Odd\"Name, with comma", 3}, {L"\u00C9t\u00E9", 2}}));
}

TEST(SecurityTemplate, ReadsTemplatesWrittenByOthers) {
    // Other sections, comments, blanks, unquoted fields, a descriptor, UTF-8.
    const std::string text = "\xEF\xBB\xBF; exported\r\n[Unicode]\r\nUnicode=yes\r\n"
                             "[System Access]\r\nMinimumPasswordAge = 1\r\n"
                             "[service general setting]\r\n"
                             "  \"Spooler\" , 4 , \"\"\r\n"
                             "BITS,3,\"D:(A;;CCLCSWRPWPDTLOCRRC;;;SY)\"\n";
    EXPECT_EQ(parse_security_template(text),
              (std::vector<TemplateService>{{L"Spooler", 4}, {L"BITS", 3}}));
}

TEST(SecurityTemplate, RefusesWhatItCannotRead) {
    const std::string head = "[Service General Setting]\r\n";
    struct Case {
        std::string bytes;
        std::wstring message;
    };
    const Case cases[] = {
        {"[Version]\r\n", L"the template has no [Service General Setting] section"},
        {head + "\"Spooler\",1,\"\"\r\n", L"line 2 of the template gives Spooler the startup mode "
                                          L"\"1\"; only 2, 3 and 4 exist there"},
        {head + "\"Spooler\",,\"\"\r\n", L"line 2 of the template gives Spooler the startup mode "
                                         L"\"\"; only 2, 3 and 4 exist there"},
        {head + "\"Spooler,4,\"\"\r\n", L"line 2 of the template is not \"Name\",Mode,\"\""},
        {head + "\"Spooler\",4\r\n\"spooler\",3\r\n",
         L"line 3 of the template names spooler a second time"},
        {"[Service General Setting\r\n",
         L"line 1 of the template opens a section without closing it"},
        {"\xC3(", L"the file is neither UTF-16 with its byte-order mark nor UTF-8"},
        {"\xFF\xFE[", L"the file ends in the middle of a character"},
    };
    for (const Case& item : cases) {
        try {
            parse_security_template(item.bytes);
            ADD_FAILURE() << "read: " << item.bytes;
        } catch (const AppError& error) {
            EXPECT_EQ(error.message(), item.message);
        }
    }
    EXPECT_TRUE(parse_security_template(utf16_file("[Service General Setting]\r\n")).empty());
}

} // namespace
