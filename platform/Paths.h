#pragma once

#include <QString>

// Maps the Windows-style file names the programs use onto this platform:
// ".\x" (also ".\\x") becomes "./x", relative to the current folder; a rooted path such
// as "c:\rs485.log" or "\\server\share\x" becomes a file of the same name in the current
// folder ("./rs485.log"); other relative paths get '/' for '\'. POSIX paths (no
// backslash, no drive letter) and paths starting with '/' are returned unchanged.
QString localPath(const QString& windowsStylePath);

// The folder for files the program writes beside itself (store file, scripts, logs): the
// program's own folder when it is writable, as in a build folder; for an installed program
// (its folder is the packages' program folder, <prefix>/lib/qltest, also in an unpacked
// package tree) or one whose folder is not writable, the user's data folder for it
// ($XDG_DATA_HOME/<program>), created when missing. An installed program never writes into
// its own folder, even run by root, so removing the package leaves nothing behind.
// `programName` defaults to the executable's name.
QString writableProgramFolder(const QString& ownFolder, const QString& programName);
QString writableProgramFolder();

// The user's data folder for this program, $XDG_DATA_HOME/<executable name> (not created).
QString programDataFolder();
