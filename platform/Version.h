#pragma once

#include <QString>

// The program's own version, "%d.%d.%d.%d".
QString VersionText();
