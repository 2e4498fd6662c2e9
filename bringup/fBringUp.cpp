#include "bringup/fBringUp.h"

#include "bringup/BringUpChecks.h"
#include "platform/ApplyTimer.h"
#include "platform/Dialogs.h"
#include "platform/WindowKit.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

TfrmBringUp::TfrmBringUp(Program program, uint32_t selected, std::vector<uint32_t> listed,
                         QString folder, QWidget* parent)
    : QDialog(parent), FProgram(program), FSelected(selected), FListed(std::move(listed)),
      FFolder(std::move(folder)) {
    setObjectName(QStringLiteral("frmBringUp"));
    setWindowTitle(QStringLiteral("Bring-up Test"));
    setAttribute(Qt::WA_DeleteOnClose);
    chkAllBoards = named<QCheckBox>("chkAllBoards", QStringLiteral("All Boards"));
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

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(chkAllBoards);
    buttons->addWidget(btnLimits);
    buttons->addWidget(lblLimits, 1);
    buttons->addWidget(btnStartTest);
    buttons->addWidget(btnStop);
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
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
    EndThread();
}

// A file that cannot be used leaves the limits as they were.
void TfrmBringUp::btnLimitsClick() {
    const QString path =
        dialogs().openFileName(this, QStringLiteral("Bring-up Limits"), FFolder,
                               QStringLiteral("Limits files (*.ini);;All files (*)"));
    if (path.isEmpty()) return;
    QString error;
    const auto limits = LoadBringUpLimits(FProgram, path, error);
    if (!limits) return dialogs().showError(this, error);
    FLimits = *limits;
    lblLimits->setText(QStringLiteral("Limits: ") + QFileInfo(path).fileName());
    lblLimits->setToolTip(path);
}

void TfrmBringUp::btnStartTestClick() {
    if (FThread) return;
    std::vector<uint32_t> boards =
        chkAllBoards->isChecked() ? FListed : std::vector<uint32_t>{FSelected};
    Memo1->clear();
    pbProgress->setRange(0, int(boards.size() * BringUpChecks().size()));
    pbProgress->setValue(0);
    btnStartTest->setEnabled(false);
    chkAllBoards->setEnabled(false);
    btnLimits->setEnabled(false);
    btnStop->setEnabled(true);
    FThread = new TBringUpThread(FProgram, std::move(boards), FLimits, FFolder, FProgress, this);
    FThread->start();
}

void TfrmBringUp::btnStopClick() {
    if (FThread) FThread->requestInterruption();
}

void TfrmBringUp::ApplyProgress() {
    std::optional<TBringUpProgress> progress = FProgress.take();
    if (!progress) return;
    for (const QString& line : progress->lines)
        Memo1->appendPlainText(line);
    pbProgress->setValue(progress->checksDone);
    lblCheck->setText(progress->current);
    if (progress->finished) {
        EndThread();
        btnStartTest->setEnabled(true);
        chkAllBoards->setEnabled(true);
        btnLimits->setEnabled(true);
        btnStop->setEnabled(false);
    }
}

void TfrmBringUp::EndThread() {
    if (!FThread) return;
    // Each check is short and every wait in it bounded, so the wait is too.
    FThread->requestInterruption();
    FThread->wait();
    delete FThread;
    FThread = nullptr;
}

void TfrmBringUp::closeEvent(QCloseEvent* event) {
    EndThread();
    event->accept();
}
