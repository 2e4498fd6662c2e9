// Needs the main window: it fills the channel dialog from the board and registers on "&Ok".

#include "main/tests/MainWindowTestSupport.h"

#include "board/ParamIds.h"
#include "setup/CheckListBox.h"
#include "setup/fChAdd.h"
#include "tests/WidgetHelpers.h"

#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Board 0: 16 inputs, channels 0..7 paired with 8..15 (data-acquisition) or with input
// amplifiers (dynamic-signal), counter clock outputs. Board 1: 8 plain inputs.
const std::string kChannelBoards = R"(
[board]
model = 0x1120
seq_no = 1
slot = 3
mode = 0x10001
master = 1
ai = 16
ai_pair = 1
ai_amp = 1
packed = 1
ctr = 2
ctr_clk_out = 1
[board]
model = 0x2110
seq_no = 2
slot = 4
mode = 0x10002
ai = 8
packed = 1
)";

// Every helper below reaches the analog-input check list through this lookup by the object name
// "lstChannelListAI", so a renamed list breaks all of them at once.
TCheckListBox& aiList(QDialog& d) {
    return control<TCheckListBox>(d, "lstChannelListAI");
}

// Rows are list positions, not channel numbers of one board: in the grouped data-acquisition list,
// rows 16 to 23 are board 1's inputs.
void tick(QDialog& d, std::initializer_list<int> rows, bool on = true) {
    for (int row : rows)
        aiList(d).setChecked(row, on);
}

void select(QDialog& d, int row) {
    aiList(d).setCurrentRow(row);
}

void choose(QDialog& d, const char* combo, int item) {
    control<QComboBox>(d, combo).setCurrentIndex(item);
}

QString text(QDialog& d, const char* edit) {
    return control<QLineEdit>(d, edit).text();
}

// Clicking the button ends the modal dialog, and its result code is handed back as the value of
// the queued action.
int closeWith(QDialog& d, const char* buttonName) {
    control<QPushButton>(d, buttonName).click();
    return d.result();
}

// The rows come back in ascending order, so a comparison with a vector also checks that nothing
// else is ticked.
std::vector<int> tickedRows(QDialog& d) {
    std::vector<int> rows;
    for (int i = 0; i < aiList(d).count(); ++i)
        if (aiList(d).checked(i)) rows.push_back(i);
    return rows;
}

class ChannelDialog : public MainWindowTest {
protected:
    // Every test starts from the two boards of kChannelBoards; tests that need a fault or a third
    // board rewrite the configuration before open().
    ChannelDialog() : MainWindowTest(kChannelBoards) {}

    // The sync group is the main window's SyncBoardNo, and every board-side read and write below
    // goes to that group.
    uint32_t board() const { return uint32_t(window->SyncBoardNo); }
    // The data-acquisition program groups every board by default, so board 1's inputs
    // follow board 0's in its list.
    int groupChannels() const { return daq() ? 24 : 16; }

    // Opens the channel dialog with its button; the action plays the user.
    void openChannels(std::function<int(QDialog&)> action) {
        // The action has to be queued before the click, because the click opens the dialog, and
        // the queued action is what plays the user inside it.
        recorder.modalActions.push_back(std::move(action));
        window->btnChannel->click();
    }

    // Clearing first leaves exactly the listed channels, in the listed order; an ASSERT failing
    // inside this void helper returns from the helper only, not from the test.
    void registerOnBoard(std::initializer_list<uint32_t> channels) {
        ASSERT_TRUE(QlSyncClearChannels(board()));
        for (uint32_t ch : channels)
            ASSERT_TRUE(QlSyncAddChannel(board(), ch));
    }

    // Reads the count, then each channel number by its index, so the vector keeps the library's
    // order and the tests check order as well as content.
    std::vector<int> registered() const {
        std::vector<int> channels;
        const int32_t count = QlSyncGetChannelCount(board());
        for (int32_t k = 0; k < count; ++k)
            channels.push_back(QlSyncGetChannelNo(board(), uint32_t(k)));
        return channels;
    }

    // The gain the board holds for an input.
    int gainOnBoard(uint32_t ch) const {
        // The two programs keep the gain in different records: the extended property record for
        // data acquisition, the dynamic-signal property record otherwise. EXPECT is used here
        // because ASSERT cannot return a value.
        if (daq()) {
            TQlChannelPropEx ex{};
            EXPECT_TRUE(QlSyncGetChannelPropEx(board(), ch, &ex));
            return ex.GainMode;
        }
        return propOnBoard(ch).GainMode;
    }

    dsa::TQlChannelProp propOnBoard(uint32_t ch) const {
        dsa::TQlChannelProp prop{};
        EXPECT_TRUE(QlSyncGetChannelPropDsa(board(), ch, &prop));
        return prop;
    }

    dsa::TQlChannelPropICP icpOnBoard(uint32_t ch) const {
        dsa::TQlChannelPropICP icp{};
        EXPECT_TRUE(QlSyncGetAIChannelPropICP(board(), ch, &icp));
        return icp;
    }

    // Reference, ground offset, sense offset, as the library orders them.
    std::vector<int> dacOnBoard(uint32_t ch, uint8_t gain, bool pair = false) const {
        // With pair set, this reads the partner channel's DAC record for that gain, not the
        // channel's own.
        daq::TQlChannelCalDac cal{};
        EXPECT_TRUE(pair ? QlSyncGetChannelCalDacPair(board(), ch, gain, &cal)
                         : QlSyncGetChannelCalDacDaq(board(), ch, gain, &cal));
        return {cal.Reference, cal.OffsetGnd, cal.OffsetSen};
    }

    void setDacOnBoard(uint32_t ch, uint8_t gain, daq::TQlChannelCalDac cal, bool pair = false) {
        ASSERT_TRUE(pair ? QlSyncSetChannelCalDacPair(board(), ch, gain, &cal)
                         : QlSyncSetChannelCalDacDaq(board(), ch, gain, &cal));
    }

    void expectNoMessages() const {
        EXPECT_TRUE(recorder.messages.isEmpty()) << recorder.messages.join(" | ").toStdString();
    }
};

// The two empty subclasses exist so that each one can be instantiated for a single program at the
// end of the file.
class DaqChannelDialog : public ChannelDialog {};
class DsaChannelDialog : public ChannelDialog {};

} // namespace

// Channels 2 and 5 are registered before the dialog opens. Ticking 7 and unticking 2 followed by
// Cancel must leave the board's registration exactly as it was.
TEST_P(ChannelDialog, OpeningTicksTheRegisteredChannelsAndCancelKeepsThem) {
    open();
    registerOnBoard({2, 5});
    openChannels([&](QDialog& d) {
        auto& dialog = static_cast<TfrmChAdd&>(d);
        EXPECT_EQ(d.windowTitle(), "Channel Add");
        EXPECT_EQ(control<QTabWidget>(d, "PageControl").currentIndex(), 0) << "page AI";
        // Both programs show "CH #15" at row 15. Only data acquisition appends board 1's 8 inputs,
        // which gives 24 rows instead of 16.
        EXPECT_EQ(aiList(d).count(), groupChannels());
        EXPECT_EQ(aiList(d).item(15)->text(), "CH #15");
        EXPECT_EQ(aiList(d).columns(), 2) << "one column per board";
        EXPECT_EQ(tickedRows(d), (std::vector<int>{2, 5}));
        EXPECT_EQ(aiList(d).currentRow(), 0) << "the first channel is shown";
        EXPECT_EQ(dialog.FMasterBoardNo, 0);
        EXPECT_EQ(dialog.FBoardCount, 2);
        if (daq()) {
            EXPECT_EQ(dialog.FBoardInfo4CTR.Daq.size(), 2u);
            EXPECT_EQ(dialog.FBoardInfo4CTR.Daq.at(1).BoardNo, 1u);
            EXPECT_EQ(dialog.FBoardInfo4CTR.Daq.at(1).SpecInfo.ModelNo, 0x2110u);
        } else {
            EXPECT_EQ(dialog.FBoardInfo4CTR.Dsa.size(), 2u);
            EXPECT_EQ(dialog.FBoardInfo4CTR.Dsa.at(1).BoardNo, 1u);
            EXPECT_EQ(dialog.FBoardModelNo, 0x1120u);
        }
        tick(d, {7});
        tick(d, {2}, false);
        return closeWith(d, "btnCancel");
    });
    expectNoMessages();
    EXPECT_EQ(recorder.modalCount, 1);
    EXPECT_EQ(registered(), (std::vector<int>{2, 5}));
}

// The order of the ticks (9, 1, 3) does not matter: Ok registers the list order 1, 3, 9. Unticking
// the already registered channel 2 removes it from the board.
TEST_P(ChannelDialog, OkRegistersExactlyTheTickedChannelsInListOrder) {
    open();
    registerOnBoard({2});
    openChannels([&](QDialog& d) {
        tick(d, {2}, false);
        tick(d, {9, 1, 3});
        return closeWith(d, "btnOk");
    });
    expectNoMessages();
    EXPECT_EQ(registered(), (std::vector<int>{1, 3, 9}));

    // A second opening shows what the first registered.
    openChannels([&](QDialog& d) {
        EXPECT_EQ(tickedRows(d), (std::vector<int>{1, 3, 9}));
        return closeWith(d, "btnCancel");
    });
}

// The select-all button keeps one on/off state for all pages, and each press acts only on the page
// that is shown.
TEST_P(ChannelDialog, SelectAllIsOneToggleSharedByThePages) {
    open();
    openChannels([&](QDialog& d) {
        auto& pages = control<QTabWidget>(d, "PageControl");
        QPushButton& selectAll = control<QPushButton>(d, "btnSelectAll");
        const auto all = size_t(groupChannels());
        selectAll.click();
        EXPECT_EQ(tickedRows(d).size(), all);
        selectAll.click();
        EXPECT_TRUE(tickedRows(d).empty()) << "a second press unticks";

        // Trace: this press turns the state on and ticks all rows. The press on page 1 turns it
        // off without touching the AI list, so the list is still fully ticked. The next press on
        // page 0 sees the state off and ticks everything again.
        selectAll.click();
        pages.setCurrentIndex(1);
        selectAll.click(); // toggles back to unticking, on the counter page
        pages.setCurrentIndex(0);
        EXPECT_EQ(tickedRows(d).size(), all) << "the AI list is not touched from another page";
        selectAll.click();
        EXPECT_EQ(tickedRows(d).size(), all) << "the toggle was off, so this press ticks";
        return closeWith(d, "btnOk");
    });
    expectNoMessages();
    EXPECT_EQ(registered().size(), size_t(groupChannels()));
}

// Code 4 has an item only in the five-item dynamic-signal list. Codes 5, -1 and 0x104 have no item
// in either list. Where an item exists, turning it back into a code must give the same code.
TEST_P(ChannelDialog, AGainCodeWithoutItemShowsNoGainAndAChoiceWritesAValidOne) {
    // The reverse lookup, for both lists.
    struct Case {
        int32_t code;
        int daqItem, dsaItem;
    };
    for (const Case& c : {Case{0, 0, 0}, Case{3, 3, 3}, Case{4, -1, 4}, Case{5, -1, -1},
                          Case{-1, -1, -1}, Case{0x104, -1, -1}}) {
        EXPECT_EQ(GainItemOfCode(program(), c.code), daq() ? c.daqItem : c.dsaItem)
            << "code " << c.code;
        const int item = daq() ? c.daqItem : c.dsaItem;
        if (item >= 0) {
            EXPECT_EQ(GainCodeOfItem(item), c.code);
        }
    }

    open();
    openChannels([&](QDialog& d) {
        auto& gain = control<QComboBox>(d, "cmbGain");
        EXPECT_EQ(gain.count(), daq() ? 4 : 5);
        // A code the list does not have, as a library might report it.
        if (daq())
            window->ChannelTables.AIDaq[1].GainMode = 9;
        else
            window->ChannelTables.AIDsa[1].GainMode = 9;
        select(d, 1);
        EXPECT_EQ(gain.currentIndex(), -1);
        gain.setCurrentIndex(2);
        tick(d, {1});
        return closeWith(d, "btnOk");
    });
    expectNoMessages();
    EXPECT_EQ(gainOnBoard(1), 2);
}

// Only channel 4 is written at once: gain 1 on 4 while 5 stays 0. The ticked channel is not
// registered after Cancel, yet the write it already made stays on the board.
TEST_P(ChannelDialog, ApplySelectedWritesTheChannelAtOnceAndCancelKeepsIt) {
    open();
    // Gain 1's DAC record for channel 4 is preset to 10, 11, 12. Choosing gain 1 loads reference
    // 10 into the field. The edited ground offset 21 and the partner's sense offset 22 are then
    // written, which gives 10, 21, 12.
    if (daq()) setDacOnBoard(4, 1, {10, 11, 12});
    openChannels([&](QDialog& d) {
        select(d, 4);
        choose(d, "cmbGain", 1);
        if (daq()) {
            EXPECT_EQ(text(d, "txtReference"), "10") << "the DAC values of the new gain";
            type(d, "txtOffsetGnd", "21");
            type(d, "txtOffsetSen2", "22");
        } else {
            // The AC-coupling choice is left out of the immediate write, so the board keeps
            // AcCoupling 0.
            choose(d, "cmbAcFreqCh", 2); // not part of the immediate write
        }
        control<QPushButton>(d, "btnApplyAI").click();
        EXPECT_EQ(gainOnBoard(4), 1);
        EXPECT_EQ(gainOnBoard(5), 0);
        if (daq()) {
            EXPECT_EQ(dacOnBoard(4, 1), (std::vector<int>{10, 21, 12}));
            EXPECT_EQ(dacOnBoard(4, 1, true)[2], 22);
        } else {
            EXPECT_EQ(propOnBoard(4).AcCoupling, 0);
        }
        tick(d, {4});
        return closeWith(d, "btnCancel");
    });
    expectNoMessages();
    EXPECT_EQ(gainOnBoard(4), 1);
    EXPECT_TRUE(registered().empty());
}

// Only row 2 is ticked, yet all channels receive gain 3. Cancel afterwards registers nothing and
// leaves the gains written.
TEST_P(ChannelDialog, SetGainAllChannelsWritesEveryChannelTickedOrNot) {
    open();
    const uint8_t code = 3;
    if (daq()) {
        // Channel 12's own record and channel 0's partner record for gain 3 are preset. These
        // values must appear in the window's table once the new gain is applied.
        setDacOnBoard(12, code, {1, 2, 3});
        setDacOnBoard(0, code, {4, 5, 6}, true);
    }
    openChannels([&](QDialog& d) {
        tick(d, {2});
        select(d, 0);
        choose(d, "cmbGain", code);
        control<QPushButton>(d, "btnSetAllChannelsAI").click();
        for (uint32_t ch = 0; ch < uint32_t(groupChannels()); ++ch) {
            EXPECT_EQ(gainOnBoard(ch), code) << "channel " << ch;
        }
        if (daq()) {
            const auto& table = window->ChannelTables.AIDaq;
            for (const auto& e : table) {
                EXPECT_EQ(e.GainMode, code);
            }
            EXPECT_EQ(
                (std::vector<int>{table[12].Reference, table[12].OffsetGnd, table[12].OffsetSen}),
                (std::vector<int>{1, 2, 3}))
                << "each channel takes the DAC values of the new gain";
            EXPECT_EQ(table[0].Reference2, 4);
            EXPECT_EQ(text(d, "txtReference2"), "4") << "the selected channel is shown again";
        } else {
            for (const auto& e : window->ChannelTables.AIDsa) {
                EXPECT_EQ(e.GainMode, code);
            }
        }
        return closeWith(d, "btnCancel");
    });
    expectNoMessages();
    EXPECT_EQ(gainOnBoard(9), code);
    EXPECT_TRUE(registered().empty());
}

// The immediate writes differ in one call: only "&Apply Selected CH." asks the board to take
// the properties over, which a failing update entry makes visible.
TEST_P(ChannelDialog, OnlyApplySelectedAsksTheBoardToTakeOverAtOnce) {
    // The fault configuration makes QlSyncUpdateParams fail. "Set All Channels" stays silent, so
    // only the apply button can be calling it, and that call raises "Cannot Configure".
    sim.writeConfig(kChannelBoards + "[fault]\nentry = QlSyncUpdateParams\ncode = 0x204\n");
    open();
    openChannels([&](QDialog& d) {
        select(d, 1);
        choose(d, "cmbGain", 2);
        control<QPushButton>(d, "btnSetAllChannelsAI").click();
        EXPECT_TRUE(recorder.messages.isEmpty()) << recorder.messages.join(" | ").toStdString();
        control<QPushButton>(d, "btnApplyAI").click();
        EXPECT_EQ(recorder.messages, QStringList{"Cannot Configure"});
        return closeWith(d, "btnCancel");
    });
}

// After the channels, "&Ok" writes the counter clock outputs; a dynamic-signal board whose
// configuration register has bit 6 set (a PXI board) is left alone.
TEST_P(ChannelDialog, OkWritesTheCounterClockOutputsUnlessTheBoardHoldsThem) {
    // Reads counter 0's clock output enable (its low 8 bits) and its high value from board 0.
    const auto params = [] {
        uint32_t enable = 0, high = 0;
        EXPECT_TRUE(QlGetParam(0, QlParam::CtrClkOut0Enable, &enable));
        EXPECT_TRUE(QlGetParam(0, QlParam::CtrClkOut0High, &high));
        return std::pair<uint32_t, uint32_t>(enable & 0xFF, high);
    };
    struct Case {
        bool held;
        int32_t high;
    };
    // The two passes use different high values, 7 and 8, so a value left on the board by the first
    // pass cannot pass as the second pass's write.
    for (const Case& c : {Case{false, 7}, Case{true, 8}}) {
        SCOPED_TRACE(c.held ? "bit 6 set" : "bit 6 clear");
        std::string config = kChannelBoards;
        // The second search starts one character past the first "[board]", so "pxi = 1" lands just
        // before board 1's header, at the end of board 0's section.
        if (c.held) config.insert(config.find("[board]", config.find("[board]") + 1), "pxi = 1\n");
        sim.writeConfig(config);
        open();
        TBoardInfo* info = window->BoardInfoAt(0);
        ASSERT_TRUE(info);
        const auto before = params();
        // This is set in the window's board info after open() and before the dialog. Ok must send
        // enable 1 and this high value, unless the program is dynamic-signal and the board has bit
        // 6 set; in that case the earlier values stay.
        info->CtrClkOut[0] = TCtrClkOut{true, c.high, 9, 0, 2};
        openChannels([](QDialog& d) { return closeWith(d, "btnOk"); });
        expectNoMessages();
        const bool written = daq() || !c.held;
        const std::pair<uint32_t, uint32_t> sent(1, uint32_t(c.high));
        EXPECT_EQ(params(), written ? sent : before);
    }
}

// Channel 3's gain-2 records are preset for itself (90, 91, 92) and for its partner (93, 94, 95).
// Channel 1 is ticked but never edited, so its gain-0 record must not change.
TEST_P(DaqChannelDialog, OkSendsGainAndDacValuesWithThePartnersOwn) {
    open();
    setDacOnBoard(3, 2, {90, 91, 92});
    setDacOnBoard(3, 2, {93, 94, 95}, true);
    const std::vector<int> ch1Before = dacOnBoard(1, 0);
    openChannels([&](QDialog& d) {
        tick(d, {1, 3, 9});
        select(d, 3);
        auto& partner = control<QFrame>(d, "pnlExtInfo");
        EXPECT_FALSE(partner.isHidden());
        EXPECT_EQ(control<QLabel>(d, "lblChNo").text(), "[CH #3]");
        // Channel 3's partner is shown as channel 11, eight above it, in line with the pairing of
        // 0..7 with 8..15.
        EXPECT_EQ(control<QLabel>(d, "lblChNo2").text(), "[CH #11]");
        choose(d, "cmbGain", 2);
        EXPECT_EQ(text(d, "txtOffsetGnd"), "91");
        EXPECT_EQ(text(d, "txtOffsetSen"), "92");
        EXPECT_EQ(text(d, "txtReference"), "90");
        EXPECT_EQ(text(d, "txtOffsetSen2"), "95");
        type(d, "txtOffsetGnd", "17");
        // Only the low 8 bits are kept: 300 - 256 = 44.
        type(d, "txtOffsetSen", "300"); // low 8 bits: 44
        type(d, "txtReference", "abc"); // not a number: 0
        type(d, "txtOffsetGnd2", "7");
        // Moving to channel 9 hides the partner panel but keeps the edits made for channel 3,
        // which Ok then sends: 0, 17, 44 for channel 3, and 93, 7, 95 for its partner.
        select(d, 9);
        EXPECT_TRUE(partner.isHidden()) << "channel 9 has no partner";
        return closeWith(d, "btnOk");
    });
    expectNoMessages();
    EXPECT_EQ(registered(), (std::vector<int>{1, 3, 9}));
    EXPECT_EQ(gainOnBoard(3), 2);
    EXPECT_EQ(gainOnBoard(1), 0);
    EXPECT_EQ(dacOnBoard(3, 2), (std::vector<int>{0, 17, 44}));
    EXPECT_EQ(dacOnBoard(3, 2, true), (std::vector<int>{93, 7, 95}));
    EXPECT_EQ(dacOnBoard(1, 0), ch1Before);
}

TEST_P(DsaChannelDialog, OkSendsGainAndAmplifierSettingsAndTheBoardWideExcitation) {
    open();
    // Channel 3's CurrentOnOff is written and applied on the board first, so the dialog opens with
    // the excitation values the board reports.
    dsa::TQlChannelProp on = propOnBoard(3);
    on.CurrentOnOff = 0;
    ASSERT_TRUE(QlSyncSetChannelPropDsa(board(), 3, on));
    ASSERT_TRUE(QlSyncUpdateParams(board(), QlUpdate::AiChannelProps));
    openChannels([&](QDialog& d) {
        EXPECT_FALSE(control<QFrame>(d, "pnlAIProp").isHidden()) << "the last board is packed";
        tick(d, {1, 3, 5});
        select(d, 3);
        EXPECT_FALSE(control<QFrame>(d, "pnlAiAmpProp").isHidden());
        EXPECT_EQ(control<QLabel>(d, "lblChNo").text(), "[CH #3]");
        EXPECT_EQ(control<QComboBox>(d, "cmbIcpCh").currentIndex(), 0);
        EXPECT_EQ(text(d, "edIcpStatusCh"), "0x0001") << "current flows";
        choose(d, "cmbGain", 4);
        choose(d, "cmbAcFreqCh", 2);
        choose(d, "cmbGainCh", 3);
        choose(d, "cmbSingleCh", 1);
        // This copies the amplifier choices made so far (AC frequency 2, amplifier gain 3,
        // single-ended 1) to every channel. The gain choice that follows then changes channel 3
        // alone, which is why channel 5 ends with gain 3 and channel 3 with 1.
        control<QPushButton>(d, "btSelAllAiAmpCh").click();
        choose(d, "cmbGainCh", 1); // channel 3 only
        choose(d, "cmbIcpControlCh", 1);
        // The excitation choice is written into every row of the window's table. Only the ticked
        // channels 1, 3 and 5 send it to the board, so channel 2 stays at 0.
        for (const auto& e : window->ChannelTables.AIDsa) {
            EXPECT_EQ(e.ICPControl, 1);
        }
        return closeWith(d, "btnOk");
    });
    expectNoMessages();
    EXPECT_EQ(registered(), (std::vector<int>{1, 3, 5}));
    const dsa::TQlChannelProp p3 = propOnBoard(3);
    EXPECT_EQ(p3.GainMode, 4);
    EXPECT_EQ(p3.AcCoupling, 2);
    EXPECT_EQ(p3.AmpGain, 1);
    EXPECT_EQ(p3.CurrentOnOff, 0);
    EXPECT_EQ(p3.SingleEnded, 1);
    const dsa::TQlChannelProp p5 = propOnBoard(5);
    EXPECT_EQ(p5.GainMode, 0) << "\"Set All Channels\" leaves the gain";
    EXPECT_EQ(p5.AcCoupling, 2);
    EXPECT_EQ(p5.AmpGain, 3);
    EXPECT_EQ(p5.CurrentOnOff, 0);
    EXPECT_EQ(p5.SingleEnded, 1);
    for (uint32_t ch : {1u, 3u, 5u}) {
        EXPECT_EQ(icpOnBoard(ch).ICPControl, 1) << "channel " << ch;
    }
    EXPECT_EQ(icpOnBoard(2).ICPControl, 0) << "unticked channels are not sent";
}

// Row 1 of the card list makes board 1 (eight plain inputs, no amplifiers) the sync group. Its
// channel is registered with gain 3 and no error message appears.
TEST_P(DsaChannelDialog, AChannelWithoutAmplifierIsRegisteredWithItsGainOnly) {
    open();
    window->lstCardList->setCurrentRow(1);
    ASSERT_EQ(window->SyncBoardNo, 1);
    openChannels([&](QDialog& d) {
        EXPECT_EQ(aiList(d).count(), 8);
        select(d, 0);
        EXPECT_TRUE(control<QFrame>(d, "pnlAiAmpProp").isHidden());
        choose(d, "cmbGain", 3);
        tick(d, {0});
        return closeWith(d, "btnOk");
    });
    // The library refuses an excitation record for such a channel.
    expectNoMessages();
    EXPECT_EQ(registered(), (std::vector<int>{0}));
    EXPECT_EQ(gainOnBoard(0), 3);
}

TEST_P(DsaChannelDialog, TheLastBoardOfTheListDecidesWhetherTheGainPanelShows) {
    // The third board is unpacked and comes last in the list, so the dynamic-signal gain panel is
    // hidden. The amplifier panel still shows for board 0's channel 3.
    sim.writeConfig(kChannelBoards + "[board]\nmodel = 0x2110\nseq_no = 3\nai = 4\npacked = 0\n");
    open();
    openChannels([&](QDialog& d) {
        EXPECT_TRUE(control<QFrame>(d, "pnlAIProp").isHidden());
        select(d, 3);
        EXPECT_EQ(control<QLabel>(d, "lblChNo").text(), "[CH #0]")
            << "a hidden panel is not updated";
        EXPECT_FALSE(control<QFrame>(d, "pnlAiAmpProp").isHidden())
            << "the amplifier panel still follows";
        return closeWith(d, "btnCancel");
    });
    expectNoMessages();
}

// The ChannelDialog tests run once for each program. The two subclasses run only for the program
// that their panels exist in.
QL_BOTH_PROGRAMS(ChannelDialog);
INSTANTIATE_TEST_SUITE_P(Daq, DaqChannelDialog, ::testing::Values(Program::Daq), programName);
INSTANTIATE_TEST_SUITE_P(Dsa, DsaChannelDialog, ::testing::Values(Program::Dsa), programName);
