#pragma once

// Everything exchanged with the board library: records of both libraries and the
// parameter identifiers.

#include "board/ParamIds.h"
#include "board/RecordsCommon.h"
#include "board/RecordsDaq.h"
#include "board/RecordsDsa.h"
