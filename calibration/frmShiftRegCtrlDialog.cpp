/*
 * Edits and applies the analog front-end settings of a dynamic-signal board, held in a
 * TShiftRegRec. ReadShiftRegState fills the record from library parameters, and
 * ValidateShiftRegRec resets fields that fall outside the combo ranges. ShowData loads the record
 * into the controls. Apply runs ReadControls and then SetShiftRegVal, which writes each channel's
 * properties through the library and logs four words packed by ShiftRegWords. kSettings drives the
 * per-channel combos, the all-channel combos and the record fields through member pointers, so
 * their order is shared. Every library result passes through the check callback.
 */
#include "calibration/frmShiftRegCtrlDialog.h"

#include "acquisition/BitsToText.h"
#include "board/BoardLibrary.h"
#include "board/LibraryHandles.h"
#include "board/ModelBits.h"
#include "board/ParamIds.h"
#include "board/RegisterAccess.h"
#include "board/Registers.h"
#include "platform/Convert.h"
#include "platform/WindowKeys.h"
#include "platform/WindowKit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <initializer_list>

namespace {

using Rec = dsa::TShiftRegRec;
using Channel = Rec::TChannelVal;

// The five channel settings the dialog edits, in combo order, with their items.
struct Setting {
    const char* name;   // control name pattern, "%1" the channel
    const char* label;  // the channel panel's label
    const char* button; // the " All the Channels " button
    // A member pointer lets one loop read, write and range-check all five settings. The item count
    // gives each field's valid range.
    int16_t Channel::*field;
    std::initializer_list<const char*> items;
};
// This order must match kAllNames, kAllButtons and the row order inside each channel panel.
const Setting kSettings[] = {
    {"cmbAcFreqCh",
     "AC Coupling : ",
     "Ac Coupling",
     &Channel::AcFreq,
     {"3.4 Hz", "0.15 Hz", "DC Coupling"}},
    {"cmbGainCh", "Gain : ", "Gain", &Channel::AmpGainIdx, {"1", "5", "20", "100"}},
    {"cmbIcpCh", "ICP ON/OFF : ", "ICP ON/OFF", &Channel::IcpOnOff, {"ON", "OFF"}},
    {"cmbSingleCh",
     "Single/Differential : ",
     "Single/Differential",
     &Channel::SingleDiff,
     {"Differential", "Single Ended"}},
    {"cmbIcpControlCh", "4/8mV : ", "4/8mV", &Channel::IcpLevel, {"4mV", "8mV"}},
};
const char* const kAllNames[] = {"cmbAcFreqAll", "cmbGainAll", "cmbIcpAll", "cmbSingleAll",
                                 "cmbIcpControlAll"};
const char* const kAllButtons[] = {"btAllAcFreq", "btAllGain", "btAllIcp", "btAllSingle",
                                   "btAllIcpControl"};
const char* const kDioCaptions[] = {"DC-C00 (DIO0)", "DC-C01 (DIO1)", "DC-C02 (DIO2)",
                                    "DC-C10 (DIO3)", "DC-C11 (DIO4)", "DC-C12 (DIO5)"};
const char* const kEtcCaptions[] = {"EXT_CLK_DIR",   "DIV_EXT_CLK1_DIR", "DIV_EXT_CLK2_DIR",
                                    "CAN0_AB",       "CAN1_AB",          "CAN_REN",
                                    "DIO_DIR(input)"};
// The header words the " Etc. Information " boxes show, in caption order.
int16_t Rec::*const kEtcFields[] = {
    &Rec::IsExtClkOutput,  &Rec::IsExtClk1Output, &Rec::IsExtClk2Output, nullptr, nullptr,
    &Rec::IsCanRecvEnable, &Rec::IsDioInput};

QComboBox* list(const QString& name, std::initializer_list<const char*> items) {
    auto* c = new QComboBox;
    c->setObjectName(name);
    for (const char* text : items)
        c->addItem(QString::fromLatin1(text));
    c->setCurrentIndex(0);
    return c;
}

// Gain index g of channels 2 to 7 travels with 1 and 2 exchanged.
uint16_t exchanged(int16_t g) {
    // 1 and 2 swap, while 0 and 3 pass through; e.g. gain "5" (index 1) packs as 2. Channels 0 and
    // 1, packed in word 1, are not exchanged.
    return g == 1 ? 2 : g == 2 ? 1 : uint16_t(g);
}

// The value is shifted without masking; ValidateShiftRegRec keeps combo fields within their item
// counts, e.g. AmpGainIdx at most 3, which fits two bits.
uint16_t at(int value, int bit) {
    return uint16_t(value << bit);
}

} // namespace

// Word 0 holds the header flags: bit 0 ExtClk2, bit 2 ExtClk1, bit 3 ExtClk, bits 4 and 5 CAN
// listen-only, bit 6 CAN receive, bit 7 DIO input, bits 8 and 9 over-sampling, and bits 10 to 15
// the DIO0 to DIO5 coupling. E.g. IsDioInput 1 with OverSample 2 gives 0x0280. Words 1 to 3
// scatter the channel fields in a fixed, non-channel order: channel 1's AcFreq sits in word 1 bits
// 0 and 1, and the rest of channel 1 in bits 12 to 15. IcpLevel and IcpState are not packed.
std::array<uint16_t, 4> ShiftRegWords(const Rec& r) {
    const auto& c = r.AnalogAndDioVal;
    uint16_t w0 = at(r.IsExtClk2Output, 0) | at(r.IsExtClk1Output, 2) | at(r.IsExtClkOutput, 3) |
                  at(r.IsCanListenOnly[0], 4) | at(r.IsCanListenOnly[1], 5) |
                  at(r.IsCanRecvEnable, 6) | at(r.IsDioInput, 7) | at(r.OverSample, 8);
    for (int n = 0; n < 6; ++n)
        w0 |= at(c[n].AcDcDio, 10 + n);
    const uint16_t w1 = at(c[1].AcFreq, 0) | at(c[0].AmpGainIdx, 2) | at(c[0].IcpOnOff, 4) |
                        at(c[0].SingleDiff, 5) | at(c[0].AcFreq, 6) | at(c[2].IcpOnOff, 8) |
                        at(c[2].SingleDiff, 9) | at(c[2].AcFreq, 10) | at(c[1].AmpGainIdx, 12) |
                        at(c[1].IcpOnOff, 14) | at(c[1].SingleDiff, 15);
    const uint16_t w2 = at(exchanged(c[3].AmpGainIdx), 0) | at(c[3].IcpOnOff, 2) |
                        at(c[3].SingleDiff, 3) | at(c[3].AcFreq, 4) |
                        at(exchanged(c[2].AmpGainIdx), 6) | at(c[5].AcFreq, 8) |
                        at(exchanged(c[4].AmpGainIdx), 10) | at(c[4].IcpOnOff, 12) |
                        at(c[4].SingleDiff, 13) | at(c[4].AcFreq, 14);
    const uint16_t w3 = at(c[6].IcpOnOff, 0) | at(c[6].SingleDiff, 1) | at(c[6].AcFreq, 2) |
                        at(exchanged(c[5].AmpGainIdx), 4) | at(c[5].IcpOnOff, 6) |
                        at(c[5].SingleDiff, 7) | at(exchanged(c[7].AmpGainIdx), 8) |
                        at(c[7].IcpOnOff, 10) | at(c[7].SingleDiff, 11) | at(c[7].AcFreq, 12) |
                        at(exchanged(c[6].AmpGainIdx), 14);
    return {w0, w1, w2, w3};
}

bool HasShiftRegister(uint32_t modelNo, bool supportCtrAdj) {
    // True only when counter adjustment is supported and the model counts as a main
    // counter-adjustment model for the dynamic-signal program.
    return supportCtrAdj && IsMainCntAdjModel(Program::Dsa, modelNo);
}

void ReadShiftRegState(uint32_t board, uint32_t channels, Rec& rec,
                       const std::function<void(bool)>& check) {
    // Flag parameters: only the low byte is the flag.
    const auto flag = [&](uint32_t id) {
        uint32_t v = 0;
        check(QlGetParam(board, id, &v));
        // E.g. a value of 0x100 reads as 0, and 0x01 reads as 1.
        return int16_t((v & 0xFF) != 0);
    };
    // No parameter is read for this word, so it is always 0 after a read.
    rec.IsExtClkOutput = 0;
    rec.IsExtClk1Output = flag(QlParam::ClkOut0Enable);
    rec.IsExtClk2Output = flag(QlParam::ClkOut1Enable);
    rec.IsCanRecvEnable = 0;
    rec.IsCanListenOnly[0] = rec.IsCanListenOnly[1] = 0;
    // A board without CAN leaves the CAN words at 0.
    if (QlOpenCAN(board)) {
        const CanPortHandle can(board);
        rec.IsCanRecvEnable = 1;
        for (uint32_t port = 0; port < 2; ++port) {
            TQlBoardCanProp prop{};
            if (QlGetPropCAN(board, port, &prop)) rec.IsCanListenOnly[port] = prop.ListenOnly;
        }
    }
    // The record stores the inverse of the DioOutput flag.
    rec.IsDioInput = int16_t(!flag(QlParam::DioOutput));
    // The register value is shifted but not masked. ShowData shows any value outside the combo as
    // "N/A(default)".
    rec.OverSample = int16_t(
        RegisterValue(Program::Dsa, board, OverSampleRegister::Bar, OverSampleRegister::Address) >>
        OverSampleRegister::Shift);
    // Channels at or beyond the board's count keep whatever the record already held.
    for (uint32_t i = 0; i < channels && i < 8; ++i) {
        dsa::TQlChannelProp prop{};
        check(QlGetChannelPropDsa(board, i, &prop));
        Channel& c = rec.AnalogAndDioVal[i];
        c.AcFreq = int16_t(prop.AcCoupling);
        c.AmpGainIdx = int16_t(prop.AmpGain);
        c.IcpOnOff = prop.CurrentOnOff;
        c.SingleDiff = prop.SingleEnded;
        dsa::TQlChannelPropICP icp{};
        check(QlGetAIChannelPropICP(board, i, &icp));
        c.IcpLevel = int16_t(icp.ICPControl);
        c.IcpState = int16_t(icp.IcpStatus);
    }
}

void ValidateShiftRegRec(Rec& rec) {
    for (Channel& c : rec.AnalogAndDioVal) {
        for (const Setting& s : kSettings)
            if (c.*s.field < 0 || c.*s.field >= int(s.items.size())) c.*s.field = 0;
        if (c.AcDcDio < 0 || c.AcDcDio > 1) c.AcDcDio = 0;
    }
}

TfrmShiftRegCtrlDlg::TfrmShiftRegCtrlDlg(std::function<void(bool)> check,
                                         std::function<void(const QString&)> log, QWidget* parent)
    : QDialog(parent), FCheck(std::move(check)), FLog(std::move(log)) {
    setObjectName(QStringLiteral("frmShiftRegCtrlDlg"));
    setWindowTitle(QStringLiteral("Control Shift Register"));
    // The settings scroll where the screen is too small; the buttons stay in view below them.
    auto* body = new QWidget;
    auto* content = new QVBoxLayout(body);
    content->setContentsMargins(0, 0, 0, 0);

    auto* dio = named<QGroupBox>("grpAcDcDio", QStringLiteral(" AC/DC Coupling Selection Of DIO "));
    auto* dioLayout = new QHBoxLayout(dio);
    for (int n = 0; n < 6; ++n) {
        chkAcDcDio[size_t(n)] = new QCheckBox(QString::fromLatin1(kDioCaptions[n]));
        chkAcDcDio[size_t(n)]->setObjectName(QStringLiteral("chkAcDcDio%1").arg(n));
        dioLayout->addWidget(chkAcDcDio[size_t(n)]);
    }
    content->addWidget(dio);

    auto* analog = named<QGroupBox>("grpAnalog", QStringLiteral(" Setup Analog "));
    auto* grid = new QGridLayout(analog);
    // Eight channel panels fill two rows of four; the all-channels box goes in row 2, across all
    // four columns.
    for (int ch = 0; ch < 8; ++ch) {
        auto* panel = new QGroupBox(QStringLiteral(" Channel %1 ").arg(ch));
        auto* rows = new QGridLayout(panel);
        for (size_t k = 0; k < 5; ++k) {
            const Setting& s = kSettings[k];
            cmbChannel[size_t(ch)][k] =
                list(QString::fromLatin1(s.name) + QString::number(ch), s.items);
            rows->addWidget(new QLabel(QString::fromLatin1(s.label)), int(k), 0);
            rows->addWidget(cmbChannel[size_t(ch)][k], int(k), 1);
        }
        edIcpStatus[size_t(ch)] = new QLineEdit;
        edIcpStatus[size_t(ch)]->setObjectName(QStringLiteral("edIcpStatusCh%1").arg(ch));
        edIcpStatus[size_t(ch)]->setReadOnly(true);
        rows->addWidget(edIcpStatus[size_t(ch)], 5, 0, 1, 2);
        grid->addWidget(panel, ch / 4, ch % 4);
    }
    auto* all = named<QGroupBox>("grpAllChannels", QStringLiteral(" All the Channels "));
    auto* allRows = new QGridLayout(all);
    for (size_t k = 0; k < 5; ++k) {
        cmbAll[k] = list(QString::fromLatin1(kAllNames[k]), kSettings[k].items);
        btAll[k] = named<QPushButton>(kAllButtons[k], QString::fromLatin1(kSettings[k].button));
        allRows->addWidget(cmbAll[k], 0, int(k));
        allRows->addWidget(btAll[k], 1, int(k));
        // k is captured by value, so each button copies its own setting.
        onSignal(this, btAll[k], &QPushButton::clicked, [this, k] { SetAllChannels(int(k)); });
    }
    btIcpStatus = named<QPushButton>("btIcpStatus", QStringLiteral("ICP Status"));
    allRows->addWidget(btIcpStatus, 1, 5);
    grid->addWidget(all, 2, 0, 1, 4);
    content->addWidget(analog);

    auto* bottom = new QHBoxLayout;
    grpEtcInfo = named<QGroupBox>("grpEtcInfo", QStringLiteral(" Etc. Information "));
    // The box is for display only: ReadControls never reads these boxes or cmbOverSample, so Apply
    // leaves those record words as they were.
    grpEtcInfo->setEnabled(false);
    auto* etc = new QGridLayout(grpEtcInfo);
    for (size_t k = 0; k < chkEtcInfo.size(); ++k) {
        chkEtcInfo[k] = new QCheckBox(QString::fromLatin1(kEtcCaptions[k]));
        etc->addWidget(chkEtcInfo[k], int(k) / 4, int(k) % 4);
    }
    etc->addWidget(new QLabel(QStringLiteral("Over-Sampling Ratio : ")), 2, 0, 1, 2);
    cmbOverSample = list(QStringLiteral("cmbOverSample"),
                         {"128 x (~50KHz)", "64 x  (~100KHz)", "64 x  (~192HHz)", "N/A(default)"});
    etc->addWidget(cmbOverSample, 2, 2, 1, 2);
    bottom->addWidget(grpEtcInfo);
    Memo1 = named<QPlainTextEdit>("Memo1");
    Memo1->setReadOnly(true);
    Memo1->setMaximumHeight(110);
    bottom->addWidget(Memo1, 1);
    content->addLayout(bottom);
    auto* buttons = new QHBoxLayout;
    btnOk = named<QPushButton>("btnOk", QStringLiteral("&Ok"));
    btnOk->setDefault(true);
    btnApply = named<QPushButton>("btnApply", QStringLiteral("&Apply"));
    btnCancel = named<QPushButton>("btnCancel", QStringLiteral("&Cancel"));
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnApply);
    buttons->addWidget(btnCancel);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(scrollingBody(body));
    outer->addLayout(buttons);
    fitToScreen(this);

    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    onSignal(this, btnApply, &QPushButton::clicked, [this] { btnApplyClick(); });
    onSignal(this, btIcpStatus, &QPushButton::clicked, [this] { btIcpStatusClick(); });
    setWindowKeys(this);
}

void TfrmShiftRegCtrlDlg::ShowData(uint32_t modelNo) {
    const Rec& r = FTempShiftRegData;
    for (size_t k = 0; k < chkEtcInfo.size(); ++k) {
        int16_t v = 0;
        if (kEtcFields[k])
            v = r.*kEtcFields[k];
        else
            v = r.IsCanListenOnly[k - 3];
        chkEtcInfo[k]->setChecked(v != 0);
    }
    // An over-sampling value outside the items selects the last one, e.g. 5 shows "N/A(default)".
    cmbOverSample->setCurrentIndex(r.OverSample >= 0 && r.OverSample < cmbOverSample->count()
                                       ? r.OverSample
                                       : cmbOverSample->count() - 1);
    for (size_t ch = 0; ch < 8; ++ch) {
        const Channel& c = r.AnalogAndDioVal[ch];
        for (size_t k = 0; k < 5; ++k)
            cmbChannel[ch][k]->setCurrentIndex(c.*kSettings[k].field);
        edIcpStatus[ch]->setText(QStringLiteral("0x") + IntToHex(uint16_t(c.IcpState), 4));
        if (ch < 6) chkAcDcDio[ch]->setChecked(c.AcDcDio != 0);
    }
    for (size_t k = 0; k < 5; ++k)
        cmbAll[k]->setCurrentIndex(r.AnalogAndDioVal[0].*kSettings[k].field);
    // Boards with bit 15 have channels 0 to 3 and no DIO 4 and 5.
    const bool narrow = HasFourPins(modelNo);
    // Channels 4 to 7 are only disabled: their values stay in the record and are still packed and
    // applied.
    for (size_t ch = 4; ch < 8; ++ch) {
        for (QComboBox* c : cmbChannel[ch])
            c->setEnabled(!narrow);
        edIcpStatus[ch]->setEnabled(!narrow);
    }
    chkAcDcDio[4]->setEnabled(!narrow);
    chkAcDcDio[5]->setEnabled(!narrow);
    grpEtcInfo->setVisible(!narrow);
}

// Reads only the five combo settings and the DIO coupling of channels 0 to 5. Disabled combos are
// read as well, and IcpState and the header words are left untouched.
void TfrmShiftRegCtrlDlg::ReadControls() {
    for (size_t ch = 0; ch < 8; ++ch) {
        Channel& c = FTempShiftRegData.AnalogAndDioVal[ch];
        for (size_t k = 0; k < 5; ++k)
            c.*kSettings[k].field = int16_t(std::max(cmbChannel[ch][k]->currentIndex(), 0));
        if (ch < 6) c.AcDcDio = chkAcDcDio[ch]->isChecked();
    }
}

// Each channel up to the board's count, at most eight, is a read-modify-write, so property fields
// the dialog does not edit keep their values. The packed words are computed from all eight
// channels whatever the count, and are only logged, not sent.
void TfrmShiftRegCtrlDlg::SetShiftRegVal(const Rec& rec) {
    const std::array<uint16_t, 4> words = ShiftRegWords(rec);
    // A zero or negative count skips the channel loop; the words are still logged.
    const int32_t channels = QlGetMaxChannelCount(FCurBoardNo);
    for (int32_t i = 0; i < channels && i < 8; ++i) {
        const Channel& c = rec.AnalogAndDioVal[i];
        const auto ch = uint32_t(i);
        dsa::TQlChannelProp prop{};
        FCheck(QlGetChannelPropDsa(FCurBoardNo, ch, &prop));
        prop.AcCoupling = uint16_t(c.AcFreq);
        prop.AmpGain = uint16_t(c.AmpGainIdx);
        prop.CurrentOnOff = uint8_t(c.IcpOnOff);
        prop.SingleEnded = uint8_t(c.SingleDiff);
        FCheck(QlSetChannelPropDsa(FCurBoardNo, ch, prop));
        dsa::TQlChannelPropICP icp{};
        FCheck(QlGetAIChannelPropICP(FCurBoardNo, ch, &icp));
        icp.ICPControl = uint16_t(c.IcpLevel);
        FCheck(QlSetAIChannelPropICP(FCurBoardNo, ch, &icp));
    }
    for (int k = 0; k < 4; ++k) {
        const QString word = IntToHex(words[size_t(k)], 4);
        // The log gets each word as four hex digits, e.g. "SHIFT DATA : [0][0280]". The memo line
        // also adds the 16 bits as text.
        if (FLog) FLog(QStringLiteral("SHIFT DATA : [%1][%2]").arg(k).arg(word));
        Memo1->appendPlainText(QStringLiteral("SHIFT DATA : [%1][%2] [ %3]")
                                   .arg(k)
                                   .arg(word, BitsToText(words[size_t(k)], 16, 4)));
    }
}

void TfrmShiftRegCtrlDlg::btnApplyClick() {
    ReadControls();
    // Cleared first so the memo shows only the words from the latest Apply.
    Memo1->clear();
    SetShiftRegVal(FTempShiftRegData);
}

void TfrmShiftRegCtrlDlg::btIcpStatusClick() {
    // Only the channels the board has: asking for others fails.
    const auto channels = uint32_t(std::max(QlGetMaxChannelCount(FCurBoardNo), 0));
    for (uint32_t ch = 0; ch < 8 && ch < channels; ++ch) {
        dsa::TQlChannelPropICP icp{};
        FCheck(QlGetAIChannelPropICP(FCurBoardNo, ch, &icp));
        FTempShiftRegData.AnalogAndDioVal[ch].IcpState = int16_t(icp.IcpStatus);
        edIcpStatus[ch]->setText(QStringLiteral("0x") + IntToHex(icp.IcpStatus, 4));
    }
}

// Copies the all-channel selection into the same setting of every channel's combo, including
// disabled channels 4 to 7. The record changes only on the next ReadControls.
void TfrmShiftRegCtrlDlg::SetAllChannels(int kind) {
    for (auto& channel : cmbChannel)
        channel[size_t(kind)]->setCurrentIndex(cmbAll[size_t(kind)]->currentIndex());
}
