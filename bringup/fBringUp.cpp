/*
 * A dialog that chooses the boards and the limits, starts a TBringUpThread, and shows its
 * progress. The thread posts into FProgress, and an apply timer on the window's thread takes what
 * was posted: it appends lines, moves the bar, and names the check under way. When a post carries
 * finished, the timer ends the thread. A non-null FThread means a run is under way, and
 * UpdateControls derives every control's state from it and FStartAllowed. FRunning is told true on
 * start and false when a run finishes or the dialog closes mid-run.
 */
#include "bringup/fBringUp.h"

#include "bringup/BringUpChecks.h"
#include "platform/ApplyTimer.h"
#include "platform/Dialogs.h"
#include "platform/WindowKit.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TfrmBringUp::TfrmBringUp(Program program, uint32_t selected, std::vector<uint32_t> listed,
                         QString folder, std::function<void(bool running)> running, QWidget* parent)
    : QDialog(parent), FProgram(program), FSelected(selected), FListed(std::move(listed)),
      FFolder(std::move(folder)), FRunning(std::move(running)) {
    setObjectName(QStringLiteral("frmBringUp"));
    setWindowTitle(QStringLiteral("Bring-up Test"));
    setAttribute(Qt::WA_DeleteOnClose);
    rbSelectedBoard = named<QRadioButton>(
        "rbSelectedBoard", QStringLiteral("Selected board (board %1)").arg(selected));
    rbSelectedBoard->setChecked(true);
    rbAllBoards = named<QRadioButton>(
        "rbAllBoards", QStringLiteral("Every listed board (%1)").arg(FListed.size()));
    btnLimits = named<QPushButton>("btnLimits", QStringLiteral("Limits..."));
    lblLimits = named<QLabel>("lblLimits", QStringLiteral("Built-in limits"));
    btnStartTest = named<QPushButton>("btnStartTest", QStringLiteral("Start"));
    btnStop = named<QPushButton>("btnStop", QStringLiteral("Stop"));
    btnStop->setEnabled(false);
    btnClose = named<QPushButton>("btnClose", QStringLiteral("Close"));
    lblCheck = named<QLabel>("lblCheck");
    pbProgress = named<QProgressBar>("pbProgress");
    pbProgress->setValue(0);
    Memo1 = named<QPlainTextEdit>("Memo1");
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setMinimumSize(640, 240);

    // What to test and by which limits on one row, the run's buttons on the next, so the
    // window stays narrow at large scaling.
    auto* choices = new QHBoxLayout;
    choices->addWidget(rbSelectedBoard);
    choices->addWidget(rbAllBoards);
    choices->addStretch(1);
    choices->addWidget(btnLimits);
    choices->addWidget(lblLimits);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnStartTest);
    buttons->addWidget(btnStop);
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(choices);
    layout->addLayout(buttons);
    layout->addWidget(lblCheck);
    layout->addWidget(pbProgress);
    layout->addWidget(Memo1, 1);

    onSignal(this, btnLimits, &QPushButton::clicked, [this] { btnLimitsClick(); });
    onSignal(this, btnStartTest, &QPushButton::clicked, [this] { btnStartTestClick(); });
    onSignal(this, btnStop, &QPushButton::clicked, [this] { btnStopClick(); });
    onSignal(this, btnClose, &QPushButton::clicked, [this] { close(); });
    makeApplyTimer(
        this, "tmrApply", 15, [this] { ApplyProgress(); }, FProgress);
}

TfrmBringUp::~TfrmBringUp() {
    // The parent may be half destroyed by now: FRunning is not told.
    EndThread();
}

void TfrmBringUp::setStartAllowed(bool allowed) {
    FStartAllowed = allowed;
    UpdateControls();
}

void TfrmBringUp::UpdateControls() {
    // Stop stays disabled once a stop is requested, so a second click cannot prefix "Stopping
    // after" twice.
    const bool idle = !FThread;
    btnStartTest->setEnabled(idle && FStartAllowed);
    rbSelectedBoard->setEnabled(idle);
    rbAllBoards->setEnabled(idle);
    btnLimits->setEnabled(idle);
    btnStop->setEnabled(!idle && !FThread->isInterruptionRequested());
}

// A file that cannot be used leaves the limits as they were.
void TfrmBringUp::btnLimitsClick() {
    const QString path =
        dialogs().openFileName(this, QStringLiteral("Bring-up Limits"), FFolder,
                               QStringLiteral("Limits files (*.ini);;All files (*)"));
    if (path.isEmpty()) return;
    QString error;
    const auto limits = LoadBringUpLimits(FProgram, path, error);
    // A bad file keeps FLimits and the label unchanged and only shows the error naming file and
    // line.
    if (!limits) return dialogs().showError(this, error);
    FLimits = *limits;
    lblLimits->setText(QStringLiteral("Limits: ") + QFileInfo(path).fileName());
    lblLimits->setToolTip(path);
}

void TfrmBringUp::btnStartTestClick() {
    // Ignores a click during a run or while starting is not allowed.
    if (FThread || !FStartAllowed) return;
    std::vector<uint32_t> boards =
        rbAllBoards->isChecked() ? FListed : std::vector<uint32_t>{FSelected};
    if (boards.empty()) return;
    Memo1->clear();
    // For example, 3 boards with 8 checks each give a range of 24, matching the thread's
    // checksDone, which is counted across boards.
    pbProgress->setRange(0, int(boards.size() * BringUpChecks().size()));
    pbProgress->setValue(0);
    // Shown at once, before the thread's first post reaches the timer.
    lblCheck->setText(CheckUnderWay(boards.front(), 0));
    // The thread gets its own copy of FLimits, so loading another file mid-run does not affect it.
    FThread = new TBringUpThread(FProgram, std::move(boards), FLimits, FFolder, FProgress, this);
    UpdateControls();
    if (FRunning) FRunning(true);
    FThread->start();
}

void TfrmBringUp::btnStopClick() {
    if (!FThread) return;
    FThread->requestInterruption();
    lblCheck->setText(QStringLiteral("Stopping after ") + lblCheck->text());
    UpdateControls();
}

void TfrmBringUp::ApplyProgress() {
    std::optional<TBringUpProgress> progress = FProgress.take();
    if (!progress) return;
    for (const QString& line : progress->lines)
        Memo1->appendPlainText(line);
    pbProgress->setValue(progress->checksDone);
    // While stopping, the label keeps "Stopping after ..." instead of moving on to the next check.
    if (!FThread || !FThread->isInterruptionRequested()) lblCheck->setText(progress->current);
    if (progress->finished) {
        // The thread has posted its last message, so the wait in EndThread is short.
        EndThread();
        lblCheck->clear();
        UpdateControls();
        if (FRunning) FRunning(false);
    }
}

// Returns whether a thread was running, which closeEvent uses to decide whether to tell FRunning.
bool TfrmBringUp::EndThread() {
    if (!FThread) return false;
    // Each check is short and every wait in it bounded, so the wait is too.
    FThread->requestInterruption();
    FThread->wait();
    delete FThread;
    FThread = nullptr;
    return true;
}

void TfrmBringUp::closeEvent(QCloseEvent* event) {
    // Closing mid-run waits for the check under way to end; unlike the destructor, this tells
    // FRunning.
    if (EndThread() && FRunning) FRunning(false);
    event->accept();
}
