#include "core/restore_file_limit.h"

#include <gtest/gtest.h>

TEST(FileSizeText, RoundsUpSoThatNothingOverALimitReadsAsTheLimit) {
    const struct {
        std::uint64_t size;
        const wchar_t* text;
    } cases[] = {
        {0, L"0 bytes"},
        {1023, L"1023 bytes"},
        {1024, L"1 KB"},
        {1025, L"2 KB"},
        {1024 * 1024 - 1, L"1024 KB"},
        {1024 * 1024, L"1 MB"},
        {RESTORE_FILE_MAX_BYTES, L"8 MB"},
        {RESTORE_FILE_MAX_BYTES + 1, L"8.1 MB"},
        {52'428'800 + 104'857, L"50.1 MB"},
    };
    for (const auto& test : cases)
        EXPECT_EQ(file_size_text(test.size), test.text) << test.size;
}

TEST(RestoreFileTooLarge, NamesTheFileItsSizeAndTheLimit) {
    EXPECT_EQ(restore_file_too_large_text(L"C:\\big.reg", 50ull * 1024 * 1024),
              L"The file C:\\big.reg is 50 MB; this program reads files of at most 8 MB to put "
              L"back (a backup of one key is far smaller). Nothing was read or written.");
}
