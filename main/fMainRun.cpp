// Run control of the main window: Start and Stop, the counter resets, and the hand-over of
// the reading threads' passes to the window.

#include "main/fMain.h"

#include "board/BoardLibrary.h"
#include "main/CurrPosThread.h"
#include "main/ReadThread.h"
#include "main/ReadThreadLV.h"
#include "platform/Dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QThread>
#include <QTimer>

namespace {

// Ending a thread first asks it, then waits; its last hand-overs stay queued. The field is
// empty before the thread ends.
template <class Thread> void EndThread(std::unique_ptr<Thread>& field) {
    if (auto thread = std::move(field)) {
        thread->requestInterruption();
        thread->wait();
    }
}

} // namespace

void TfrmMain::btnStartClick() {
    RefreshRunOptions();
    // The monitor watches the reading threads: it ends before any of them is replaced.
    StopThreads();
    if (!isDsa()) StartCurrPos();
    if (chkUseReadEasyEx->isChecked()) {
        FReadThreadForLV = std::make_unique<TReadThreadForLV>(*this);
        FReadLoopLV = FReadThreadForLV.get();
        FReadThreadForLV->start();
    } else {
        FReadThread = std::make_unique<TReadThread>(*this);
        FReadLoop = FReadThread.get();
        FReadThread->start();
    }
    if (isDsa()) StartCurrPos();
}

void TfrmMain::StartCurrPos() {
    if (!chkUseCurrPos->isChecked()) return;
    FCurrPosThread = std::make_unique<TCurrPosThread>(*this);
    FCurrPosThread->start();
}

void TfrmMain::StopThreads() {
    // The monitor goes first: it watches the reading threads.
    EndThread(FCurrPosThread);
    FReadLoop = nullptr;
    FReadLoopLV = nullptr;
    EndThread(FReadThread);
    EndThread(FReadThreadForLV);
    // What the ended threads handed over last is shown at once.
    ApplyPendingPass();
}

bool TfrmMain::ReadLoopStarted(bool countLV) const {
    const TAcqThread* loop = FReadLoop;
    if (loop && loop->FStarted) return true;
    const TAcqThread* lv = countLV ? FReadLoopLV.load() : nullptr;
    return lv && lv->FStarted;
}

void TfrmMain::btnStopClick() {
    btnConfig->setEnabled(true);
    btnStop->setEnabled(false);
    StopThreads();
    if (!isDsa()) Check(QlSyncStop(uint32_t(SyncBoardNo)));
}

void TfrmMain::btnResetAllCTRClick() {
    const auto group = uint32_t(SyncBoardNo);
    for (int32_t c = 0; c < FChannelCountCTR; ++c) {
        const int32_t ch = QlSyncGetChannelNoCTR(group, uint32_t(c));
        if (ch < 0) continue;
        if (!isDsa()) {
            QlSyncSetParam(group, 1362, uint32_t(ch));
        } else {
            // The reset request travels in the counter's property record.
            ChannelTables.reserveCounters(FProgram, size_t(ch) + 1);
            auto& prop = ChannelTables.CTRDsa[size_t(ch)].PropCTR;
            prop.Reserved0 = 1;
            QlSyncSetChannelPropCTRDsa(group, uint32_t(ch), prop);
        }
    }
    if (!isDsa()) QlSyncUpdateParams(group, 4);
}

void TfrmMain::btnResetSelCTRClick() {
    const auto group = uint32_t(SyncBoardNo);
    const int32_t c = grdCounter->currentRow(); // the grid's first row is counter 0
    if (c < 0) return;
    const int32_t ch = QlSyncGetChannelNoCTR(group, uint32_t(c));
    if (ch < 0) return;
    ChannelTables.reserveCounters(FProgram, size_t(ch) + 1);
    auto& prop = ChannelTables.CTRDaq[size_t(ch)].PropCTR;
    prop.Reserved[0] = 1;
    QlSyncSetChannelPropCTRDaq(group, uint32_t(ch), &prop);
    const TBoardInfo* leader = BoardInfoAt(SyncBoardNo);
    if (leader && leader->SpecInfo.SupportCTR_ADJ) {
        QlSyncSetChannelPropCTRDaq(group, uint32_t(ch), &prop);
        return;
    }
    uint8_t shortProp[3] = {};
    Check(QlSyncGetChannelPropCTRUpTo10073(group, uint32_t(ch), shortProp));
    shortProp[2] = 1;
    QlSyncSetChannelPropCTRUpTo10073(group, uint32_t(ch), shortProp);
}

TRunOptions TfrmMain::RunOptions() const {
    const std::lock_guard lock(FOptionsMutex);
    return FOptions ? *FOptions : TRunOptions{};
}

void TfrmMain::RefreshRunOptions() {
    auto o = std::make_shared<TRunOptions>();
    o->ConfigStart = chkConfigStart->isChecked();
    o->Graph = chkGraph->isChecked();
    o->RawData = chkRawData->isChecked();
    o->SaveFile = chkSaveFile->isChecked();
    o->Binary = chkRawBin->isChecked();
    o->Average = chkAver && chkAver->isChecked();
    o->ClearList = chkClearList->isChecked();
    o->Snapshot = chkSnapshot->isChecked();
    o->UseAISkip = chkUseAISkip && chkUseAISkip->isChecked();
    o->ActivePage = PageControl->currentIndex();
    o->WindowFunction = cmbWinFunc ? cmbWinFunc->currentIndex() : 0;
    o->CurFFTIndex = FCurFFTIndex;
    o->ChartSpan = Chart1->bottomAxis().maximum() - Chart1->bottomAxis().minimum();
    o->ScanSizeText = txtScanSize->text();
    o->SnapshotText = txtSnapshot->text();
    o->LoopDelayText = edReadLoopDelay ? edReadLoopDelay->text() : QString();
    o->SamplingRateText = txtSamplingRate->text();
    const std::lock_guard lock(FOptionsMutex);
    FOptions = std::move(o);
}

void TfrmMain::SetRunning(bool running) {
    onWindowThread([this, running] {
        // A run that ends shows all it handed over before it looks idle.
        if (!running) ApplyPendingPass();
        btnConfig->setEnabled(!running);
        btnStart->setEnabled(!running);
        btnClose->setEnabled(!running);
        btnStop->setEnabled(running);
        if (!running) {
            Chart1->setPanning(Qt::Horizontal | Qt::Vertical);
            Chart1->update();
        }
    });
}

void TfrmMain::ShowThreadError(const QString& text) {
    onWindowThread([this, text] { dialogs().showMessage(this, text); });
}

int TfrmMain::PostPass(TPassUpdate&& update) {
    const std::lock_guard lock(FPassMutex);
    if (FPendingPass)
        FPendingPass->merge(std::move(update));
    else
        FPendingPass = std::move(update);
    return int(FPendingPass->memoLines.size());
}

void TfrmMain::PostPosition(const QString& text, bool beat) {
    const std::lock_guard lock(FPassMutex);
    FPendingPosition = text;
    FPendingHeartbeats += beat ? 1 : 0;
}

int TfrmMain::PendingMemoLines() const {
    const std::lock_guard lock(FPassMutex);
    return FPendingPass ? int(FPendingPass->memoLines.size()) : 0;
}

void TfrmMain::ApplyPendingPass() {
    std::optional<TPassUpdate> pass;
    std::optional<QString> position;
    int blinks = 0, heartbeats = 0;
    bool overflow = false;
    {
        const std::lock_guard lock(FPassMutex);
        pass = std::exchange(FPendingPass, std::nullopt);
        position = std::exchange(FPendingPosition, std::nullopt);
        blinks = std::exchange(FPendingBlinks, 0);
        heartbeats = std::exchange(FPendingHeartbeats, 0);
        overflow = FPendingOverflow;
    }
    for (int i = 0; i < blinks; ++i)
        DoProcess(overflow);
    if (position) lblCurrPos->setText(*position);
    if (CheckBox1 && !isDsa())
        for (int i = 0; i < heartbeats; ++i)
            CheckBox1->setChecked(!CheckBox1->isChecked());
    if (!pass) return;

    if (pass->clearCharts)
        for (TChart* c : {Chart1, ChartCTR, ChartFreq, Chart2})
            if (c) c->clearPoints();
    TChart* const charts[] = {Chart1, ChartCTR, ChartFreq, nullptr, Chart2};
    if (pass->page >= 0 && pass->page < int(std::size(charts)) && charts[pass->page]) {
        TChart* chart = charts[pass->page];
        for (size_t s = 0; s < pass->series.size() && int(s) < chart->seriesCount(); ++s)
            chart->setPoints(int(s), 0.0, pass->xStep, pass->series[s].data(),
                             pass->series[s].size());
    }
    for (const auto& [key, text] : pass->cells) {
        const auto& [which, row, column] = key;
        QTableWidget* grid = which == TGrid::Counter     ? grdCounter
                             : which == TGrid::Frequency ? grdFrequency
                                                         : grdDI32;
        // The grids keep their heading in the header, so row 1 is the table's first row.
        if (row - 1 >= grid->rowCount() || column >= grid->columnCount()) continue;
        if (auto* item = grid->item(row - 1, column))
            item->setText(text);
        else
            grid->setItem(row - 1, column, new QTableWidgetItem(text));
    }
    if (pass->clearMemo) Memo1->clear();
    if (!pass->memoLines.isEmpty()) {
        Memo1->appendPlainText(pass->memoLines.join(QLatin1Char('\n')));
        Memo1->moveCursor(QTextCursor::End);
    }
    if (!pass->passTime.isEmpty()) Edit4->setText(pass->passTime);
    if (!pass->peakFrequency.isEmpty() && Label10) {
        Label10->setText(pass->peakFrequency);
        Label11->setText(pass->peakAmplitude);
    }
}
