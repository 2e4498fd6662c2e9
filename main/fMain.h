#pragma once

// The main window of both programs: board list and board information, acquisition
// settings, run control, the data pages and the memo.

#include "acquisition/AcqContext.h"
#include "acquisition/AcquisitionSink.h"
#include "acquisition/BoardInfo.h"
#include "acquisition/ChannelTables.h"
#include "acquisition/PassUpdate.h"
#include "acquisition/ReadFileThread.h"
#include "acquisition/RunOptions.h"
#include "acquisition/SettingsWriters.h"
#include "board/LibraryHandles.h"
#include "board/Program.h"
#include "bringup/BringUpReport.h"
#include "main/RunState.h"
#include "platform/ChartWidget.h"
#include "platform/HandOver.h"
#include "platform/Paths.h"
#include "registers/EepromWordWrite.h"

#include <QMainWindow>
#include <QPointer>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableWidget;
class TAcqThread;
class TCalToolsPage;
class TCurrPosThread;
class TfrmBringUp;
class TfrmClockSetup;
class TfrmDOTerm;
class TfrmRs485Term;
class TEventObject;
class TEepromWriter;
class TfrmReadWriteRegCtr;
class TfrmReadWriteRegI2C;
class TfrmRunScript;
class TLogView;
class ToolHost;

class TfrmMain : public QMainWindow, public AcquisitionSink, public PlaybackSink {
    Q_OBJECT
public:
    explicit TfrmMain(Program program, QWidget* parent = nullptr);
    ~TfrmMain() override;

    Program program() const { return FProgram; }
    bool isDsa() const { return FProgram == Program::Dsa; }

    // The application title and version, "%s - v%s".
    QString StartupCaption() const;

    // Reports a failed library call: raises the board error with the library's text (or,
    // when the library reports no error, returns). Window thread.
    void Check(bool success);
    // Blinks the activity LED: green while reading, red on overflow. Window thread.
    void DoProcess(bool overflow);
    // What dialogs and tool windows may use of this window.
    ToolHost& Host();

    // First activation: loads the library and lists the boards. Runs once.
    void FormActivate();

    // Handlers.
    void btnChannelClick(); // the channel dialog: opening, apply and cancel restore
    void btnConfigClick();  // the acquisition configuration
    void lstCardListClick();
    void chkUseMasterSlaveClick();
    void btnBoardInfoClick();
    void btnClockSetupClick();   // the clock window, kept while open
    void btnEtcSetupClick();     // the miscellaneous switches; not while a run goes on
    void btSetShiftClick();      // the shift-register dialog (dynamic-signal program)
    void btnReadWriteRegClick(); // a new register window on every press
    void btnRunScriptClick();    // the one script runner
    void btnReadWriteCTRClick(); // the kept I2C (data-acquisition) or counter register window
    void btnReadWriteI2CClick(); // the kept I2C window (dynamic-signal program)
    void btnDOTermClick();       // the kept digital output terminal
    void btnRs485TermClick();    // the kept RS-485/UART terminal
    void btnCADownloadClick();   // the serial FPGA updater (dynamic-signal program)
    void btnFwDownloadClick();   // the firmware download dialog, modal
    void btnReadWriteCANClick(); // a new CAN controller register window on every press
    void btnBringUpClick();      // a bring-up test window for the board list as it stands
    void btnCanTermClick();      // the selected board's CAN terminal, one per board
    void Button1Click();

    // The settings file, ".\QLdaqTest.ini" in the current folder.
    static QString SettingsFileName();
    void ReadSettings();
    void WriteSettings();

    // Main-window state shared with the dialogs.
    int32_t BoardCount = 0;
    int32_t SyncBoardNo = -1;
    int32_t SelectedBoardNo = -1;
    uint32_t SelectedModelNo = 0;
    int32_t GroupMaxChannelCountAI = 0;
    int32_t GroupMaxChannelCountCTR = 0;
    int32_t GroupMaxChannelCountDI = 0;
    bool SetForceMaster = false;

    bool FFirst = true;
    bool FClosed = true;
    bool FDLLLoaded = false;
    TQlBoardMiscInfoEx FMiscInfo{};

    // The boards as listed, in list order, and those with counter clock outputs.
    TBoardInfo* BoardInfoAt(int listIndex) const;
    TBoardInfo* SelectedBoardInfo() const { return BoardInfoAt(SelectedBoardNo); }
    // The guarded writer every EEPROM-changing action of the window and its register windows
    // goes through, reporting in Memo1; and one EEPROM word written through it.
    TEepromWriter EepromWriter();
    void WriteEepromWord(int listIndex, uint32_t device, uint8_t side, uint32_t address,
                         uint16_t value);
    TEepromWordWrite EepromWordWrite();
    std::vector<std::pair<QString, TBoardInfo*>> FCtrBoardList;

    // Auto start (dynamic-signal program), from the settings file.
    bool m_bAutoStart = false;
    bool m_bConfigAgain = false;
    int m_iConfigAgainSamples = 2000;
    int m_iConfigAgainScanSize = 200;
    int m_iAutoStartSamples = 1000;
    int m_iAutoStartScanSize = 100;
    int m_iAutoSnapShotCnt = 0;

    // Shift-register and DAC-register settings (dynamic-signal program), from the settings file.
    dsa::TShiftRegRec FShiftRegData{};
    int16_t FDacRegData[8][2]{}; // high, low per channel

    // Controls, named as the designed form names them.
    QListWidget* lstCardList;
    QLabel* lblBoardInfo;
    QLabel* lblSelectedBoardNo;
    QCheckBox* chkIsBoard64;
    QCheckBox* chkIsBridge64;
    QCheckBox* chkBridgeScan;
    QCheckBox* chkIsSupportSubCTR = nullptr; // dynamic-signal program
    QCheckBox* CheckBox1 =
        nullptr; // a board flag; data-acquisition program: the monitor's heartbeat
    QCheckBox* CheckBox3 = nullptr; // dynamic-signal program: a counter's spare property flags
    QCheckBox* CheckBox4 = nullptr;
    QCheckBox* CheckBox2 = nullptr;
    TLogView* Memo1;
    QLineEdit* Edit1;
    QLineEdit* Edit2;
    QLineEdit* Edit5;
    QLineEdit* Edit8;

    QLineEdit* txtSamplingRate;
    QLabel* lblSetSampleRate;
    QLineEdit* txtScanSize;
    QLineEdit* edDmaBlockCount;
    QLineEdit* edTimeOut = nullptr;       // data-acquisition program
    QLineEdit* edReadLoopDelay = nullptr; // data-acquisition program
    QCheckBox* chkUseAISkip = nullptr;    // dynamic-signal program, from here on
    QLineEdit* edNoOfAISkip = nullptr;
    QLineEdit* edWantedSr = nullptr;
    QPushButton* btCheckPossibleSr = nullptr;
    QLabel* lblPossibleSr = nullptr;

    QCheckBox* chkClearList;
    QLineEdit* Edit4; // the pass time (data-acquisition program)
    QCheckBox* chkGraph;
    QCheckBox* chkRawData;
    QCheckBox* chkSaveFile;
    QRadioButton* chkRawBin;
    QRadioButton* chkRawScaled;
    QRadioButton* chkAver = nullptr; // dynamic-signal program

    QCheckBox* chkUseMasterSlave;
    QCheckBox* chkConfigStart;
    QCheckBox* chkUseReadEasyEx;
    QCheckBox* chkUseCurrPos;
    QCheckBox* chkSnapshot;
    QLineEdit* txtSnapshot;
    QPushButton* btnConfig;
    QPushButton* btnStart;
    QPushButton* btnStop;
    QPushButton* btnClose;
    QFrame* pnlLed;
    QPushButton* btnBoardInfo;
    QPushButton* Button1 = nullptr; // data-acquisition program
    QPushButton* btnChannel;
    QPushButton* btnClockSetup;
    QPushButton* btnEtcSetup;
    QPushButton* btSetShift = nullptr; // dynamic-signal program
    QPointer<TfrmClockSetup> FClockSetup;
    QPushButton* btnReadWriteReg;
    QPushButton* btnRunScript;
    QPushButton* btnReadWriteCTR;
    QPushButton* btnReadWriteI2C = nullptr; // dynamic-signal program
    QPointer<TfrmRunScript> FRunScript;     // cleared when the runner is closed
    TfrmReadWriteRegCtr* FReadWriteRegCtr = nullptr;
    TfrmReadWriteRegI2C* FReadWriteRegI2C = nullptr;
    QPushButton* btnDOTerm;
    QPushButton* btnFwDownload;   // "FW Download" / "Firm Down"
    QPointer<TfrmDOTerm> FDOTerm; // cleared when the data-acquisition program's window closes
    QPushButton* btnRs485Term;
    QPointer<TfrmRs485Term> FRs485Term;   // cleared when the terminal closes
    QPushButton* btnCADownload = nullptr; // dynamic-signal program
    QPushButton* btnReadWriteCAN;
    QPushButton* btnBringUp;
    QPointer<TfrmBringUp> FBringUp;                 // one at a time: cleared when it closes
    QString FBringUpFolder = BringUpReportFolder(); // where its reports go
    QPushButton* btnCanTerm;

    QTabWidget* PageControl;
    TCalToolsPage* FCalTools = nullptr; // the "Dev" page: EEPROM, adjustment and calibration tools
    TChart* Chart1;
    QListWidget* lstSeriesList;
    QFrame* pnlCurrPos; // the position monitor's strip: lblCurrPos, the heartbeat
    QLabel* lblCurrPos;
    QTableWidget* grdCounter;
    QPushButton* btnResetAllCTR = nullptr; // data-acquisition program
    QPushButton* btnResetSelCTR = nullptr; // data-acquisition program
    QPushButton* btnResetCTR = nullptr;    // dynamic-signal program
    TChart* ChartCTR;
    QTableWidget* grdFrequency;
    TChart* ChartFreq;
    QTableWidget* grdDI32;
    TChart* Chart2 = nullptr; // the spectrum page, data-acquisition program
    QComboBox* cmbWinFunc = nullptr;
    QPushButton* btSelectAllFFT = nullptr;
    QListWidget* lstFFTSeries = nullptr;
    QLabel* Label10 = nullptr;
    QLabel* Label11 = nullptr;
    QLabel* Label12 = nullptr;

    // Channel tables of the current board (filled by the channel dialog).
    TChannelTables ChannelTables;

    // The acquisition context the configuration builds; each run takes a copy at Start.
    TAcqContext FAcq;
    // What the last run counted and measured, as its pages last showed it.
    TRunTotals FRunTotals;

    // Acquisition configuration.
    void txtSamplingRateKeyPress(); // Enter in the rate edit (data-acquisition program)
    void btCheckPossibleSrClick();  // dynamic-signal program

    // Run control.
    void btnStartClick();
    void btnStopClick();
    void btnResetAllCTRClick(); // "Reset All" of both programs
    void btnResetSelCTRClick(); // "Reset Selected" (data-acquisition program)
    // The run's reading loop (one of two kinds) and its position monitor.
    std::unique_ptr<TAcqThread> FReadThread;
    std::unique_ptr<TCurrPosThread> FCurrPosThread;
    // Where the position monitor writes its log: the program's own folder when writable.
    QString FLogFolder = writableProgramFolder();
    // Where the calibration tools keep their backups.
    QString FDataFolder = DefaultDataFolder();
    static QString DefaultDataFolder();
    // Whether the running loop has started the group.
    bool ReadLoopStarted() const;

    // What the reading threads use of the window; callable from any thread.
    TRunOptions options() const override;
    std::size_t postPass(TPassUpdate&& pass) override;
    std::size_t pendingMemoLines() const override;
    void postPosition(const QString& text, bool beat) override;
    void blink(bool overflow) override;
    void callFailed(const std::optional<CallFailure>& failure) override;
    void runStarted() override;
    void runEnded(const QString& error, bool groupMayRun) override;
    // The run's state, which alone decides what the run controls enable.
    RunState runState() const { return FRunState; }
    // Takes a new snapshot of the controls the threads read (window thread).
    void RefreshRunOptions();

    // Data store and file playback.
    void btStartStoreClick();
    void btStopStoreClick();
    void btOpenFileClick();
    void btCloseFileClick();
    void btPlayFileClick();
    void btPauseFileClick();
    void btReadFileClick();
    void btDownMoveFileClick();
    void btUpMoveFileClick();
    QPushButton* btStartStore;
    QPushButton* btStopStore;
    QGroupBox* grFileReadGroup;
    QPushButton* btOpenFile;
    QPushButton* btCloseFile;
    QPushButton* btPlayFile;
    QPushButton* btPauseFile;
    QPushButton* btReadFile;
    QPushButton* btDownMoveFile;
    QPushButton* btUpMoveFile;
    QLineEdit* edBlockIndex;
    QLabel* lblTotalBlockCount;
    QLineEdit* edReadBlockCount = nullptr; // data-acquisition program
    QLineEdit* edBlockCount = nullptr;     // dynamic-signal program
    // The file the library records into and plays back: "StoreTest.dat" in the program's
    // folder, or in the user's data folder for the program when that is not writable.
    QString FStorePath = DefaultStorePath();
    static QString DefaultStorePath();
    TQlStoreFileInfo FFileInfo{};
    std::vector<daq::TQlStoreBoardInfo> FBoardInfoArrDaq;
    std::vector<dsa::TQlStoreBoardInfo> FBoardInfoArrDsa;
    std::vector<daq::TQlStoreChannelInfo> FChannelInfoArrDaq;
    std::vector<dsa::TQlStoreChannelInfo> FChannelInfoArrDsa;
    std::unique_ptr<TReadFileThread> FReadFileThread;
    bool Recording() const { return FRecording; }
    bool FileOpen() const { return FFileOpen; }
    bool Playing() const { return FPlaying; }

    // What the playback thread hands over; callable from any thread.
    void postBlockIndex(int32_t index) override;
    void playbackEnded(const QString& error) override;

    // Board settings writers: send the selected board's settings of one kind.
    void SendBoardSettings(BoardSetting which);
    // Sends the counter clock outputs of every board that has them.
    void SendCtrClockOuts();
    // Re-reads the set-up of registered counter channel ch into its table entry, with the
    // sub-counter selection that decides how many columns it delivers; with its property
    // record when asked.
    void ReadCounterSetup(int32_t ch, bool property);

    // Chart pages.
    // Builds the pages for the configured group: series, lists, grids, visible pages. Asks the
    // library for the counters' channel numbers.
    void SetUpPages();
    void lstSeriesListClickCheck(int index);
    void lstFFTSeriesClick(int index);
    void lstFFTSeriesClickCheck(int index);
    void btSelectAllFFTClick();
    void lblBottomAxisMinMouseDown(const QPoint& position);
    void lblBottomAxisMaxMouseDown(const QPoint& position);
    void txtAxisValueKeyDown(int key);
    void TabSheet2Show();
    int32_t FCurFFTIndex = 0;
    QLabel* lblBottomAxisMin = nullptr;
    QLabel* lblBottomAxisMax = nullptr;
    QLineEdit* txtAxisValue = nullptr;

Q_SIGNALS:
    // The run entered `state`; its controls are already set.
    void runStateChanged(RunState state);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildForm();
    QWidget* buildBoardGroup();
    QWidget* buildAcquisitionGroup();
    QWidget* buildDisplayGroup();
    QWidget* buildRunGroup();
    QWidget* buildPages();
    QWidget* buildStoreGroup();
    void setUpCharts();
    void buildCalibrationPage();

    void EnumerateBoards();
    void AutoStart(); // dynamic-signal program, when the settings file asks for it
    void SelectBoard();
    void ShowBoardInfo(const TBoardInfo& info);
    void GroupClose();
    uint32_t ReadParam(uint32_t board, uint32_t id);
    void RefreshGroupMaxima();
    // SetUpPages with the channel number of each counter index, FChannelCountCTR of them.
    void SetUpPages(const std::vector<int32_t>& counterChannels);
    // A window without a run is idle or configured by whether a group is formed.
    void UpdateRunControls();
    // Without a board library: the box's text (what was looked for, where, why, and the ways
    // out), and every control that would call the library disabled.
    QString NoLibraryText() const;
    void DisableLibraryControls();
    // Enters a run state and enables the controls its row of the table gives. Leaving a run
    // shows all it handed over and ends its recording.
    void SetRunState(RunState state);
    // The bring-up window's test started or ended.
    void BringUpRunning(bool running);
    // The loop's end, taken once: by Stop, or by the window when the loop ended by itself.
    struct RunEnd {
        QString error;
        bool groupMayRun = false; // the loop started the group and did not stop it
    };
    std::optional<RunEnd> TakeRunEnd();
    void ShowRunEnd();
    // At Start: says so when the scan size typed is not the one the group was configured with.
    void WarnOfUnconfiguredEdits();
    // What a failed call changes on the window: the dynamic-signal program's caption and
    // beep; a call that failed without a reason restores the caption.
    void ShowCallFailure(const std::optional<CallFailure>& failure);
    void ApplyPendingPass();
    void StopThreads();
    // Every thread of the tool windows, before the library goes.
    void StopToolThreads();
    void StartCurrPos(const TAcqThread* loop);
    // Data store and playback: the buttons for the state, the path as the library takes it
    // (none, and the user told why, when it does not fit), the checked index and block count
    // of a read.
    void UpdateStoreControls();
    std::optional<QByteArray> StorePathBytes();
    // Offers the complete blocks of a file whose recording was cut off; true when taken.
    bool OpenCutOffFile(const QByteArray& path);
    void StopStore();
    QLineEdit* BlockCountEdit() const;
    void SetPlaybackSpan(int32_t blocks);
    std::optional<std::pair<int32_t, int32_t>> PlaybackRange();
    void StepFile(int32_t step);
    // Ends the playback thread, if any, and shows the state it left.
    void EndPlayback();
    void ShowPlaybackEnd();
    TStoredFile FStoredFile;
    bool FRecording = false;
    bool FFileOpen = false;
    DataFileHandle FDataFile;
    bool FPlaying = false;
    std::atomic<int> FPlaybackRun{0}; // which playback an end belongs to

    // Runs f on the window's thread: at once when already there, else queued.
    void onWindowThread(std::function<void()> f);

    const Program FProgram;
    std::vector<std::unique_ptr<TBoardInfo>> FBoards;
    std::unique_ptr<TEventObject> aEvent; // dynamic-signal program
    bool FLedToggle = false;              // window thread only
    RunState FRunState = RunState::Idle;
    std::mutex FRunEndMutex;
    std::optional<RunEnd> FRunEnd; // guarded by FRunEndMutex
    std::unique_ptr<ToolHost> FHost;

    mutable std::mutex FOptionsMutex;
    std::shared_ptr<const TRunOptions> FOptions;
    // What the threads handed over and the window has not shown yet.
    struct TPending {
        std::optional<TPassUpdate> pass;
        std::optional<QString> position;
        int blinks = 0;
        bool overflow = false;
        int heartbeats = 0;
        std::optional<int32_t> blockIndex; // the playback's next block
        void merge(TPending&& later);
        std::size_t backlog() const { return pass ? pass->backlog() : 0; }
    };
    // Applied by a timer at a steady pace while anything waits: posting an event per
    // hand-over would let a fast acquisition crowd out the window's own timers.
    HandOver<TPending> FPending;
    qint64 FStartTicks = 0;

    // The axis range editor over Chart1 and the series lists' drawing and signals.
    void buildChartPageInput();
};
