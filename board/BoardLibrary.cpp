/*
 * Loads one board library at run time and fills the typed slots declared from QL_ENTRIES with its
 * exports. The list is expanded twice here: once to define each slot, and once to build kSlots.
 * kSlots pairs each export name and program set with the address of its slot's function pointer,
 * so loading and unloading can walk every slot without knowing its type. gLoadMutex guards the
 * handle, the unbound-name list and the failure texts; the missing-entry note is per thread and
 * takes no lock.
 */
#include "board/BoardLibrary.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <utility>

#define QL_DEFINE_SLOT(slot, exportName, programs, result, arguments)                              \
    ql_binding::Entry<result arguments> slot{#exportName};
QL_ENTRIES(QL_DEFINE_SLOT)
#undef QL_DEFINE_SLOT

namespace {

enum class Binds { Both, Daq, Dsa };

bool bindsFor(Binds binds, Program program) {
    // For example, a Daq slot under Program::Dsa gives (true)==(false), which is false. A Dsa slot
    // under Dsa gives (false)==(false), which is true.
    return binds == Binds::Both || (binds == Binds::Daq) == (program == Program::Daq);
}

struct SlotRef {
    const char* exportName;
    Binds binds;
    void** function;
};

#define QL_SLOT_REF(slot, exportName, programs, result, arguments)                                 \
    SlotRef{#exportName, Binds::programs, reinterpret_cast<void**>(&slot.function)},
// Daq and Dsa forms of one export share a name, such as QlGetSpecInfoEx, so filtering by program
// picks which form receives the symbol.
const std::array kSlots{QL_ENTRIES(QL_SLOT_REF)};
#undef QL_SLOT_REF

std::mutex gLoadMutex;
void* gHandle = nullptr;
std::vector<std::string> gUnbound;
std::string gDlError;     // the dynamic loader's reason for the last file it refused
std::string gLoadFailure; // what the last failed LoadBoardLibrary looked for, and why

thread_local const char* tMissingEntry = nullptr;

std::filesystem::path programFolder() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path{} : exe.parent_path();
}

void clearSlots() {
    for (const SlotRef& s : kSlots)
        *s.function = nullptr;
}

bool loadLocked(Program program, const std::string& file) {
    // A library that is already loaded wins, and the file and program passed in are then ignored;
    // to switch, unload first.
    if (gHandle) return true;
    // The file stays mapped after unloading: threads that called into it may still hold
    // its thread-local data, which must not vanish under them.
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    // On failure only gDlError changes; the handle and every slot stay as they were.
    if (!handle) {
        const char* why = dlerror();
        gDlError = why ? why : "unknown reason";
        return false;
    }
    gHandle = handle;
    gUnbound.clear();
    for (const SlotRef& s : kSlots) {
        if (!bindsFor(s.binds, program)) continue;
        *s.function = dlsym(handle, s.exportName);
        // An export the file lacks leaves its slot null. Its name is recorded once for
        // UnboundEntryNames.
        if (!*s.function &&
            std::find(gUnbound.begin(), gUnbound.end(), s.exportName) == gUnbound.end())
            gUnbound.emplace_back(s.exportName);
    }
    return true;
}

} // namespace

void ql_binding::noteMissingEntry(const char* exportName) {
    tMissingEntry = exportName;
}

const char* BoardLibraryFileName(Program program) {
    return program == Program::Daq ? "VXdaq_api_x64.dll" : "VXdsa_api.dll";
}

bool LoadBoardLibrary(Program program) {
    const std::lock_guard lock(gLoadMutex);
    // A library chosen by the user replaces the search.
    if (const char* chosen = std::getenv("QL_BOARD_LIBRARY"); chosen && *chosen) {
        if (loadLocked(program, chosen)) return true;
        gLoadFailure =
            std::string("File: ") + chosen + " (named by QL_BOARD_LIBRARY)\nReason: " + gDlError;
        return false;
    }
    const std::string name = BoardLibraryFileName(program);
    const auto beside = programFolder() / name;
    // A bare name is looked up by the system's search path, never in the current folder.
    if (std::filesystem::exists(beside) && loadLocked(program, beside.string())) return true;
    if (loadLocked(program, name)) return true;
    // The failure text is set only on failure and is not cleared by a later success.
    gLoadFailure = "File: " + name + "\nLooked in: " + programFolder().string() +
                   ", then the system's library search path (LD_LIBRARY_PATH, ld.so.cache)" +
                   "\nReason: " + gDlError;
    return false;
}

std::string BoardLibraryLoadFailure() {
    const std::lock_guard lock(gLoadMutex);
    return gLoadFailure;
}

bool LoadBoardLibraryFile(Program program, const std::string& file) {
    const std::lock_guard lock(gLoadMutex);
    // This does not touch gLoadFailure; a failure leaves only gDlError updated.
    return loadLocked(program, file);
}

void UnloadBoardLibrary() {
    const std::lock_guard lock(gLoadMutex);
    // Slots are emptied before dlclose, so later calls report a missing entry instead of jumping
    // into the released library.
    clearSlots();
    gUnbound.clear();
    if (gHandle) {
        dlclose(gHandle);
        gHandle = nullptr;
    }
}

bool BoardLibraryLoaded() {
    const std::lock_guard lock(gLoadMutex);
    return gHandle != nullptr;
}

std::vector<std::string> BoardEntryNames(Program program) {
    std::vector<std::string> names;
    // Reads only the constant table, so no lock is needed.
    for (const SlotRef& s : kSlots)
        if (bindsFor(s.binds, program) &&
            std::find(names.begin(), names.end(), s.exportName) == names.end())
            names.emplace_back(s.exportName);
    return names;
}

std::vector<std::string> UnboundEntryNames() {
    const std::lock_guard lock(gLoadMutex);
    return gUnbound;
}

const char* TakeMissingEntry() {
    return std::exchange(tMissingEntry, nullptr);
}

// For example, this yields "The board library VXdsa_api.dll has no entry QlOpenUart".
std::string MissingEntryText(Program program, const char* exportName) {
    return std::string("The board library ") + BoardLibraryFileName(program) + " has no entry " +
           exportName;
}
