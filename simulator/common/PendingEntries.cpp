// Entries both libraries export whose boards' behaviour is not modelled yet: CAN,
// the speaker and the data store. They answer "Cannot supported
// function" like a board without the feature.

#include "simulator/core/SimExports.h"

QL_ENTRIES(QLSIM_DECLARE_COMMON)

using sim::SimLibrary;

QL_EXPORT bool QlOpenCAN(uint32_t) {
    return SimLibrary::unsupported();
}
QL_EXPORT bool QlCloseCAN(uint32_t) {
    return SimLibrary::unsupported();
}
QL_EXPORT bool QlStartCAN(uint32_t) {
    return SimLibrary::unsupported();
}
QL_EXPORT bool QlStopCAN(uint32_t) {
    return SimLibrary::unsupported();
}
QL_EXPORT bool QlGetPropCAN(uint32_t, uint32_t, TQlBoardCanProp*) {
    return SimLibrary::unsupported();
}
QL_EXPORT bool QlGetPropCANByRef(uint32_t, uint32_t, TQlBoardCanProp*) {
    return SimLibrary::unsupported();
}
QL_EXPORT bool QlSetPropCANByRef(uint32_t, uint32_t, const TQlBoardCanProp*) {
    return SimLibrary::unsupported();
}
QL_EXPORT int32_t QlReadCAN(uint32_t, TQlBoardCanFrame*, uint32_t) {
    return SimLibrary::unsupported<int32_t>();
}
QL_EXPORT int32_t QlReadCANRawFrame(uint32_t, const TQlCanRawFrame**) {
    return SimLibrary::unsupported<int32_t>();
}
QL_EXPORT int32_t QlWriteCAN(uint32_t, const TQlBoardCanFrame*, uint32_t) {
    return SimLibrary::unsupported<int32_t>();
}

QL_EXPORT bool QlSpeakerOn(uint32_t) {
    return SimLibrary::unsupported();
}
QL_EXPORT bool QlSpeakerOff(uint32_t) {
    return SimLibrary::unsupported();
}
QL_EXPORT bool QlSpeakerPlay(uint32_t, uint32_t, uint32_t) {
    return SimLibrary::unsupported();
}
QL_EXPORT bool QlSpeakerOnBeep(uint32_t, uint32_t) {
    return SimLibrary::unsupported();
}

QL_EXPORT bool QlSyncStartDataStore(uint32_t, const char*) {
    return SimLibrary::unsupported();
}
QL_EXPORT bool QlSyncStopDataStore(uint32_t) {
    return SimLibrary::unsupported();
}
QL_EXPORT bool QlSyncOpenDataFile(const char*) {
    return SimLibrary::unsupported();
}
QL_EXPORT bool QlSyncCloseDataFile() {
    return SimLibrary::unsupported();
}
QL_EXPORT bool QlSyncReadDataFile(int32_t, int32_t, float*, int32_t*, uint32_t*) {
    return SimLibrary::unsupported();
}
QL_EXPORT bool QlSyncGetFileInfoFromFile(TQlStoreFileInfo*) {
    return SimLibrary::unsupported();
}
