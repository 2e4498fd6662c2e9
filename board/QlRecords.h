#pragma once

// Everything exchanged with the board library: records of both libraries and the
// parameter identifiers.

#include "board/TarviDaq_Types.h"
#include "board/TarviDsa_Types.h"
#include "board/VemoDaqTypes.h"
#include "board/VemoDaq_Types_Dev.h"
