#pragma once

// Exports of the substitute libraries beyond the programs' entry list, for tests and
// benchmarks. The programs bind by name and never see them; a test finds them in the library
// its entries were bound from.

#include <dlfcn.h>

#include <cstdint>

extern "C" {
// Manual pacing ([clock] pacing = manual): the acquisition that `board` leads writes `blocks`
// blocks now, signalling its event once per block, as the clock would have. Fails with 514
// when that board leads no acquisition, 775 under real-time pacing.
bool QlSimAdvanceBlocks(uint32_t board, uint32_t blocks);
// Manual pacing: the devices' clock (serial lines, CAN buses, configuration flash) moves on
// by `microseconds`, with everything that happens on them meanwhile. Fails with 775 under
// real-time pacing.
bool QlSimAdvanceTime(uint32_t microseconds);
}

namespace sim {

// The hook `name` of the library that holds `boundEntry` (the address of any entry bound from
// it); nullptr when that library has none.
template <class Function> Function findSimHook(const void* boundEntry, const char* name) {
    Dl_info info{};
    if (!boundEntry || !dladdr(boundEntry, &info) || !info.dli_fname) return nullptr;
    void* library = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
    if (!library) return nullptr;
    auto* hook = reinterpret_cast<Function>(dlsym(library, name));
    dlclose(library); // only drops the reference the look-up took; the library stays loaded
    return hook;
}

} // namespace sim
