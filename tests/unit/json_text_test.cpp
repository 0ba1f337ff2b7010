#include "core/json_text.h"

#include <gtest/gtest.h>

namespace {

TEST(JsonText, EscapesWhatJsonForbidsAndKeepsTheRestAsUtf8) {
    struct Case {
        std::wstring text;
        std::string json;
    };
    const Case cases[] = {
        {L"", "\"\""},
        {L"Spooler", "\"Spooler\""},
        {L"a\"b\\c/d", "\"a\\\"b\\\\c/d\""},
        {L"\n\r\t", "\"\\n\\r\\t\""},
        {std::wstring(L"\0\x01\x1F\x7F", 4), "\"\\u0000\\u0001\\u001f\\u007f\""},
        {L"\u00E9\u4E2D", "\"\xC3\xA9\xE4\xB8\xAD\""},
        // Line and paragraph separators end lines in some readers.
        {L"\u2028\u2029", "\"\\u2028\\u2029\""},
        // Lone surrogates cannot be UTF-8; they keep their unit as an escape.
        {std::wstring(1, static_cast<wchar_t>(0xD800)), "\"\\ud800\""},
        {std::wstring{static_cast<wchar_t>(0xDC00), L'x'}, "\"\\udc00x\""},
        {std::wstring{static_cast<wchar_t>(0xD83D), static_cast<wchar_t>(0xD83D),
                      static_cast<wchar_t>(0xDE00)},
         "\"\\ud83d\xF0\x9F\x98\x80\""},
    };
    for (const Case& item : cases)
        EXPECT_EQ(json_string(item.text), item.json);
}

TEST(JsonText, ObjectsJoinTheirMembers) {
    EXPECT_EQ(JsonObject().str(), "{}");
    EXPECT_EQ(JsonObject()
                  .text("key", L"a")
                  .number("n", 4294967295u)
                  .boolean("b", false)
                  .null("z")
                  .optional_text("o", std::nullopt)
                  .raw("r", json_array(std::vector<std::string>{"1", "2"}))
                  .str(),
              "{\"key\":\"a\",\"n\":4294967295,\"b\":false,\"z\":null,\"o\":null,\"r\":[1,2]}");
}

} // namespace
