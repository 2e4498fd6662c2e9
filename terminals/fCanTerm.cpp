/*
 * Runs the CAN terminal window. It builds the header, the Read page and the Write page in code and
 * wires each widget signal to its handler. It talks to the board library to open CAN and to read
 * and set each bus's properties. Receiving and sending run on TReadThreadCAN and TWriteThreadCAN,
 * which post into FReadOut and FWriteOut. ApplyPending moves that state into the widgets; the
 * apply timer runs it, and so does each Stop handler right after its join. FirstActivation fills
 * the lists and opens CAN on the first show; log file names are claimed from a process-wide set
 * and released in the destructor.
 */
#include "terminals/fCanTerm.h"

#include "acquisition/BoardInfo.h"
#include "acquisition/ToolHost.h"
#include "board/BoardLibrary.h"
#include "board/ParamIds.h"
#include "platform/ApplyTimer.h"
#include "platform/Convert.h"
#include "platform/WindowKeys.h"
#include "platform/WindowKit.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <set>
#include <stdexcept>

namespace {

// How often, in milliseconds, the apply timer drains the threads' hand-overs while anything waits
// in them.
constexpr int kApplyMs = 15;
constexpr int kLogLines = 2000; // what txtLog shows at most; the log file keeps everything
// Preset rates for the editable baud box. Other rates may be typed, and cmbBaudRateCANChange sends
// any text that parses to a nonzero integer.
const char* const kBaudRates[] = {"33330",  "83333",  "100000", "125000", "160000", "200000",
                                  "250000", "400000", "500000", "800000", "1000000"};
// Write rates in frames a second, which become TWriteThreadCAN's FRate. btnWriteStartClick ignores
// a start whose text is not a positive integer.
const char* const kSampleRates[] = {"1", "2", "5", "10", "20", "50", "100", "200", "500", "1000"};

// The receive log names terminals write; the first open terminal keeps the plain name.
std::set<QString>& logsInUse() {
    // A function-local static shared by every terminal in the process. It holds bare file names,
    // not paths, which is why the destructor erases QFileInfo(FLogFile).fileName().
    static std::set<QString> names;
    return names;
}

// Takes the plain name when no open terminal holds it, otherwise a board-numbered one. For
// example, with "log_1616_can.txt" taken, board 3 gets "log_1616_can_3.txt". Either way the name
// is recorded before the full path in the host's log folder is returned.
QString claimLogFile(const QString& folder, int32_t board) {
    QString name = QStringLiteral("log_1616_can.txt");
    if (logsInUse().count(name)) name = QStringLiteral("log_1616_can_%1.txt").arg(board);
    logsInUse().insert(name);
    return QDir(folder).filePath(name);
}

// A narrow read-only field for the header's error state; only ApplyPending writes into it.
QLineEdit* smallEdit(const char* name) {
    auto* e = named<QLineEdit>(name);
    e->setReadOnly(true);
    e->setMaximumWidth(48);
    return e;
}

} // namespace

// All widgets are built before the apply timer and the signal wiring, because the lambdas and
// connects dereference the pointers the Build methods assign. Board access waits for the first
// show. FCurrBoardNo stays 0 and FLogFile stays empty until SetCurrBoardNo is called.
TfrmCanTerm::TfrmCanTerm(ToolHost& host, TBoardInfo* boardInfo, QWidget* parent)
    : QDialog(parent), FBoardInfo(boardInfo), FHost(host), FProgram(host.program()) {
    setObjectName(QStringLiteral("frmCanTerm"));
    setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint);
    // The window deletes itself after closing, so the destructor runs after closeEvent. Both stop
    // the threads; the second pass finds the pointers null and FActive false and does nothing.
    setAttribute(Qt::WA_DeleteOnClose);

    PageControl = named<QTabWidget>("PageControl");
    PageControl->addTab(BuildReadPage(), QStringLiteral("Read"));
    PageControl->addTab(BuildWritePage(), QStringLiteral("Write"));
    btnClose = named<QPushButton>("btnClose", QStringLiteral("&Close"));
    auto* closeRow = new QHBoxLayout;
    closeRow->addStretch(1);
    closeRow->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(BuildHeader());
    layout->addWidget(PageControl, 1);
    layout->addLayout(closeRow);

    // The timer calls ApplyPending and is tied to both hand-overs, so it runs while either one has
    // something waiting.
    makeApplyTimer(
        this, "tmrApply", kApplyMs, [this] { ApplyPending(); }, FReadOut, FWriteOut);

    onSignal(this, lstChannelListCAN, &QListWidget::currentRowChanged,
             [this] { lstChannelListCANClick(); });
    // All three boxes write only into the current bus's record in aChannelsCAN. Nothing reaches
    // the board until a baud change or Read Start sends the whole record.
    for (QCheckBox* box : {chkSync_AI, chkSync_100K, chkUseListenOnly})
        onSignal(this, box, &QCheckBox::clicked, [this] { chkSyncClick(); });
    // Typed rates go to the board on Enter, not with every digit; chosen ones at once.
    onSignal(this, cmbBaudRateCAN, &QComboBox::activated, [this] { cmbBaudRateCANChange(); });
    onSignal(this, cmbBaudRateCAN->lineEdit(), &QLineEdit::returnPressed, [this] {
        // The box reports Enter on a listed rate as a choice only when it is not the current
        // one, and on any other text not at all: make the typed rate the current entry, so
        // Enter sets it exactly once.
        const int listed = cmbBaudRateCAN->findText(cmbBaudRateCAN->currentText());
        if (listed >= 0) cmbBaudRateCAN->setCurrentIndex(listed);
        cmbBaudRateCANChange();
    });
    onSignal(this, btnReadStart, &QPushButton::clicked, [this] { btnReadStartClick(); });
    onSignal(this, btnReadStop, &QPushButton::clicked, [this] { btnReadStopClick(); });
    // Each toggle or edit renews the shared options box at once. A running receive thread sees the
    // change at its next poll without being restarted.
    for (QCheckBox* box : {chkUseHex, chkSetMaxFrames, chkAutoClear})
        connect(box, &QCheckBox::toggled, this, &TfrmCanTerm::RefreshReadOptions);
    connect(txtMaxFrames, &QLineEdit::textChanged, this, &TfrmCanTerm::RefreshReadOptions);
    onSignal(this, cmbWriteCanNo, &QComboBox::currentIndexChanged,
             [this] { cmbWriteCanNoChange(); });
    onSignal(this, cmbWriteDataType, &QComboBox::currentIndexChanged,
             [this] { cmbWriteDataTypeChange(); });
    onSignal(this, lsvWriteArbList, &QTreeWidget::itemSelectionChanged,
             [this] { lsvWriteArbListClick(); });
    onSignal(this, btnWriteAdd, &QPushButton::clicked, [this] { btnWriteAddClick(); });
    onSignal(this, btnWriteChange, &QPushButton::clicked, [this] { btnWriteChangeClick(); });
    onSignal(this, btnWriteDelete, &QPushButton::clicked, [this] { btnWriteDeleteClick(); });
    onSignal(this, btnWriteStart, &QPushButton::clicked, [this] { btnWriteStartClick(); });
    onSignal(this, btnWriteStop, &QPushButton::clicked, [this] { btnWriteStopClick(); });
    onSignal(this, btnClose, &QPushButton::clicked, [this] { close(); });
    // Seeds the options box from the widgets' starting values before any thread can read it.
    RefreshReadOptions();
    setWindowKeys(this);
}

// Both threads are joined first, because they hold references to FReadOptions, FReadOut and
// FWriteOut, which are destroyed with this window. Then the log name is freed so another terminal
// can take the plain name.
TfrmCanTerm::~TfrmCanTerm() {
    StopRead();
    StopWrite();
    logsInUse().erase(QFileInfo(FLogFile).fileName());
}

// Builds one group box per bus, each with EFLG, CANINTF and error-count fields. The arrays are
// indexed by bus, in the same order ApplyPending reads errorState: three values for CAN 0, then
// three for CAN 1.
QWidget* TfrmCanTerm::BuildHeader() {
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    for (int bus = 0; bus < 2; ++bus) {
        auto* box = new QGroupBox(QStringLiteral(" CAN %1 Error State ").arg(bus));
        // Object names come out as, for example, "edCan0Eflg" or "edCan1ErrCnt".
        const QByteArray prefix = "edCan" + QByteArray::number(bus);
        edCanEflg[bus] = smallEdit(prefix + "Eflg");
        edCanIntf[bus] = smallEdit(prefix + "Intf");
        edCanErrCnt[bus] = smallEdit(prefix + "ErrCnt");
        auto* fields = new QHBoxLayout(box);
        fields->addWidget(new QLabel(QStringLiteral("EFLG : ")));
        fields->addWidget(edCanEflg[bus]);
        fields->addWidget(new QLabel(QStringLiteral("CANINTF : ")));
        fields->addWidget(edCanIntf[bus]);
        fields->addWidget(new QLabel(QStringLiteral("count : ")));
        fields->addWidget(edCanErrCnt[bus]);
        row->addWidget(box);
    }
    return header;
}

QWidget* TfrmCanTerm::BuildReadPage() {
    auto* page = new QWidget;
    auto* settings = new QGroupBox(QStringLiteral("CAN Settings"));
    lstChannelListCAN = named<QListWidget>("lstChannelListCAN");
    lstChannelListCAN->setMaximumSize(140, 48);
    cmbBaudRateCAN = named<QComboBox>("cmbBaudRateCAN");
    // Editable with NoInsert: typed rates are sent but never added to the list, so findText only
    // ever matches a preset rate.
    cmbBaudRateCAN->setEditable(true);
    cmbBaudRateCAN->setInsertPolicy(QComboBox::NoInsert);
    for (const char* rate : kBaudRates)
        cmbBaudRateCAN->addItem(QString::fromLatin1(rate));
    // Shows no rate until ShowBusSettings fills in the current bus's value.
    cmbBaudRateCAN->setCurrentIndex(-1);
    cmbBaudRateCAN->setMaximumWidth(110);
    // Shows the rate read back from the controller after a change, or "Error".
    lblSetBaudRate = named<QLabel>("lblSetBaudRate", QStringLiteral("0 bps"));
    pnlSetSync = named<QWidget>("pnlSetSync");
    chkSync_AI = named<QCheckBox>("chkSync_AI", QStringLiteral("Sync with AI"));
    chkSync_100K =
        named<QCheckBox>("chkSync_100K", QStringLiteral("Enable Internal Clock(100KHz)"));
    auto* sync = new QVBoxLayout(pnlSetSync);
    sync->setContentsMargins(0, 0, 0, 0);
    sync->addWidget(chkSync_AI);
    sync->addWidget(chkSync_100K);
    chkUseListenOnly = named<QCheckBox>("chkUseListenOnly", QStringLiteral("Use"));
    // Sent as QlParam::CanPollingTime on each Read Start; text that does not parse sends 0.
    txtPollingTime = named<QLineEdit>("txtPollingTime", QStringLiteral("40"));
    txtPollingTime->setMaximumWidth(60);
    auto* form = new QFormLayout(settings);
    form->addRow(QStringLiteral("CAN List:"), lstChannelListCAN);
    auto* rate = new QHBoxLayout;
    rate->addWidget(cmbBaudRateCAN, 1);
    rate->addWidget(lblSetBaudRate);
    form->addRow(QStringLiteral("BaudRate(bps):"), rate);
    form->addRow(QStringLiteral("Sync Sel:"), pnlSetSync);
    form->addRow(QStringLiteral("Listen Only:"), chkUseListenOnly);
    form->addRow(QStringLiteral("PollingTime(ms):"), txtPollingTime);

    auto* terminal = new QGroupBox(QStringLiteral("Test Terminal"));
    chkSetMaxFrames = named<QCheckBox>("chkSetMaxFrames", QStringLiteral("Set Max Frames:"));
    chkSetMaxFrames->setChecked(true);
    // RefreshReadOptions parses this on every edit; text that does not parse falls back to 5.
    txtMaxFrames = named<QLineEdit>("txtMaxFrames", QStringLiteral("5"));
    txtMaxFrames->setMaximumWidth(60);
    chkUseHex = named<QCheckBox>("chkUseHex", QStringLiteral("Show Hex"));
    chkUseHex->setChecked(true);
    chkAutoClear = named<QCheckBox>("chkAutoClear", QStringLiteral("Auto Clear"));
    chkAutoClear->setChecked(true);
    txtData = named<QPlainTextEdit>("txtData");
    txtData->setReadOnly(true);
    txtData->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    txtData->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Room for a frame line in hex, most of one decoded.
    txtData->setMinimumWidth(txtData->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 64);
    txtLog = named<QPlainTextEdit>("txtLog");
    txtLog->setReadOnly(true);
    // Past kLogLines, the oldest lines are dropped from the widget.
    txtLog->setMaximumBlockCount(kLogLines);
    txtLog->setMaximumHeight(90);
    btnReadStart = named<QPushButton>("btnReadStart", QStringLiteral("Start"));
    btnReadStop = named<QPushButton>("btnReadStop", QStringLiteral("Stop"));
    btnReadStop->setEnabled(false);
    auto* options = new QHBoxLayout;
    options->addWidget(chkSetMaxFrames);
    options->addWidget(txtMaxFrames);
    options->addWidget(chkUseHex);
    options->addWidget(chkAutoClear);
    // Only the data-acquisition program gets CheckBox1. Otherwise it stays nullptr, which
    // ApplyPending checks before flipping it.
    if (isDaq(FProgram)) {
        CheckBox1 = displayBox("CheckBox1", QStringLiteral("CheckBox1"));
        options->addWidget(CheckBox1);
    }
    options->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnReadStart);
    buttons->addWidget(btnReadStop);
    auto* terminalLayout = new QVBoxLayout(terminal);
    terminalLayout->addLayout(options);
    terminalLayout->addWidget(txtData, 1);
    terminalLayout->addWidget(new QLabel(QStringLiteral("Log:")));
    terminalLayout->addWidget(txtLog);
    terminalLayout->addLayout(buttons);

    auto* layout = new QHBoxLayout(page);
    layout->addWidget(settings, 0, Qt::AlignTop);
    layout->addWidget(terminal, 1);
    return page;
}

QWidget* TfrmCanTerm::BuildWritePage() {
    auto* page = new QWidget;
    auto* settings = new QGroupBox(QStringLiteral("CAN Settings"));
    cmbWriteCanNo = named<QComboBox>("cmbWriteCanNo");
    cmbWriteSampleRate = named<QComboBox>("cmbWriteSampleRate");
    cmbWriteSampleRate->setEditable(true);
    cmbWriteSampleRate->setInsertPolicy(QComboBox::NoInsert);
    for (const char* rate : kSampleRates)
        cmbWriteSampleRate->addItem(QString::fromLatin1(rate));
    lsvWriteArbList = named<QTreeWidget>("lsvWriteArbList");
    // Only the first column is ever filled, with the identifier text the entry was added with.
    lsvWriteArbList->setHeaderLabels({QStringLiteral("Arb ID"), QStringLiteral("Options"),
                                      QStringLiteral("Len"), QStringLiteral("Data Type")});
    lsvWriteArbList->setRootIsDecorated(false);
    btnWriteAdd = named<QPushButton>("btnWriteAdd", QStringLiteral("Add"));
    btnWriteChange = named<QPushButton>("btnWriteChange", QStringLiteral("Change"));
    btnWriteDelete = named<QPushButton>("btnWriteDelete", QStringLiteral("Delete"));
    // These buttons come on later: Add once a write bus is current, Change and Delete once a row
    // is selected.
    for (QPushButton* b : {btnWriteAdd, btnWriteChange, btnWriteDelete})
        b->setEnabled(false);
    auto* options = new QGroupBox(QStringLiteral("Options"));
    txtWriteArbId = named<QLineEdit>("txtWriteArbId");
    chkWriteUseExtId = named<QCheckBox>("chkWriteUseExtId", QStringLiteral("Use"));
    chkWriteUseRemote = named<QCheckBox>("chkWriteUseRemote", QStringLiteral("Use"));
    cmbWriteDataType = named<QComboBox>("cmbWriteDataType");
    txtWriteDataLen = named<QLineEdit>("txtWriteDataLen", QStringLiteral("1"));
    // The length follows the data type; cmbWriteDataTypeChange and lsvWriteArbListClick set it.
    txtWriteDataLen->setReadOnly(true);
    txtWriteDataList = named<QPlainTextEdit>("txtWriteDataList");
    auto* optionForm = new QFormLayout(options);
    optionForm->addRow(QStringLiteral("Arb. ID:"), txtWriteArbId);
    optionForm->addRow(QStringLiteral("Extended ID:"), chkWriteUseExtId);
    optionForm->addRow(QStringLiteral("Remote:"), chkWriteUseRemote);
    optionForm->addRow(QStringLiteral("Data Type:"), cmbWriteDataType);
    optionForm->addRow(QStringLiteral("Length:"), txtWriteDataLen);
    optionForm->addRow(QStringLiteral("List:"), txtWriteDataList);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("CAN No:"), cmbWriteCanNo);
    form->addRow(QStringLiteral("SampleRate(Hz):"), cmbWriteSampleRate);
    auto* listButtons = new QHBoxLayout;
    listButtons->addWidget(btnWriteAdd);
    listButtons->addWidget(btnWriteChange);
    listButtons->addWidget(btnWriteDelete);
    auto* listColumn = new QVBoxLayout;
    listColumn->addLayout(form);
    listColumn->addWidget(new QLabel(QStringLiteral("Arbitration IDs:")));
    listColumn->addWidget(lsvWriteArbList, 1);
    listColumn->addLayout(listButtons);
    auto* settingsLayout = new QHBoxLayout(settings);
    settingsLayout->addLayout(listColumn, 1);
    settingsLayout->addWidget(options, 1);

    chkWriteContinue = named<QCheckBox>("chkWriteContinue", QStringLiteral("Write Continuously"));
    // While this is checked, passes is 0 (write until stopped) and edWriteCount is not used.
    chkWriteContinue->setChecked(true);
    edWriteCount = named<QLineEdit>("edWriteCount", QStringLiteral("1"));
    edWriteCount->setMaximumWidth(60);
    // Shows the write thread's newest timing text.
    Edit1 = named<QLineEdit>("Edit1");
    Edit1->setReadOnly(true);
    btnWriteStart = named<QPushButton>("btnWriteStart", QStringLiteral("Start"));
    btnWriteStop = named<QPushButton>("btnWriteStop", QStringLiteral("Stop"));
    btnWriteStop->setEnabled(false);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(chkWriteContinue);
    bottom->addWidget(new QLabel(QStringLiteral("Write Count :   ")));
    bottom->addWidget(edWriteCount);
    bottom->addWidget(Edit1, 1);
    bottom->addWidget(btnWriteStart);
    bottom->addWidget(btnWriteStop);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(settings, 1);
    layout->addLayout(bottom);
    return page;
}

// Only the first call claims a log name. Later calls retitle the window but keep the same file, so
// the name always follows the board number given first.
void TfrmCanTerm::SetCurrBoardNo(int32_t value) {
    FCurrBoardNo = value;
    setWindowTitle(QStringLiteral("CAN Terminal - #%1").arg(value));
    if (FLogFile.isEmpty()) FLogFile = claimLogFile(FHost.LogFolder(), value);
}

// FFirst makes FirstActivation run once, on the first show, after the base handler; the call goes
// through runGuarded.
void TfrmCanTerm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!FFirst) return;
    FFirst = false;
    runGuarded(this, [this] { FirstActivation(); });
}

// Fills the bus list and the write bus box before the data types, then opens CAN and reads each
// bus's record. Adding the first write bus makes it current, which runs cmbWriteCanNoChange and
// enables Add even when the open later fails.
void TfrmCanTerm::FirstActivation() {
    FBoardCount = QlGetBoardCount();
    nMaxChannelCountCAN = 2;
    for (int bus = 0; bus < nMaxChannelCountCAN; ++bus) {
        const QString name = QStringLiteral("CAN #%1").arg(bus);
        auto* item = new QListWidgetItem(name, lstChannelListCAN);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        cmbWriteCanNo->addItem(name);
    }
    // The types are added after the buses because cmbWriteDataTypeChange returns while no bus is
    // current. With bus 0 already current, adding the first type sets the length field.
    for (const TDataTypeRec& type : kCanDataTypes)
        cmbWriteDataType->addItem(QString::fromLatin1(type.TypeName));
    cmbWriteDataType->setCurrentIndex(0);
    cmbWriteCanNo->setCurrentIndex(0);
    // The window is whole before the board is asked: a board that cannot open CAN leaves it
    // usable but unable to start.
    const auto board = uint32_t(FCurrBoardNo);
    if (!QlOpenCAN(board)) {
        btnReadStart->setEnabled(false);
        btnWriteStart->setEnabled(false);
        // Reports the failed open through the host. The window stays usable, with both Start
        // buttons off and Close still on.
        FHost.Check(false);
        return;
    }
    // The port handle is held for the window's life; closeEvent resets it after both threads stop.
    FCanPort = CanPortHandle(board);
    for (uint32_t bus = 0; bus < 2; ++bus)
        QlGetPropCAN(board, bus, &aChannelsCAN[bus]);
    for (int bus = 0; bus < nMaxChannelCountCAN; ++bus)
        lstChannelListCAN->item(bus)->setCheckState(
            aChannelsCAN[size_t(bus)].Enabled ? Qt::Checked : Qt::Unchecked);
    // The explicit ShowBusSettings call shows the settings even when selecting row 0 emits no
    // change signal.
    lstChannelListCAN->setCurrentRow(0);
    ShowBusSettings();
}

// Puts the current bus's stored record into the widgets, with the baud box's signals blocked while
// its index changes. A rate not in the preset list leaves no entry selected and the text empty,
// even though the record keeps that rate.
void TfrmCanTerm::ShowBusSettings() {
    const int bus = lstChannelListCAN->currentRow();
    if (bus < 0) return;
    const TQlBoardCanProp& p = aChannelsCAN[size_t(bus)];
    const QSignalBlocker block(cmbBaudRateCAN);
    cmbBaudRateCAN->setCurrentIndex(cmbBaudRateCAN->findText(QString::number(p.BaudRate)));
    if (cmbBaudRateCAN->currentIndex() < 0) cmbBaudRateCAN->setEditText(QString());
    chkSync_100K->setChecked(p.InternalClock);
    chkSync_AI->setChecked(p.SyncAI);
    chkUseListenOnly->setChecked(p.ListenOnly);
}

void TfrmCanTerm::lstChannelListCANClick() {
    ShowBusSettings();
}

// Copies all three boxes into the record, not only the one that was clicked.
void TfrmCanTerm::chkSyncClick() {
    const int bus = lstChannelListCAN->currentRow();
    if (bus < 0) return;
    TQlBoardCanProp& p = aChannelsCAN[size_t(bus)];
    p.InternalClock = chkSync_100K->isChecked();
    p.SyncAI = chkSync_AI->isChecked();
    p.ListenOnly = chkUseListenOnly->isChecked();
}

// The data-acquisition library call takes the record by pointer and the other takes it by value;
// either result goes to the host's Check.
void TfrmCanTerm::SetProp(uint32_t bus, const TQlBoardCanProp& prop) {
    const auto board = uint32_t(FCurrBoardNo);
    FHost.Check(isDaq(FProgram) ? QlSetPropCANDaq(board, bus, &prop)
                                : QlSetPropCANDsa(board, bus, prop));
}

// Text that parses to 0, or does not parse, shows "Error" and sends nothing. Otherwise the bus's
// whole record, including the sync and listen-only flags, goes to the board now rather than at
// Start.
void TfrmCanTerm::cmbBaudRateCANChange() {
    const int bus = lstChannelListCAN->currentRow();
    if (bus < 0) return;
    TQlBoardCanProp& p = aChannelsCAN[size_t(bus)];
    p.BaudRate = StrToIntDef(cmbBaudRateCAN->currentText().trimmed(), 0);
    if (p.BaudRate == 0) {
        lblSetBaudRate->setText(QStringLiteral("Error"));
        return;
    }
    SetProp(uint32_t(bus), p);
    TQlBoardCanProp back{};
    // The rate the controller makes, which may differ a little from the one asked.
    if (QlGetPropCAN(uint32_t(FCurrBoardNo), uint32_t(bus), &back)) {
        p.BaudRate = back.BaudRate;
        lblSetBaudRate->setText(QStringLiteral("%1 bps").arg(back.BaudRate));
    } else {
        lblSetBaudRate->setText(QStringLiteral("Error"));
    }
}

// Builds a fresh options record from the widgets and replaces the shared one under its lock; the
// thread takes a copy once per poll.
void TfrmCanTerm::RefreshReadOptions() {
    TCanReadOptions o;
    o.hex = chkUseHex->isChecked();
    o.maxOn = chkSetMaxFrames->isChecked();
    o.maxFrames = StrToIntDef(txtMaxFrames->text().trimmed(), 5);
    o.autoClear = chkAutoClear->isChecked();
    FReadOptions.set(o);
}

// Sends the polling time and each bus's record, marking a bus enabled from its list check box.
// FActive is set before the thread starts, so StopRead calls QlStopCAN whether or not the thread
// got going.
void TfrmCanTerm::btnReadStartClick() {
    const auto board = uint32_t(FCurrBoardNo);
    QlSetParam(board, QlParam::CanPollingTime,
               uint32_t(StrToIntDef(txtPollingTime->text().trimmed(), 0)));
    for (int bus = 0; bus < nMaxChannelCountCAN; ++bus) {
        TQlBoardCanProp& p = aChannelsCAN[size_t(bus)];
        p.Enabled = lstChannelListCAN->item(bus)->checkState() == Qt::Checked;
        // The data-acquisition program sends only the buses that receive.
        if (isDaq(FProgram) && !p.Enabled) continue;
        SetProp(uint32_t(bus), p);
    }
    // Only the log is cleared here; txtData keeps its lines until the thread asks for a clear.
    txtLog->clear();
    FActive = true;
    // The thread holds references to FReadOptions and FReadOut, both members of this window.
    // StopRead joins it before either can go away.
    FReadThread = new TReadThreadCAN(FProgram, board, FLogFile, FReadOptions, FReadOut, this);
    FReadThread->start();
    btnReadStart->setEnabled(false);
    btnReadStop->setEnabled(true);
    // Close stays off while either direction runs; UpdateCloseButton turns it back on when both
    // Start buttons are enabled.
    btnClose->setEnabled(false);
    pnlSetSync->setEnabled(false);
}

// Interrupts and waits, so the thread has left run() before its object is deleted and before the
// receiver is stopped. Each part checks and resets its own flag, so a second call does nothing.
void TfrmCanTerm::StopRead() {
    if (FReadThread) {
        FReadThread->requestInterruption();
        FReadThread->wait();
        delete FReadThread;
        FReadThread = nullptr;
    }
    if (FActive) {
        QlStopCAN(uint32_t(FCurrBoardNo));
        FActive = false;
    }
}

// ApplyPending runs right after the join, so whatever the thread posted last, including its ended
// state, shows without waiting for the timer.
void TfrmCanTerm::btnReadStopClick() {
    StopRead();
    ApplyPending();
    btnReadStart->setEnabled(true);
    btnReadStop->setEnabled(false);
    pnlSetSync->setEnabled(true);
    UpdateCloseButton();
}

// Judges idleness by the two Start buttons: Close is enabled only when neither read nor write is
// running.
void TfrmCanTerm::UpdateCloseButton() {
    btnClose->setEnabled(btnReadStart->isEnabled() && btnWriteStart->isEnabled());
}

// Rebuilds the identifier list from the chosen bus's entries. Change and Delete go off because the
// selection is gone, and Add comes on.
void TfrmCanTerm::cmbWriteCanNoChange() {
    const int bus = cmbWriteCanNo->currentIndex();
    if (bus < 0) return;
    for (QPushButton* b : {btnWriteAdd, btnWriteChange, btnWriteDelete})
        b->setEnabled(false);
    lsvWriteArbList->clear();
    for (const TWriteEntry& e : aWriteCanArr[size_t(bus)])
        new QTreeWidgetItem(lsvWriteArbList, {e.key});
    btnWriteAdd->setEnabled(true);
}

// Shows the byte length kCanDataTypes gives for the chosen type, once a write bus is current.
void TfrmCanTerm::cmbWriteDataTypeChange() {
    const int type = cmbWriteDataType->currentIndex();
    if (type < 0 || cmbWriteCanNo->currentIndex() < 0) return;
    txtWriteDataLen->setText(QString::number(kCanDataTypes[type].Len));
}

// On a parse error, focus moves to the identifier edit and the exception is rethrown. The caller's
// list and tree are left as they were.
TWriteCanInfo TfrmCanTerm::ParseEditors() const {
    try {
        return ParseWriteCanInfo(uint32_t(cmbWriteCanNo->currentIndex()), txtWriteArbId->text(),
                                 chkWriteUseExtId->isChecked(), chkWriteUseRemote->isChecked(),
                                 cmbWriteDataType->currentIndex(), txtWriteDataList->toPlainText());
    } catch (const std::exception&) {
        txtWriteArbId->setFocus();
        throw;
    }
}

// Keys are compared without case, so "1A" and "1a" count as the same identifier. The parse runs
// while the entry is being built, so a throwing parse adds nothing to the vector or the tree. Both
// grow in step, which keeps row n of the tree at index n of the vector.
void TfrmCanTerm::btnWriteAddClick() {
    const int bus = cmbWriteCanNo->currentIndex();
    if (bus < 0) return;
    auto& list = aWriteCanArr[size_t(bus)];
    const QString key = txtWriteArbId->text();
    for (const TWriteEntry& e : list)
        if (e.key.compare(key, Qt::CaseInsensitive) == 0)
            return dialogs().showMessage(this, QStringLiteral("Already exists Arb.ID"));
    list.push_back(TWriteEntry{key, ParseEditors()});
    new QTreeWidgetItem(lsvWriteArbList, {key});
}

// Works only on a selected row and relies on the row index equalling the vector index. The
// identifier is shown as the parsed frame's decimal value, which may differ from the key text the
// row was added with.
void TfrmCanTerm::lsvWriteArbListClick() {
    const int bus = cmbWriteCanNo->currentIndex();
    QTreeWidgetItem* item = lsvWriteArbList->currentItem();
    if (bus < 0 || !item || !item->isSelected()) return;
    btnWriteChange->setEnabled(true);
    btnWriteDelete->setEnabled(true);
    const TWriteCanInfo& info =
        aWriteCanArr[size_t(bus)][size_t(lsvWriteArbList->indexOfTopLevelItem(item))].info;
    txtWriteArbId->setText(QString::number(info.Frame.ArbitrationId));
    chkWriteUseExtId->setChecked(info.Frame.IsExtended);
    chkWriteUseRemote->setChecked(info.Frame.IsRemote);
    // This fires cmbWriteDataTypeChange only when the type changes, so the length is also set
    // directly.
    cmbWriteDataType->setCurrentIndex(info.DataType);
    txtWriteDataLen->setText(QString::number(kCanDataTypes[info.DataType].Len));
    txtWriteDataList->setPlainText(WriteCanValues(info).join(u'\n'));
}

// Replaces the entry's parsed info and the row text. The entry's key keeps the text it was added
// with, and Add's duplicate check compares against that key.
void TfrmCanTerm::btnWriteChangeClick() {
    const int bus = cmbWriteCanNo->currentIndex();
    QTreeWidgetItem* item = lsvWriteArbList->currentItem();
    if (bus < 0 || !item) return;
    TWriteEntry& e = aWriteCanArr[size_t(bus)][size_t(lsvWriteArbList->indexOfTopLevelItem(item))];
    e.info = ParseEditors();
    item->setText(0, txtWriteArbId->text());
}

// Erases the entry at the row's index, then deletes the row, so vector and tree stay aligned. When
// no row becomes current, Change and Delete go off.
void TfrmCanTerm::btnWriteDeleteClick() {
    const int bus = cmbWriteCanNo->currentIndex();
    QTreeWidgetItem* item = lsvWriteArbList->currentItem();
    if (bus < 0 || !item) return;
    auto& list = aWriteCanArr[size_t(bus)];
    list.erase(list.begin() + lsvWriteArbList->indexOfTopLevelItem(item));
    delete item;
    if (!lsvWriteArbList->currentItem()) {
        btnWriteChange->setEnabled(false);
        btnWriteDelete->setEnabled(false);
    }
}

// Starts only when a bus is current and the rate is a positive integer; anything else returns
// without a message. An empty list still starts the thread. The frames are built here, so list
// edits made while writing do not reach the running thread.
void TfrmCanTerm::btnWriteStartClick() {
    const int bus = cmbWriteCanNo->currentIndex();
    const std::optional<int32_t> rate = TryStrToInt(cmbWriteSampleRate->currentText().trimmed());
    if (bus < 0 || !rate || *rate <= 0) return;
    std::vector<TWriteCanInfo> entries;
    for (const TWriteEntry& e : aWriteCanArr[size_t(bus)])
        entries.push_back(e.info);
    const int32_t count = StrToIntDef(edWriteCount->text().trimmed(), 1);
    // For example: unchecked with count "0" or "-3" gives 1 pass, unparsable text gives 1, and
    // checked gives 0, meaning until stopped.
    const int32_t passes = chkWriteContinue->isChecked() ? 0 : std::max(count, 1);
    // The thread holds a reference to FWriteOut; StopWrite joins it before the window's members
    // go.
    FWriteThread =
        new TWriteThreadCAN(uint32_t(FCurrBoardNo), uint32_t(bus), *rate,
                            BuildCanFrames(uint32_t(bus), entries), passes, FWriteOut, this);
    FWriteThread->start();
    btnWriteStart->setEnabled(false);
    btnClose->setEnabled(false);
    chkWriteContinue->setEnabled(false);
    edWriteCount->setEnabled(false);
    btnWriteStop->setEnabled(true);
}

// Same join-then-delete order as StopRead. No board call is made here, because the receiver's
// state belongs to the read side.
void TfrmCanTerm::StopWrite() {
    if (!FWriteThread) return;
    FWriteThread->requestInterruption();
    FWriteThread->wait();
    delete FWriteThread;
    FWriteThread = nullptr;
}

// Also called from ApplyPending when the thread reports its passes done.
void TfrmCanTerm::btnWriteStopClick() {
    StopWrite();
    ApplyPending();
    btnWriteStart->setEnabled(true);
    btnWriteStop->setEnabled(false);
    chkWriteContinue->setEnabled(true);
    edWriteCount->setEnabled(true);
    UpdateCloseButton();
}

// Each take yields the merged state posted since the last one, or nothing, in which case that
// block is skipped.
void TfrmCanTerm::ApplyPending() {
    if (auto read = FReadOut.take()) {
        if (read->errorState) {
            const auto& s = *read->errorState;
            // Index 3 × bus + k: for example, CAN 1's error count is s[5].
            for (size_t bus = 0; bus < 2; ++bus)
                for (size_t k = 0; k < 3; ++k) {
                    QLineEdit* edit =
                        std::array{edCanEflg[bus], edCanIntf[bus], edCanErrCnt[bus]}[k];
                    // Unchanged states cost no relayout.
                    if (edit->text() != s[3 * bus + k]) edit->setText(s[3 * bus + k]);
                }
        }
        // The clear comes before the new lines are appended, so a clearing batch shows only its
        // own lines.
        if (read->clearData) txtData->clear();
        if (!read->dataLines.isEmpty()) {
            txtData->appendPlainText(read->dataLines.join(u'\n'));
            QTextDocument* doc = txtData->document();
            // Without auto clear, trims from the top down to kCanDataLines blocks. For example,
            // 130 blocks removes the first 30.
            if (!chkAutoClear->isChecked() && doc->blockCount() > kCanDataLines) {
                QTextCursor cursor(doc);
                cursor.movePosition(QTextCursor::Start);
                cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor,
                                    doc->blockCount() - kCanDataLines);
                cursor.removeSelectedText();
            }
            // Keeps the newest line in view.
            txtData->moveCursor(QTextCursor::End);
        }
        if (!read->logLines.isEmpty()) txtLog->appendPlainText(read->logLines.join(u'\n'));
        // heartbeats counts polls since the last take. An odd count flips the box and an even one
        // leaves it, so its state follows the parity of all polls so far.
        if (CheckBox1 && read->heartbeats % 2) CheckBox1->setChecked(!CheckBox1->isChecked());
    }
    if (auto write = FWriteOut.take()) {
        if (!write->logLines.isEmpty()) txtLog->appendPlainText(write->logLines.join(u'\n'));
        if (write->timing) Edit1->setText(*write->timing);
        // The pass count was reached: back to idle as "Stop" does.
        if (write->ended && FWriteThread) btnWriteStopClick();
    }
}

void TfrmCanTerm::reject() {
    // Escape closes only what "&Close" would.
    if (btnClose->isEnabled()) close();
}

// Stops both threads before the port handle is released, then clears the board record's pointer so
// it no longer names this window.
void TfrmCanTerm::closeEvent(QCloseEvent* event) {
    StopRead();
    StopWrite();
    FCanPort.reset();
    if (FBoardInfo) FBoardInfo->CanTermForm = nullptr;
    FBoardInfo = nullptr;
    // Not QDialog's handler: it closes through reject(), which comes back here while the
    // window is already closing, and the window would stay open.
    QWidget::closeEvent(event);
}
