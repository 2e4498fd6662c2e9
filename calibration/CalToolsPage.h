#pragma once

// The main window's "Dev" page: the counter-adjustment EEPROM and trigger-level tools, the
// EEPROM and calibration test tools and the restore of backups. Output goes to the main
// window's memo (through the host) and to the page's own memo Memo2.
//
// Every action that overwrites EEPROM words, calibration or adjustment data goes through the
// guarded writer (calibration/EepromWriter.h), with its backups in the host's data folder and
// its report in Memo2.

#include "acquisition/ToolHost.h"
#include "calibration/CntAdjTools.h"
#include "calibration/EepromWriter.h"

#include <QWidget>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TCalToolsPage : public QWidget {
public:
    explicit TCalToolsPage(ToolHost& host, QWidget* parent = nullptr);

    bool isDsa() const { return FProgram == Program::Dsa; }

    // Start-up, once the first board is selected: the expansion module's block of that board,
    // when it has the module, is read through the library into the memo.
    void ReadExpansionAtStart();

    // Counter-adjustment blocks.
    bool ReadCntAdjEepromData(const TBoardInfo& info, bool bDirectRead);
    bool ReadExpCntDiffEepromData(const TBoardInfo& info, bool bSubBoard, bool bDirectRead);
    void WriteCntAdjEepromData(const TBoardInfo& info, bool bClearAll);
    void WriteExpCntDiffEepromData(const TBoardInfo& info, bool bSubBoard, bool bClearAll);

    // Handlers.
    void btReadDacValClick();
    void btWriteDacValClick();
    void btSetCntAdjClick(); // the main board's DAC dialog
    void btCallDacSetupClick();
    void btSetAIDac0816_5MClick();
    void btSetAcDcClick();
    void btGetAdjPropClick();
    void btnCalReadClick();
    void btnCalWriteClick();
    void btnReadEEPROMClick();
    void btnWriteEEPROMClick();
    void btnTestReadClick();
    void btnTestWriteClick();
    void btSetCalModeClick();
    void btGetSpecInfoClick();
    void btRestoreEepromClick();

    TCntAdjRecords FCntAdjRecords;
    bool FAcCouplingTable[8][3]{};

    QCheckBox* chkReadDirect;
    QPushButton* btCallDacSetup;
    QPushButton* btReadDacVal;
    QPushButton* btWriteDacVal;
    QCheckBox* chkClearAll4Diff;
    QCheckBox* chkSelExpCntAdj;
    QCheckBox* chkAcCoupling = nullptr; // data-acquisition program
    QPushButton* btSetAcDc = nullptr;   // data-acquisition program
    QPushButton* btSetCntAdj;           // btSetCntAdj0824 / btSetCntAdj0816_5M
    QPushButton* btSetAIDac0816_5M = nullptr;
    QPushButton* btGetAdjProp; // btGetDiAdjProp / btGetAdjProp
    QLineEdit* txtEepromAddr;
    QLineEdit* txtEepromValue;
    QPushButton* btnCalRead;
    QPushButton* btnCalWrite;
    QPushButton* btnTestRead;
    QPushButton* btnTestWrite;
    QPushButton* btnReadEEPROM;
    QPushButton* btnWriteEEPROM;
    QPushButton* btSetCalMode = nullptr; // dynamic-signal program
    QLineEdit* edSetCalMode = nullptr;
    QPushButton* btGetSpecInfo;
    QPushButton* btRestoreEeprom;
    QPlainTextEdit* Memo2;

private:
    TEepromWriter Writer();
    void AddMemo2(const QString& line);
    void WriteBlock(const TBoardInfo& info, TAdjUnit unit, bool bClearAll);
    void ReadTestDsa(uint32_t board);
    void ReadTestDaq(uint32_t board);
    // The test write: the board's channels, the calibration modes it writes (on an
    // eight-mode board the last three are the ICP amplifier gains), and the variant word the
    // dynamic-signal board reports.
    struct TTestWrite {
        int32_t channels = 0;
        uint32_t modes = 0;
        uint32_t variant = 0;
    };
    // The neutral words the test write puts into every channel and mode, and its memo lines.
    TBackupWords NeutralCalibration(uint32_t board, const TTestWrite& w, QStringList& lines);
    void EditAdjustment(const TBoardInfo& info, bool expansion);

    ToolHost& FHost;
    const Program FProgram;
};
