/*
 * Builds and drives the main window of both test programs, with isDsa() deciding which controls
 * exist and what their defaults are. The constructor lays out the form, wires each control's
 * signal to its handler, sets up the charts, loads the saved settings and starts a timer that
 * applies passes the reading threads post. Every checkable control, the active page and the edits
 * the loops read renew the run-options copy the threads work on. The destructor stops the threads
 * before it saves settings, and it closes the group and unloads the library only when the library
 * was loaded.
 */
#include "main/fMain.h"

#include "acquisition/CurrPosThread.h"
#include "acquisition/ReadThread.h"
#include "board/BoardLibrary.h"
#include "main/WindowHost.h"
#include "platform/ApplyTimer.h"
#include "platform/Dialogs.h"
#include "platform/EventObject.h"
#include "platform/LogView.h"
#include "platform/Version.h"
#include "platform/WindowKit.h"
#include "spectrum/Spectrum.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

TfrmMain::TfrmMain(Program program, QWidget* parent) : QMainWindow(parent), FProgram(program) {
    setObjectName(QStringLiteral("frmMain"));
    FAcq.program = program;
    buildForm();
    // Must follow buildForm, since the run-state table enables or disables the buttons built
    // there. Idle leaves only the board list, the multi-board box, Exit, Etc. setup, file playback
    // and bring-up enabled.
    SetRunState(RunState::Idle);
    // Creation, before the library is loaded.
    FFirst = true;
    // The library flag starts false, so the destructor closes and unloads nothing unless loading
    // later set it.
    FClosed = true;
    FDLLLoaded = false;
    setWindowTitle(StartupCaption());
    setUpCharts();
    ReadSettings();
    // Taken after ReadSettings, so the first copy of the run options holds the saved values rather
    // than the form's defaults.
    RefreshRunOptions();
    // ApplyPendingPass is run from this timer, with FPending handed to the helper along with it,
    // so posted passes reach the window outside the reading threads.
    makeApplyTimer(
        this, "tmrApply", 15, [this] { ApplyPendingPass(); }, FPending);
}

TfrmMain::~TfrmMain() {
    // Threads stop first, so no loop posts a pass or calls the library while the charts are
    // cleared and the library unloads.
    StopThreads();
    StopToolThreads();
    WriteSettings();
    Chart1->clearSeries();
    if (Chart2) Chart2->clearSeries();
    // GroupClose runs inside runGuarded. The event object and the data file are released before
    // UnloadBoardLibrary, while the library is still loaded.
    if (FDLLLoaded) {
        runGuarded(this, [this] { GroupClose(); });
        aEvent.reset();
        FDataFile.reset();
        UnloadBoardLibrary();
    }
    FCtrBoardList.clear();
}

QString TfrmMain::StartupCaption() const {
    const QString title =
        isDsa() ? QStringLiteral("TARVI-DSA Test") : QStringLiteral("TARVI-1616 Test(x64)");
    return QStringLiteral("%1 - v%2").arg(title, VersionText());
}

void TfrmMain::buildForm() {
    auto* central = new QWidget(this);
    auto* outer = new QHBoxLayout(central);
    // Thin top and bottom margins leave the control column the height of a 768-pixel screen
    // less a panel and a title bar.
    outer->setContentsMargins(outer->contentsMargins().left(), 4, outer->contentsMargins().right(),
                              4);

    // The pages and the memo share the left side in a 3 to 1 split, and that side takes all the
    // width the control column leaves.
    auto* left = new QSplitter(Qt::Vertical);
    left->addWidget(buildPages());
    Memo1 = named<TLogView>("Memo1");
    // The memo keeps its newest lines; files keep every line.
    Memo1->setMaximumLineCount(100000);
    Memo1->setLeftOutNote(QStringLiteral("[memo: %1 earlier lines left out]"));
    left->addWidget(Memo1);
    left->setStretchFactor(0, 3);
    left->setStretchFactor(1, 1);
    outer->addWidget(left, 1);

    auto* right = new QVBoxLayout;
    right->addWidget(buildBoardGroup());
    right->addWidget(buildAcquisitionGroup());
    right->addWidget(buildDisplayGroup());
    right->addWidget(buildRunGroup());
    right->addStretch(1);
    right->setSpacing(2);
    right->setContentsMargins(0, 0, 0, 0);
    auto* rightPanel = new QWidget;
    rightPanel->setLayout(right);
    // The scroll area's own fixed width is computed from this width below.
    rightPanel->setFixedWidth(330);
    // Compact groups, so the whole column fits a 768-pixel screen.
    for (QGroupBox* group : rightPanel->findChildren<QGroupBox*>()) {
        group->layout()->setContentsMargins(6, 2, 6, 2);
        group->layout()->setSpacing(2);
    }
    // The control column scrolls when the screen is too low for it (small screens, large
    // scaling), so the window never needs more height than the screen has.
    auto* rightScroll = named<QScrollArea>("scrControls");
    rightScroll->setWidget(rightPanel);
    rightScroll->setFrameShape(QFrame::NoFrame);
    rightScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Adding the vertical scroll bar's width keeps the panel's 330 pixels in view when the bar
    // appears, so the horizontal bar, switched off above, is never needed.
    rightScroll->setFixedWidth(rightPanel->width() +
                               rightScroll->verticalScrollBar()->sizeHint().width());
    outer->addWidget(rightScroll);

    // Diagnostic words the window keeps but does not show.
    Edit1 = named<QLineEdit>("Edit1");
    Edit2 = named<QLineEdit>("Edit2");
    Edit5 = named<QLineEdit>("Edit5");
    Edit8 = named<QLineEdit>("Edit8");
    // Parented to the central widget so they are destroyed with the form, and hidden so they take
    // no place on screen.
    for (QLineEdit* e : {Edit1, Edit2, Edit5, Edit8}) {
        e->setParent(central);
        e->hide();
    }

    setCentralWidget(central);
    // The designed size, or what the screen has room for when that is smaller.
    resize(roomOnScreen(this, QSize(1280, 760)));

    // Each handler is connected through onSignal with the window as context.
    onSignal(this, lstCardList, &QListWidget::itemSelectionChanged, [this] { lstCardListClick(); });
    onSignal(this, chkUseMasterSlave, &QCheckBox::clicked, [this] { chkUseMasterSlaveClick(); });
    onSignal(this, btnChannel, &QPushButton::clicked, [this] { btnChannelClick(); });
    onSignal(this, btnConfig, &QPushButton::clicked, [this] { btnConfigClick(); });
    // The data-acquisition program applies a new rate when Return is pressed in the rate edit; the
    // dynamic-signal program checks a wanted rate with its own button instead.
    if (!isDsa())
        onSignal(this, txtSamplingRate, &QLineEdit::returnPressed,
                 [this] { txtSamplingRateKeyPress(); });
    else
        onSignal(this, btCheckPossibleSr, &QPushButton::clicked,
                 [this] { btCheckPossibleSrClick(); });
    onSignal(this, btnBoardInfo, &QPushButton::clicked, [this] { btnBoardInfoClick(); });
    onSignal(this, btnClockSetup, &QPushButton::clicked, [this] { btnClockSetupClick(); });
    onSignal(this, btnEtcSetup, &QPushButton::clicked, [this] { btnEtcSetupClick(); });
    // Buttons that only one program builds are tested before wiring: btSetShift, btnReadWriteI2C
    // and btnCADownload are made only in the dynamic-signal program, Button1 only in the other.
    if (btSetShift)
        onSignal(this, btSetShift, &QPushButton::clicked, [this] { btSetShiftClick(); });
    onSignal(this, btnReadWriteReg, &QPushButton::clicked, [this] { btnReadWriteRegClick(); });
    onSignal(this, btnRunScript, &QPushButton::clicked, [this] { btnRunScriptClick(); });
    onSignal(this, btnReadWriteCTR, &QPushButton::clicked, [this] { btnReadWriteCTRClick(); });
    if (btnReadWriteI2C)
        onSignal(this, btnReadWriteI2C, &QPushButton::clicked, [this] { btnReadWriteI2CClick(); });
    onSignal(this, btnDOTerm, &QPushButton::clicked, [this] { btnDOTermClick(); });
    onSignal(this, btnRs485Term, &QPushButton::clicked, [this] { btnRs485TermClick(); });
    if (btnCADownload)
        onSignal(this, btnCADownload, &QPushButton::clicked, [this] { btnCADownloadClick(); });
    onSignal(this, btnFwDownload, &QPushButton::clicked, [this] { btnFwDownloadClick(); });
    onSignal(this, btnReadWriteCAN, &QPushButton::clicked, [this] { btnReadWriteCANClick(); });
    onSignal(this, btnBringUp, &QPushButton::clicked, [this] { btnBringUpClick(); });
    onSignal(this, btnCanTerm, &QPushButton::clicked, [this] { btnCanTermClick(); });
    onSignal(this, btnStart, &QPushButton::clicked, [this] { btnStartClick(); });
    onSignal(this, btnStop, &QPushButton::clicked, [this] { btnStopClick(); });
    // The two Reset All buttons, one per program, go to the same handler.
    for (QPushButton* reset : {btnResetAllCTR, btnResetCTR})
        if (reset) onSignal(this, reset, &QPushButton::clicked, [this] { btnResetAllCTRClick(); });
    if (btnResetSelCTR)
        onSignal(this, btnResetSelCTR, &QPushButton::clicked, [this] { btnResetSelCTRClick(); });

    // The reading threads work on a copy of these controls, renewed whenever one changes.
    for (QAbstractButton* b : findChildren<QAbstractButton*>())
        if (b->isCheckable())
            connect(b, &QAbstractButton::toggled, this, &TfrmMain::RefreshRunOptions);
    for (QLineEdit* e : {txtScanSize, txtSnapshot, txtSamplingRate, edReadLoopDelay})
        if (e) connect(e, &QLineEdit::textChanged, this, &TfrmMain::RefreshRunOptions);
    // The active page is part of the run options, since each pass feeds only the page shown.
    connect(PageControl, &QTabWidget::currentChanged, this, &TfrmMain::RefreshRunOptions);
    if (cmbWinFunc)
        connect(cmbWinFunc, &QComboBox::currentIndexChanged, this, &TfrmMain::RefreshRunOptions);
    // Exit goes through close(), so closeEvent decides whether the window really closes.
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
    if (Button1) onSignal(this, Button1, &QPushButton::clicked, [this] { Button1Click(); });
}

QWidget* TfrmMain::buildBoardGroup() {
    auto* box = named<QGroupBox>("grpBoard", tr("Board List"));
    auto* layout = new QVBoxLayout(box);
    layout->setSpacing(3); // a dozen rows of buttons and flags: keep the column short
    auto* top = new QHBoxLayout;
    lstCardList = named<QListWidget>("lstCardList");
    lstCardList->setFixedSize(70, isDsa() ? 100 : 90);
    top->addWidget(lstCardList);
    auto* info = new QVBoxLayout;
    lblSelectedBoardNo = named<QLabel>("lblSelectedBoardNo", isDsa() ? QStringLiteral("Board: #")
                                                                     : QStringLiteral("Bd: #"));
    lblBoardInfo = named<QLabel>("lblBoardInfo");
    lblBoardInfo->setTextFormat(Qt::PlainText);
    lblBoardInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblBoardInfo->setMinimumHeight(isDsa() ? 96 : 64);
    info->addWidget(lblSelectedBoardNo);
    info->addWidget(lblBoardInfo, 1);
    top->addLayout(info, 1);
    layout->addLayout(top);

    auto* flags = new QGridLayout;
    chkIsBoard64 = displayBox("chkIsBoard64", QStringLiteral("Is Board 64"));
    chkIsBridge64 = displayBox("chkIsBridge64", QStringLiteral("Is Bridge 64"));
    chkBridgeScan = displayBox("chkBridgeScan", QStringLiteral("Bridge Scan"));
    // The list order is the grid order; with the dynamic-signal program's four extra boxes the
    // list has seven entries.
    std::vector<QCheckBox*> shown{chkIsBoard64, chkIsBridge64, chkBridgeScan};
    if (isDsa()) {
        chkIsSupportSubCTR = displayBox("chkIsSupportSubCTR", QStringLiteral("Is Support SubCTR"));
        CheckBox1 = displayBox("CheckBox1", QStringLiteral("CheckBox1"));
        // Bytes 3, 4, 5 of the counter property last shown by the channel dialog.
        CheckBox3 = displayBox("CheckBox3", QStringLiteral("CheckBox3"));
        CheckBox4 = displayBox("CheckBox4", QStringLiteral("CheckBox4"));
        CheckBox2 = displayBox("CheckBox2", QStringLiteral("CheckBox2"));
        shown.insert(shown.end(), {CheckBox1, CheckBox3, CheckBox4, CheckBox2});
    }
    // Three to a row: the dynamic-signal program's eight flags take three rows, not four;
    // the long "Is Support SubCTR" takes the last two places of its row.
    for (size_t i = 0; i < shown.size(); ++i)
        flags->addWidget(shown[i], int(i / 3), int(i % 3));
    // Entry i goes to row i / 3, column i % 3, so the seventh entry (i = 6) lands at row 2, column
    // 0, and chkIsSupportSubCTR then fills columns 1 and 2 of that row. The test skips it in the
    // program that never creates it.
    if (chkIsSupportSubCTR) flags->addWidget(chkIsSupportSubCTR, 2, 1, 1, 2);
    layout->addLayout(flags);

    auto* tools = new QHBoxLayout;
    btnChannel = named<QPushButton>("btnChannel", QStringLiteral("C&hannel"));
    btnBoardInfo = named<QPushButton>("btnBoardInfo", QStringLiteral("Board Info."));
    tools->addWidget(btnChannel);
    tools->addWidget(btnBoardInfo);
    layout->addLayout(tools);
    // The pointer is reused for the next row; the first row's layout already belongs to the
    // group's layout.
    tools = new QHBoxLayout;
    btnClockSetup = named<QPushButton>("btnClockSetup", QStringLiteral("Clock Setup"));
    btnEtcSetup = named<QPushButton>("btnEtcSetup", QStringLiteral("Etc.Setup"));
    tools->addWidget(btnClockSetup);
    tools->addWidget(btnEtcSetup);
    if (isDsa()) {
        btSetShift = named<QPushButton>("btSetShift", QStringLiteral("Shift Reg Term."));
        tools->addWidget(btSetShift);
    }
    if (!isDsa()) {
        Button1 = named<QPushButton>("Button1", QStringLiteral("Button1"));
        tools->addWidget(Button1);
    }
    layout->addLayout(tools);
    auto* registerTools = new QHBoxLayout;
    btnReadWriteReg = named<QPushButton>("btnReadWriteReg", QStringLiteral("R/W Reg"));
    btnRunScript = named<QPushButton>("btnRunScript", QStringLiteral("&Run Script"));
    // Only the caption differs between the programs; both wire the button to btnReadWriteCTRClick.
    btnReadWriteCTR = named<QPushButton>("btnReadWriteCTR", isDsa() ? QStringLiteral("R/W CNT6")
                                                                    : QStringLiteral("R/W I2C"));
    registerTools->addWidget(btnReadWriteReg);
    registerTools->addWidget(btnReadWriteCTR);
    if (isDsa()) {
        btnReadWriteI2C = named<QPushButton>("btnReadWriteI2C", QStringLiteral("R/W I2C"));
        registerTools->addWidget(btnReadWriteI2C);
    }
    btnReadWriteCAN = named<QPushButton>("btnReadWriteCAN", QStringLiteral("R/W CAN"));
    registerTools->addWidget(btnReadWriteCAN);
    registerTools->addStretch(1);
    layout->addLayout(registerTools);
    auto* terminals = new QHBoxLayout;
    btnDOTerm = named<QPushButton>("btnDOTerm", QStringLiteral("DO Term."));
    terminals->addWidget(btnDOTerm);
    btnRs485Term = named<QPushButton>("btnRs485Term", QStringLiteral("RS485 Term."));
    btnRs485Term->setEnabled(false); // until a board with a serial port is selected
    terminals->addWidget(btnRs485Term);
    btnCanTerm = named<QPushButton>("btnCanTerm", QStringLiteral("CAN Term."));
    terminals->addWidget(btnCanTerm);
    terminals->addStretch(1);
    layout->addLayout(terminals);
    // The script runner and the downloads share a row, so the control column keeps its height.
    auto* downloads = new QHBoxLayout;
    // btnRunScript is created with the register buttons but laid out only in this row.
    downloads->addWidget(btnRunScript);
    btnBringUp = named<QPushButton>("btnBringUp", QStringLiteral("Bring-up Test"));
    downloads->addWidget(btnBringUp);
    if (isDsa()) {
        btnCADownload = named<QPushButton>("btnCADownload", QStringLiteral("CA Download"));
        downloads->addWidget(btnCADownload);
    }
    btnFwDownload = named<QPushButton>("btnFwDownload", isDsa() ? QStringLiteral("Firm Down")
                                                                : QStringLiteral("FW Download"));
    // The data-acquisition program offers it only for the boards that take firmware.
    btnFwDownload->setEnabled(isDsa());
    downloads->addWidget(btnFwDownload);
    downloads->addStretch(1);
    layout->addLayout(downloads);
    return box;
}

QWidget* TfrmMain::buildAcquisitionGroup() {
    auto* box = named<QGroupBox>("grpAcquisition", QStringLiteral("Acqusition Setting"));
    auto* form = new QFormLayout(box);
    txtSamplingRate = named<QLineEdit>("txtSamplingRate", QStringLiteral("10000"));
    lblSetSampleRate = named<QLabel>("lblSetSampleRate");
    form->addRow(QStringLiteral("Sampling Rate:"), txtSamplingRate);
    // Its own row: the rate the board makes can be long ("10001.6787109375").
    form->addRow(QStringLiteral("Rate in use:"), lblSetSampleRate);
    txtScanSize = named<QLineEdit>("txtScanSize", QStringLiteral("1000"));
    form->addRow(QStringLiteral("Scan Buffer (Count/ch):"), txtScanSize);
    edDmaBlockCount =
        named<QLineEdit>("edDmaBlockCount", isDsa() ? QStringLiteral("32") : QStringLiteral("64"));
    form->addRow(QStringLiteral("Block Count"), edDmaBlockCount);
    // Time-out and loop-delay edits exist only in the data-acquisition program, and the AI-skip
    // and sample-rate checks only in the dynamic-signal one. The option refresh in buildForm tests
    // edReadLoopDelay before connecting it.
    if (!isDsa()) {
        edTimeOut = named<QLineEdit>("edTimeOut", QStringLiteral("10000"));
        form->addRow(QStringLiteral("Time out"), edTimeOut);
        edReadLoopDelay = named<QLineEdit>("edReadLoopDelay", QStringLiteral("0"));
        form->addRow(QStringLiteral("Loop Delay (ms)"), edReadLoopDelay);
    } else {
        chkUseAISkip = named<QCheckBox>("chkUseAISkip", QStringLiteral("Use AI Skip"));
        edNoOfAISkip = named<QLineEdit>("edNoOfAISkip", QStringLiteral("0"));
        // The check box serves as the row's label, so the skip count sits beside it.
        form->addRow(chkUseAISkip, edNoOfAISkip);
        edWantedSr = named<QLineEdit>("edWantedSr", QStringLiteral("10000"));
        form->addRow(QStringLiteral("Wanted SR:"), edWantedSr);
        btCheckPossibleSr =
            named<QPushButton>("btCheckPossibleSr", QStringLiteral("Check Possible SR"));
        lblPossibleSr = named<QLabel>("lblPossibleSr");
        form->addRow(btCheckPossibleSr, lblPossibleSr);
    }
    return box;
}

QWidget* TfrmMain::buildDisplayGroup() {
    auto* box = named<QGroupBox>("grpDisplay", QStringLiteral("Display"));
    auto* layout = new QGridLayout(box);
    chkGraph = named<QCheckBox>("chkGraph", QStringLiteral("Graph"));
    chkRawData = named<QCheckBox>("chkRawData", QStringLiteral("Raw Data"));
    chkSaveFile = named<QCheckBox>("chkSaveFile", QStringLiteral("Save to File"));
    chkClearList = named<QCheckBox>("chkClearList", QStringLiteral("Clear list"));
    // The radio buttons share the group box as parent, so Binary, Scaled and, in the
    // dynamic-signal program, aver exclude one another.
    chkRawBin = named<QRadioButton>("chkRawBin", QStringLiteral("Binary"));
    chkRawScaled = named<QRadioButton>("chkRawScaled", QStringLiteral("Scaled (mV)"));
    layout->addWidget(chkGraph, 0, 0);
    layout->addWidget(chkRawData, 0, 1);
    layout->addWidget(chkSaveFile, 0, 2);
    layout->addWidget(chkClearList, 2, 0);
    layout->addWidget(chkRawBin, 1, 0);
    layout->addWidget(chkRawScaled, 1, 1);
    if (isDsa()) {
        chkAver = named<QRadioButton>("chkAver", QStringLiteral("aver"));
        layout->addWidget(chkAver, 1, 2);
    }
    chkRawBin->setChecked(true);
    // The time the reading loop takes for a pass, in seconds.
    Edit4 = named<QLineEdit>("Edit4", box);
    Edit4->setReadOnly(true);
    Edit4->setVisible(!isDsa());
    if (!isDsa()) {
        layout->addWidget(new QLabel(QStringLiteral("Pass time (s):")), 2, 1);
        layout->addWidget(Edit4, 2, 2);
    }
    return box;
}

QWidget* TfrmMain::buildRunGroup() {
    auto* box = named<QGroupBox>("grpRun", QStringLiteral("Run"));
    auto* layout = new QGridLayout(box);
    chkUseMasterSlave = named<QCheckBox>("chkUseMasterSlave", QStringLiteral("Use Multi-Board"));
    // Multi-board starts checked in the data-acquisition program and unchecked in the
    // dynamic-signal one; Show GetCurrPos follows the same rule.
    chkUseMasterSlave->setChecked(!isDsa());
    chkConfigStart = named<QCheckBox>("chkConfigStart", QStringLiteral("Config && Start"));
    chkUseReadEasyEx = named<QCheckBox>("chkUseReadEasyEx", QStringLiteral("Use ReadEasyEx"));
    chkUseCurrPos = named<QCheckBox>("chkUseCurrPos", QStringLiteral("Show GetCurrPos"));
    chkUseCurrPos->setChecked(!isDsa());
    chkSnapshot = named<QCheckBox>("chkSnapshot", QStringLiteral("Snap shot:"));
    txtSnapshot =
        named<QLineEdit>("txtSnapshot", isDsa() ? QStringLiteral("1") : QStringLiteral("5"));
    txtSnapshot->setMaximumWidth(60);
    layout->addWidget(chkUseMasterSlave, 0, 0);
    layout->addWidget(chkConfigStart, 0, 1);
    layout->addWidget(chkUseReadEasyEx, 1, 0);
    layout->addWidget(chkUseCurrPos, 1, 1);
    layout->addWidget(chkSnapshot, 2, 0);
    layout->addWidget(txtSnapshot, 2, 1);

    btnConfig = named<QPushButton>("btnConfig", QStringLiteral("&Config"));
    btnStart = named<QPushButton>("btnStart", QStringLiteral("&Start"));
    btnStop = named<QPushButton>("btnStop", QStringLiteral("S&top"));
    btnClose = named<QPushButton>("btnClose", QStringLiteral("E&xit"));
    pnlLed = named<QFrame>("pnlLed");
    pnlLed->setFixedSize(22, 22);
    pnlLed->setFrameShape(QFrame::Panel);
    pnlLed->setFrameShadow(QFrame::Sunken);
    // Auto-filled, so a background colour set on the frame's palette is painted.
    pnlLed->setAutoFillBackground(true);
    auto* buttons = new QHBoxLayout;
    for (QWidget* w :
         std::initializer_list<QWidget*>{btnConfig, btnStart, btnStop, btnClose, pnlLed})
        buttons->addWidget(w);
    // The button row spans both grid columns, below the three rows of check boxes.
    layout->addLayout(buttons, 3, 0, 1, 2);
    return box;
}

namespace {

// The longest name of a chart series: "CH #" and a group's channel number.
QString widestSeriesName() {
    // Used only to make the series lists wide enough for this text.
    return QStringLiteral("CH #9999");
}

} // namespace

QWidget* TfrmMain::buildPages() {
    // Tabs are added in the order Analog, Counter, Frequency, DI and, in the data-acquisition
    // program only, FFT; setUpCharts hides tabs by their page indices.
    PageControl = named<QTabWidget>("PageControl");

    auto* analog = named<QWidget>("TabSheet1");
    auto* analogLayout = new QGridLayout(analog);
    Chart1 = named<TChart>("Chart1");
    lstSeriesList = named<QListWidget>("lstSeriesList");
    fitCheckedListWidth(lstSeriesList, 79, widestSeriesName());
    pnlCurrPos = named<QFrame>("pnlCurrPos");
    auto* strip = new QHBoxLayout(pnlCurrPos);
    strip->setContentsMargins(4, 0, 4, 0);
    lblCurrPos = named<QLabel>("lblCurrPos", QStringLiteral("0"));
    strip->addWidget(lblCurrPos);
    if (!isDsa()) {
        CheckBox1 = displayBox("CheckBox1", QStringLiteral("CheckBox1"));
        strip->addWidget(CheckBox1);
    }
    strip->addStretch(1);
    analogLayout->addWidget(Chart1, 0, 0);
    analogLayout->addWidget(lstSeriesList, 0, 1);
    analogLayout->addWidget(pnlCurrPos, 1, 0, 1, 2);
    analogLayout->addWidget(buildStoreGroup(), 2, 0, 1, 2);
    PageControl->addTab(analog, QStringLiteral("Analog"));

    auto* counter = named<QWidget>("TabSheet2");
    auto* counterSplit = new QSplitter(Qt::Vertical);
    auto* counterTop = new QWidget;
    counterTop->setFixedHeight(100);
    auto* counterTopLayout = new QHBoxLayout(counterTop);
    counterTopLayout->setContentsMargins(0, 0, 0, 0);
    // The dynamic-signal grid shows main and sub counters; the other shows a value and a reset
    // column.
    grdCounter = isDsa() ? makeGrid("grdCounter", {"CH No.", "Main", "Sub"}, {70, 102, 95})
                         : makeGrid("grdCounter", {"CH No.", "Value", "Reset"}, {70, 110, 118});
    counterTopLayout->addWidget(grdCounter, 1);
    auto* resetButtons = new QVBoxLayout;
    if (isDsa()) {
        btnResetCTR = named<QPushButton>("btnResetCTR", QStringLiteral("Reset All"));
        resetButtons->addWidget(btnResetCTR);
    } else {
        btnResetAllCTR = named<QPushButton>("btnResetAllCTR", QStringLiteral("Reset All"));
        btnResetSelCTR = named<QPushButton>("btnResetSelCTR", QStringLiteral("Reset Selected"));
        resetButtons->addWidget(btnResetAllCTR);
        resetButtons->addWidget(btnResetSelCTR);
    }
    resetButtons->addStretch(1);
    counterTopLayout->addLayout(resetButtons);
    counterSplit->addWidget(counterTop);
    ChartCTR = named<TChart>("ChartCTR");
    counterSplit->addWidget(ChartCTR);
    (new QVBoxLayout(counter))->addWidget(counterSplit);
    PageControl->addTab(counter, QStringLiteral("Counter"));

    auto* frequency = named<QWidget>("TabSheet3");
    auto* frequencySplit = new QSplitter(Qt::Vertical);
    grdFrequency = makeGrid("grdFrequency", {"CH No.", "Freq. Value (Hz)"}, {70, 160});
    grdFrequency->setFixedHeight(100);
    frequencySplit->addWidget(grdFrequency);
    ChartFreq = named<TChart>("ChartFreq");
    frequencySplit->addWidget(ChartFreq);
    (new QVBoxLayout(frequency))->addWidget(frequencySplit);
    PageControl->addTab(frequency, QStringLiteral("Frequency"));

    auto* di = named<QWidget>("TabSheet4");
    grdDI32 = makeGrid("grdDI32", {"CH No.", "ON/OFF"}, {70, 293});
    (new QVBoxLayout(di))->addWidget(grdDI32);
    PageControl->addTab(di, QStringLiteral("DI"));

    if (!isDsa()) {
        auto* fft = named<QWidget>("TabSheet5");
        auto* fftLayout = new QGridLayout(fft);
        auto* peak = new QHBoxLayout;
        Label10 = named<QLabel>("Label10");
        Label12 = named<QLabel>("Label12", QStringLiteral(" : "));
        Label11 = named<QLabel>("Label11");
        peak->addWidget(Label10);
        peak->addWidget(Label12);
        peak->addWidget(Label11);
        peak->addStretch(1);
        cmbWinFunc = named<QComboBox>("cmbWinFunc");
        cmbWinFunc->setMaxVisibleItems(12);
        peak->addWidget(cmbWinFunc);
        fftLayout->addLayout(peak, 0, 0);
        Chart2 = named<TChart>("Chart2");
        fftLayout->addWidget(Chart2, 1, 0);
        auto* side = new QVBoxLayout;
        btSelectAllFFT = named<QPushButton>("btSelectAllFFT", QStringLiteral("Select All"));
        lstFFTSeries = named<QListWidget>("lstFFTSeries");
        fitCheckedListWidth(lstFFTSeries, 82, widestSeriesName());
        side->addWidget(btSelectAllFFT);
        side->addWidget(lstFFTSeries, 1);
        fftLayout->addLayout(side, 0, 1, 2, 1);
        PageControl->addTab(fft, QStringLiteral("FFT"));
        // Every window function is listed by name in WindowFunctions order. Index 0 is selected
        // before buildForm connects currentIndexChanged, so this selection does not call
        // RefreshRunOptions; the constructor's own call picks it up.
        for (const WindowFunction& window : WindowFunctions())
            cmbWinFunc->addItem(QString::fromLatin1(window.Name));
        cmbWinFunc->setCurrentIndex(0);
    }
    // Called before buildForm's loop over checkable buttons, so that loop also finds the controls
    // of these pages.
    buildChartPageInput();
    buildCalibrationPage();
    return PageControl;
}

// The charts' fixed settings, and the pages shown before any configuration.
void TfrmMain::setUpCharts() {
    Chart1->setTitle(QStringLiteral("ADC Test"));
    Chart1->setLegendVisible(false);
    Chart1->leftAxis().setTitle(isDsa() ? QStringLiteral("mV") : QStringLiteral("V"));
    // The counter and frequency charts start at zero with an automatic maximum and show a legend.
    for (TChart* c : {ChartCTR, ChartFreq}) {
        c->setTitleVisible(false);
        c->setLegendVisible(true);
        c->leftAxis().setAutomaticMaximum(true);
        c->leftAxis().setMinimum(0);
    }
    for (TChart* c : {Chart1, ChartCTR, ChartFreq})
        c->clearSeries();
    if (Chart2) {
        Chart2->setTitle(QStringLiteral("FFT Test"));
        Chart2->setLegendVisible(false);
        Chart2->bottomAxis().setAutomatic(true);
        Chart2->bottomAxis().setTitle(QStringLiteral("Hz"));
        Chart2->leftAxis().setAutomatic(true);
        Chart2->leftAxis().setLabelFormat(QStringLiteral("0.000###"));
        Chart2->leftAxis().setTitle(QStringLiteral("V"));
        Chart2->clearSeries();
    }
    PageControl->setCurrentIndex(PageAnalog);
    // Only the analog tab shows before a configuration; counter, frequency, DI and, where it
    // exists, FFT are hidden.
    for (int page : {PageCounter, PageFrequency, PageDI})
        PageControl->setTabVisible(page, false);
    if (Chart2) PageControl->setTabVisible(PageFFT, false);
}

void TfrmMain::showEvent(QShowEvent* event) {
    // The zero-delay single shot runs FormActivate from the event loop after this handler returns,
    // wrapped in runGuarded; each show while FFirst is still true queues one.
    QMainWindow::showEvent(event);
    // The first activation runs once the window is on screen, so its messages have a parent.
    if (FFirst)
        QTimer::singleShot(0, this, [this] { runGuarded(this, [this] { FormActivate(); }); });
}

void TfrmMain::closeEvent(QCloseEvent* event) {
    FClosed = true;
    // The data-acquisition program is not closed during an acquisition.
    if (!isDsa() && !btnClose->isEnabled()) {
        // Reached when Exit is disabled, which the run-state table does in Starting, Running,
        // Stopping and Failed; the close is ignored and the window stays. The dynamic-signal
        // program always accepts.
        event->ignore();
        dialogs().showMessage(this, QStringLiteral("Stop the acquisition first"));
    } else {
        event->accept();
    }
}
