// The "Dev" page of the main window: EEPROM, adjustment and calibration tools.

#include "main/fMain.h"

#include "calibration/CalToolsPage.h"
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
