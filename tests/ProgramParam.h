#pragma once

// Runs a parameterised suite once for each program, named by the program.

#include "board/Program.h"

#include <gtest/gtest.h>

#include <string>

inline std::string programName(const ::testing::TestParamInfo<Program>& info) {
    return info.param == Program::Daq ? "Daq" : "Dsa";
}

#define QL_BOTH_PROGRAMS(Suite)                                                                    \
    INSTANTIATE_TEST_SUITE_P(Programs, Suite, ::testing::Values(Program::Daq, Program::Dsa),       \
                             programName)
