/*
 * Builds the miscellaneous setup dialog for one of the two programs, fills it from the selected
 * board's TBoardInfo and writes its entries back into that object on Ok. The constructor calls
 * either buildDaq or buildDsa, so only one program's controls exist and the other program's
 * pointers stay null. FormCreate has to be called after construction to fill the controls. For
 * data-acquisition boards it first reads the sense gains and external-ground flags from the board
 * into the object. btnOkClick only stores into the object and closes with accept; nothing is sent
 * to the board from here.
 */
#include "setup/fEtcSetup.h"

#include "acquisition/BoardKinds.h"
#include "board/BoardLibrary.h"
#include "board/ModelBits.h"
#include "board/ParamIds.h"
#include "platform/Convert.h"
#include "platform/WindowKeys.h"
#include "platform/WindowKit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <initializer_list>

namespace {

// The order of these items fixes their codes: item k stands for kFirstStartMode + k, so "Negative
// Edge Start", item 3, is stored as 0x20003.
const char* const kStartModes[] = {"Positive Gated Start", "Negative Gated Start",
                                   "Positive Edge Start", "Negative Edge Start", "Both Edge Start"};
constexpr int32_t kFirstStartMode = 0x20000;
// Sense gain items use first code 0, so a gain code is simply the item index: "x4" is item 2 and
// is stored as 2.
const char* const kSenseGains[] = {"x1", "x2", "x4", "x8"};

// Item k of a list is code first + k; showing an unknown code selects nothing, storing with
// nothing selected takes the first code.
void showItemCode(QComboBox* c, int32_t code, int32_t first) {
    // For example, code 0x20002 with first 0x20000 gives item 2. A code below first, or past the
    // last item, gives -1 rather than a wrong selection.
    const int32_t item = code - first;
    c->setCurrentIndex(item >= 0 && item < c->count() ? item : -1);
}
int32_t storedItemCode(const QComboBox* c, int32_t first) {
    // With nothing selected currentIndex is -1, and max turns that into item 0. Item 3 with first
    // 0x20000 yields 0x20003.
    return first + std::max(c->currentIndex(), 0);
}

// Items are added in the order given, so an item's index equals its position in the initializer
// list, which showItemCode and storedItemCode depend on.
QComboBox* list(const char* name, std::initializer_list<const char*> items) {
    auto* c = named<QComboBox>(name);
    for (const char* text : items)
        c->addItem(QString::fromLatin1(text));
    return c;
}

// indexed("grpSense", 2) gives "grpSense2". These object names are how each control of an array
// can be found by name.
QByteArray indexed(const char* name, int k) {
    return QByteArray(name) + QByteArray::number(k);
}

// The window colour while an entry can be edited, the button face while it cannot.
void enableEntry(QWidget* w, bool on) {
    w->setEnabled(on);
    w->setBackgroundRole(on ? QPalette::Base : QPalette::Button);
}

} // namespace

// chkUseDioOutput and chkUseExtraCtr are created before the program branch because both build
// functions place them in their own grids. All controls stay at their defaults until FormCreate
// fills them.
TfrmEtcSetup::TfrmEtcSetup(Program program, ToolHost& host, QWidget* parent)
    : QDialog(parent), FProgram(program), FHost(host) {
    setObjectName(QStringLiteral("frmEtcSetup"));
    setWindowTitle(QStringLiteral("Etc. Setup"));
    auto* outer = new QVBoxLayout(this);
    auto* box = named<QGroupBox>("grpEtcSettings", QStringLiteral("Etc. Settings"));
    chkUseDioOutput = named<QCheckBox>("chkUseDioOutput", QStringLiteral("Use DIO Output"));
    chkUseExtraCtr = named<QCheckBox>("chkUseExtraCtr", QStringLiteral("Use Extra CNT Channel"));
    if (isDsa())
        buildDsa(box);
    else
        buildDaq(box);
    outer->addWidget(scrollingBody(box));

    btnOk = named<QPushButton>("btnOk", QStringLiteral("&Ok"));
    btnOk->setDefault(true);
    btnCancel = named<QPushButton>("btnCancel", QStringLiteral("&Cancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    outer->addLayout(buttons);
    fitToScreen(this);

    // Ok stores and then accepts. Cancel only rejects, so the board object keeps the values it
    // had.
    onSignal(this, btnOk, &QPushButton::clicked, [this] { btnOkClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    setWindowKeys(this);
}

void TfrmEtcSetup::buildDaq(QWidget* body) {
    auto* grid = new QGridLayout(body);
    chkUseExtTrigger = named<QCheckBox>("chkUseExtTrigger", QStringLiteral("Use Ext. Trigger"));
    cmbExtTrigger_Mode = list("cmbExtTrigger_Mode", {kStartModes[0], kStartModes[1], kStartModes[2],
                                                     kStartModes[3], kStartModes[4]});
    chkUseOutputMode = named<QCheckBox>("chkUseOutputMode", QStringLiteral("Use Output Mode"));
    chkInvert = named<QCheckBox>("chkInvert", QStringLiteral("Invert"));
    chkUseMultiplex = named<QCheckBox>("chkUseMultiplex", QStringLiteral("Use Multiplex Mode"));
    chkSetMaster = named<QCheckBox>("chkSetMaster", QStringLiteral("Set Master board"));
    lblMasterDetected =
        named<QLabel>("lblMasterDetected", QStringLiteral("Master board Detected!"));
    // The master box and its label stay hidden unless FillDaq finds that board 0 is selected and
    // is the master.
    chkSetMaster->hide();
    lblMasterDetected->hide();
    grid->addWidget(chkUseExtTrigger, 0, 0);
    grid->addWidget(cmbExtTrigger_Mode, 0, 1);
    grid->addWidget(chkUseOutputMode, 1, 0);
    grid->addWidget(chkInvert, 1, 1);
    grid->addWidget(chkUseDioOutput, 2, 0);
    grid->addWidget(chkUseMultiplex, 2, 1);
    grid->addWidget(chkUseExtraCtr, 3, 0);
    grid->addWidget(chkSetMaster, 4, 0);
    grid->addWidget(lblMasterDetected, 4, 1);
    // Each of the four sense groups covers eight channels, CH#8k to CH#8k+7; k = 2 gives CH#16 ~
    // CH#23. They sit two per row from grid row 5: row 5 + k/2, column k%2.
    for (int k = 0; k < 4; ++k) {
        grpSense[k] = named<QGroupBox>(
            indexed("grpSense", k).constData(),
            QStringLiteral("Sense Gain #%1: (CH#%2 ~ CH#%3)").arg(k).arg(8 * k).arg(8 * k + 7));
        auto* row = new QGridLayout(grpSense[k]);
        cmbSenseGain[k] = list(indexed("cmbSenseGain", k).constData(),
                               {kSenseGains[0], kSenseGains[1], kSenseGains[2], kSenseGains[3]});
        chkExtGnd[k] = named<QCheckBox>(indexed("chkExtGnd", k).constData(),
                                        QStringLiteral("Use External GND"));
        row->addWidget(new QLabel(QStringLiteral("Gain:")), 0, 0);
        row->addWidget(cmbSenseGain[k], 0, 1);
        row->addWidget(new QLabel(QStringLiteral("Sel GND:")), 1, 0);
        row->addWidget(chkExtGnd[k], 1, 1);
        grid->addWidget(grpSense[k], 5 + k / 2, k % 2);
    }
    // The handlers listen to toggled, so setChecked calls in FillDaq also update which entries are
    // enabled. The direct call below sets the starting state while every box is unchecked.
    onSignal(this, chkUseExtTrigger, &QCheckBox::toggled, [this] { chkUseExtTriggerClick(); });
    onSignal(this, chkUseOutputMode, &QCheckBox::toggled, [this] { chkUseOutputModeClick(); });
    chkUseExtTriggerClick();
}

void TfrmEtcSetup::buildDsa(QWidget* body) {
    auto* grid = new QGridLayout(body);
    chkUsePacked = named<QCheckBox>("chkUsePacked", QStringLiteral("Use Packed Mode"));
    chkUseSlaveClkDiv =
        named<QCheckBox>("chkUseSlaveClkDiv", QStringLiteral("Use Slave board Clock Divisor"));
    edSlaveClkDiv = named<QLineEdit>("edSlaveClkDiv");
    edSlaveClkDiv->setToolTip(QStringLiteral("1~256"));
    edSlaveClkDiv->setPlaceholderText(QStringLiteral("1~256"));
    chkUseSlaveMaster = named<QCheckBox>("chkUseSlaveMaster", QStringLiteral("Use SlaveMaster"));
    chkUseExtPLLClock =
        named<QCheckBox>("chkUseExtPLLClock", QStringLiteral("Use External PLL Clock"));
    grid->addWidget(chkUseDioOutput, 0, 0);
    grid->addWidget(chkUsePacked, 1, 0);
    grid->addWidget(chkUseSlaveClkDiv, 2, 0);
    grid->addWidget(edSlaveClkDiv, 2, 1);
    grid->addWidget(chkUseSlaveMaster, 3, 0);
    grid->addWidget(chkUseExtraCtr, 4, 0);
    grid->addWidget(chkUseExtPLLClock, 5, 0);
    grpSenseSel = named<QGroupBox>("grpSenseSel", QStringLiteral("SENSE Sel"));
    auto* sense = new QHBoxLayout(grpSenseSel);
    for (int k = 0; k < 4; ++k) {
        // The object names count from 1 (chkSenseSel1 to chkSenseSel4), while the array counts
        // from 0.
        chkSenseSel[k] = named<QCheckBox>(indexed("chkSenseSel", k + 1).constData(),
                                          QStringLiteral("Use Sense %1 Sel").arg(k + 1));
        sense->addWidget(chkSenseSel[k]);
    }
    grid->addWidget(grpSenseSel, 6, 0, 1, 2);
    onSignal(this, chkUseSlaveClkDiv, &QCheckBox::toggled, [this] { chkUseSlaveClkDivClick(); });
    // Called once so the divisor edit starts disabled with the button face, because its box starts
    // unchecked.
    chkUseSlaveClkDivClick();
}

void TfrmEtcSetup::chkUseExtTriggerClick() {
    const bool on = chkUseExtTrigger->isChecked();
    enableEntry(cmbExtTrigger_Mode, on);
    // When the trigger is switched on with no mode shown, the first start mode is selected, so the
    // stored mode comes from a visible choice rather than from the fallback in storedItemCode.
    if (on && cmbExtTrigger_Mode->currentIndex() < 0) cmbExtTrigger_Mode->setCurrentIndex(0);
    chkUseOutputMode->setEnabled(on);
    // Invert's enabled state follows only the output-mode box's check, not whether that box is
    // itself enabled.
    chkUseOutputModeClick();
}

void TfrmEtcSetup::chkUseOutputModeClick() {
    chkInvert->setEnabled(chkUseOutputMode->isChecked());
}

void TfrmEtcSetup::chkUseSlaveClkDivClick() {
    enableEntry(edSlaveClkDiv, chkUseSlaveClkDiv->isChecked());
}

void TfrmEtcSetup::FormCreate() {
    TBoardInfo* info = FHost.SelectedBoardObject();
    // With no selected board the controls keep their defaults and nothing is filled.
    if (!info) return;
    if (isDsa())
        FillDsa(*info);
    else
        FillDaq(*info);
}

void TfrmEtcSetup::FillDaq(TBoardInfo& info) {
    FCurrModelNo = info.SpecInfo.ModelNo;
    // On 0816 fast models the sense groups are hidden and not read from the board. Their controls
    // are still filled from the object, and StoreDaq still writes them back.
    const bool fast0816 = Is0816FastModel(FCurrModelNo);
    for (QGroupBox* g : grpSense)
        g->setVisible(!fast0816);
    if (!fast0816) {
        // The board's own sense settings, not those last sent from here.
        const auto board = uint32_t(FHost.SelectedBoard());
        const auto read = [this, board](uint32_t id) {
            uint32_t v = 0;
            FHost.Check(QlGetParam(board, id, &v));
            return v;
        };
        for (uint32_t g = 0; g < 4; ++g)
            info.SenseInfo[g].Gain = int32_t(read(QlParam::SenseGain(g)));
        for (uint32_t g = 0; g < 4; ++g)
            info.SenseInfo[g].UseExtGND = ParamFlag(read(QlParam::SenseExtGnd(g)));
    }
    chkUseExtTrigger->setChecked(info.UseExtTrigger);
    showItemCode(cmbExtTrigger_Mode, info.ExtTrigger.Mode, kFirstStartMode);
    chkUseOutputMode->setChecked(info.ExtTrigger.UseOutput);
    chkInvert->setChecked(info.ExtTrigger.Invert);
    // Called directly because setChecked emits no toggled signal when the state does not change.
    // If the stored mode is unknown and the trigger is on, this call selects the first mode.
    chkUseExtTriggerClick();
    chkUseDioOutput->setChecked(info.UseDioOutput);
    // For a feature the spec lacks, the box is disabled and shown unchecked whatever the object
    // holds. Storing then writes false for it.
    chkUseMultiplex->setEnabled(info.SpecInfo.SupportMultiplex);
    chkUseMultiplex->setChecked(info.SpecInfo.SupportMultiplex && info.UseMultiplex);
    chkUseExtraCtr->setEnabled(info.SpecInfo.SupportExtraCtr);
    chkUseExtraCtr->setChecked(info.SpecInfo.SupportExtraCtr && info.UseExtraCtr);
    for (int k = 0; k < 4; ++k) {
        chkExtGnd[k]->setChecked(info.SenseInfo[k].UseExtGND);
        showItemCode(cmbSenseGain[k], info.SenseInfo[k].Gain, 0);
    }
    // The master box shows FForceMaster, not anything taken from the object. btnOkClick does not
    // read it.
    const bool master = FHost.SelectedBoard() == 0 && info.Master;
    chkSetMaster->setVisible(master);
    lblMasterDetected->setVisible(master);
    if (master) chkSetMaster->setChecked(FForceMaster);
}

void TfrmEtcSetup::FillDsa(const TBoardInfo& info) {
    FCurrModelNo = info.SpecInfo.ModelNo;
    chkUseDioOutput->setChecked(info.UseDioOutput);
    // On four-pin models the DIO box is disabled but still shows the object's flag; StoreDsa
    // clears that flag for these models.
    chkUseDioOutput->setEnabled(!HasFourPins(FCurrModelNo));
    chkUsePacked->setChecked(info.UsePacked);
    chkUseExtraCtr->setEnabled(info.SpecInfo.SupportExtraCtr);
    chkUseExtraCtr->setChecked(info.SpecInfo.SupportExtraCtr && info.UseExtraCtr);
    chkUseExtPLLClock->setEnabled(info.SpecInfo.SupportExtPLLClock);
    chkUseExtPLLClock->setChecked(info.SpecInfo.SupportExtPLLClock && info.UseExtPLLClock);
    chkUseSlaveClkDiv->setChecked(info.UseSlaveClkDiv);
    // The divisor text is replaced only when the divisor is in use; otherwise the edit keeps
    // whatever it already held.
    if (info.UseSlaveClkDiv) edSlaveClkDiv->setText(QString::number(info.SlaveClkDiv));
    chkUseSlaveClkDivClick();
    chkUseSlaveMaster->setChecked(info.UseSlaveMaster);
    const bool first = HasSenseSelects12(FCurrModelNo);
    const bool second = HasSenseSelects34(FCurrModelNo);
    for (int k = 0; k < 4; ++k) {
        // Selects 1 and 2 depend on one model test and selects 3 and 4 on another. In this program
        // they show SenseInfo[k].UseExtGND. Boxes that are not offered keep their check unchanged.
        const bool offered = k < 2 ? first : second;
        chkSenseSel[k]->setEnabled(offered);
        if (offered) chkSenseSel[k]->setChecked(info.SenseInfo[k].UseExtGND);
    }
}

void TfrmEtcSetup::StoreDaq(TBoardInfo& info) const {
    info.UseExtTrigger = chkUseExtTrigger->isChecked();
    // The mode is stored only while the trigger is used, so a disabled combo never overwrites the
    // mode kept in the object.
    if (info.UseExtTrigger)
        info.ExtTrigger.Mode = storedItemCode(cmbExtTrigger_Mode, kFirstStartMode);
    info.ExtTrigger.UseOutput = chkUseOutputMode->isChecked();
    // Invert is stored as false whenever output mode is off, even if the invert box still shows a
    // check.
    info.ExtTrigger.Invert = chkUseOutputMode->isChecked() && chkInvert->isChecked();
    info.UseDioOutput = chkUseDioOutput->isChecked();
    info.UseMultiplex = chkUseMultiplex->isChecked();
    info.UseExtraCtr = chkUseExtraCtr->isChecked();
    for (int k = 0; k < 4; ++k) {
        info.SenseInfo[k].UseExtGND = chkExtGnd[k]->isChecked();
        info.SenseInfo[k].Gain = storedItemCode(cmbSenseGain[k], 0);
    }
}

void TfrmEtcSetup::StoreDsa(TBoardInfo& info) const {
    info.UseDioOutput = chkUseDioOutput->isChecked() && !HasFourPins(FCurrModelNo);
    info.UsePacked = chkUsePacked->isChecked();
    info.UseExtraCtr = chkUseExtraCtr->isChecked();
    info.UseExtPLLClock = chkUseExtPLLClock->isChecked();
    info.UseSlaveClkDiv = chkUseSlaveClkDiv->isChecked();
    // The text is converted with a default of 1, so empty or non-numeric text stores 1. A text
    // typed while the box is off is not stored.
    if (info.UseSlaveClkDiv) info.SlaveClkDiv = StrToIntDef(edSlaveClkDiv->text(), 1);
    info.UseSlaveMaster = chkUseSlaveMaster->isChecked();
    const bool first = HasSenseSelects12(FCurrModelNo);
    const bool second = HasSenseSelects34(FCurrModelNo);
    for (int k = 0; k < 4; ++k)
        info.SenseInfo[k].UseExtGND = (k < 2 ? first : second) && chkSenseSel[k]->isChecked();
}

void TfrmEtcSetup::btnOkClick() {
    if (TBoardInfo* info = FHost.SelectedBoardObject()) {
        if (isDsa())
            StoreDsa(*info);
        else
            StoreDaq(*info);
    }
    // The dialog accepts even when no board is selected and nothing was stored.
    accept();
}
