#include "core/column_texts.h"

#include <gtest/gtest.h>

namespace {

std::optional<WholeNumber> number(std::int64_t value) {
    return WholeNumber::from_signed(value);
}

TEST(ColumnTexts, LogOnAsNamesTheAccountsAsTheServicesConsoleDoes) {
    struct Case {
        const wchar_t* object_name;
        std::optional<WholeNumber> type;
        const wchar_t* shown;
    };
    const Case cases[] = {
        {L"LocalSystem", number(0x10), L"Local System"},
        {L"localsystem", number(0x20), L"Local System"},
        {L"", number(0x10), L"Local System"}, // the manager's default account
        {L"NT AUTHORITY\\LocalService", number(0x20), L"Local Service"},
        {L"nt authority\\networkservice", number(0x20), L"Network Service"},
        {L".\\builder", number(0x10), L".\\builder"},
        {L"NT AUTHORITY\\LocalServiceX", number(0x10), L"NT AUTHORITY\\LocalServiceX"},
        {L"\\Driver\\NDIS", number(0x1), L""}, // a driver object, no account
        {L"", number(0x2), L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(log_on_as_text(c.object_name, c.type), c.shown)
            << testing::PrintToString(std::wstring(c.object_name));
}

TEST(ColumnTexts, TypeAndStartupTypeInWords) {
    const std::pair<std::optional<WholeNumber>, const wchar_t*> types[] = {
        {number(0x1), L"Kernel driver"},
        {number(0x2), L"File system driver"},
        {number(0x10), L"Own process"},
        {number(0x20), L"Share process"},
        {number(0x110), L"Own process (interactive)"},
        {number(0x60), L"User share process"},
        {number(0x400), L"0x400"},
        {number(0x101), L"0x101"},
        {number(-1), L"-1"},
        {std::nullopt, L""},
    };
    for (const auto& [type, shown] : types)
        EXPECT_EQ(service_type_text(type), shown) << shown;

    struct Start {
        std::optional<WholeNumber> start;
        std::optional<WholeNumber> delayed;
        const wchar_t* shown;
    };
    const Start starts[] = {
        {number(2), std::nullopt, L"Automatic"},
        {number(2), number(1), L"Automatic (Delayed Start)"},
        {number(2), number(0), L"Automatic"},
        {number(3), number(1), L"Manual"}, // the flag only refines an automatic start
        {number(4), std::nullopt, L"Disabled"},
        {number(0), std::nullopt, L"Boot"},
        {number(1), std::nullopt, L"System"},
        {number(7), std::nullopt, L"7"},
        {number(4294967298), std::nullopt, L"4294967298"},
        {std::nullopt, std::nullopt, L""},
    };
    for (const Start& c : starts)
        EXPECT_EQ(startup_type_text(c.start, c.delayed), c.shown) << c.shown;
}

TEST(ColumnTexts, AddedColumnsAreOffByDefaultAndKeepOnlyTheirOwnBits) {
    AddedColumns columns;
    EXPECT_FALSE(columns.any());
    for (const auto& [column, heading] : ADDED_COLUMN_HEADINGS)
        EXPECT_FALSE(columns.shows(column));
    columns.toggle(ServiceColumn::type);
    columns.toggle(ServiceColumn::key); // always shown: no bit of its own
    EXPECT_TRUE(columns.shows(ServiceColumn::type));
    EXPECT_FALSE(columns.shows(ServiceColumn::key));
    EXPECT_FALSE(columns.shows(ServiceColumn::description));
    const AddedColumns back = AddedColumns::from_bits(columns.bits() | 0xff00);
    EXPECT_EQ(back, columns) << "a damaged value's foreign bits are dropped";
    columns.toggle(ServiceColumn::type);
    EXPECT_FALSE(columns.any());

    ServiceMatch match;
    match.description = L"Loads files";
    match.start = number(2);
    match.delayed_autostart = number(1);
    match.type = number(0x10);
    match.object_name = L"LocalSystem";
    const auto texts = added_column_texts(match);
    EXPECT_EQ(texts[0], L"Loads files");
    EXPECT_EQ(texts[1], L"Local System");
    EXPECT_EQ(texts[2], L"Own process");
    EXPECT_EQ(texts[3], L"Automatic (Delayed Start)");
}

} // namespace
