// The Dev page's controls and the backup every writing tool makes first. The tools' work
// is in a file of its own each: counter adjustment, trigger levels, registers, tests, restore.

#include "calibration/CalToolsPage.h"

#include "platform/Convert.h"
#include "platform/WindowKit.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Builds two columns: on the left the counter-adjustment and EEPROM I/O group boxes, on the right
// Memo2, which gets the spare width through stretch factor 1. Which widgets exist depends on the
// program. The members the header leaves as nullptr (chkAcCoupling, btSetAcDc, btSetAIDac0816_5M,
// btSetCalMode, edSetCalMode) are created for one program only and stay null in the other.
TCalToolsPage::TCalToolsPage(ToolHost& host, QWidget* parent)
    : QWidget(parent), FHost(host), FProgram(host.program()) {
    setObjectName(QStringLiteral("TabSheetDev"));
    auto* outer = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;

    // The group title, like several button captions below, is chosen by program, while the object
    // names stay the same.
    auto* adj = named<QGroupBox>("grpCntAdj",
                                 isDsa() ? QStringLiteral("Setup SHIFT and DAC for ZAR-AZO8-ADJ ")
                                         : QStringLiteral("Counter Adjustment"));
    auto* adjGrid = new QGridLayout(adj);
    chkReadDirect = named<QCheckBox>("chkReadDirect", QStringLiteral("Read Direct"));
    btCallDacSetup = named<QPushButton>("btCallDacSetup", isDsa() ? QStringLiteral("Call Setup DAC")
                                                                  : QStringLiteral("Exp. CTR DAC"));
    btReadDacVal = named<QPushButton>("btReadDacVal", QStringLiteral("Read Diff"));
    btWriteDacVal = named<QPushButton>("btWriteDacVal", QStringLiteral("Write Def. DIFF"));
    chkClearAll4Diff = named<QCheckBox>("chkClearAll4Diff", QStringLiteral("Clear DAC val"));
    chkSelExpCntAdj = named<QCheckBox>("chkSelExpCntAdj", QStringLiteral("Sel EXP-CNT"));
    adjGrid->addWidget(btReadDacVal, 0, 0);
    adjGrid->addWidget(chkReadDirect, 0, 1);
    adjGrid->addWidget(btWriteDacVal, 1, 0);
    adjGrid->addWidget(chkClearAll4Diff, 1, 1);
    adjGrid->addWidget(btCallDacSetup, 2, 0);
    adjGrid->addWidget(chkSelExpCntAdj, 2, 1);
    // Both branches set btSetCntAdj and btGetAdjProp, under different object names, so row 5 and
    // the handler wiring can use them without a check. The dynamic-signal branch puts its DAC
    // button in a nested group on row 3. The other branch uses rows 3 and 4 for AC/DC and the two
    // main DAC buttons.
    if (isDsa()) {
        btSetCntAdj = named<QPushButton>("btSetCntAdj0824", QStringLiteral("Call Setup DAC"));
        auto* shift = named<QGroupBox>("grpShiftDac0824",
                                       QStringLiteral(" Write Shift Reg && DAC for 0824 "));
        (new QHBoxLayout(shift))->addWidget(btSetCntAdj);
        adjGrid->addWidget(shift, 3, 0, 1, 2);
        btGetAdjProp = named<QPushButton>("btGetDiAdjProp", QStringLiteral("Get Adj Prop"));
    } else {
        chkAcCoupling = named<QCheckBox>("chkAcCoupling", QStringLiteral("AC Coupling"));
        // Because the box starts checked, pressing Set AC/DC without touching it sets every flag
        // in FAcCouplingTable to true.
        chkAcCoupling->setChecked(true);
        btSetAcDc = named<QPushButton>("btSetAcDc", QStringLiteral("Set AC/DC"));
        adjGrid->addWidget(btSetAcDc, 3, 0);
        adjGrid->addWidget(chkAcCoupling, 3, 1);
        btSetCntAdj = named<QPushButton>("btSetCntAdj0816_5M", QStringLiteral("Main CTR DAC"));
        btSetAIDac0816_5M = named<QPushButton>("btSetAIDac0816_5M", QStringLiteral("Main AI DAC"));
        adjGrid->addWidget(btSetCntAdj, 4, 0);
        adjGrid->addWidget(btSetAIDac0816_5M, 4, 1);
        btGetAdjProp = named<QPushButton>("btGetAdjProp", QStringLiteral("Get Adj Prop"));
    }
    adjGrid->addWidget(btGetAdjProp, 5, 0);
    left->addWidget(adj);

    auto* io = named<QGroupBox>("grpEepromIO", QStringLiteral("EEPROM I/O"));
    auto* ioGrid = new QGridLayout(io);
    txtEepromAddr = named<QLineEdit>("txtEepromAddr", QStringLiteral("2000"));
    txtEepromValue = named<QLineEdit>("txtEepromValue", QStringLiteral("0"));
    btnCalRead = named<QPushButton>("btnCalRead", QStringLiteral("&R"));
    btnCalWrite = named<QPushButton>("btnCalWrite", QStringLiteral("&W"));
    ioGrid->addWidget(new QLabel(QStringLiteral("Addr:")), 0, 0);
    ioGrid->addWidget(txtEepromAddr, 0, 1);
    ioGrid->addWidget(btnCalRead, 0, 2);
    ioGrid->addWidget(new QLabel(QStringLiteral("Value:")), 1, 0);
    ioGrid->addWidget(txtEepromValue, 1, 1);
    ioGrid->addWidget(btnCalWrite, 1, 2);
    btnTestRead = named<QPushButton>("btnTestRead", QStringLiteral("Read Test"));
    btnTestWrite = named<QPushButton>("btnTestWrite", isDsa() ? QStringLiteral("EEPROM Clear")
                                                              : QStringLiteral("Write Test"));
    btnReadEEPROM = named<QPushButton>("btnReadEEPROM", QStringLiteral("EEPROM R"));
    btnWriteEEPROM = named<QPushButton>("btnWriteEEPROM", QStringLiteral("EEPROM W"));
    ioGrid->addWidget(btnTestRead, 2, 0, 1, 2);
    ioGrid->addWidget(btnTestWrite, 2, 2);
    ioGrid->addWidget(btnReadEEPROM, 3, 0, 1, 2);
    ioGrid->addWidget(btnWriteEEPROM, 3, 2);
    // The dynamic-signal program loads and stores its EEPROM within its tests only.
    btnReadEEPROM->setVisible(!isDsa());
    btnWriteEEPROM->setVisible(!isDsa());
    // Only the dynamic-signal program gets the calibration-mode button and field. Elsewhere both
    // pointers stay nullptr, and their wiring below is skipped.
    if (isDsa()) {
        btSetCalMode = named<QPushButton>("btSetCalMode", QStringLiteral("Set Cal. Mode"));
        edSetCalMode = named<QLineEdit>("edSetCalMode");
        ioGrid->addWidget(btSetCalMode, 4, 0, 1, 2);
        ioGrid->addWidget(edSetCalMode, 4, 2);
    }
    btGetSpecInfo = named<QPushButton>("btGetSpecInfo", QStringLiteral("Get Spec Info"));
    btRestoreEeprom = named<QPushButton>("btRestoreEeprom", QStringLiteral("Restore..."));
    ioGrid->addWidget(btGetSpecInfo, 5, 0, 1, 2);
    ioGrid->addWidget(btRestoreEeprom, 5, 2);
    left->addWidget(io);
    left->addStretch(1);
    outer->addLayout(left);

    // Memo2 collects the writer's reports line by line.
    Memo2 = named<QPlainTextEdit>("Memo2");
    // With no wrapping, each wide report line stays on one row.
    Memo2->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo2->setReadOnly(false);
    outer->addWidget(Memo2, 1);

    // Connects a button's clicked signal to a member handler through a pointer-to-member, and
    // skips null buttons. This lets one list wire both programs' widget sets.
    const auto on = [this](QPushButton* b, void (TCalToolsPage::*handler)()) {
        if (b) onSignal(this, b, &QPushButton::clicked, [this, handler] { (this->*handler)(); });
    };
    on(btReadDacVal, &TCalToolsPage::btReadDacValClick);
    on(btWriteDacVal, &TCalToolsPage::btWriteDacValClick);
    on(btSetCntAdj, &TCalToolsPage::btSetCntAdjClick);
    on(btCallDacSetup, &TCalToolsPage::btCallDacSetupClick);
    on(btSetAIDac0816_5M, &TCalToolsPage::btSetAIDac0816_5MClick);
    on(btSetAcDc, &TCalToolsPage::btSetAcDcClick);
    on(btGetAdjProp, &TCalToolsPage::btGetAdjPropClick);
    on(btnCalRead, &TCalToolsPage::btnCalReadClick);
    on(btnCalWrite, &TCalToolsPage::btnCalWriteClick);
    on(btnReadEEPROM, &TCalToolsPage::btnReadEEPROMClick);
    on(btnWriteEEPROM, &TCalToolsPage::btnWriteEEPROMClick);
    on(btnTestRead, &TCalToolsPage::btnTestReadClick);
    on(btnTestWrite, &TCalToolsPage::btnTestWriteClick);
    on(btSetCalMode, &TCalToolsPage::btSetCalModeClick);
    on(btGetSpecInfo, &TCalToolsPage::btGetSpecInfoClick);
    on(btRestoreEeprom, &TCalToolsPage::btRestoreEepromClick);
}

// Appends one line to Memo2. Writer() passes this as the report callback, so every guarded write
// reports here.
void TCalToolsPage::AddMemo2(const QString& line) {
    Memo2->appendPlainText(line);
}

// Returns a new writer on each call. It is bound to the program, this page, the host's data folder
// for backups and a callback that sends each report line to Memo2, so every writing tool shares
// the same backup place and output.
TEepromWriter TCalToolsPage::Writer() {
    return TEepromWriter(FProgram, this, FHost.DataFolder(),
                         [this](const QString& line) { AddMemo2(line); });
}
