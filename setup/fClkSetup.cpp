/*
 * A clock setup dialog for the host's selected board, built once either as a DAQ or a DSA control
 * set, as isDsa() chooses at construction. Combo items carry bit-pattern codes as item data, and
 * showCode and storedCode move those codes between a board record and the lists. Refresh fills the
 * controls from the selected board and remembers it in FShown, with every child's signals blocked
 * so no handler runs while filling. Apply copies the record, lets CollectDaq or CollectDsa write
 * the controls into the copy, and only on success stores it back and asks the host to send the
 * affected setting groups. On DSA boards the model picks an older or newer layout, and FOlder
 * carries that choice to the trigger handler and to collecting.
 */
#include "setup/fClkSetup.h"

#include "acquisition/BoardKinds.h"
#include "board/ModelBits.h"
#include "platform/Convert.h"
#include "platform/Dialogs.h"
#include "platform/WindowKeys.h"
#include "platform/WindowKit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>

namespace {

// One row of a code list: the text shown and the bit pattern stored.
struct Code {
    const char* text;
    int32_t code;
};
using Codes = std::initializer_list<Code>;

// kMclk is the MCLK row of kMux; a divided signal fed from it uses a multiplier instead of a
// divisor. kMuxMask keeps the 0x80000 bit and the multiplexer nibble, so a timebase of 0x81234
// masks to 0x81000 and counts as MCLK.
constexpr int32_t kMclk = 0x81000;
constexpr int32_t kMuxMask = 0x8F000;

// The clock multiplexer: item k is code 0x80000 + k * 0x1000.
const Code kMux[] = {
    {"12.8MHz", 0x80000},      {"MCLK", 0x81000},        {"SCLK", 0x82000},
    {"ADC_CLOCK", 0x83000},    {"CONT_LRCLK", 0x84000},  {"RESERVED", 0x85000},
    {"EXT_ACQUIREI", 0x86000}, {"EXT_CLOCK", 0x87000},   {"DIV_EXT_CLK1", 0x88000},
    {"DIV_EXT_CLK2", 0x89000}, {"F0_INT_SIG0", 0x8A000}, {"F0_INT_SIG1", 0x8B000},
    {"F0_INT_SIG2", 0x8C000},  {"MO_SRC_SEL0", 0x8D000}, {"MO_SRC_SEL1", 0x8E000},
    {"MO_START_ACQ", 0x8F000},
};

const Codes kDaqPolarity = {
    {"Normal", 0x200000}, {"Reverse", 0x200001}, {"Low", 0x200002}, {"High", 0x200003}};
const Codes kDaqTimebase = {{"Sample Clock", 0x80000}, {"80MHz", 0x80100}};
const Codes kExtEdge = {
    {"Rising Edge", 0x100000}, {"Falling Edge", 0x100001}, {"Both Edge", 0x100002}};
// Named because the external clock handlers test them: the internal sample clock disables the
// divisor edit, and the external clock input disables the output group.
constexpr int32_t kSrcInternal = 0x120000;
constexpr int32_t kSrcExternal = 0x110000;
const Codes kExtSource = {{"Internal Sample Clock", kSrcInternal},
                          {"External Clock Input", kSrcExternal},
                          {"fo_int_sig1", 0x130000},
                          {"fo_int_sig2", 0x140000}};
const Codes kExtOutSel = {{"do_int_clock", 0x100000},
                          {"2d_div_ext_clk1", 0x1100000},
                          {"2d_div_ext_clk2", 0x2100000},
                          {"1d_fo_int_sig1", 0x3100000},
                          {"1d_fo_int_sig2", 0x4100000}};
const Codes kExtOutMode = {
    {"Normal", 0x100000}, {"Reverse", 0x100100}, {"Low", 0x100200}, {"High", 0x100300}};

const Codes kDsaPolarity = {
    {"Normal", 0x200000}, {"Reverse", 0x200001}, {"Const Low", 0x200002}, {"Const High", 0x200004}};
// The old layout offers no constant levels.
const Codes kDsaOldPolarity = {{"Normal", 0x200000}, {"Reverse", 0x200001}};
const Codes kInInv = {{"Low", 0x80000}, {"High", 0x80080}};
// Stored in a divided signal's AsyncSel. Refresh checks the box for any value other than
// kAsyncOff.
constexpr int32_t kAsyncOff = 0x80000;
constexpr int32_t kAsyncOn = 0x80010;
// The stored Multiplier is the code itself, 1 to 5, not the factor shown.
const Codes kMultiplier = {{"x2", 1}, {"x4", 2}, {"x8", 3}, {"x16", 4}, {"x32", 5}};
// Item 0 is the divisor and item 1 the multiplier, the same order addKindPages adds its pages in.
// That is why the combo index is used directly as a page index.
const Codes kClockKind = {{"Divisor", 0}, {"Multiplier", 1}};
const Codes kExtPolarity = {
    {"Normal", 0x100000}, {"Reverse", 0x100100}, {"Const Low", 0x100200}, {"Const High", 0x100400}};
const Codes kTriggerStart = {{"Gated Start", 0x20000},
                             {"Positive Edge Start", 0x20001},
                             {"Negative Edge Start", 0x20002},
                             {"Both Edge Start", 0x20003}};
// Codes above INT32_MAX are cast so they fit the int32 field and wrap to negative values. They
// still round-trip through item data and toInt unchanged.
const Codes kTriggerIsel = {{"Default", 0x20000},
                            {"2d_ext_aquirei", 0x60020000},
                            {"2d_ext_clock", 0x70020000},
                            {"2d_div_ext_clk1", int32_t(0x80020000u)},
                            {"2d_div_ext_clk2", int32_t(0x90020000u)}};
// "None" and the sync row of each divided signal.
const Code kAdcSync[] = {{"None", 0x80000},
                         {"Sync with fo_int_sig0", 0x80100},
                         {"Sync with fo_int_sig1", 0x80200},
                         {"Sync with fo_int_sig2", 0x80400}};

const QString kDsaDivisorMessage = QStringLiteral("Divisor value must be 1 <= 6777216");
const QString kMultiplierMessage = QStringLiteral("Multiplier value must be selected");

// Appends the rows in table order, each with its code as the item data.
template <class Range> void addCodes(QComboBox* c, const Range& codes) {
    for (const Code& row : codes)
        c->addItem(QString::fromLatin1(row.text), row.code);
}

// Selects the first row, so a new list starts with a defined code before any record is shown.
template <class Range> QComboBox* codeList(const char* name, const Range& codes) {
    auto* c = named<QComboBox>(name);
    addCodes(c, codes);
    c->setCurrentIndex(0);
    return c;
}

// Showing selects the item of the code, or none.
bool showCode(QComboBox* c, int32_t code) {
    // findData returns -1 for a code the list does not hold, which clears the selection. Callers
    // use the false result to pick a fallback.
    c->setCurrentIndex(c->findData(code));
    return c->currentIndex() >= 0;
}

// Storing takes the selected item's code, the first code when none is selected.
int32_t storedCode(const QComboBox* c) {
    // An empty list stores 0. A list with no selection, for example after showCode failed, stores
    // item 0's code.
    if (c->count() == 0) return 0;
    return c->itemData(c->currentIndex() >= 0 ? c->currentIndex() : 0).toInt();
}

// Multiplexer rows a list offers on a board; m15 boards lack some of the external sources.
void fillMux(QComboBox* c, const std::function<bool(int32_t)>& offered) {
    // Refills the list in kMux order, keeping only rows the predicate accepts. The first added row
    // becomes current, because Qt selects item 0 when an empty combo gets its first item.
    c->clear();
    for (const Code& row : kMux)
        if (offered(row.code)) c->addItem(QString::fromLatin1(row.text), row.code);
}

// Both bounds are inclusive.
bool inRange(int32_t code, int32_t first, int32_t last) {
    return code >= first && code <= last;
}

// The first five kMux rows: 12.8MHz through CONT_LRCLK.
bool groupA(int32_t c) {
    return inRange(c, 0x80000, 0x84000);
}
// F0_INT_SIG0 to F0_INT_SIG2.
bool groupC(int32_t c) {
    return inRange(c, 0x8A000, 0x8C000);
}
// MO_SRC_SEL0 to MO_START_ACQ, dropping MO_SRC_SEL1 (0x8E000) when m15 is set.
bool groupD(int32_t c, bool m15) {
    return inRange(c, 0x8D000, 0x8F000) && (!m15 || c != 0x8E000);
}

QLabel* label(const char* text) {
    return new QLabel(QString::fromLatin1(text));
}

// The hint serves as both tooltip and placeholder. The edit has no validator; its text is parsed
// only by ReadDivisor.
QLineEdit* divisorEdit(const char* name, const char* hint) {
    auto* e = named<QLineEdit>(name);
    e->setToolTip(QString::fromLatin1(hint));
    e->setPlaceholderText(QString::fromLatin1(hint));
    return e;
}

// Null entries are skipped, so callers can pass members such as cmbKind that exist only for clock
// output 1.
void enable(std::initializer_list<QWidget*> controls, bool on) {
    for (QWidget* w : controls)
        if (w) w->setEnabled(on);
}

// A stacked widget sized by its current page only.
void showPage(QStackedWidget* pages, int index) {
    // Hidden pages get the Ignored policy so the stack takes the size of the current page rather
    // than its largest one.
    for (int i = 0; i < pages->count(); ++i)
        pages->widget(i)->setSizePolicy(i == index ? QSizePolicy::Preferred : QSizePolicy::Ignored,
                                        i == index ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    pages->setCurrentIndex(index);
}

// The two pages a clock's kind switches between: its divisor edit or its multiplier list.
void addKindPages(QStackedWidget* pages, QLineEdit* divisor, const char* divisorCaption,
                  QComboBox* multiplier) {
    // Page 0 is the divisor and page 1 the multiplier. showPage calls across the dialog pass 0 or
    // 1 on that basis.
    const std::pair<QWidget*, const char*> pairs[] = {{divisor, divisorCaption},
                                                      {multiplier, "Multipler"}};
    for (const auto& [control, caption] : pairs) {
        auto* page = new QWidget;
        auto* row = new QHBoxLayout(page);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(label(caption));
        row->addWidget(control);
        pages->addWidget(page);
    }
}

} // namespace

// The control set is built once, for one board kind. WA_DeleteOnClose means every close, whether
// Ok, Cancel or the window frame, deletes the dialog.
TfrmClockSetup::TfrmClockSetup(Program program, ToolHost& host, QWidget* parent)
    : QDialog(parent), FProgram(program), FHost(host) {
    setObjectName(QStringLiteral("frmClockSetup"));
    setWindowTitle(QStringLiteral("Clock Setup"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_DeleteOnClose);

    auto* outer = new QVBoxLayout(this);
    auto* body = new QWidget;
    outer->addWidget(scrollingBody(body));
    if (isDsa())
        buildDsa(body);
    else
        buildDaq(body);

    btnOk = named<QPushButton>("btnOk", QStringLiteral("&Ok"));
    btnOk->setDefault(true);
    btnCancel = named<QPushButton>("btnCancel", QStringLiteral("&Cancel"));
    btnApply = named<QPushButton>("btnApply", QStringLiteral("&Apply"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnApply);
    outer->addLayout(buttons);
    fitToScreen(this);

    onSignal(this, btnOk, &QPushButton::clicked, [this] { btnOkClick(); });
    onSignal(this, btnApply, &QPushButton::clicked, [this] { btnApplyClick(); });
    // Cancel closes without collecting; the board record changes only in btnApplyClick, so
    // unapplied edits are dropped.
    connect(btnCancel, &QPushButton::clicked, this, &QWidget::close);
    setWindowKeys(this);
}

// Builds two clock outputs and one external clock group. The divisor hints differ per output:
// 1~16777217 for output 0 and 1~65537 for output 1.
void TfrmClockSetup::buildDaq(QWidget* body) {
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    const char* const hints[] = {"1~16777217", "1~65537"};
    for (int k = 0; k < 2; ++k) {
        TClkOutControls& c = ClkOut[k];
        const QByteArray n = QByteArray::number(k);
        auto* box = new QGroupBox;
        auto* grid = new QGridLayout(box);
        c.chkUse = named<QCheckBox>(("chkUseClkOut" + n).constData(),
                                    QStringLiteral("Use Clock Output #%1").arg(k));
        c.txtDivisor = divisorEdit(("txtClkOut" + n + "_Divisor").constData(), hints[k]);
        c.cmbMode = codeList(("cmbClkOut" + n + "_Mode").constData(), kDaqPolarity);
        c.cmbTimebase = codeList(("cmbClkOut" + n + "_Timebase").constData(), kDaqTimebase);
        c.chkAsync =
            named<QCheckBox>(("chkClkOut" + n + "_Async").constData(), QStringLiteral("Use"));
        grid->addWidget(c.chkUse, 0, 0, 1, 4);
        grid->addWidget(label("Divisor:"), 1, 0);
        grid->addWidget(c.txtDivisor, 1, 1);
        grid->addWidget(label("Polarity:"), 1, 2);
        grid->addWidget(c.cmbMode, 1, 3);
        grid->addWidget(label("Timebase:"), 2, 0);
        grid->addWidget(c.cmbTimebase, 2, 1);
        grid->addWidget(label("Async:"), 2, 2);
        grid->addWidget(c.chkAsync, 2, 3);
        layout->addWidget(box);
        // The control struct is captured by value, copying its pointers, so the lambda stays valid
        // after the loop. Checking Use enables that output's other controls.
        connect(c.chkUse, &QCheckBox::toggled, this, [c](bool on) {
            enable({c.txtDivisor, c.cmbMode, c.cmbTimebase, c.chkAsync}, on);
        });
    }

    auto* ext = new QGroupBox;
    auto* grid = new QGridLayout(ext);
    chkUseExtClock = named<QCheckBox>("chkUseExtClock", QStringLiteral("Use External Clock"));
    cmbExtClock_Edge = codeList("cmbExtClock_Edge", kExtEdge);
    cmbExtClock_Src = codeList("cmbExtClock_Src", kExtSource);
    txtExtClock_Divisor = divisorEdit("txtExtClock_Divisor", "1~268435456");
    grid->addWidget(chkUseExtClock, 0, 0, 1, 4);
    grid->addWidget(label("Edge:"), 1, 0);
    grid->addWidget(cmbExtClock_Edge, 1, 1);
    grid->addWidget(label("Input Src:"), 1, 2);
    grid->addWidget(cmbExtClock_Src, 1, 3);
    grid->addWidget(label("Divisor:"), 2, 0);
    grid->addWidget(txtExtClock_Divisor, 2, 1);
    grpExtClockOutput = named<QGroupBox>("grpExtClockOutput");
    auto* out = new QGridLayout(grpExtClockOutput);
    chkExtClock_Output = named<QCheckBox>("chkExtClock_Output", QStringLiteral("Output Enable"));
    cmbExtClock_OutSel = codeList("cmbExtClock_OutSel", kExtOutSel);
    cmbExtClock_OutMode = codeList("cmbExtClock_OutMode", kExtOutMode);
    out->addWidget(chkExtClock_Output, 0, 0, 1, 2);
    out->addWidget(label("output sel: "), 1, 0);
    out->addWidget(cmbExtClock_OutSel, 1, 1);
    out->addWidget(label("output mode: "), 2, 0);
    out->addWidget(cmbExtClock_OutMode, 2, 1);
    grid->addWidget(grpExtClockOutput, 3, 0, 1, 4);
    layout->addWidget(ext);

    onSignal(this, chkUseExtClock, &QCheckBox::clicked, [this] { chkUseExtClockClick(); });
    onSignal(this, cmbExtClock_Src, &QComboBox::currentIndexChanged,
             [this] { cmbExtClock_SrcChange(); });
    // Toggling Output Enable re-runs the shared enabling logic so the output select and mode lists
    // follow it.
    onSignal(this, chkExtClock_Output, &QCheckBox::toggled, [this] { chkUseExtClockClick(); });
    // All output controls start disabled to match the unchecked Use boxes. RefreshDaq later
    // enables them from each record.
    for (TClkOutControls& c : ClkOut)
        enable({c.txtDivisor, c.cmbMode, c.cmbTimebase, c.chkAsync}, false);
    chkUseExtClockClick();
}

// Recomputes which external clock controls are live from the Use box and the chosen source. For
// example, with Use on and source 0x120000 (internal) the divisor is off and the output group is
// on. With 0x110000 (external) the divisor is on and the output group is off.
void TfrmClockSetup::chkUseExtClockClick() {
    const bool on = chkUseExtClock->isChecked();
    const int32_t source = storedCode(cmbExtClock_Src);
    enable({cmbExtClock_Edge, cmbExtClock_Src}, on);
    txtExtClock_Divisor->setEnabled(on && source != kSrcInternal);
    // The external clock input leaves the pin nothing to drive.
    const bool output = on && source != kSrcExternal;
    grpExtClockOutput->setEnabled(output);
    chkExtClock_Output->setEnabled(output);
    enable({cmbExtClock_OutSel, cmbExtClock_OutMode}, output && chkExtClock_Output->isChecked());
}

// Choosing the external clock input also unchecks Output Enable. The toggled handler is blocked so
// that enabling is computed once, by the explicit call below.
void TfrmClockSetup::cmbExtClock_SrcChange() {
    if (storedCode(cmbExtClock_Src) == kSrcExternal) {
        const QSignalBlocker quiet(chkExtClock_Output);
        chkExtClock_Output->setChecked(false);
    }
    chkUseExtClockClick();
}

// Page 0 of PageControl is the older layout and page 1 the newer one. The newer one is shown until
// RefreshDsa learns the board model.
void TfrmClockSetup::buildDsa(QWidget* body) {
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    PageControl = named<QStackedWidget>("PageControl");
    PageControl->addWidget(buildOldPage());
    PageControl->addWidget(buildNewPage());
    layout->addWidget(PageControl);
    layout->addWidget(buildExtTrigger());
    ShowDsaLayout(false);
}

// Only clock output 1 gets the divisor/multiplier kind switch and the Use Internal box; output 0
// has a divisor edit only. cmbInitial is hidden, but refresh and collect still read and write it.
QWidget* TfrmClockSetup::buildOldPage() {
    auto* page = named<QWidget>("tsOldModel");
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    const char* const captions[] = {"Use Clock Output #0  (PIN No: 33)",
                                    "Use Clock Output #1  (PIN No: 31) "};
    for (int k = 0; k < 2; ++k) {
        TClkOutControls& c = ClkOut[k];
        const QByteArray n = QByteArray::number(k);
        auto* box = new QGroupBox;
        auto* grid = new QGridLayout(box);
        c.chkUse =
            named<QCheckBox>(("chkUseClkOut" + n).constData(), QString::fromLatin1(captions[k]));
        c.txtDivisor = divisorEdit(("txtClkOut" + n + "_Divisor").constData(), "1~6777216");
        c.cmbMode = codeList(("cmbClkOut" + n + "_Mode").constData(), kDsaOldPolarity);
        c.cmbInitial = codeList(("cmbClkOut" + n + "_Initial").constData(), kInInv);
        c.cmbInitial->hide();
        grid->addWidget(c.chkUse, 0, 0, 1, 4);
        QWidget* divisor = c.txtDivisor;
        if (k == 1) {
            c.cmbKind = codeList("cmbClkOut1_Kind", kClockKind);
            c.pgKind = named<QStackedWidget>("pgClkOut1_Kind");
            c.cmbMultiplier = codeList("cmbClkOut1_Multiplier", kMultiplier);
            addKindPages(c.pgKind, c.txtDivisor, "Divisor", c.cmbMultiplier);
            grid->addWidget(c.cmbKind, 1, 0);
            // For output 1 the grid holds the kind stack, and txtDivisor sits inside the stack's
            // page 0.
            divisor = c.pgKind;
            c.chkUseInternal =
                named<QCheckBox>("chkClkOut1_UseInternal", QStringLiteral("Use Internal"));
            grid->addWidget(c.chkUseInternal, 2, 2, 1, 2);
            // max(item, 0) maps the -1 of an empty combo to the divisor page.
            connect(c.cmbKind, &QComboBox::currentIndexChanged, this,
                    [pages = c.pgKind](int item) { showPage(pages, std::max(item, 0) % 2); });
        } else {
            grid->addWidget(label("Divisor:"), 1, 0);
        }
        grid->addWidget(divisor, 1, 1);
        grid->addWidget(label("Polarity:"), 1, 2);
        grid->addWidget(c.cmbMode, 1, 3);
        grid->addWidget(c.cmbInitial, 2, 0);
        layout->addWidget(box);
        // For output 0, cmbKind, cmbMultiplier and chkUseInternal are null; enable skips them.
        connect(c.chkUse, &QCheckBox::toggled, this, [c](bool on) {
            enable({c.txtDivisor, c.cmbMode, c.cmbKind, c.cmbMultiplier, c.chkUseInternal}, on);
        });
    }
    layout->addStretch(1);
    return page;
}

QWidget* TfrmClockSetup::buildNewPage() {
    auto* page = named<QWidget>("tsNewModel");
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* divSig = named<QGroupBox>("grpDivSig", QStringLiteral(" Div_Sig Setup "));
    auto* divLayout = new QHBoxLayout(divSig);
    for (int k = 0; k < 3; ++k) {
        TDivSigControls& d = DivSig[k];
        const QByteArray n = QByteArray::number(k);
        auto* box = new QGroupBox(QStringLiteral(" Div Sig%1 ").arg(k));
        auto* grid = new QGridLayout(box);
        // Left empty here; RefreshDsa fills it per board model.
        d.cmbMux = named<QComboBox>(("cmbDivSig" + n + "_Mux").constData());
        d.cmbInInv = codeList(("cmbDivSig" + n + "_InInv").constData(), kInInv);
        d.txtDivisor = divisorEdit(("txtDivSig" + n + "_Divisor").constData(), "1~6777216");
        d.cmbMultiplier = codeList(("cmbDivSig" + n + "_Multiplier").constData(), kMultiplier);
        d.pgKind = named<QStackedWidget>(("pgDivSig" + n + "_Kind").constData());
        addKindPages(d.pgKind, d.txtDivisor, "Divisor:", d.cmbMultiplier);
        d.chkAsyncSel = named<QCheckBox>(("chkDivSig" + n + "_AsyncSel").constData(),
                                         QStringLiteral("Async Sel "));
        grid->addWidget(d.cmbMux, 0, 0, 1, 2);
        grid->addWidget(label("in_inv:"), 1, 0);
        grid->addWidget(d.cmbInInv, 1, 1);
        grid->addWidget(d.pgKind, 2, 0, 1, 2);
        grid->addWidget(d.chkAsyncSel, 3, 0, 1, 2);
        divLayout->addWidget(box);
        // DivSig[k] is looked up when the signal fires. Choosing MCLK switches the signal to its
        // multiplier page, and any other source to its divisor page.
        connect(d.cmbMux, &QComboBox::currentIndexChanged, this, [this, k] {
            showPage(DivSig[k].pgKind, storedCode(DivSig[k].cmbMux) == kMclk ? 1 : 0);
        });
        // Each Async Sel box changes which sync rows the SYNC_MODE list offers.
        onSignal(this, d.chkAsyncSel, &QCheckBox::toggled, [this] { chkAsyncSelClick(); });
        showPage(d.pgKind, 0);
    }
    layout->addWidget(divSig);

    auto* outputs =
        named<QGroupBox>("grpClockOutput", QStringLiteral(" Clock Output && Ext Clock Setup "));
    auto* grid = new QGridLayout(outputs);
    const char* const captions[] = {"Use DIV_EXT_CLK1  (PIN No: 33)  ",
                                    "Use DIV_EXT_CLK2  (PIN No: 34)",
                                    "Use External Clock (PIN No: 31) "};
    // The rows pair by index with ClkOut[0], ClkOut[1] and ExtClock in RefreshDsa and CollectDsa,
    // so all three arrays must keep this order.
    TMuxOutControls* rows[] = {&DivExtClk[0], &DivExtClk[1], &ExtClockMux};
    const char* const names[][3] = {{"chkUseDivExtClk1", "cmbDivExtClk1_Mux", "cmbDivExtClk1_Mode"},
                                    {"chkUseDivExtClk2", "cmbDivExtClk2_Mux", "cmbDivExtClk2_Mode"},
                                    {"chkUseExtClock", "cmbExtClock_Mux", "cmbExtClock_Mode"}};
    for (int r = 0; r < 3; ++r) {
        TMuxOutControls& c = *rows[r];
        c.chkUse = named<QCheckBox>(names[r][0], QString::fromLatin1(captions[r]));
        c.cmbMux = codeList(names[r][1], kMux);
        // The two DIV_EXT_CLK rows use the DSA polarity codes, and the external clock row uses the
        // 0x100000 family.
        c.cmbMode =
            r < 2 ? codeList(names[r][2], kDsaPolarity) : codeList(names[r][2], kExtPolarity);
        grid->addWidget(c.chkUse, r, 0);
        grid->addWidget(c.cmbMux, r, 1);
        grid->addWidget(label("Polarity:"), r, 2);
        grid->addWidget(c.cmbMode, r, 3);
        connect(c.chkUse, &QCheckBox::toggled, this, [c](bool on) {
            enable({c.cmbMux, c.cmbMode}, on);
        });
        enable({c.cmbMux, c.cmbMode}, false);
    }
    layout->addWidget(outputs);

    // This panel is shown only in the newer layout, see ShowDsaLayout.
    pnlSyncMode = named<QFrame>("pnlSyncMode");
    auto* sync = new QHBoxLayout(pnlSyncMode);
    sync->setContentsMargins(0, 0, 0, 0);
    cmbAdcSyncMode = named<QComboBox>("cmbAdcSyncMode");
    sync->addWidget(label("SYNC_MODE : "));
    sync->addWidget(cmbAdcSyncMode, 1);
    layout->addWidget(pnlSyncMode);
    return page;
}

// Page 0 of pgExtTrigger holds the input settings and page 1 the output settings; Use Output
// switches between them. cmbExtTrigger_Mux stays empty until RefreshDsa fills it.
QWidget* TfrmClockSetup::buildExtTrigger() {
    auto* box = named<QGroupBox>("grpExtTrigger", QStringLiteral(" Ext Trigger Setup "));
    auto* layout = new QGridLayout(box);
    chkUseExtTrigger = named<QCheckBox>("chkUseExtTrigger", QStringLiteral("Use Ext. Trigger"));
    chkExtTrigger_UseOutput =
        named<QCheckBox>("chkExtTrigger_UseOutput", QStringLiteral("Use Output "));
    pgExtTrigger = named<QStackedWidget>("pgExtTrigger");
    auto* input = new QWidget;
    auto* in = new QGridLayout(input);
    in->setContentsMargins(0, 0, 0, 0);
    cmbExtTrigger_Mode = codeList("cmbExtTrigger_Mode", kTriggerStart);
    cmbExtTrigger_Isel = codeList("cmbExtTrigger_Isel", kTriggerIsel);
    lblExtTrigger_Isel = label("EXT_TRG_ISEL : ");
    in->addWidget(label("START_SEL : "), 0, 0);
    in->addWidget(cmbExtTrigger_Mode, 0, 1);
    in->addWidget(lblExtTrigger_Isel, 1, 0);
    in->addWidget(cmbExtTrigger_Isel, 1, 1);
    auto* output = new QWidget;
    auto* out = new QGridLayout(output);
    out->setContentsMargins(0, 0, 0, 0);
    cmbExtTrigger_OutMode = codeList("cmbExtTrigger_OutMode", kExtPolarity);
    cmbExtTrigger_Mux = named<QComboBox>("cmbExtTrigger_Mux");
    out->addWidget(label("Polarity : "), 0, 0);
    out->addWidget(cmbExtTrigger_OutMode, 0, 1);
    out->addWidget(label("Sel MUX : "), 1, 0);
    out->addWidget(cmbExtTrigger_Mux, 1, 1);
    pgExtTrigger->addWidget(input);
    pgExtTrigger->addWidget(output);
    layout->addWidget(chkUseExtTrigger, 0, 0);
    layout->addWidget(chkExtTrigger_UseOutput, 0, 1);
    layout->addWidget(pgExtTrigger, 1, 0, 1, 2);

    onSignal(this, chkUseExtTrigger, &QCheckBox::clicked, [this] { chkUseExtTriggerClick(); });
    connect(chkExtTrigger_UseOutput, &QCheckBox::toggled, this,
            [this](bool on) { showPage(pgExtTrigger, on ? 1 : 0); });
    showPage(pgExtTrigger, 0);
    chkUseExtTriggerClick();
    return box;
}

// FOlder must be set before chkUseExtTriggerClick or CollectDsa run, since both branch on it.
void TfrmClockSetup::ShowDsaLayout(bool older) {
    FOlder = older;
    showPage(PageControl, older ? 0 : 1);
    pnlSyncMode->setVisible(!older);
}

// In the older layout the output page is never shown: page 0 is forced and Use Output stays
// disabled.
void TfrmClockSetup::chkUseExtTriggerClick() {
    const bool on = chkUseExtTrigger->isChecked();
    enable({cmbExtTrigger_Mode, cmbExtTrigger_Isel, cmbExtTrigger_OutMode, cmbExtTrigger_Mux}, on);
    chkExtTrigger_UseOutput->setEnabled(on && !FOlder);
    showPage(pgExtTrigger, !FOlder && chkExtTrigger_UseOutput->isChecked() ? 1 : 0);
}

// Offers "None" followed by the sync row of each divided signal whose Async Sel is checked.
// aCurAdcSyncMode mirrors the item codes by index for CollectDsa. For example, with only signals 1
// and 2 checked it holds {0x80000, 0x80200, 0x80400}.
void TfrmClockSetup::RebuildAdcSyncList() {
    const QSignalBlocker quiet(cmbAdcSyncMode);
    cmbAdcSyncMode->clear();
    aCurAdcSyncMode.clear();
    const auto add = [this](const Code& row) {
        cmbAdcSyncMode->addItem(QString::fromLatin1(row.text), row.code);
        aCurAdcSyncMode.push_back(row.code);
    };
    add(kAdcSync[0]);
    for (int k = 0; k < 3; ++k)
        if (DivSig[k].chkAsyncSel->isChecked()) add(kAdcSync[k + 1]);
}

// Does nothing while RefreshDsa is setting the boxes. Otherwise it keeps the current sync choice
// if the rebuilt list still offers it, and falls back to "None" if not.
void TfrmClockSetup::chkAsyncSelClick() {
    if (!bAsyncSelSetupDone) return;
    iNowAdcSyncMode = storedCode(cmbAdcSyncMode);
    RebuildAdcSyncList();
    if (!showCode(cmbAdcSyncMode, iNowAdcSyncMode)) cmbAdcSyncMode->setCurrentIndex(0);
}

void TfrmClockSetup::SetCurrBoardNo(int32_t board) {
    FCurrBoardNo = board;
    // Refreshes only when the host's selected board differs from the one on show, so a board
    // change replaces any unapplied edits.
    if (FHost.SelectedBoardObject() != FShown) Refresh();
}

void TfrmClockSetup::Refresh() {
    TBoardInfo* info = FHost.SelectedBoardObject();
    FShown = info;
    // With no selected board the controls keep their contents, but FShown becomes null.
    if (!info) return;
    // Filling is not editing: no handler runs until the window shows the board.
    std::vector<std::unique_ptr<QSignalBlocker>> quiet;
    for (QObject* child : findChildren<QObject*>())
        quiet.push_back(std::make_unique<QSignalBlocker>(child));
    if (isDsa())
        RefreshDsa(*info);
    else
        RefreshDaq(*info);
}

void TfrmClockSetup::RefreshDaq(TBoardInfo& info) {
    for (int k = 0; k < 2; ++k) {
        const TClkDivRec& r = info.ClkOut[k];
        TClkOutControls& c = ClkOut[k];
        c.txtDivisor->setText(QString::number(r.Divisor));
        showCode(c.cmbMode, r.Mode);
        c.chkAsync->setChecked(r.UseAsync);
        showCode(c.cmbTimebase, r.Timebase);
        c.chkUse->setChecked(r.Enable);
        enable({c.txtDivisor, c.cmbMode, c.cmbTimebase, c.chkAsync}, r.Enable);
    }
    TClkDivRec& e = info.ExtClock;
    txtExtClock_Divisor->setText(QString::number(e.Divisor));
    // A word the lists do not know shows, and becomes, the first choice.
    const auto showOrFirst = [](QComboBox* c, int32_t& field) {
        if (showCode(c, field)) return;
        c->setCurrentIndex(0);
        field = storedCode(c);
    };
    showOrFirst(cmbExtClock_Edge, e.Mode);
    showOrFirst(cmbExtClock_Src, e.AsyncSel);
    showOrFirst(cmbExtClock_OutSel, e.OutputMuxSel);
    showOrFirst(cmbExtClock_OutMode, e.OutputMode);
    // This matches cmbExtClock_SrcChange: the external clock input keeps output off, in the record
    // as well as on screen.
    if (e.AsyncSel == kSrcExternal) e.UseOutput = false;
    chkExtClock_Output->setChecked(e.UseOutput);
    chkUseExtClock->setChecked(e.Enable);
    // Called by hand because signals are blocked during Refresh.
    chkUseExtClockClick();
}

void TfrmClockSetup::RefreshDsa(TBoardInfo& info) {
    const uint32_t model = info.SpecInfo.ModelNo;
    const bool older = IsOlderModel(model);
    const bool m15 = HasFourPins(model);
    ShowDsaLayout(older);

    if (!older) {
        // Held false while the boxes are set, so chkAsyncSelClick does not rebuild the sync list
        // from half-set state.
        bAsyncSelSetupDone = false;
        for (int k = 0; k < 3; ++k) {
            TClkDivRec& r = info.DivSig[k];
            TDivSigControls& d = DivSig[k];
            // A divided signal never takes its own output.
            const int32_t own = 0x8A000 + 0x1000 * k;
            // Offers group A, EXT_ACQUIREI and group D. EXT_CLOCK to DIV_EXT_CLK2 are offered only
            // when m15 is not set, and the F0 signals only when they are not this signal's own.
            // RESERVED is never offered.
            fillMux(d.cmbMux, [m15, own](int32_t c) {
                return groupA(c) || c == 0x86000 || (!m15 && inRange(c, 0x87000, 0x89000)) ||
                       (groupC(c) && c != own) || groupD(c, m15);
            });
            showCode(d.cmbMux, r.Timebase);
            // The masked record timebase decides which value is loaded; the page shown below
            // follows the list's stored code.
            const bool multiplied = (r.Timebase & kMuxMask) == kMclk;
            if (multiplied) {
                showCode(d.cmbMultiplier, r.Multiplier);
            } else {
                // A zero divisor becomes 1 in the record as well as on screen.
                if (r.Divisor == 0) r.Divisor = 1;
                d.txtDivisor->setText(QString::number(r.Divisor));
            }
            d.chkAsyncSel->setChecked(r.AsyncSel != kAsyncOff);
            showCode(d.cmbInInv, r.StartHigh);
            showPage(d.pgKind, storedCode(d.cmbMux) == kMclk ? 1 : 0);
        }
        bAsyncSelSetupDone = true;
    }

    if (older) {
        for (int k = 0; k < 2; ++k) {
            const TClkDivRec& r = info.ClkOut[k];
            TClkOutControls& c = ClkOut[k];
            // Only output 1 can be multiplied, and the record's UseMultiplier picks its page.
            if (k == 1 && r.UseMultiplier) {
                c.cmbKind->setCurrentIndex(1);
                showCode(c.cmbMultiplier, r.Multiplier);
            } else {
                if (c.cmbKind) c.cmbKind->setCurrentIndex(0);
                c.txtDivisor->setText(QString::number(r.Divisor));
            }
            // pgKind exists only for output 1, where cmbKind exists as well.
            if (c.pgKind) showPage(c.pgKind, c.cmbKind->currentIndex());
            if (c.chkUseInternal) c.chkUseInternal->setChecked(r.UseInternal);
            showCode(c.cmbMode, r.Mode);
            showCode(c.cmbInitial, r.StartHigh);
            c.chkUse->setChecked(r.Enable);
            enable({c.txtDivisor, c.cmbMode, c.cmbKind, c.cmbMultiplier, c.chkUseInternal},
                   r.Enable);
        }
    } else {
        const TClkDivRec* sources[] = {&info.ClkOut[0], &info.ClkOut[1], &info.ExtClock};
        TMuxOutControls* rows[] = {&DivExtClk[0], &DivExtClk[1], &ExtClockMux};
        for (int r = 0; r < 3; ++r) {
            showCode(rows[r]->cmbMux, sources[r]->Timebase);
            showCode(rows[r]->cmbMode, sources[r]->Mode);
            rows[r]->chkUse->setChecked(sources[r]->Enable);
            enable({rows[r]->cmbMux, rows[r]->cmbMode}, sources[r]->Enable);
        }
        // Rebuilt from the Async Sel boxes just set, then set to the record's mode or "None".
        RebuildAdcSyncList();
        if (!showCode(cmbAdcSyncMode, info.AdcSyncMode)) cmbAdcSyncMode->setCurrentIndex(0);
    }

    const TExtTriggerRec& t = info.ExtTrigger;
    chkUseExtTrigger->setChecked(info.UseExtTrigger);
    showCode(cmbExtTrigger_Mode, t.Mode);
    // EXT_TRG_ISEL and Use Output exist only in the newer layout.
    for (QWidget* w : std::initializer_list<QWidget*>{lblExtTrigger_Isel, cmbExtTrigger_Isel,
                                                      chkExtTrigger_UseOutput})
        w->setVisible(!older);
    if (!older) {
        showCode(cmbExtTrigger_Isel, t.IselMode);
        chkExtTrigger_UseOutput->setChecked(t.UseOutput);
        showCode(cmbExtTrigger_OutMode, t.OutputMode);
        // Uses the divided-signal filter without EXT_ACQUIREI, and with all three F0 signals
        // allowed.
        fillMux(cmbExtTrigger_Mux, [m15](int32_t c) {
            return groupA(c) || (!m15 && inRange(c, 0x87000, 0x89000)) || groupC(c) ||
                   groupD(c, m15);
        });
        if (!showCode(cmbExtTrigger_Mux, t.Timebase)) cmbExtTrigger_Mux->setCurrentIndex(0);
    }
    // The enabling logic is re-run by hand, since signals are blocked. adjustSize then fits the
    // dialog to the layout now visible.
    chkUseExtTriggerClick();
    adjustSize();
}

// Accepts only positive values; an empty edit counts as 0. On failure it shows the message and
// leaves divisor unchanged. The upper bounds named in the messages are not checked here.
bool TfrmClockSetup::ReadDivisor(const QLineEdit* edit, const QString& message, int32_t& divisor) {
    const QString text = edit->text().trimmed();
    const int32_t value = text.isEmpty() ? 0 : StrToInt(text);
    if (value <= 0) {
        dialogs().showMessage(this, message);
        return false;
    }
    divisor = value;
    return true;
}

// A disabled output stores only its Enable flag and keeps its other fields. The first invalid
// divisor stops collecting, and btnApplyClick then drops the copy.
bool TfrmClockSetup::CollectDaq(TBoardInfo& info) {
    const char* const messages[] = {"Divisor value must be 1 <= 16777217",
                                    "Divisor value must be 1 <= 65536"};
    for (int k = 0; k < 2; ++k) {
        TClkDivRec& r = info.ClkOut[k];
        const TClkOutControls& c = ClkOut[k];
        r.Enable = c.chkUse->isChecked();
        if (!r.Enable) continue;
        if (!ReadDivisor(c.txtDivisor, QString::fromLatin1(messages[k]), r.Divisor)) return false;
        r.Mode = storedCode(c.cmbMode);
        r.UseAsync = c.chkAsync->isChecked();
        r.Timebase = storedCode(c.cmbTimebase);
    }
    TClkDivRec& e = info.ExtClock;
    e.Enable = chkUseExtClock->isChecked();
    if (!e.Enable) return true;
    // The internal sample clock is not divided: its disabled divisor keeps the stored value.
    if (txtExtClock_Divisor->isEnabled() &&
        !ReadDivisor(txtExtClock_Divisor, QStringLiteral("Divisor value must be 1 <= 268435456"),
                     e.Divisor))
        return false;
    e.Mode = storedCode(cmbExtClock_Edge);
    e.UseOutput = chkExtClock_Output->isChecked();
    // Any source other than the internal sample clock counts as asynchronous.
    e.UseAsync = storedCode(cmbExtClock_Src) != kSrcInternal;
    // With no item selected the field keeps its record value; storedCode would otherwise fall back
    // to item 0.
    if (cmbExtClock_Src->currentIndex() >= 0) e.AsyncSel = storedCode(cmbExtClock_Src);
    if (cmbExtClock_OutSel->currentIndex() >= 0) e.OutputMuxSel = storedCode(cmbExtClock_OutSel);
    if (cmbExtClock_OutMode->currentIndex() >= 0) e.OutputMode = storedCode(cmbExtClock_OutMode);
    return true;
}

bool TfrmClockSetup::CollectDsa(TBoardInfo& info) {
    // A divisor, or a multiplier when `multiplied`, into the record.
    const auto divideOrMultiply = [this](TClkDivRec& r, bool multiplied, const QLineEdit* divisor,
                                         const QComboBox* multiplier) {
        if (multiplied) {
            if (multiplier->currentIndex() < 0) {
                dialogs().showMessage(this, kMultiplierMessage);
                return false;
            }
            r.UseMultiplier = true;
            r.Multiplier = storedCode(multiplier);
            r.Divisor = 1;
            return true;
        }
        if (!ReadDivisor(divisor, kDsaDivisorMessage, r.Divisor)) return false;
        r.UseMultiplier = false;
        r.Multiplier = 0;
        return true;
    };

    if (!FOlder) {
        for (int k = 0; k < 3; ++k) {
            TClkDivRec& r = info.DivSig[k];
            const TDivSigControls& d = DivSig[k];
            // Divided signals have no Use box, so all three are always collected and validated.
            const int32_t mux = storedCode(d.cmbMux);
            if (!divideOrMultiply(r, mux == kMclk, d.txtDivisor, d.cmbMultiplier)) return false;
            // Both Timebase and Mode take the multiplexer code.
            r.Timebase = r.Mode = mux;
            r.StartHigh = storedCode(d.cmbInInv);
            r.AsyncSel = d.chkAsyncSel->isChecked() ? kAsyncOn : kAsyncOff;
        }
        TClkDivRec* targets[] = {&info.ClkOut[0], &info.ClkOut[1], &info.ExtClock};
        const TMuxOutControls* rows[] = {&DivExtClk[0], &DivExtClk[1], &ExtClockMux};
        for (int r = 0; r < 3; ++r) {
            targets[r]->Enable = rows[r]->chkUse->isChecked();
            if (!targets[r]->Enable) continue;
            targets[r]->Mode = storedCode(rows[r]->cmbMode);
            targets[r]->Timebase = storedCode(rows[r]->cmbMux);
        }
        const int item = cmbAdcSyncMode->currentIndex();
        // The current index reads the mirror filled by RebuildAdcSyncList. For example, item 2
        // with signals 1 and 2 async gives 0x80400; no selection reads item 0.
        info.AdcSyncMode = aCurAdcSyncMode.empty() ? kAdcSync[0].code
                                                   : aCurAdcSyncMode[size_t(item >= 0 ? item : 0)];
    } else {
        for (int k = 0; k < 2; ++k) {
            TClkDivRec& r = info.ClkOut[k];
            const TClkOutControls& c = ClkOut[k];
            r.Enable = c.chkUse->isChecked();
            if (!r.Enable) continue;
            // Only output 1 has cmbKind, so output 0 is always divided.
            const bool multiplied = c.cmbKind && c.cmbKind->currentIndex() == 1;
            if (!divideOrMultiply(r, multiplied, c.txtDivisor, c.cmbMultiplier)) return false;
            r.Mode = storedCode(c.cmbMode);
            r.StartHigh = storedCode(c.cmbInitial);
            if (c.chkUseInternal) r.UseInternal = c.chkUseInternal->isChecked();
        }
    }

    TExtTriggerRec& t = info.ExtTrigger;
    info.UseExtTrigger = chkUseExtTrigger->isChecked();
    // The trigger mode keeps its value when the trigger is off. The newer-layout trigger fields
    // below are written either way.
    if (info.UseExtTrigger) t.Mode = storedCode(cmbExtTrigger_Mode);
    if (!FOlder) {
        t.IselMode = storedCode(cmbExtTrigger_Isel);
        t.UseOutput = chkExtTrigger_UseOutput->isChecked();
        t.OutputMode = storedCode(cmbExtTrigger_OutMode);
        t.Timebase = storedCode(cmbExtTrigger_Mux);
    }
    return true;
}

bool TfrmClockSetup::btnApplyClick() {
    // Returns true only when the controls were collected into the shown board and the host was
    // asked to send them. Ok relies on that result.
    TBoardInfo* info = FHost.SelectedBoardObject();
    if (!info) return false;
    // The window may still show another board: what it shows goes nowhere else.
    if (info != FShown) {
        Refresh();
        return false;
    }
    // Collecting into a copy leaves the board untouched if any value is rejected partway through.
    TBoardInfo edited = *info;
    if (!(isDsa() ? CollectDsa(edited) : CollectDaq(edited))) return false;
    *info = edited;
    // DSA boards always send the trigger and clock output groups. The sync mode, divided signals
    // and external clock groups are sent only in the newer layout, which collects them.
    if (isDsa()) {
        FHost.SendBoardSettings(BoardSetting::ExtTrigger);
        FHost.SendBoardSettings(BoardSetting::ClockOut);
        if (!FOlder) {
            FHost.SendBoardSettings(BoardSetting::AdcSyncMode);
            FHost.SendBoardSettings(BoardSetting::DivSigClk);
            FHost.SendBoardSettings(BoardSetting::ExtClock);
        }
    } else {
        FHost.SendBoardSettings(BoardSetting::ClockOut);
        FHost.SendBoardSettings(BoardSetting::ExtClock);
    }
    return true;
}

void TfrmClockSetup::btnOkClick() {
    // The dialog stays open when apply fails, so the user can correct the value that was rejected.
    if (btnApplyClick()) close();
}
