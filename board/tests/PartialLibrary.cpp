// A board library that exports only a few entries, for the loader's missing-export cases.

#include <cstdint>

extern "C" {

__attribute__((visibility("default"))) bool QlInitialBoards() {
    return true;
}
__attribute__((visibility("default"))) int32_t QlGetBoardCount() {
    return 2;
}

} // extern "C"
