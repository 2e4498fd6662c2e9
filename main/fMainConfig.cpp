// The acquisition configuration of the main window: rate, scan size and buffers of the
// group, the counter columns, frequency meters and pages, and the group configuration.

#include "main/fMain.h"

#include "board/BoardLibrary.h"
#include "board/ModelBits.h"
#include "board/ParamIds.h"
#include "platform/Convert.h"
#include "platform/Dialogs.h"
#include "platform/LogView.h"
#include "platform/NumberFormat.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>

#include <bit>
#include <charconv>
#include <chrono>
#include <cmath>
#include <optional>
#include <vector>

namespace {

const QString kRateFormat = QStringLiteral("0.##########");

// Reads a typed float as the user's locale or the C locale writes it.
std::optional<float> toFloat(const QString& text) {
    bool ok = false;
    float v = QLocale().toFloat(text.trimmed(), &ok);
    if (!ok) v = QLocale::c().toFloat(text.trimmed(), &ok);
    if (!ok) return std::nullopt;
    return v;
}

// The decimal a single-precision value was typed as: its shortest exact form, so that 0.1
// counts one decimal and not the ten its binary approximation would show.
double typedValue(float v) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, v).ptr;
    double d = 0;
    std::from_chars(text, end, d);
    return d;
}

// Power of ten that makes the rate whole, from the decimals the rate is written with.
int32_t rateDivisor(float rate) {
    const QString text = formatFloatPattern(kRateFormat, typedValue(rate));
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    int32_t divisor = 1;
    if (point >= 0)
        for (qsizetype i = point + 1; i < text.size(); ++i)
            divisor *= 10;
    return divisor;
}

constexpr uint32_t kDaqGain5V = 0x39200140;  // 5 / 32767 as a single
constexpr uint32_t kDaqGain10V = 0x39A00140; // 10 / 32767 as a single

} // namespace

void TfrmMain::btnConfigClick() {
    const auto started = std::chrono::steady_clock::now();
    const auto rate = toFloat(txtSamplingRate->text());
    const int32_t scanSize = StrToIntDef(txtScanSize->text(), INT32_MIN);
    const int32_t timeOut = edTimeOut ? StrToIntDef(edTimeOut->text(), INT32_MIN) : 600000;
    if (!rate || scanSize == INT32_MIN || timeOut == INT32_MIN) {
        dialogs().showMessage(this, QStringLiteral("Convertion Error"));
        return;
    }
    const uint32_t rateBits = std::bit_cast<uint32_t>(*rate);
    const int32_t divisor = rateDivisor(*rate);
    const double numerator = std::round(typedValue(*rate) * divisor);
    if (isDsa()) edWantedSr->setText(txtSamplingRate->text());

    const bool rateBad = isDsa() ? int32_t(rateBits) < 1 : numerator < 1;
    if (rateBad) return dialogs().showMessage(this, QStringLiteral("Error Sampling rate"));
    if (scanSize <= 0) return dialogs().showMessage(this, QStringLiteral("Error ScanSize"));
    if (SyncBoardNo < 0)
        return dialogs().showMessage(this, QStringLiteral("Error Master board not Defined"));
    if (!isDsa() && numerator > INT32_MAX)
        return dialogs().showMessage(this, QStringLiteral("Error Sampling rate"));

    const auto group = uint32_t(SyncBoardNo);
    FAcq.FChannelCountAI = std::max(QlSyncGetChannelCount(group), 0);
    FAcq.FChannelCountCTR = std::max(QlSyncGetChannelCountCTR(group), 0);
    FAcq.FChannelCountDI = std::max(QlSyncGetChannelCountDI(group), 0);
    const auto nAI = size_t(FAcq.FChannelCountAI);
    FAcq.FCorrGain.assign(nAI, 0);
    FAcq.FCorrOffset.assign(nAI, 0);
    if (isDsa()) {
        FAcq.FCorrRange.assign(nAI, 0);
        FAcq.FCorrPacked.assign(nAI, false);
    }

    // Counter columns: each counter, and its sub-counter once more when it delivers one. The
    // channel number of each counter index is asked for once, here, for the pages as well.
    FAcq.FActiveChannelsCNT = 0;
    FAcq.FCNTDataVec.clear();
    std::vector<int32_t> counterChannels(size_t(FAcq.FChannelCountCTR), -1);
    if (FAcq.FChannelCountCTR > 0) {
        for (int32_t c = 0; c < FAcq.FChannelCountCTR; ++c) {
            const int32_t ch = counterChannels[size_t(c)] =
                QlSyncGetChannelNoCTR(group, uint32_t(c));
            if (ch < 0) continue;
            ReadCounterSetup(ch, true);
            FAcq.FCNTDataVec.push_back(ch);
            if (ChannelTables.counterSelectSubCTR(FProgram, size_t(ch)))
                FAcq.FCNTDataVec.push_back(ch);
        }
        FAcq.FActiveChannelsCNT = int32_t(FAcq.FCNTDataVec.size());
    }

    const auto blocks = uint32_t(StrToIntDef(edDmaBlockCount->text(), 32));
    if (isDsa()) {
        Check(QlSyncSetParam(group, QlParam::SampleRateFloat, rateBits));
        Check(QlSyncSetParam(group, QlParam::ScanSize, uint32_t(scanSize)));
        Check(QlSyncSetParam(group, QlParam::ReadTimeout, 600000));
        Check(QlSyncSetParam(group, QlParam::DmaBlockCount, blocks));
        FAcq.FNoOfAISkip = StrToIntDef(edNoOfAISkip->text(), 10);
        Check(QlSyncSetParam(group, QlParam::AiSkipBlockCount, uint32_t(FAcq.FNoOfAISkip)));
    } else {
        Check(QlSyncSetParam(group, QlParam::SampleRateNumerator, uint32_t(numerator)));
        Check(QlSyncSetParam(group, QlParam::SampleRateDivisor, uint32_t(divisor)));
        Check(QlSyncSetParam(group, QlParam::ScanSize, uint32_t(scanSize)));
        Check(QlSyncSetParam(group, QlParam::ReadTimeout, uint32_t(timeOut)));
        Check(QlSyncSetParam(group, QlParam::DmaBlockCount, blocks));
    }

    // Frequency meters: an odd counter counting time beside an even one counting events.
    const auto columnChannel = [&counterChannels](int32_t d) { return counterChannels[size_t(d)]; };
    if (!BuildFreqMeasures(FProgram, ChannelTables, FAcq.FChannelCountCTR, columnChannel,
                           FAcq.FFreqMeasures))
        dialogs().showMessage(this, QStringLiteral("Timer source not Assigned"));
    SetUpPages(counterChannels);

    if (!isDsa()) {
        TQlBoardPciInfo pci{};
        Check(QlGetPciInfo(group, &pci));
        Check(QlSetParam(group, QlParam::ActAsMaster, (pci.Master && SetForceMaster) ? 1 : 0));
    }
    Check(QlSyncConfigure(group));

    if (isDsa()) {
        const float actual = std::bit_cast<float>(ReadParam(group, QlParam::SampleRateFloat));
        lblSetSampleRate->setText(formatFloatPattern(kRateFormat, actual));
        lblPossibleSr->setText(lblSetSampleRate->text());
        for (size_t i = 0; i < nAI; ++i) {
            const int32_t ch = QlSyncGetChannelNo(group, uint32_t(i));
            if (ch < 0) continue;
            FAcq.FCorrGain[i] = QlSyncGetChannelFactor(group, uint32_t(ch));
            FAcq.FCorrOffset[i] = QlSyncGetChannelOffset(group, uint32_t(ch));
            Memo1->appendPlainText(QString::asprintf("Gain[%.18f]", double(FAcq.FCorrGain[i])) +
                                   QStringLiteral("Offset[%1(%2)]")
                                       .arg(IntToHex(uint32_t(FAcq.FCorrOffset[i]), 8))
                                       .arg(FAcq.FCorrOffset[i]));
            dsa::TQlChannelProp prop{};
            Check(QlSyncGetChannelPropDsa(group, uint32_t(ch), &prop));
            FAcq.FCorrPacked[i] = prop.Packed != 0;
        }
        Memo1->scrollToEnd();
    } else {
        const uint32_t num = ReadParam(group, QlParam::SampleRateNumerator);
        const uint32_t div = ReadParam(group, QlParam::SampleRateDivisor);
        lblSetSampleRate->setText(formatFloatPattern(kRateFormat, div ? double(num) / div : 0.0));
        if (const TBoardInfo* info = SelectedBoardInfo()) SelectedModelNo = info->SpecInfo.ModelNo;
        const bool fiveVolt = Is0816FastModel(SelectedModelNo);
        FAcq.FCorrGain.assign(nAI, std::bit_cast<float>(fiveVolt ? kDaqGain5V : kDaqGain10V));
    }

    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
    if (isDsa()) {
        Edit1->setText(QString::number(elapsed.count()));
        // A configuration that succeeds ends the error caption.
        setWindowTitle(StartupCaption());
    }
}

void TfrmMain::txtSamplingRateKeyPress() {
    const auto rate = toFloat(txtSamplingRate->text());
    if (!rate) return dialogs().showMessage(this, QStringLiteral("Convertion Error"));
    const auto group = uint32_t(SyncBoardNo);
    Check(QlSyncSetParam(group, QlParam::SampleRateFloat, std::bit_cast<uint32_t>(*rate)));
    lblSetSampleRate->setText(formatFloatPattern(
        kRateFormat, std::bit_cast<float>(ReadParam(group, QlParam::SampleRateFloat))));
}

void TfrmMain::btCheckPossibleSrClick() {
    lblPossibleSr->setText(lblSetSampleRate->text());
    const auto wanted = toFloat(edWantedSr->text());
    if (!wanted) return dialogs().showMessage(this, QStringLiteral("Convertion Error"));
    uint32_t possible = 0;
    Check(QlSampleRateCheck(uint32_t(SyncBoardNo), std::bit_cast<uint32_t>(*wanted), &possible));
    lblPossibleSr->setText(formatFloatPattern(kRateFormat, std::bit_cast<float>(possible)));
}
