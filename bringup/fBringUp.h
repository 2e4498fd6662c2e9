#pragma once

// The bring-up test window: runs the test on the selected board or every listed board off the
// window's thread, shows the check under way, the progress and one line per check, and stops
// cleanly on Stop or when closed. Its runs judge by the built-in limits until a limits file is
// chosen with "Limits...".

#include "bringup/BringUpThread.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

class TfrmBringUp : public QDialog {
public:
    // The test runs on `selected` or on every board of `listed`; the reports go into `folder`.
    // `running` is told when a test starts and when it has ended (not when the window is
    // destroyed with its parent).
    TfrmBringUp(Program program, uint32_t selected, std::vector<uint32_t> listed, QString folder,
                std::function<void(bool running)> running, QWidget* parent);
    ~TfrmBringUp() override;

    // Whether a test may start: not while the boards acquire.
    void setStartAllowed(bool allowed);
    bool isRunning() const { return FThread != nullptr; }

    QRadioButton* rbSelectedBoard;
    QRadioButton* rbAllBoards;
    QPushButton* btnLimits;
    QLabel* lblLimits;
    QPushButton* btnStartTest;
    QPushButton* btnStop;
    QPushButton* btnClose;
    QLabel* lblCheck;
    QProgressBar* pbProgress;
    QPlainTextEdit* Memo1;

    void btnLimitsClick();
    void btnStartTestClick();
    void btnStopClick();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void ApplyProgress();
    // Ends a test under way; true when one was.
    bool EndThread();
    void UpdateControls();

    const Program FProgram;
    const uint32_t FSelected;
    const std::vector<uint32_t> FListed;
    const QString FFolder;
    const std::function<void(bool)> FRunning;
    bool FStartAllowed = true;
    TLimitsTable FLimits; // the built-in limits until a limits file is chosen
    HandOver<TBringUpProgress> FProgress;
    TBringUpThread* FThread = nullptr;
};
