// The library keeps its last error through later successful calls: a register that holds all
// ones still reads as a value after an earlier access failed, on every path that reads one.

#include "board/RegisterAccess.h"
#include "registers/RegisterScript.h"
#include "registers/fRegRW.h"
#include "registers/tests/RegisterTestSupport.h"

#include <QLineEdit>
#include <QPushButton>

#include <functional>

namespace {

class StaleLastError : public RegisterToolTest {};

// Each path reads BAR 1 offset 0x41 (misaligned: the library refuses it), then offset 0x40,
// and gives what it showed.
QStringList windowReads(Program program, DialogRecorder& recorder) {
    TfrmReadWriteReg window(program);
    window.FCurrBoardNo = 0;
    auto* address = window.findChild<QLineEdit*>(QStringLiteral("txtAddr"));
    auto* read = window.findChild<QPushButton*>(QStringLiteral("btnRead"));
    for (const char* text : {"41", "40"}) {
        address->setText(QString::fromLatin1(text));
        read->click();
    }
    return recorder.messages << window.findChild<QLineEdit*>(QStringLiteral("txtData"))->text();
}

QStringList scriptReads(Program program, DialogRecorder&) {
    return RunRegisterScript(program, 0, QStringLiteral("1:41\n1:40"));
}

// The access the register watch reads through, on the thread that failed before.
QStringList accessReads(Program program, DialogRecorder&) {
    QStringList shown;
    for (const uint32_t address : {0x41u, 0x40u}) {
        const TRegisterRead read = ReadRegister(program, 0, 1, address);
        shown << (read.error ? QString::fromStdString(*read.error)
                             : QString::number(read.value, 16));
    }
    return shown;
}

} // namespace

TEST_P(StaleLastError, AllOnesReadAsAValueAfterAFailedRead) {
    ASSERT_TRUE(write(0, 1, 0x40, 0xFFFFFFFF));
    const struct {
        const char* path;
        std::function<QStringList(Program, DialogRecorder&)> reads;
        QStringList shown;
    } cases[] = {
        {"register window", windowReads, {"Invalid parameter Value", "FFFFFFFF"}},
        {"script runner",
         scriptReads,
         {"Error(L 0): QlReadDword(0, 1, 0x41): Invalid parameter Value", "Read(L 1) 0xFFFFFFFF"}},
        {"register access", accessReads, {"Invalid parameter Value", "ffffffff"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        recorder.messages.clear();
        EXPECT_EQ(c.reads(program(), recorder), c.shown);
    }
}

QL_BOTH_PROGRAMS(StaleLastError);
