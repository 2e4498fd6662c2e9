// The acquisition configuration of the main window: the edits it is read from and what the
// configured group shows (its rate, the pages, each channel's correction).

#include "main/fMain.h"

#include "acquisition/GroupConfig.h"
#include "board/BoardLibrary.h"
#include "board/ParamIds.h"
#include "platform/Convert.h"
#include "platform/Dialogs.h"
#include "platform/LogView.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>

#include <bit>
#include <chrono>
#include <climits>
#include <optional>

namespace {

// Reads a typed float as the user's locale or the C locale writes it.
std::optional<float> toFloat(const QString& text) {
    // The text is trimmed, then read with the user's locale; text that locale rejects gets a
    // second try with the C locale, and text both reject gives no value.
    bool ok = false;
    float v = QLocale().toFloat(text.trimmed(), &ok);
    if (!ok) v = QLocale::c().toFloat(text.trimmed(), &ok);
    if (!ok) return std::nullopt;
    return v;
}

} // namespace

void TfrmMain::btnConfigClick() {
    // The timer starts before any parsing, so the time shown at the end covers the whole click,
    // dialogs included.
    const auto started = std::chrono::steady_clock::now();
    const auto rate = toFloat(txtSamplingRate->text());
    // INT32_MIN marks an entry that could not be read, so a typed value of exactly that number is
    // refused too.
    const int32_t scanSize = StrToIntDef(txtScanSize->text(), INT32_MIN);
    // Without a timeout edit, the timeout is always 600000.
    const int32_t timeOut = edTimeOut ? StrToIntDef(edTimeOut->text(), INT32_MIN) : 600000;
    // If any of the three entries is unreadable, the click ends here, before any setting reaches
    // the board.
    if (!rate || scanSize == INT32_MIN || timeOut == INT32_MIN) {
        dialogs().showMessage(this, QStringLiteral("Convertion Error"));
        return;
    }
    // The dynamic-signal program copies the typed rate into the wanted-rate edit, so the
    // possible-rate check starts from it.
    if (isDsa()) edWantedSr->setText(txtSamplingRate->text());
    TGroupSettings settings;
    settings.rate = *rate;
    settings.scanSize = scanSize;
    settings.timeOut = timeOut;
    settings.dmaBlocks = uint32_t(StrToIntDef(edDmaBlockCount->text(), 32));
    // Without that edit, the skip count keeps the value TGroupSettings starts with.
    if (edNoOfAISkip) settings.aiSkipBlocks = StrToIntDef(edNoOfAISkip->text(), 10);
    settings.forceMaster = SetForceMaster;
    // With no board selected, SelectedModelNo keeps its earlier value.
    if (!isDsa())
        if (const TBoardInfo* info = SelectedBoardInfo()) SelectedModelNo = info->SpecInfo.ModelNo;
    settings.modelNo = SelectedModelNo;
    // A non-empty error is shown and nothing is configured, so FAcq and the pages keep the last
    // configuration.
    if (const QString error = GroupSettingsError(FProgram, settings, SyncBoardNo); !error.isEmpty())
        return dialogs().showMessage(this, error);

    // Check throws BoardError when a failing call has a reported reason, so such a failure leaves
    // this method before FAcq is replaced.
    TGroupConfig config = ConfigureGroup(FProgram, SyncBoardNo, settings, ChannelTables,
                                         [this](bool success) { Check(success); });
    FAcq = std::move(config.context);
    if (config.timerSourceMissing)
        dialogs().showMessage(this, QStringLiteral("Timer source not Assigned"));
    // The pages take the counter channels the configuration returned instead of asking the library
    // again.
    SetUpPages(config.counterChannels);
    lblSetSampleRate->setText(RateText(config.rate));
    if (isDsa()) {
        lblPossibleSr->setText(lblSetSampleRate->text());
        for (const QString& line : config.memo)
            Memo1->appendPlainText(line);
        Memo1->scrollToEnd();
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
    // The float's bit pattern travels in the 32-bit parameter unchanged.
    Check(QlSyncSetParam(group, QlParam::SampleRateFloat, std::bit_cast<uint32_t>(*rate)));
    // The label shows the rate read back from the board, which may differ from the typed one.
    lblSetSampleRate->setText(
        RateText(std::bit_cast<float>(ReadParam(group, QlParam::SampleRateFloat))));
}

void TfrmMain::btCheckPossibleSrClick() {
    // The possible-rate label starts from the set rate, so an unreadable entry or a failed check
    // leaves it showing that rate.
    lblPossibleSr->setText(lblSetSampleRate->text());
    const auto wanted = toFloat(edWantedSr->text());
    if (!wanted) return dialogs().showMessage(this, QStringLiteral("Convertion Error"));
    uint32_t possible = 0;
    // The library writes the nearest possible rate into possible as float bits.
    Check(QlSampleRateCheck(uint32_t(SyncBoardNo), std::bit_cast<uint32_t>(*wanted), &possible));
    lblPossibleSr->setText(RateText(std::bit_cast<float>(possible)));
}
