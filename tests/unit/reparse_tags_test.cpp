#include "core/reparse_tags.h"

#include <gtest/gtest.h>

namespace {

struct TagCase {
    const char* what;
    std::uint32_t tag;
    bool leads_elsewhere;
};

class ReparseTags : public testing::TestWithParam<TagCase> {};

TEST_P(ReparseTags, OnlyNameSurrogatesLeadElsewhere) {
    EXPECT_EQ(reparse_tag_leads_elsewhere(GetParam().tag), GetParam().leads_elsewhere);
}

// The values of winnt.h's IO_REPARSE_TAG_* constants.
INSTANTIATE_TEST_SUITE_P(
    Tags, ReparseTags,
    testing::Values(TagCase{"symbolic_link", 0xA000000C, true},
                    TagCase{"junction_or_mount_point", 0xA0000003, true},
                    TagCase{"container_link_WCI_LINK_1", 0xA000101B, true},
                    TagCase{"not_readable", 0, true}, TagCase{"OneDrive_cloud", 0x9000001A, false},
                    TagCase{"OneDrive_cloud_1", 0x9000101A, false},
                    TagCase{"OneDrive_cloud_F", 0x9000F01A, false},
                    TagCase{"OneDrive_placeholder_onedrive", 0x80000021, false},
                    TagCase{"dedup", 0x80000013, false},
                    TagCase{"compressed_WOF", 0x80000017, false},
                    TagCase{"app_execution_alias", 0x8000001B, false},
                    TagCase{"hierarchical_storage_HSM", 0xC0000004, false}),
    [](const testing::TestParamInfo<TagCase>& info) { return std::string(info.param.what); });

TEST(ReparseTags, NameTheKindOfLink) {
    EXPECT_EQ(reparse_link_kind(0xA000000C), L"symbolic link");
    EXPECT_EQ(reparse_link_kind(0xA0000003), L"junction or mounted folder");
    EXPECT_EQ(reparse_link_kind(0xA000101B), L"link (reparse tag 0xA000101B)");
    EXPECT_EQ(reparse_link_kind(0), L"link or junction (a reparse point whose tag cannot be read)");
}

} // namespace
