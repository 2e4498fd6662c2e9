// How many blocks one playback read may take: what the file holds, within the memory cap,
// with counts from a file that may be large.

#include "acquisition/ReadFileThread.h"

#include <gtest/gtest.h>

#include <climits>

TEST(StoredFile, ReadsStayWithinTheFileAndTheMemoryCap) {
    const struct {
        const char* what;
        TStoredFile file;
        int32_t most;
    } cases[] = {
        {"small file", {1000, 10, 2, 2, 1}, 10},
        // 8 analog channels of 10000 scans: 320000 bytes a block.
        {"many blocks", {10000, 100000, 8, 0, 0}, int32_t(kMaxReadBytes / 320000)},
        // S * channels * 4 passes 32 bits.
        {"huge blocks", {1 << 20, 1000, INT32_MAX, INT32_MAX, INT32_MAX}, 0},
        {"no channels", {1000, 7, 0, 0, 0}, 7},
        {"empty file", {1000, 0, 2, 0, 0}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.file.MaxReadBlocks(), c.most);
        EXPECT_FALSE(c.file.ValidBlockCount(0));
        EXPECT_FALSE(c.file.ValidBlockCount(-1));
        EXPECT_FALSE(c.file.ValidBlockCount(int64_t(c.most) + 1));
        EXPECT_EQ(c.file.ValidBlockCount(c.most), c.most >= 1);
    }
}
