// The data store and file playback of the main window: Start Store and Stop Store, which
// have the board library record the running group into the store file, and the "File Read"
// group, which opens that file, lists it, reads, steps and plays its blocks on Chart1.

#include "main/fMain.h"

#include "board/BoardError.h"
#include "board/BoardLibrary.h"
#include "platform/Convert.h"
#include "platform/Dialogs.h"
#include "platform/LogView.h"
#include "platform/WindowKit.h"

#include <QDir>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <numeric>

namespace {

// The library takes the path as 8-bit text of at most 1023 bytes and a terminating zero.
constexpr qsizetype kMaxStorePath = 1023;

QLineEdit* digitsEdit(const char* name, const QString& text) {
    auto* edit = named<QLineEdit>(name, text);
    edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    return edit;
}

// As wide as its caption needs rather than the style's usual minimum, so the row's dozen
// controls fit beside each other under the chart.
void fitToText(QPushButton* b) {
    const QFontMetrics fm = b->fontMetrics();
    b->setMaximumWidth(fm.horizontalAdvance(b->text()) + 2 * fm.height());
}

} // namespace

QString TfrmMain::DefaultStorePath() {
    return QDir(writableProgramFolder()).filePath(QStringLiteral("StoreTest.dat"));
}

// One row under the analog chart that playback draws on: the "File Read" group, and the
// store buttons at the right edge. On a narrow window the row scrolls sideways.
QWidget* TfrmMain::buildStoreGroup() {
    auto* panel = new QWidget;
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);

    grFileReadGroup = named<QGroupBox>("grFileReadGroup", QStringLiteral("File Read"));
    auto* row = new QHBoxLayout(grFileReadGroup);
    row->setContentsMargins(6, 2, 6, 2);
    row->setSpacing(2);
    btOpenFile = named<QPushButton>("btOpenFile", QStringLiteral("Open File"));
    btCloseFile = named<QPushButton>("btCloseFile", QStringLiteral("Close File"));
    btPlayFile = named<QPushButton>("btPlayFile", QStringLiteral("Play"));
    btPauseFile = named<QPushButton>("btPauseFile", QStringLiteral("Pause"));
    btReadFile = named<QPushButton>("btReadFile", QStringLiteral("Read"));
    btDownMoveFile = named<QPushButton>("btDownMoveFile", QStringLiteral("<-"));
    btUpMoveFile = named<QPushButton>("btUpMoveFile", QStringLiteral("->"));
    edBlockIndex = digitsEdit("edBlockIndex", QStringLiteral("0"));
    edBlockIndex->setFixedWidth(50);
    lblTotalBlockCount = named<QLabel>("lblTotalBlockCount", QStringLiteral("/   "));
    lblTotalBlockCount->setMinimumWidth(40);
    for (QPushButton* step : {btDownMoveFile, btUpMoveFile})
        step->setMaximumWidth(36);
    for (QPushButton* b : {btOpenFile, btCloseFile, btPlayFile, btPauseFile, btReadFile})
        fitToText(b);
    for (QWidget* w : std::initializer_list<QWidget*>{
             btOpenFile, btCloseFile, btPlayFile, btPauseFile, btReadFile, btDownMoveFile,
             edBlockIndex, lblTotalBlockCount, btUpMoveFile})
        row->addWidget(w);
    layout->addWidget(grFileReadGroup);
    // The number of blocks each read takes, outside the group as designed.
    QLineEdit* blocks =
        isDsa() ? (edBlockCount = digitsEdit("edBlockCount", QStringLiteral("1")))
                : (edReadBlockCount = digitsEdit("edReadBlockCount", QStringLiteral("1")));
    blocks->setFixedWidth(40);
    layout->addWidget(
        new QLabel(isDsa() ? QStringLiteral("Block Count : ") : QStringLiteral("Read Blocks: ")));
    layout->addWidget(blocks);
    layout->addStretch(1);
    btStartStore = named<QPushButton>("btStartStore", QStringLiteral("Start Store"));
    btStopStore = named<QPushButton>("btStopStore", QStringLiteral("Stop Store"));
    for (QPushButton* b : {btStartStore, btStopStore}) {
        fitToText(b);
        layout->addWidget(b);
    }

    auto* scroll = named<QScrollArea>("scrStore");
    scroll->setWidget(panel);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFixedHeight(panel->sizeHint().height() +
                           scroll->horizontalScrollBar()->sizeHint().height());

    onSignal(this, btStartStore, &QPushButton::clicked, [this] { btStartStoreClick(); });
    onSignal(this, btStopStore, &QPushButton::clicked, [this] { btStopStoreClick(); });
    onSignal(this, btOpenFile, &QPushButton::clicked, [this] { btOpenFileClick(); });
    onSignal(this, btCloseFile, &QPushButton::clicked, [this] { btCloseFileClick(); });
    onSignal(this, btPlayFile, &QPushButton::clicked, [this] { btPlayFileClick(); });
    onSignal(this, btPauseFile, &QPushButton::clicked, [this] { btPauseFileClick(); });
    onSignal(this, btReadFile, &QPushButton::clicked, [this] { btReadFileClick(); });
    onSignal(this, btDownMoveFile, &QPushButton::clicked, [this] { btDownMoveFileClick(); });
    onSignal(this, btUpMoveFile, &QPushButton::clicked, [this] { btUpMoveFileClick(); });
    UpdateStoreControls();
    return scroll;
}

// Recording and playback exclude each other, and neither goes with a run: two threads would
// draw Chart1.
void TfrmMain::UpdateStoreControls() {
    btStartStore->setEnabled(!FRecording && !FFileOpen);
    btStopStore->setEnabled(FRecording);
    btStartStore->setToolTip(FStorePath);
    btOpenFile->setToolTip(FStorePath);
    grFileReadGroup->setEnabled(!FRecording && RunStateControls(FRunState).fileRead);
    btOpenFile->setEnabled(!FFileOpen);
    btCloseFile->setEnabled(FFileOpen);
    for (QPushButton* b : {btPlayFile, btReadFile, btDownMoveFile, btUpMoveFile})
        b->setEnabled(FFileOpen && !FPlaying);
    btPauseFile->setEnabled(FPlaying);
}

std::optional<QByteArray> TfrmMain::StorePathBytes() {
    const QString path = QDir::toNativeSeparators(FStorePath);
    const QByteArray bytes = path.toLatin1();
    if (QString::fromLatin1(bytes) != path || bytes.size() > kMaxStorePath) {
        dialogs().showMessage(this, QStringLiteral("The store file's path does not fit the board "
                                                   "library (at most %1 Latin-1 characters): %2")
                                        .arg(kMaxStorePath)
                                        .arg(path));
        return std::nullopt;
    }
    return bytes;
}

void TfrmMain::btStartStoreClick() {
    const std::optional<QByteArray> path = StorePathBytes();
    if (!path) return;
    if (!QlSyncStartDataStore(uint32_t(SyncBoardNo), path->constData())) {
        // The buttons stay as they were: nothing records.
        const std::optional<CallFailure> failure = LastCallFailure(FProgram, SyncBoardNo);
        dialogs().showMessage(
            this, QStringLiteral("Start Store Error: %1")
                      .arg(failure ? QString::fromLocal8Bit(failure->text.c_str())
                                   : QStringLiteral("the board library did not start storing")));
        return;
    }
    FRecording = true;
    UpdateStoreControls();
}

void TfrmMain::btStopStoreClick() {
    StopStore();
}

void TfrmMain::StopStore() {
    FRecording = false;
    UpdateStoreControls();
    if (QlSyncStopDataStore(uint32_t(SyncBoardNo))) return;
    // The recording ended early (the disk did not keep up): the file holds the blocks before.
    if (const std::optional<CallFailure> failure = LastCallFailure(FProgram, SyncBoardNo))
        dialogs().showMessage(this, QStringLiteral("Store Error: %1 - the file holds the blocks "
                                                   "stored before.")
                                        .arg(QString::fromLocal8Bit(failure->text.c_str())));
}

QLineEdit* TfrmMain::BlockCountEdit() const {
    return edBlockCount ? edBlockCount : edReadBlockCount;
}

// A recording cut off by a crash, or a file cut short, is refused whole; the library can still
// open it for its complete blocks, never reading the torn one at its end.
bool TfrmMain::OpenCutOffFile(const QByteArray& path) {
    int32_t blocks = 0;
    if (!QlSyncOpenTornDataFile(path.constData(), &blocks)) {
        // A library without this entry offers nothing; its note must not name a later failure.
        TakeMissingEntry();
        return false;
    }
    if (blocks <= 0) return false;
    return dialogs().askYesNo(
        this, QStringLiteral("The store file is incomplete: its recording was cut off.\n"
                             "Recover its %1 complete blocks? The incomplete block at its end "
                             "is not read.")
                  .arg(blocks));
}

// Open File stops at the first failure, and closes the file in the library then: a failed
// open may leave it open there too.
void TfrmMain::btOpenFileClick() {
    const std::optional<QByteArray> path = StorePathBytes();
    if (!path) return;
    DataFileHandle file(0);
    const auto refuse = [this, &file](const char* message) {
        file.reset();
        dialogs().showMessage(this, QString::fromLatin1(message));
    };
    if (!QlSyncOpenDataFile(path->constData()) && !OpenCutOffFile(*path))
        return refuse("File Open Error");
    FFileInfo = TQlStoreFileInfo{};
    // Counts from a file size arrays and reads: they are checked before they are used.
    constexpr int32_t kMaxBoards = 1024, kMaxChannels = 1 << 20;
    if (!QlSyncGetFileInfoFromFile(&FFileInfo) || FFileInfo.nBoardCount < 0 ||
        FFileInfo.nBoardCount > kMaxBoards || FFileInfo.nScanSize <= 0 ||
        FFileInfo.nTotalBlockCount < 0)
        return refuse("Get File Info Error");
    lblTotalBlockCount->setText(QStringLiteral("/ %1").arg(FFileInfo.nTotalBlockCount));
    Memo1->clear();
    Memo1->appendPlainText(QStringLiteral("Board Count [%1], Scan Size [%2], Total Blocks [%3]")
                               .arg(FFileInfo.nBoardCount)
                               .arg(FFileInfo.nScanSize)
                               .arg(FFileInfo.nTotalBlockCount));

    TStoredFile stored;
    stored.ScanSize = FFileInfo.nScanSize;
    stored.TotalBlocks = FFileInfo.nTotalBlockCount;
    int64_t whole = 0;
    const auto listBoards = [&](auto& boards, auto read) {
        boards.assign(size_t(FFileInfo.nBoardCount), {});
        if (!read(boards.data())) return false;
        for (size_t i = 0; i < boards.size(); ++i) {
            const auto& b = boards[i];
            if (b.nChannelCountAI < 0 || b.nChannelCountCTR < 0 || b.nChannelCountDI < 0 ||
                int64_t(b.nChannelCountAI) + b.nChannelCountCTR + b.nChannelCountDI !=
                    b.nTotalChannelCount)
                return false;
            Memo1->appendPlainText(
                QStringLiteral("[%1] Total Ch Count[%2] - AI[%3], CTR[%4], DI[%5] - Block Size[%6]")
                    .arg(i)
                    .arg(b.nTotalChannelCount)
                    .arg(b.nChannelCountAI)
                    .arg(b.nChannelCountCTR)
                    .arg(b.nChannelCountDI)
                    .arg(b.nBlockSize));
            whole += b.nTotalChannelCount;
            stored.ChannelsAI += b.nChannelCountAI;
            stored.ChannelsCTR += b.nChannelCountCTR;
            stored.ChannelsDI += b.nChannelCountDI;
        }
        return whole <= kMaxChannels;
    };
    const bool boardsRead =
        isDsa() ? listBoards(FBoardInfoArrDsa,
                             [](auto* boards) { return QlSyncGetBoardInfoFromFileDsa(boards); })
                : listBoards(FBoardInfoArrDaq,
                             [](auto* boards) { return QlSyncGetBoardInfoFromFileDaq(boards); });
    if (!boardsRead) return refuse("Get Board Info Error");
    const auto W = int32_t(whole);
    Memo1->appendPlainText(QStringLiteral("Whole Channel Count [%1]").arg(W));

    QStringList names;
    const auto listChannels = [&](auto& channels, auto read) {
        channels.assign(size_t(W), {});
        if (!read(channels.data())) return false;
        if (W > 0) {
            const auto& last = channels.back();
            Memo1->appendPlainText(
                QStringLiteral("%1th ch : Index[%2], type[%3], ChIndex[%4], ChNo[%5], "
                               "SyncChIndex[%6]")
                    .arg(W - 1)
                    .arg(last.nIndex)
                    .arg(last.nChannelType)
                    .arg(last.nChannelIndex)
                    .arg(last.nChannelNo)
                    .arg(last.nSyncChannelIndex));
        }
        for (int32_t i = 0; i < stored.ChannelsAI; ++i)
            names << QStringLiteral("CH #%1").arg(channels[size_t(i)].nChannelNo);
        return true;
    };
    const bool channelsRead =
        isDsa() ? listChannels(FChannelInfoArrDsa,
                               [](auto* c) { return QlSyncGetChannelInfoFromFileDsa(c); })
                : listChannels(FChannelInfoArrDaq,
                               [](auto* c) { return QlSyncGetChannelInfoFromFileDaq(c); });
    if (!channelsRead) return refuse("Get Channel Info Error");
    FStoredFile = stored;

    // The chart spans one read; a block count that cannot be read yet spans one block.
    const std::optional<int32_t> typed = TryStrToInt(BlockCountEdit()->text().trimmed());
    const int32_t blocks = typed && FStoredFile.ValidBlockCount(*typed) ? *typed : 1;
    Chart1->clearPoints();
    SetPlaybackSpan(blocks);
    for (const QString& name : names)
        Chart1->addSeries(name);
    fillCheckedList(lstSeriesList, names);
    FDataFile = std::move(file);
    FFileOpen = true;
    UpdateStoreControls();
}

void TfrmMain::SetPlaybackSpan(int32_t blocks) {
    TChartAxis& axis = Chart1->bottomAxis();
    const double span = double(FStoredFile.ScanSize) * blocks;
    if (axis.minimum() > span)
        axis.setRange(0, span);
    else
        axis.setMaximum(span);
}

std::optional<std::pair<int32_t, int32_t>> TfrmMain::PlaybackRange() {
    const int32_t index = StrToInt(edBlockIndex->text());
    const int32_t blocks = StrToInt(BlockCountEdit()->text());
    if (!FStoredFile.ValidIndex(index)) {
        dialogs().showMessage(this, QStringLiteral("Invalid Block Index"));
        return std::nullopt;
    }
    if (!FStoredFile.ValidBlockCount(blocks)) {
        dialogs().showMessage(this, QStringLiteral("Invalid Block Count: read 1 to %1 blocks "
                                                   "at a time")
                                        .arg(FStoredFile.MaxReadBlocks()));
        return std::nullopt;
    }
    return std::pair{index, blocks};
}

void TfrmMain::btReadFileClick() {
    const auto range = PlaybackRange();
    if (!range) return;
    TFileReader reader(FStoredFile, range->second);
    if (!reader.Read(range->first)) {
        dialogs().showMessage(this, QStringLiteral("Data Read Error"));
        return;
    }
    SetPlaybackSpan(range->second);
    postPass(reader.Pass());
    ApplyPendingPass();
}

void TfrmMain::StepFile(int32_t step) {
    const int32_t index = StrToInt(edBlockIndex->text());
    if (!FStoredFile.ValidIndex(index)) {
        dialogs().showMessage(this, QStringLiteral("Invalid Block Index"));
        return;
    }
    edBlockIndex->setText(
        QString::number(std::clamp(index + step, 0, FStoredFile.TotalBlocks - 1)));
    btReadFileClick();
}

void TfrmMain::btDownMoveFileClick() {
    StepFile(-1);
}

void TfrmMain::btUpMoveFileClick() {
    StepFile(+1);
}

void TfrmMain::btPlayFileClick() {
    const auto range = PlaybackRange();
    if (!range) return;
    EndPlayback();
    Chart1->clearPoints();
    SetPlaybackSpan(range->second);
    FPlaying = true;
    UpdateStoreControls();
    FReadFileThread =
        std::make_unique<TReadFileThread>(FStoredFile, range->first, range->second, *this);
    FReadFileThread->start();
}

void TfrmMain::btPauseFileClick() {
    EndPlayback();
}

void TfrmMain::btCloseFileClick() {
    EndPlayback();
    FFileOpen = false;
    UpdateStoreControls();
    FDataFile.reset();
}

void TfrmMain::EndPlayback() {
    // A playback's own end, still on its way to this thread, finds itself outdated.
    ++FPlaybackRun;
    if (auto thread = std::move(FReadFileThread)) {
        thread->requestInterruption();
        thread->wait();
    }
    if (!FPlaying) return;
    ShowPlaybackEnd();
}

void TfrmMain::ShowPlaybackEnd() {
    // The index of the last block shown stays in the edit, so Play goes on from there.
    ApplyPendingPass();
    FPlaying = false;
    UpdateStoreControls();
    Chart1->setPanning(Qt::Horizontal | Qt::Vertical);
    Chart1->update();
}

void TfrmMain::postBlockIndex(int32_t index) {
    FPending.update([index](TPending& p) { p.blockIndex = index; });
}

void TfrmMain::playbackEnded(const QString& error) {
    const int run = FPlaybackRun.load();
    onWindowThread([this, run, error] {
        if (run != FPlaybackRun || !FPlaying) return;
        ShowPlaybackEnd();
        if (!error.isEmpty()) dialogs().showMessage(this, error);
    });
}
