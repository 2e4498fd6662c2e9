// Entries both libraries export whose boards' behaviour is not modelled yet: the speaker.
// They answer "Cannot supported function" like a board without the feature.

#include "simulator/core/SimExports.h"

QL_ENTRIES(QLSIM_DECLARE_COMMON)

using sim::SimLibrary;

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
