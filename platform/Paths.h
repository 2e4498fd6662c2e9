#pragma once

#include <QString>

// Maps the Windows-style file names the programs use onto this platform:
// ".\x" (also ".\\x") becomes "./x", relative to the current folder; a rooted path such
// as "c:\rs485.log" or "\\server\share\x" becomes a file of the same name in the current
// folder ("./rs485.log"); other relative paths get '/' for '\'. POSIX paths (no
// backslash, no drive letter) and paths starting with '/' are returned unchanged.
QString localPath(const QString& windowsStylePath);
