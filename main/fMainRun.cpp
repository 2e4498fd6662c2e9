// Run control of the main window: Start and Stop, the counter resets, and the hand-over of
// the reading threads' passes to the window.

#include "main/fMain.h"

#include "acquisition/CurrPosThread.h"
#include "acquisition/ReadThread.h"
#include "acquisition/ReadThreadLV.h"
#include "board/BoardError.h"
#include "board/BoardLibrary.h"
#include "board/ParamIds.h"
#include "bringup/fBringUp.h"
#include "platform/Convert.h"
#include "platform/Dialogs.h"
#include "platform/LogView.h"
#include "platform/WindowKit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QThread>
#include <QTimer>

#include <utility>

namespace {

constexpr const char* kGroupMayRun = "\nThe board may still be acquiring: press Stop again.";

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
    if (SyncBoardNo < 0) return;
    RefreshRunOptions();
    // The monitor watches the reading thread: it ends before the thread is replaced.
    StopThreads();
    // Configured here, on the window's thread, so that no worker ever waits for it.
    if (chkConfigStart->isChecked()) btnConfigClick();
    WarnOfUnconfiguredEdits();
    SetRunState(RunState::Starting);
    // The run's own copy of the configuration, on the group as it stands now.
    auto context = std::make_shared<TAcqContext>(FAcq);
    context->program = FProgram;
    context->SyncBoardNo = SyncBoardNo;
    context->BoardCount = BoardCount;
    if (chkUseReadEasyEx->isChecked())
        FReadThread = std::make_unique<TReadThreadForLV>(std::move(context), *this);
    else
        FReadThread = std::make_unique<TReadThread>(std::move(context), *this);
    // The dynamic-signal program's monitor watches the in-place loop only.
    const bool watched = !isDsa() || !chkUseReadEasyEx->isChecked();
    if (!isDsa()) StartCurrPos(watched ? FReadThread.get() : nullptr);
    FReadThread->start();
    if (isDsa()) StartCurrPos(watched ? FReadThread.get() : nullptr);
}

void TfrmMain::StartCurrPos(const TAcqThread* loop) {
    if (!chkUseCurrPos->isChecked()) return;
    TCurrPosThread::TWatch watch{FProgram, SyncBoardNo, loop, aEvent.get(), FLogFolder};
    FCurrPosThread = std::make_unique<TCurrPosThread>(std::move(watch), *this);
    FCurrPosThread->start();
}

void TfrmMain::StopThreads() {
    EndPlayback();
    // The monitor goes first: it watches the reading thread.
    EndThread(FCurrPosThread);
    EndThread(FReadThread);
    // What the ended threads handed over last is shown at once.
    ApplyPendingPass();
}

void TfrmMain::StopToolThreads() {
    for (QThread* thread : findChildren<QThread*>()) {
        thread->requestInterruption();
        thread->wait();
    }
}

bool TfrmMain::ReadLoopStarted() const {
    return FReadThread && FReadThread->FStarted;
}

void TfrmMain::WarnOfUnconfiguredEdits() {
    uint32_t configured = 0;
    if (!QlGetParam(uint32_t(SyncBoardNo), QlParam::ScanSize, &configured)) return;
    const std::optional<int32_t> typed = TryStrToInt(txtScanSize->text().trimmed());
    if (typed && *typed >= 0 && uint32_t(*typed) == configured) return;
    dialogs().showMessage(this, QStringLiteral("Scan Buffer has changed since Config: this run "
                                               "uses the configured %1. Press Config to use "
                                               "the new value.")
                                    .arg(configured));
}

void TfrmMain::UpdateRunControls() {
    if (FRunState != RunState::Idle && FRunState != RunState::Configured) return;
    // The data-acquisition switch names board 0 the group board even when no board is listed.
    SetRunState(BoardInfoAt(SyncBoardNo) ? RunState::Configured : RunState::Idle);
}

void TfrmMain::btnStopClick() {
    // A group that an earlier stop left may still acquire, whatever the loop did since.
    const bool refusedBefore = FRunState == RunState::Failed;
    SetRunState(RunState::Stopping);
    StopThreads();
    // The loop stops the group itself where it can; what it left acquiring, by design or by
    // a refused stop, the window stops, in both programs alike.
    const std::optional<RunEnd> end = TakeRunEnd();
    const bool mayRun = refusedBefore || (end && end->groupMayRun);
    if (!mayRun || QlSyncStop(uint32_t(SyncBoardNo))) {
        SetRunState(RunState::Configured);
        if (!mayRun && end && !end->error.isEmpty()) dialogs().showError(this, end->error);
        return;
    }
    SetRunState(RunState::Failed);
    try {
        Check(false);
    } catch (const BoardError& e) {
        throw BoardError(e.what() + std::string(kGroupMayRun));
    }
}

void TfrmMain::btnResetAllCTRClick() {
    const auto group = uint32_t(SyncBoardNo);
    for (int32_t c = 0; c < FAcq.FChannelCountCTR; ++c) {
        const int32_t ch = QlSyncGetChannelNoCTR(group, uint32_t(c));
        if (ch < 0) continue;
        if (!isDsa()) {
            QlSyncSetParam(group, QlParam::ResetCounter, uint32_t(ch));
        } else {
            // The reset request travels in the counter's property record.
            ChannelTables.reserveCounters(FProgram, size_t(ch) + 1);
            auto& prop = ChannelTables.CTRDsa[size_t(ch)].PropCTR;
            prop.Reserved0 = 1;
            QlSyncSetChannelPropCTRDsa(group, uint32_t(ch), prop);
        }
    }
    if (!isDsa()) QlSyncUpdateParams(group, QlUpdate::Counters);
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

TRunOptions TfrmMain::options() const {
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
    // Zooming into the chart shows part of what the loop feeds it; the loop feeds the span
    // the program set.
    o->ChartSpan = Chart1->bottomAxis().configuredSpan();
    o->ScanSizeText = txtScanSize->text();
    o->SnapshotText = txtSnapshot->text();
    o->LoopDelayText = edReadLoopDelay ? edReadLoopDelay->text() : QString();
    o->SamplingRateText = txtSamplingRate->text();
    const std::lock_guard lock(FOptionsMutex);
    FOptions = std::move(o);
}

void TfrmMain::SetRunState(RunState state) {
    const bool ends = state == RunState::Configured || state == RunState::Failed;
    const bool wasRun = FRunState == RunState::Starting || FRunState == RunState::Running ||
                        FRunState == RunState::Stopping;
    // A run that ends shows all it handed over before it looks idle.
    if (ends && wasRun) ApplyPendingPass();
    FRunState = state;
    const RunControls c = RunStateControls(state);
    lstCardList->setEnabled(c.boardList);
    chkUseMasterSlave->setEnabled(c.multiBoard);
    btnChannel->setEnabled(c.channel);
    btnConfig->setEnabled(c.config);
    btnStart->setEnabled(c.start);
    btnStop->setEnabled(c.stop);
    btnClose->setEnabled(c.exit);
    btnEtcSetup->setEnabled(c.etcSetup);
    btnBringUp->setEnabled(c.bringUp);
    if (FBringUp) FBringUp->setStartAllowed(c.bringUp);
    if (ends && wasRun) {
        // A run that ends, however, ends the recording of its blocks too.
        if (FRecording) StopStore();
        Chart1->setPanning(Qt::Horizontal | Qt::Vertical);
        Chart1->update();
    }
    UpdateStoreControls();
    // A run that starts shows the program's own caption again after an error.
    if (state == RunState::Running && isDsa()) setWindowTitle(StartupCaption());
    Q_EMIT runStateChanged(state);
}

void TfrmMain::runStarted() {
    onWindowThread([this] {
        // A Stop pressed before the loop got this far has ended the run already.
        if (FRunState == RunState::Starting) SetRunState(RunState::Running);
    });
}

void TfrmMain::runEnded(const QString& error, bool groupMayRun) {
    {
        const std::lock_guard lock(FRunEndMutex);
        FRunEnd = RunEnd{error, groupMayRun};
    }
    onWindowThread([this] { ShowRunEnd(); });
}

std::optional<TfrmMain::RunEnd> TfrmMain::TakeRunEnd() {
    const std::lock_guard lock(FRunEndMutex);
    return std::exchange(FRunEnd, std::nullopt);
}

// The loop ended by itself: its error, its snapshot count, or a refused start.
void TfrmMain::ShowRunEnd() {
    const std::optional<RunEnd> end = TakeRunEnd();
    if (!end) return; // Stop took it
    SetRunState(end->groupMayRun ? RunState::Failed : RunState::Configured);
    if (!end->error.isEmpty())
        dialogs().showError(this, end->groupMayRun ? end->error + QLatin1String(kGroupMayRun)
                                                   : end->error);
}

void TfrmMain::callFailed(const std::optional<CallFailure>& failure) {
    onWindowThread([this, failure] { ShowCallFailure(failure); });
}

void TfrmMain::TPending::merge(TPending&& later) {
    if (later.pass) {
        if (pass)
            pass->merge(std::move(*later.pass));
        else
            pass = std::move(later.pass);
    }
    if (later.position) position = std::move(later.position);
    if (later.blockIndex) blockIndex = later.blockIndex;
    blinks += later.blinks;
    if (later.blinks > 0) overflow = later.overflow;
    heartbeats += later.heartbeats;
}

std::size_t TfrmMain::postPass(TPassUpdate&& update) {
    TPending pending;
    pending.pass = std::move(update);
    return FPending.post(std::move(pending));
}

std::size_t TfrmMain::pendingMemoLines() const {
    return FPending.backlog();
}

void TfrmMain::postPosition(const QString& text, bool beat) {
    FPending.update([&](TPending& p) {
        p.position = text;
        p.heartbeats += beat ? 1 : 0;
    });
}

void TfrmMain::blink(bool overflow) {
    FPending.update([&](TPending& p) {
        ++p.blinks;
        p.overflow = overflow;
    });
}

void TfrmMain::ApplyPendingPass() {
    std::optional<TPending> taken = FPending.take();
    if (!taken) return;
    for (int i = 0; i < taken->blinks; ++i)
        DoProcess(taken->overflow);
    if (taken->position) lblCurrPos->setText(*taken->position);
    if (taken->blockIndex) edBlockIndex->setText(QString::number(*taken->blockIndex));
    if (CheckBox1 && !isDsa())
        for (int i = 0; i < taken->heartbeats; ++i)
            CheckBox1->setChecked(!CheckBox1->isChecked());
    if (!taken->pass) return;
    TPassUpdate& pass = *taken->pass;

    if (pass.clearCharts) {
        for (TChart* c : {Chart1, ChartCTR, ChartFreq, Chart2})
            if (c) c->clearPoints();
        // No peak is known before the run's first spectrum.
        if (Label10) Label10->clear();
        if (Label11) Label11->clear();
    }
    TChart* const charts[] = {Chart1, ChartCTR, ChartFreq, nullptr, Chart2};
    if (pass.page >= 0 && pass.page < int(std::size(charts)) && charts[pass.page]) {
        TChart* chart = charts[pass.page];
        for (size_t s = 0; s < pass.series.size() && int(s) < chart->seriesCount(); ++s)
            chart->setPoints(int(s), 0.0, pass.xStep, pass.series[s].data(), pass.series[s].size());
    }
    for (const auto& [key, text] : pass.cells) {
        const auto& [which, row, column] = key;
        QTableWidget* grid = which == TGrid::Counter     ? grdCounter
                             : which == TGrid::Frequency ? grdFrequency
                                                         : grdDI32;
        // The grids keep their heading in the header, so row 1 is the table's first row.
        setCellText(grid, row - 1, column, text);
    }
    if (pass.clearMemo) Memo1->clear();
    Memo1->appendLines(pass.memoLines);
    if (!pass.passTime.isEmpty()) Edit4->setText(pass.passTime);
    if (!pass.peakFrequency.isEmpty() && Label10) {
        Label10->setText(pass.peakFrequency);
        Label11->setText(pass.peakAmplitude);
    }
    if (pass.hasTotals) FRunTotals = std::move(pass.totals);
}
