#pragma once

// Declares the exported entries of one library from the single entry list, so that a
// definition whose signature differs from the list does not compile.
//   QL_ENTRIES(QLSIM_DECLARE_COMMON)  entries both libraries export with one signature
//   QL_ENTRIES(QLSIM_DECLARE_DAQ)     everything the data-acquisition library exports
//   QL_ENTRIES(QLSIM_DECLARE_DSA)     everything the dynamic-signal library exports

#include "board/QlEntries.h"
#include "simulator/core/SimLibrary.h"

#define QLSIM_ON(exportName, result, arguments) QL_EXPORT result exportName arguments;
#define QLSIM_OFF(exportName, result, arguments)

#define QLSIM_COMMON_Both QLSIM_ON
#define QLSIM_COMMON_Daq QLSIM_OFF
#define QLSIM_COMMON_Dsa QLSIM_OFF
#define QLSIM_DAQ_Both QLSIM_ON
#define QLSIM_DAQ_Daq QLSIM_ON
#define QLSIM_DAQ_Dsa QLSIM_OFF
#define QLSIM_DSA_Both QLSIM_ON
#define QLSIM_DSA_Daq QLSIM_OFF
#define QLSIM_DSA_Dsa QLSIM_ON

#define QLSIM_DECLARE_COMMON(slot, exportName, programs, result, arguments)                        \
    QLSIM_COMMON_##programs(exportName, result, arguments)
#define QLSIM_DECLARE_DAQ(slot, exportName, programs, result, arguments)                           \
    QLSIM_DAQ_##programs(exportName, result, arguments)
#define QLSIM_DECLARE_DSA(slot, exportName, programs, result, arguments)                           \
    QLSIM_DSA_##programs(exportName, result, arguments)

namespace sim {
inline SimLibrary& lib() {
    return SimLibrary::instance();
}
} // namespace sim
