// The "Dev" page of the main window: EEPROM, adjustment and calibration tools.

#include "main/fMain.h"

#include "calibration/CalToolsPage.h"
#include "calibration/EepromWriter.h"
#include "platform/LogView.h"
#include "platform/Paths.h"

#include <QScrollArea>
#include <QTabWidget>

QString TfrmMain::DefaultDataFolder() {
    return programDataFolder() + QStringLiteral("/eeprom-backups");
}

void TfrmMain::buildCalibrationPage() {
    FCalTools = new TCalToolsPage(Host());
    // The page scrolls rather than hold the window larger than a small screen.
    auto* scroll = new QScrollArea;
    scroll->setWidget(FCalTools);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    PageControl->addTab(scroll, QStringLiteral("Dev"));
}

TEepromWriter TfrmMain::EepromWriter() {
    return TEepromWriter(FProgram, this, FDataFolder,
                         [this](const QString& line) { Memo1->appendPlainText(line); });
}

void TfrmMain::WriteEepromWord(int listIndex, uint32_t device, uint8_t side, uint32_t address,
                               uint16_t value) {
    if (const TBoardInfo* info = BoardInfoAt(listIndex))
        EepromWriter().WriteWord(*info, device, side, address, value);
}
