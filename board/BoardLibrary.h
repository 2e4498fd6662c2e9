#pragma once

// The board library binding: one typed slot per entry of QL_ENTRIES, bound by export
// name when the library is loaded. Calling a slot that stayed empty does not crash: it
// reports failure and remembers which entry was missing, so the user is told.

#include "board/Program.h"
#include "board/QlEntries.h"

#include <string>
#include <type_traits>
#include <vector>

namespace ql_binding {

void noteMissingEntry(const char* exportName);

template <class Signature> struct Entry;

template <class R, class... A> struct Entry<R(A...)> {
    using Function = R (*)(A...);

    const char* exportName;
    Function function = nullptr;

    R operator()(A... args) const {
        if (function) return function(args...);
        noteMissingEntry(exportName);
        if constexpr (std::is_same_v<R, bool>)
            return false;
        else
            return R(-1);
    }
};

} // namespace ql_binding

#define QL_DECLARE_SLOT(slot, exportName, programs, result, arguments)                             \
    extern ql_binding::Entry<result arguments> slot;
QL_ENTRIES(QL_DECLARE_SLOT)
#undef QL_DECLARE_SLOT

// The file name the maker gives each program's library.
const char* BoardLibraryFileName(Program program);

// Loads the program's library, first from the program's own folder, then by name through
// the system's search path, and binds every entry of the program's list. A second call
// after success does nothing and returns true. Exports the file lacks leave empty slots.
// QL_BOARD_LIBRARY, when set, names the file to load instead.
bool LoadBoardLibrary(Program program);

// After a failed LoadBoardLibrary: the file looked for, where, and the loader's reason, one
// per line.
std::string BoardLibraryLoadFailure();

// The same for a given file: a path, or a bare name for the system's search path.
bool LoadBoardLibraryFile(Program program, const std::string& file);

// Releases the library, if loaded, and empties every slot.
void UnloadBoardLibrary();

bool BoardLibraryLoaded();

// The distinct export names a program binds, in list order.
std::vector<std::string> BoardEntryNames(Program program);

// The program's export names whose slot stayed empty at the last load.
std::vector<std::string> UnboundEntryNames();

// The entry whose empty slot this thread called last, cleared by the call; nullptr if none.
const char* TakeMissingEntry();

// What the user is shown for a call through an empty slot.
std::string MissingEntryText(Program program, const char* exportName);
