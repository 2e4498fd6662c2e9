#pragma once

// The bring-up test window: runs the test on the selected board or every listed board off the
// window's thread, shows the check under way, the progress and one line per check, and stops
// cleanly on Stop or when closed. Its runs judge by the built-in limits until a limits file is
// chosen with "Limits...".

#include "bringup/BringUpThread.h"

#include <QDialog>

#include <cstdint>
#include <vector>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

class TfrmBringUp : public QDialog {
public:
    // `selected` is the board the test runs on unless "All Boards" is ticked; the reports go
    // into `folder`.
    TfrmBringUp(Program program, uint32_t selected, std::vector<uint32_t> listed, QString folder,
                QWidget* parent);
    ~TfrmBringUp() override;

    QCheckBox* chkAllBoards;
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
    void EndThread();

    const Program FProgram;
    const uint32_t FSelected;
    const std::vector<uint32_t> FListed;
    const QString FFolder;
    TLimitsTable FLimits; // the built-in limits until a limits file is chosen
    HandOver<TBringUpProgress> FProgress;
    TBringUpThread* FThread = nullptr;
};
