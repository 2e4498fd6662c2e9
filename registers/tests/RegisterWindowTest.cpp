/*
 * Tests the register read/write window: the BAR list, the data widths, how failures are shown,
 * and, in the DAQ program, the register watch. While running, the watch polls one address and logs
 * to a file. The fixture owns the window and finds its controls by object name. The watch tests
 * pump the event loop until the watch has made enough passes or the log holds a given line. The
 * log is read back as Latin-1 lines with empty ones dropped.
 */
#include "registers/fRegRW.h"
#include "registers/tests/RegisterTestSupport.h"
#include "tests/WidgetHelpers.h"

#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include <functional>
#include <memory>

namespace {

class RegisterWindow : public RegisterToolTest {
protected:
    void TearDown() override { window.reset(); }

    TfrmReadWriteReg& open(int32_t board = 0) {
        window = std::make_unique<TfrmReadWriteReg>(program());
        window->FCurrBoardNo = board;
        window->show();
        return *window;
    }
    // Qualified as ::control so this member calls the free helper and not itself.
    template <class T> T& control(const char* name) { return ::control<T>(*window, name); }
    void type(const char* edit, const QString& text) { control<QLineEdit>(edit).setText(text); }
    QString data() { return control<QLineEdit>("txtData").text(); }
    void click(const char* button) { control<QPushButton>(button).click(); }
    // setChecked emits toggled but not clicked.
    void choose(const char* radio) { control<QRadioButton>(radio).setChecked(true); }

    std::unique_ptr<TfrmReadWriteReg> window;
};

class RegisterWatch : public RegisterWindow {};

// Runs the window's events until the condition holds.
void waitFor(const std::function<bool()>& done) {
    // Events run for at most 5 ms per round and there is no overall limit, so a condition that
    // never holds leaves the test waiting.
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

QStringList logLines() {
    QFile f(TfrmReadWriteReg::LogFileName());
    // A missing log reads as no lines.
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromLatin1(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

TEST_P(RegisterWindow, OpensOnBar1WithDoubleWordsAndTheWatchOnlyInTheDaqProgram) {
    open();
    EXPECT_EQ(window->windowTitle(), "Register Read / Write");
    EXPECT_EQ(window->FBarNo, 1);
    EXPECT_EQ(control<QListWidget>("lstBarList").currentItem()->text(), "BAR1");
    EXPECT_TRUE(control<QRadioButton>("rbDword").isChecked());
    EXPECT_EQ(control<QPushButton>("btnStartRead").isVisible(), daq());
    EXPECT_FALSE(control<QPushButton>("btnStopRead").isEnabled());
    // Row 2 of the list selects BAR 2, so FBarNo follows the row number.
    control<QListWidget>("lstBarList").setCurrentRow(2);
    EXPECT_EQ(window->FBarNo, 2);
}

TEST_P(RegisterWindow, ShowsAndWritesTheDataTypesWidth) {
    open();
    // Blanks around the address are accepted: " 40 " addresses 0x40.
    type("txtAddr", " 40 ");
    type("txtData", "12345678");
    click("btnWrite");
    EXPECT_EQ(read(0, 1, 0x40), 0x12345678u);
    const struct {
        const char* type;
        const char* shown;
    } reads[] = {{"rbDword", "12345678"}, {"rbWord", "5678"}, {"rbByte", "78"}};
    for (const auto& r : reads) {
        choose(r.type);
        type("txtData", "");
        click("btnRead");
        EXPECT_EQ(data(), r.shown) << r.type;
    }
    // A byte write writes the whole word, cut to its low byte.
    type("txtData", "1FF");
    click("btnWrite");
    EXPECT_EQ(read(0, 1, 0x40), 0x000000FFu);
    EXPECT_TRUE(recorder.messages.isEmpty()) << recorder.messages.join(" | ").toStdString();
}

// A failed access shows the library's reason; the data field keeps what it showed.
TEST_P(RegisterWindow, FailedAccessesShowTheLibrarysReason) {
    open();
    type("txtData", "CAFE");
    const struct {
        const char* address;
        const char* button;
        QString message;
    } cases[] = {
        {"8000", "btnRead", "Invalid parameter Value"},
        {"42", "btnRead", "Invalid parameter Value"},
        {"zz", "btnRead", "'zz' is not a valid integer value"},
        {"0", "btnWrite", "Invalid parameter Value"}, // BAR1 0: the read-only configuration
    };
    for (const auto& c : cases) {
        recorder.messages.clear();
        type("txtAddr", c.address);
        click(c.button);
        EXPECT_EQ(recorder.messages, QStringList{c.message}) << c.address;
        // Every failed read or write leaves the field showing CAFE.
        EXPECT_EQ(data(), "CAFE");
    }
}

TEST_P(RegisterWatch, LogsDifferingValuesWithTheDiagnosticRegisterUntilTheValueReturns) {
    ASSERT_TRUE(write(0, 1, 0x40, 0x0A));
    // BAR 1 0x40 holds the watched value 0x0A; BAR 0 0x10 holds 0x3FF, which appears in each line
    // logged for a differing value.
    ASSERT_TRUE(write(0, 0, 0x10, 0x3FF));
    open();
    type("txtAddr", "40");
    type("txtData", "0a"); // lower case: the watch compares values, not texts
    choose("rbByte");
    click("btnStartRead");
    ASSERT_TRUE(window->Watch());
    EXPECT_FALSE(control<QPushButton>("btnClose").isEnabled());
    EXPECT_TRUE(control<QPushButton>("btnStopRead").isEnabled());
    const auto passes = [this] { return window->Watch()->Passes(); };
    // Waits for more passes counted from now, not from the start of the watch.
    const auto afterPasses = [&](uint64_t more) {
        const uint64_t until = passes() + more;
        waitFor([&] { return passes() >= until; });
    };
    afterPasses(2);
    // The watch took its values at the start: editing the field changes nothing.
    type("txtData", "77");
    afterPasses(2);
    // While the value still matches, only the header line with the address is written.
    EXPECT_EQ(logLines(), QStringList{"[HEX]\t[40]\t"});

    const QString pointerShown = "0B\t11\t000003FF <<";
    const QString recordShown = "0B\t11\t00000000"; // the failure record at 0x400, power-on 0
    ASSERT_TRUE(write(0, 1, 0x40, 0x0B));
    waitFor([&] { return logLines().contains(pointerShown); });
    // Pointing BAR 0 0x10 at 0x400 switches the logged line from the pointer form to the record
    // form.
    ASSERT_TRUE(write(0, 0, 0x10, 0x400));
    waitFor([&] { return logLines().contains(recordShown); });
    ASSERT_TRUE(write(0, 1, 0x40, 0x0A));
    afterPasses(3);
    const qsizetype lines = logLines().size();
    // The line count taken three passes after the value returns must not grow in three more
    // passes.
    afterPasses(3);
    EXPECT_EQ(logLines().size(), lines) << "the value is back: nothing more is logged";
    click("btnStopRead");

    EXPECT_FALSE(window->Watch());
    EXPECT_TRUE(control<QPushButton>("btnClose").isEnabled());
    EXPECT_TRUE(control<QPushButton>("btnStartRead").isEnabled());
    const QStringList log = logLines();
    ASSERT_GE(log.size(), 3);
    EXPECT_EQ(log.first(), "[HEX]\t[40]\t");
    // Lines with the pointer itself, then lines with the register it points at.
    const qsizetype firstRecord = log.indexOf(recordShown);
    for (qsizetype i = 1; i < log.size(); ++i)
        EXPECT_EQ(log[i], i < firstRecord ? pointerShown : recordShown) << i;
    EXPECT_TRUE(recorder.messages.isEmpty()) << recorder.messages.join(" | ").toStdString();

    // Starting again truncates the log.
    type("txtData", "0A");
    click("btnStartRead");
    afterPasses(2);
    click("btnStopRead");
    EXPECT_EQ(logLines(), QStringList{"[HEX]\t[40]\t"});
}

TEST_P(RegisterWatch, TheWindowRefusesToCloseWhileWatching) {
    open();
    type("txtAddr", "40");
    type("txtData", "0");
    click("btnStartRead");
    // close() is refused while watching and allowed once the watch is stopped.
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    click("btnStopRead");
    window->setAttribute(Qt::WA_DeleteOnClose, false); // the test owns it
    EXPECT_TRUE(window->close());
}

// Each window has a watch of its own: starting another leaves the first one running.
TEST_P(RegisterWatch, EveryWindowWatchesOnItsOwn) {
    open();
    type("txtAddr", "40");
    type("txtData", "0");
    click("btnStartRead");
    // This window is never shown; its controls are reached through findChild.
    TfrmReadWriteReg second(program());
    second.findChild<QLineEdit*>("txtAddr")->setText("44");
    second.findChild<QLineEdit*>("txtData")->setText("0");
    second.findChild<QPushButton*>("btnStartRead")->click();
    ASSERT_TRUE(window->Watch());
    ASSERT_TRUE(second.Watch());
    EXPECT_TRUE(window->Watch()->isRunning());
    EXPECT_TRUE(second.Watch()->isRunning());
    click("btnStopRead");
    EXPECT_TRUE(second.Watch()->isRunning());
}

TEST_P(RegisterWatch, EndsWhenTheLogCannotBeCreatedOrTheRegisterNotRead) {
    open();
    // A folder in the log file's place.
    ASSERT_TRUE(QDir(folder.path()).mkdir("log_1616_reg.txt"));
    type("txtAddr", "40");
    type("txtData", "0");
    click("btnStartRead");
    EXPECT_EQ(recorder.messages, QStringList{"Log file create error"});
    EXPECT_FALSE(window->Watch());
    EXPECT_TRUE(control<QPushButton>("btnStartRead").isEnabled());
    EXPECT_TRUE(control<QPushButton>("btnClose").isEnabled());
    ASSERT_TRUE(QDir(folder.path()).rmdir("log_1616_reg.txt"));

    recorder.messages.clear();
    type("txtAddr", "8000");
    click("btnStartRead");
    // Address 0x8000 lets the watch start, but its first read fails and the watch ends itself
    // after the header. The message arrives later, hence the wait.
    waitFor([&] { return !recorder.messages.isEmpty(); });
    EXPECT_EQ(recorder.messages, QStringList{"Invalid parameter Value"});
    EXPECT_FALSE(window->Watch());
    EXPECT_TRUE(control<QPushButton>("btnClose").isEnabled());
    EXPECT_EQ(logLines(), QStringList{"[HEX]\t[8000]\t"});
}

QL_BOTH_PROGRAMS(RegisterWindow);
// The watch exists only in the DAQ program.
INSTANTIATE_TEST_SUITE_P(Programs, RegisterWatch, ::testing::Values(Program::Daq), programName);
