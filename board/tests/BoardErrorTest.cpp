/*
 * Checks that BoardErrorText gives each library error code its text under both programs, from one
 * table whose rows set the data-acquisition and dynamic-signal texts side by side.
 */
#include "board/BoardError.h"

#include <gtest/gtest.h>

TEST(BoardErrorText, GivesEachCodeItsTextInBothPrograms) {
    // Each row holds one code and the text expected from each program. Codes 519 and 2562 are
    // known to only one program, so the other gives Unknown Error. Code 0 gives an empty text. The
    // last four rows (1, -1, 520 and 2563) sit just beside known codes, and both programs must
    // report them as Unknown Error.
    const struct {
        int32_t code;
        const char* daq;
        const char* dsa;
    } cases[] = {
        {0, "", ""},
        {257, "Board not Found", "Board not Found"},
        {258, "Cannot open Board", "Cannot open Board"},
        {259, "Master Board not Exists", "Master Board not Exists"},
        {513, "Acq. already started", "Acq. already started"},
        {514, "Acq. not started", "Acq. not started"},
        {515, "Must added channel 1 or more", "Must added channel 1 or more"},
        {516, "Cannot Configure", "Cannot Configure"},
        {517, "Cannot Start", "Cannot Start"},
        {518, "Cannot update cal. Info", "Cannot update cal. Info"},
        {519, "Connot Assign Master board", "Unknown Error"},
        {769, "Invalid Board No.", "Invalid Board No."},
        {770, "Invalid Channel No.", "Invalid Channel No."},
        {771, "Invalid Channel Count", "Invalid Channel Count"},
        {772, "Invalid parameter Value", "Invalid parameter Value"},
        {773, "Invalid parameter ID", "Invalid parameter ID"},
        {774, "Invalid IOCTL CODE", "Invalid IOCTL CODE"},
        {775, "Cannot supported function", "Cannot supported function"},
        {1025, "Cannot open DMA", "Cannot open DMA"},
        {1026, "Cannot start DMA", "Cannot start DMA"},
        {1793, "Not Assigned DMA Buffer", "Not Assigned DMA Buffer"},
        {1794, "Invalid Block Count", "Invalid Block Count"},
        {2305, "DMA Error", "DMA Error"},
        {2306, "FIFO Full Error", "FIFO Full Error"},
        {2307, "Interrupt is not Cleared", "Interrupt is not Cleared"},
        {2308, "Buffer Overwrite", "Buffer Overwrite"},
        {2561, "Timeout", "Timeout"},
        {2562, "Unknown Error", "Cannot support x64 DMA"},
        {1, "Unknown Error", "Unknown Error"},
        {-1, "Unknown Error", "Unknown Error"},
        {520, "Unknown Error", "Unknown Error"},
        {2563, "Unknown Error", "Unknown Error"},
    };
    for (const auto& c : cases) {
        // EXPECT_EQ keeps going after a mismatch, so one run can report several rows; the streamed
        // code names each failing row.
        EXPECT_EQ(BoardErrorText(Program::Daq, c.code), c.daq) << "code " << c.code;
        EXPECT_EQ(BoardErrorText(Program::Dsa, c.code), c.dsa) << "code " << c.code;
    }
}
