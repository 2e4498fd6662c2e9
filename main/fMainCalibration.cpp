// The "Dev" page of the main window: EEPROM, adjustment and calibration tools.

#include "main/fMain.h"

#include "calibration/CalToolsPage.h"

#include <QStandardPaths>
#include <QTabWidget>

QString TfrmMain::DefaultDataFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
           QStringLiteral("/eeprom-backups");
}

void TfrmMain::buildCalibrationPage() {
    FCalTools = new TCalToolsPage(Host());
    PageControl->addTab(FCalTools, QStringLiteral("Dev"));
}
