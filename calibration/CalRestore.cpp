// The Dev page's restore of an EEPROM backup.

#include "calibration/CalToolsPage.h"

void TCalToolsPage::btRestoreEepromClick() {
    if (const TBoardInfo* info = FHost.SelectedBoardObject()) Writer().RestoreChosen(*info);
}
