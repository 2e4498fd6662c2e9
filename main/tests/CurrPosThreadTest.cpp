// Needs the main window: the position monitor starts with its run and shows in it.

#include "main/tests/AcquisitionRunSupport.h"

#include <QLabel>
#include <QRegularExpression>

namespace {

const QString kHeader = "RTC\tSAMPLE\tDMA\tRTC-SAMPLE\tRTC-DMA\tSAMPLE-DMA";

class CurrPosMonitor : public AcquisitionRun {
protected:
    TfrmMain& configureMonitor() {
        TfrmMain& w = configure();
        w.chkUseCurrPos->setChecked(true);
        return w;
    }

    // One run: the clock writes `blocks` blocks; ends once the label shows the position they
    // reach, which the monitor can only have read after the last of them.
    void runTo(uint32_t blocks) {
        start();
        feed(blocks);
        const QString last = QString::number(blocks * kScanSize) + '\t';
        ASSERT_TRUE(waitUntil([&] { return window->lblCurrPos->text() == last; }));
        stop();
    }

    // The log's sample lines, after checking the header and the CR LF line ends.
    QStringList samples() {
        const QString text = logText();
        EXPECT_TRUE(text.endsWith("\r\n"));
        EXPECT_EQ(text.count('\n'), text.count("\r\n")) << "every line ends in CR LF";
        QStringList lines = text.split("\r\n");
        lines.removeLast(); // after the last line end
        EXPECT_EQ(lines.value(0), kHeader);
        EXPECT_EQ(lines.count(kHeader), 1);
        lines.removeFirst();
        return lines;
    }
};

class CurrPosNoEvent : public CurrPosMonitor {};

} // namespace

TEST_P(CurrPosMonitor, LogStartsOverAtEveryStart) {
    TfrmMain& w = configureMonitor();
    ASSERT_TRUE(w.pnlCurrPos->isAncestorOf(w.lblCurrPos));
    EXPECT_EQ(w.lblCurrPos->text(), "0");
    // The data-acquisition program's heartbeat sits in the strip; the other program's
    // CheckBox1 is a board flag elsewhere.
    ASSERT_NE(w.CheckBox1, nullptr);
    EXPECT_EQ(w.pnlCurrPos->isAncestorOf(w.CheckBox1), daq());
    int beats = 0;
    QObject::connect(w.CheckBox1, &QCheckBox::toggled, [&beats] { ++beats; });

    runTo(3);
    QStringList lines = samples();
    ASSERT_FALSE(lines.isEmpty());
    const QRegularExpression sample(R"(^\d+\t$)");
    int64_t previous = 0;
    for (const QString& line : lines) {
        ASSERT_TRUE(sample.match(line).hasMatch()) << line.toStdString();
        const int64_t pos = line.trimmed().toLongLong();
        EXPECT_GE(pos, previous) << "the position only advances";
        previous = pos;
    }
    EXPECT_EQ(lines.last(), "3000\t");
    EXPECT_EQ(beats, daq() ? lines.size() : 0)
        << "the heartbeat flips once per sample, in one program";

    // Every start counts from 0 again, into a new log.
    runTo(1);
    lines = samples();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.last(), "1000\t");
    EXPECT_FALSE(lines.contains("3000\t")) << "the log of the last run is gone";
}

TEST_P(CurrPosMonitor, NoMonitorWhenNotAsked) {
    TfrmMain& w = configure();
    {
        QFile f(TCurrPosThread::LogFileName(folder.path()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("an earlier run\r\n");
    }
    start();
    EXPECT_EQ(w.FCurrPosThread, nullptr);
    feed(2);
    stop();
    EXPECT_EQ(logText(), "an earlier run\r\n");
    EXPECT_EQ(w.lblCurrPos->text(), "0");
}

// The dynamic-signal monitor samples on the library's signal only: without one for a second
// it says so, and the next signal brings a position again. The second's wait is inherent.
TEST_P(CurrPosNoEvent, ASecondWithoutSignalShowsNoEvent) {
    TfrmMain& w = configureMonitor();
    start();
    ASSERT_TRUE(waitUntil([&] { return w.lblCurrPos->text() == "No Event"; }));
    feed(1);
    ASSERT_TRUE(waitUntil([&] { return w.lblCurrPos->text() == "1000\t"; }));
    stop();
    EXPECT_EQ(samples(), QStringList{"1000\t"});
}

QL_BOTH_PROGRAMS(CurrPosMonitor);
INSTANTIATE_TEST_SUITE_P(Programs, CurrPosNoEvent, ::testing::Values(Program::Dsa), programName);
