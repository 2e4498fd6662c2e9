// Needs the main window: it lists and registers the dialog's counters and shows the run.
// The "CTR" page end to end: a counter set up through the dialog, registered by "&Ok",
// configured and run on the test's clock; the counter grid shows what the substitute's
// formulas give for that set-up.

#include "acquisition/BoardInfo.h"
#include "board/ParamIds.h"
#include "main/tests/AcquisitionRunSupport.h"
#include "setup/CheckListBox.h"
#include "setup/fChAdd.h"
#include "setup/fClkSetup.h"
#include "tests/WidgetHelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>

namespace {

namespace waveforms = sim::waveforms;

// Counters 0 and 1 have sub-counters; 80 MHz timebase, sampled at 1600 Hz, a rate at which a
// count of the input's other edges differs from its plain count.
const char* const kCounterBoard = R"(
[clock]
pacing = manual
[board]
model = 0x1120
seq_no = 0x44
mode = 0x10001
master = 1
ai = 4
ctr = 4
sub_ctr = 2
sub_ctr_support = 1
ctr_clk_out = 1
di = 1
timebase = 80000000
max_rate = 200000
)";

constexpr int kScans = 100;
constexpr uint64_t kRateDivisor = 50000; // 80 MHz / 1600 Hz
// The grid shows a block's last scan of the chart's span, here the block's 100 scans.
constexpr uint64_t kShownScan = kScans - 1;

uint64_t pulses(uint64_t hz) {
    return waveforms::events(kShownScan, hz, kTimebase, kRateDivisor);
}
const uint64_t kInput = waveforms::counterInputHz(0, 0);

// Chooses the item carrying `code` as the user would.
void chooseCode(QWidget& d, const char* name, int code) {
    auto& combo = control<QComboBox>(d, name);
    const int item = combo.findData(code);
    if (item < 0) throw std::runtime_error(std::string("no code in ") + name);
    combo.setCurrentIndex(item);
    Q_EMIT combo.activated(item);
}
void chooseItem(QWidget& d, const char* name, int item) {
    auto& combo = control<QComboBox>(d, name);
    combo.setCurrentIndex(item);
    Q_EMIT combo.activated(item);
}
void click(QWidget& d, const char* name) {
    control<QCheckBox>(d, name).click();
}
// Chooses the item showing `text`.
void chooseText(QWidget& d, const char* name, const char* text) {
    auto& combo = control<QComboBox>(d, name);
    const int item = combo.findText(QString::fromLatin1(text));
    if (item < 0) throw std::runtime_error(std::string("no ") + text + " in " + name);
    combo.setCurrentIndex(item);
    Q_EMIT combo.activated(item);
}

// A clock of the board's own, set up in "Clock Setup" and routed to a counter's source; the
// counter counts its frequency num / den Hz as simulator/Parameters.md tables it.
struct BoardClockCase {
    const char* name;
    Program program;
    std::function<void(QWidget&)> clocks;
    int sourceSel;
    uint64_t num, den;
};

class CounterPage : public AcquisitionRun {
protected:
    explicit CounterPage(const char* config = kCounterBoard) : AcquisitionRun(config) {}

    // Counter `row` set up on the page by `edit`, registered, configured and run for one
    // block; the board's clocks set up first in the "Clock Setup" window by `clocks`.
    void runWith(const std::function<void(QDialog&)>& edit, int row = 0,
                 const std::function<void(QWidget&)>& clocks = {}) {
        TfrmMain& w = open();
        if (!daq()) w.chkUseMasterSlave->click();
        if (clocks) {
            w.lstCardList->setCurrentRow(0);
            w.btnClockSetup->click();
            ASSERT_TRUE(w.FClockSetup);
            clocks(*w.FClockSetup);
            w.FClockSetup->btnOk->click();
            ASSERT_TRUE(recorder.messages.isEmpty()) << recorder.messages.join(" | ").toStdString();
        }
        recorder.modalActions.push_back([&, row](QDialog& d) {
            auto& dialog = static_cast<TfrmChAdd&>(d);
            dialog.PageControl->setCurrentWidget(dialog.tsCTR);
            dialog.lstChannelListCTR->setCurrentRow(row);
            dialog.lstChannelListCTR->setChecked(row, true);
            edit(d);
            return int(QDialog::Accepted);
        });
        w.btnChannel->click();
        ASSERT_TRUE(recorder.messages.isEmpty()) << recorder.messages.join(" | ").toStdString();
        w.txtSamplingRate->setText("1600");
        w.txtScanSize->setText(QString::number(kScans));
        w.edDmaBlockCount->setText("8");
        w.chkUseCurrPos->setChecked(false);
        w.FLogFolder = folder.path();
        w.btnConfig->click();
        ASSERT_TRUE(recorder.messages.isEmpty()) << recorder.messages.join(" | ").toStdString();
        showPage(PageCounter);
        start();
        feed(1);
        stop();
        ASSERT_TRUE(recorder.messages.isEmpty()) << recorder.messages.join(" | ").toStdString();
    }

    // The next run starts from boards as they power on.
    void powerCycle() {
        window.reset();
        UnloadBoardLibrary();
        std::filesystem::remove_all(sim.stateFolder());
    }

    void countsBoardClocks(const std::vector<BoardClockCase>& cases) {
        for (const BoardClockCase& c : cases) {
            if (c.program != program()) continue;
            SCOPED_TRACE(c.name);
            runWith(
                [&](QDialog& d) {
                    chooseItem(d, "cmbCounterType", 0);
                    chooseCode(d, "cmbSourceSel", c.sourceSel);
                },
                0, c.clocks);
            EXPECT_EQ(cell(0, 1), QString::number(waveforms::events(
                                      kShownScan, c.num, kTimebase * c.den, kRateDivisor)));
            powerCycle();
        }
    }

    QString cell(int row, int column) const {
        const QTableWidgetItem* item = window->grdCounter->item(row, column);
        return item ? item->text() : QString();
    }
};

TEST_P(CounterPage, TheGridShowsWhatTheSetUpCounts) {
    const uint64_t mask = waveforms::kCounterMask;
    const struct {
        const char* name;
        std::function<void(QDialog&)> edit;
        uint64_t value;
    } cases[] = {
        {"events of the input", [](QDialog& d) { chooseItem(d, "cmbCounterType", 0); },
         pulses(kInput)},
        {"events of the 40 MHz test timebase",
         [](QDialog& d) {
             chooseItem(d, "cmbCounterType", 0);
             chooseCode(d, "cmbSourceSel", waveforms::kSourceTestTimebase40M);
         },
         pulses(40000000)},
        {"events on the inverted source",
         [](QDialog& d) {
             chooseItem(d, "cmbCounterType", 1);
             chooseCode(d, "cmbSourceSel", 1);
             click(d, "chkSourceInv");
         },
         waveforms::eventsInverted(kShownScan, kInput, kTimebase, kRateDivisor)},
        {"events counted down",
         [](QDialog& d) {
             chooseItem(d, "cmbCounterType", 0);
             click(d, "chkUseCountDown");
         },
         (0 - pulses(kInput)) & mask},
        {"time at 20 MHz",
         [](QDialog& d) {
             chooseCode(d, "cmbCounterType", 2);
             chooseItem(d, "cmbTransferMode", 2);
         },
         pulses(20000000)},
        {"X2 encoder", [](QDialog& d) { chooseCode(d, "cmbCounterType", 10); }, pulses(2 * kInput)},
        {"X4 encoder", [](QDialog& d) { chooseCode(d, "cmbCounterType", 11); }, pulses(4 * kInput)},
        {"single period at 40 MHz",
         [](QDialog& d) {
             chooseCode(d, "cmbCounterType", 3);
             chooseItem(d, "cmbTransferMode", 1);
         },
         waveforms::tickHz(1) / kInput},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        runWith(c.edit);
        EXPECT_EQ(cell(0, 1), QString::number(c.value));
        window.reset();
        UnloadBoardLibrary();
    }
}

// The sub-counter chosen on the page delivers its own column: the period of the input in
// 80 MHz ticks (mode 1) or a quarter of it (mode 2).
TEST_P(CounterPage, TheSubCounterChosenOnThePageShowsItsColumn) {
    const struct {
        int modeItem;
        uint64_t value;
    } cases[] = {{0, waveforms::kSubCounterHz / kInput},
                 {1, waveforms::kSubCounterHz / (4 * kInput)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.modeItem);
        runWith([&](QDialog& d) {
            chooseItem(d, "cmbCounterType", 0);
            click(d, "chkSelectSubCTR");
            chooseItem(d, "cmbSubCtrMode", c.modeItem);
        });
        EXPECT_EQ(cell(0, 1), QString::number(pulses(kInput)));
        EXPECT_EQ(cell(0, 2), QString::number(c.value));
        window.reset();
        UnloadBoardLibrary();
    }
}

// A counter clock output set up on the page reaches the board's parameters, and a counter
// on its pin counts its pulses: the conversion clock or 80 MHz divided by high + low.
TEST_P(CounterPage, ClockOutputsAreSentAndCounted) {
    const struct {
        const char* name;
        int high, low;
        bool timebase80M;
        uint64_t value;
    } cases[] = {
        {"conversion clock", 3, 2, false, waveforms::clockOutPulses(kShownScan, false, 5, 0, 0)},
        {"80 MHz", 40000, 40000, true,
         waveforms::clockOutPulses(kShownScan, true, 80000, kTimebase, kRateDivisor)},
    };
    // Counter 2: the dynamic-signal boards route the output pins to their later counters.
    constexpr int kCounter = 2;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        runWith(
            [&](QDialog& d) {
                chooseItem(d, "cmbCounterType", 0);
                chooseCode(d, "cmbSourceSel", waveforms::kSourceClockOut0);
                auto& boards = control<QListWidget>(d, "lstCounterBoardList");
                ASSERT_EQ(boards.count(), 1);
                boards.setCurrentRow(0);
                // The board keeps its parameters: the output may be on from the last case.
                if (!control<QCheckBox>(d, "chkUseCtrClkOut0").isChecked())
                    click(d, "chkUseCtrClkOut0");
                control<QLineEdit>(d, "edCtrClkOutHigh0").setText(QString::number(c.high));
                Q_EMIT control<QLineEdit>(d, "edCtrClkOutHigh0").textEdited({});
                control<QLineEdit>(d, "edCtrClkOutLow0").setText(QString::number(c.low));
                Q_EMIT control<QLineEdit>(d, "edCtrClkOutLow0").textEdited({});
                if (c.timebase80M) control<QRadioButton>(d, "rbCtrClkOutTimebase0").click();
            },
            kCounter);
        const auto param = [](uint32_t id) {
            uint32_t v = 0;
            EXPECT_TRUE(QlGetParam(0, id, &v));
            return v;
        };
        EXPECT_EQ(param(QlParam::CtrClkOutHigh(0)), uint32_t(c.high));
        EXPECT_EQ(param(QlParam::CtrClkOutLow(0)), uint32_t(c.low));
        EXPECT_EQ(param(QlParam::CtrClkOutFlags(0)), c.timebase80M ? 1u : 0u);
        EXPECT_TRUE(ParamFlag(param(QlParam::CtrClkOutEnable(0))));
        EXPECT_EQ(cell(0, 1), QString::number(c.value));
        window.reset();
        UnloadBoardLibrary();
    }
}

// A width of 0 is refused with a message; no clock output setting reaches the board.
TEST_P(CounterPage, AZeroWidthSendsNothing) {
    TfrmMain& w = open();
    if (!daq()) w.chkUseMasterSlave->click();
    recorder.modalActions.push_back([](QDialog& d) {
        auto& boards = control<QListWidget>(d, "lstCounterBoardList");
        boards.setCurrentRow(0);
        click(d, "chkUseCtrClkOut0");
        control<QLineEdit>(d, "edCtrClkOutHigh0").setText("0");
        Q_EMIT control<QLineEdit>(d, "edCtrClkOutHigh0").textEdited({});
        return int(QDialog::Accepted);
    });
    w.btnChannel->click();
    ASSERT_EQ(recorder.messages.size(), 1);
    EXPECT_TRUE(recorder.messages[0].contains("High width and Low width"))
        << recorder.messages[0].toStdString();
    uint32_t enable = 0;
    ASSERT_TRUE(QlGetParam(0, QlParam::CtrClkOutEnable(0), &enable));
    EXPECT_FALSE(ParamFlag(enable));
}

// Showing a counter whose kind the page does not list leaves its kind alone; only choosing a
// type changes it.
TEST_P(CounterPage, AnUnknownKindSurvivesBeingShown) {
    open();
    if (daq()) {
        daq::TQlChannelCTR r{};
        r.Kind = 42;
        ASSERT_TRUE(QlSyncAddChannelCTRDaq(0, 0, &r));
    } else {
        dsa::TQlChannelCTR r{};
        r.Kind = 42;
        ASSERT_TRUE(QlSyncAddChannelCTRDsa(0, 0, &r));
    }
    recorder.modalActions.push_back([](QDialog& d) {
        auto& dialog = static_cast<TfrmChAdd&>(d);
        EXPECT_EQ(dialog.cmbCounterType->currentIndex(), 0);
        return int(QDialog::Accepted);
    });
    window->btnChannel->click();
    ASSERT_TRUE(recorder.messages.isEmpty()) << recorder.messages.join(" | ").toStdString();
    EXPECT_EQ(window->ChannelTables.counterKind(program(), 0), 42);
}

// "Select All" ticks every item of the page showing; its toggle is shared by the pages, so
// the next press on another page unticks that page's items.
TEST_P(CounterPage, SelectAllActsOnThePageShowing) {
    TfrmMain& w = open();
    if (!daq()) w.chkUseMasterSlave->click();
    recorder.modalActions.push_back([](QDialog& d) {
        auto& dialog = static_cast<TfrmChAdd&>(d);
        const auto ticked = [](const TCheckListBox* list) {
            int n = 0;
            for (int i = 0; i < list->count(); ++i)
                n += list->checked(i);
            return n;
        };
        dialog.PageControl->setCurrentWidget(dialog.tsCTR);
        dialog.btnSelectAll->click();
        EXPECT_EQ(ticked(dialog.lstChannelListCTR), dialog.lstChannelListCTR->count());
        EXPECT_EQ(ticked(dialog.lstChannelListDI), 0);
        dialog.PageControl->setCurrentWidget(dialog.tsDI);
        dialog.lstChannelListDI->setChecked(0, true);
        dialog.btnSelectAll->click();
        EXPECT_EQ(ticked(dialog.lstChannelListDI), 0);
        EXPECT_EQ(ticked(dialog.lstChannelListCTR), dialog.lstChannelListCTR->count());
        return int(QDialog::Accepted);
    });
    w.btnChannel->click();
    ASSERT_TRUE(recorder.messages.isEmpty()) << recorder.messages.join(" | ").toStdString();
    EXPECT_EQ(QlSyncGetChannelCountCTR(0), QlSyncGetMaxChannelCountCTR(0));
    EXPECT_EQ(QlSyncGetChannelCountDI(0), 0);
}

// The lists a type offers: test timebases on the source of counting types only, the
// internal pair on odd channels' source and gate, the output pins of the dynamic-signal
// boards from their third counter on; the gate's inversion locked where the type fixes it.
TEST_P(CounterPage, TheTypeDecidesWhatTheListsOffer) {
    open();
    if (!daq()) window->chkUseMasterSlave->click();
    recorder.modalActions.push_back([this](QDialog& d) {
        auto& dialog = static_cast<TfrmChAdd&>(d);
        const auto offers = [&](const char* combo, int code) {
            return control<QComboBox>(d, combo).findData(code) >= 0;
        };
        const struct {
            int counter, typeRow;
            bool timebases, internalPair, out0, gateInvLocked, encoder, transfer;
        } cases[] = {
            {0, 0, true, false, daq(), true, false, false},
            {1, 0, true, true, daq(), true, false, false},
            {1, 3, false, false, daq(), false, false, true},
            {2, 11, false, false, true, false, true, false},
            {3, 13, false, false, true, true, false, false},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "counter " << c.counter << ", row " << c.typeRow);
            dialog.lstChannelListCTR->setCurrentRow(c.counter);
            chooseItem(d, "cmbCounterType", c.typeRow);
            EXPECT_EQ(offers("cmbSourceSel", waveforms::kSourceTestTimebase40M), c.timebases);
            EXPECT_FALSE(offers("cmbGateSel", waveforms::kSourceTestTimebase40M));
            EXPECT_EQ(offers("cmbSourceSel", 14), c.internalPair);
            // A type without gate pins: the data-acquisition list has no pair pin either.
            EXPECT_EQ(offers("cmbGateSel", 14), c.internalPair && (!daq() || c.typeRow != 0));
            EXPECT_FALSE(offers("cmbAuxSel", 14));
            EXPECT_EQ(offers("cmbAuxSel", waveforms::kSourceClockOut0), c.out0);
            EXPECT_EQ(!dialog.chkGateInv->isEnabledTo(dialog.pnlCtrInfo), c.gateInvLocked);
            EXPECT_EQ(dialog.grpEncoderInfo->isVisibleTo(dialog.pnlCtrInfo), c.encoder);
            EXPECT_EQ(dialog.pnlTransferMode->isVisibleTo(dialog.pnlCtrInfo), c.transfer);
        }
        return int(QDialog::Rejected);
    });
    window->btnChannel->click();
    EXPECT_TRUE(recorder.messages.isEmpty()) << recorder.messages.join(" | ").toStdString();
}

// Showing a counter mirrors bytes 3, 4, 5 of its property record into the main window's
// "CheckBox3", "CheckBox4", "CheckBox2" (dynamic-signal program only); the page carries
// "Set Adj to All Ch." beside the counter selections in both programs.
TEST_P(CounterPage, ShowingACounterMirrorsItsSpareFlags) {
    TfrmMain& w = open();
    if (!daq()) w.chkUseMasterSlave->click();
    const std::array<std::array<uint8_t, 3>, 3> spares = {{{1, 0, 1}, {0, 1, 0}, {0, 0, 0}}};
    for (uint32_t ch = 0; ch < spares.size() && !daq(); ++ch) {
        dsa::TQlChannelPropCTR prop{};
        ASSERT_TRUE(QlSyncGetChannelPropCTRDsa(0, ch, &prop));
        std::copy(spares[ch].begin(), spares[ch].end(), prop.SpareFlags);
        ASSERT_TRUE(QlSyncSetChannelPropCTRDsa(0, ch, prop));
    }
    const auto spareBoxes = [&w] {
        return std::array{w.findChild<QCheckBox*>("CheckBox3"),
                          w.findChild<QCheckBox*>("CheckBox4"),
                          w.findChild<QCheckBox*>("CheckBox2")};
    };
    for (QCheckBox* b : spareBoxes()) {
        ASSERT_EQ(b != nullptr, !daq());
        if (b) {
            EXPECT_EQ(b->text(), b->objectName());
        }
    }
    recorder.modalActions.push_back([&](QDialog& d) {
        auto& dialog = static_cast<TfrmChAdd&>(d);
        dialog.PageControl->setCurrentWidget(dialog.tsCTR);
        auto& adj = control<QPushButton>(d, "btnSetAdjToAllCh");
        EXPECT_EQ(adj.text(), "Set Adj to All Ch.");
        EXPECT_TRUE(dialog.pnlCtrInfo->isAncestorOf(&adj));
        if (daq()) return int(QDialog::Rejected);
        // Back and forth, so that every box is seen both set and clear.
        for (int row : {0, 1, 2, 0}) {
            SCOPED_TRACE(row);
            dialog.lstChannelListCTR->setCurrentRow(row);
            const auto boxes = spareBoxes();
            for (size_t i = 0; i < boxes.size(); ++i)
                EXPECT_EQ(boxes[i]->isChecked(), spares[size_t(row)][i] != 0) << i;
        }
        return int(QDialog::Rejected);
    });
    w.btnChannel->click();
    EXPECT_TRUE(recorder.messages.isEmpty()) << recorder.messages.join(" | ").toStdString();
}

// The codes of the board clocks in the counters' lists.
constexpr int kDaqDivExtClk1 = 2304, kDaqDivExtClk2 = 2560;
constexpr int kDsaDivExtClk1 = 2048, kDsaDivExtClk2 = 2304, kDsaFoIntSig0 = 2560,
              kDsaFoIntSig1 = 2816, kDsaFoIntSig2 = 3072;

TEST_P(CounterPage, BoardClocksSetUpInClockSetupAreCounted) {
    using P = Program;
    using W = QWidget&;
    const uint64_t T = kTimebase; // the board's timebase is its MCLK
    const auto divSig0 = [](W w) {
        chooseText(w, "cmbDivSig0_Mux", "12.8MHz");
        type(w, "txtDivSig0_Divisor", "128");
    };
    countsBoardClocks({
        {"output #0: the sample clock / 4", P::Daq,
         [](W w) {
             click(w, "chkUseClkOut0");
             type(w, "txtClkOut0_Divisor", "4");
             chooseText(w, "cmbClkOut0_Timebase", "Sample Clock");
         },
         kDaqDivExtClk1, T, kRateDivisor * 4},
        {"output #1: 80 MHz / 1000", P::Daq,
         [](W w) {
             click(w, "chkUseClkOut1");
             type(w, "txtClkOut1_Divisor", "1000");
             chooseText(w, "cmbClkOut1_Timebase", "80MHz");
         },
         kDaqDivExtClk2, 80000000, 1000},
        {"output #0 held low", P::Daq,
         [](W w) {
             click(w, "chkUseClkOut0");
             chooseText(w, "cmbClkOut0_Mode", "Low");
         },
         kDaqDivExtClk1, 0, 1},
        {"divided signal 0: 12.8 MHz / 128", P::Dsa, divSig0, kDsaFoIntSig0, 12800000, 128},
        {"divided signal 1: MCLK x4", P::Dsa,
         [](W w) {
             chooseText(w, "cmbDivSig1_Mux", "MCLK");
             chooseText(w, "cmbDivSig1_Multiplier", "x4");
         },
         kDsaFoIntSig1, 4 * T, 1},
        {"divided signal 2: ADC_CLOCK / 3", P::Dsa,
         [](W w) {
             chooseText(w, "cmbDivSig2_Mux", "ADC_CLOCK");
             type(w, "txtDivSig2_Divisor", "3");
         },
         kDsaFoIntSig2, T, kRateDivisor * 3},
        {"divided signal 2 divides divided signal 0 by 10", P::Dsa,
         [&](W w) {
             divSig0(w);
             chooseText(w, "cmbDivSig2_Mux", "F0_INT_SIG0");
             type(w, "txtDivSig2_Divisor", "10");
         },
         kDsaFoIntSig2, 12800000, 1280},
        {"divided signals fed from each other never settle", P::Dsa,
         [](W w) {
             chooseText(w, "cmbDivSig0_Mux", "F0_INT_SIG1");
             chooseText(w, "cmbDivSig1_Mux", "F0_INT_SIG0");
         },
         kDsaFoIntSig0, 0, 1},
        {"DIV_EXT_CLK1 puts out divided signal 0", P::Dsa,
         [&](W w) {
             divSig0(w);
             click(w, "chkUseDivExtClk1");
             chooseText(w, "cmbDivExtClk1_Mux", "F0_INT_SIG0");
         },
         kDsaDivExtClk1, 12800000, 128},
        {"DIV_EXT_CLK2 held high", P::Dsa,
         [](W w) {
             click(w, "chkUseDivExtClk2");
             chooseText(w, "cmbDivExtClk2_Mux", "12.8MHz");
             chooseText(w, "cmbDivExtClk2_Mode", "Const High");
         },
         kDsaDivExtClk2, 0, 1},
    });
}

// The older models' outputs divide or multiply their MCLK.
class OlderModelClocks : public CounterPage {
protected:
    OlderModelClocks() : CounterPage(kOlderBoard) {}
    static constexpr const char* kOlderBoard = R"(
[clock]
pacing = manual
[board]
model = 0x121B
seq_no = 0x45
mode = 0x10001
master = 1
ai = 4
ctr = 4
ctr_clk_out = 1
timebase = 80000000
max_rate = 200000
)";
};

TEST_P(OlderModelClocks, OutputsSetUpInClockSetupAreCounted) {
    using W = QWidget&;
    countsBoardClocks({
        {"output #0: MCLK / 9", Program::Dsa,
         [](W w) {
             click(w, "chkUseClkOut0");
             type(w, "txtClkOut0_Divisor", "9");
         },
         kDsaDivExtClk1, kTimebase, 9},
        {"output #1: MCLK x4", Program::Dsa,
         [](W w) {
             click(w, "chkUseClkOut1");
             chooseText(w, "cmbClkOut1_Kind", "Multiplier");
             chooseText(w, "cmbClkOut1_Multiplier", "x4");
         },
         kDsaDivExtClk2, 4 * kTimebase, 1},
    });
}

INSTANTIATE_TEST_SUITE_P(Programs, OlderModelClocks, ::testing::Values(Program::Dsa), programName);

QL_BOTH_PROGRAMS(CounterPage);

} // namespace
