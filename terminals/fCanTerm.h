#pragma once

// "CAN Terminal": the two CAN buses of one board. The Read page sets each bus's bit rate and
// options and receives frames through TReadThreadCAN, showing them with the controllers'
// error state; the Write page keeps a list of identifiers and values per bus and sends them
// through TWriteThreadCAN. One window per board, kept in the board's TBoardInfo.

#include "board/LibraryHandles.h"
#include "board/Program.h"
#include "board/Records.h"
#include "platform/HandOver.h"
#include "terminals/CanFrames.h"
#include "terminals/CanThreads.h"

#include <QDialog>

#include <array>
#include <cstdint>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QWidget;
class ToolHost;
class TBoardInfo;

class TfrmCanTerm : public QDialog {
    Q_OBJECT
public:
    TfrmCanTerm(ToolHost& host, TBoardInfo* boardInfo, QWidget* parent = nullptr);
    ~TfrmCanTerm() override;

    void SetCurrBoardNo(int32_t value);
    // The receive log: "log_1616_can.txt" for the first terminal open, the others a file of
    // their board's own.
    QString LogFileName() const { return FLogFile; }

    void lstChannelListCANClick();
    void chkSyncClick();
    void cmbBaudRateCANChange();
    void btnReadStartClick();
    void btnReadStopClick();
    void cmbWriteCanNoChange();
    void cmbWriteDataTypeChange();
    void lsvWriteArbListClick();
    void btnWriteAddClick();
    void btnWriteChangeClick();
    void btnWriteDeleteClick();
    void btnWriteStartClick();
    void btnWriteStopClick();

    // Applies what the threads handed over (the window's timer does this every 15 ms while
    // anything waits).
    void ApplyPending();

    const TReadThreadCAN* ReadThread() const { return FReadThread; }

    bool FFirst = true;
    bool FActive = false;
    int32_t FCurrBoardNo = 0;
    int32_t FBoardCount = 0;
    int32_t nMaxChannelCountCAN = 2;
    std::array<TQlBoardCanProp, 2> aChannelsCAN{};
    // Per bus: the identifier text each entry was added with, and the entry.
    struct TWriteEntry {
        QString key;
        TWriteCanInfo info;
    };
    std::array<std::vector<TWriteEntry>, 2> aWriteCanArr;
    TBoardInfo* FBoardInfo;

    std::array<QLineEdit*, 2> edCanEflg;
    std::array<QLineEdit*, 2> edCanIntf;
    std::array<QLineEdit*, 2> edCanErrCnt;
    QTabWidget* PageControl;
    QListWidget* lstChannelListCAN;
    QComboBox* cmbBaudRateCAN;
    QLabel* lblSetBaudRate;
    QWidget* pnlSetSync;
    QCheckBox* chkSync_AI;
    QCheckBox* chkSync_100K;
    QCheckBox* chkUseListenOnly;
    QLineEdit* txtPollingTime;
    QCheckBox* chkSetMaxFrames;
    QLineEdit* txtMaxFrames;
    QCheckBox* chkUseHex;
    QCheckBox* chkAutoClear;
    QPlainTextEdit* txtData;
    QPlainTextEdit* txtLog;
    QPushButton* btnReadStart;
    QPushButton* btnReadStop;
    QCheckBox* CheckBox1 = nullptr; // data-acquisition program: the receive thread's heartbeat
    QComboBox* cmbWriteCanNo;
    QComboBox* cmbWriteSampleRate;
    QTreeWidget* lsvWriteArbList;
    QPushButton* btnWriteAdd;
    QPushButton* btnWriteChange;
    QPushButton* btnWriteDelete;
    QLineEdit* txtWriteArbId;
    QCheckBox* chkWriteUseExtId;
    QCheckBox* chkWriteUseRemote;
    QComboBox* cmbWriteDataType;
    QLineEdit* txtWriteDataLen;
    QPlainTextEdit* txtWriteDataList;
    QCheckBox* chkWriteContinue;
    QLineEdit* edWriteCount;
    QLineEdit* Edit1;
    QPushButton* btnWriteStart;
    QPushButton* btnWriteStop;
    QPushButton* btnClose;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    QWidget* BuildHeader();
    QWidget* BuildReadPage();
    QWidget* BuildWritePage();
    void FirstActivation();
    void ShowBusSettings();
    void RefreshReadOptions();
    void SetProp(uint32_t bus, const TQlBoardCanProp& prop);
    TWriteCanInfo ParseEditors() const;
    void StopRead();
    void StopWrite();
    void UpdateCloseButton();

    ToolHost& FHost;
    const Program FProgram;
    QString FLogFile;
    TReadThreadCAN* FReadThread = nullptr;
    TWriteThreadCAN* FWriteThread = nullptr;
    CanPortHandle FCanPort;
    TCanReadOptionsBox FReadOptions;
    HandOver<TCanReadState> FReadOut;
    HandOver<TCanWriteState> FWriteOut;
};
