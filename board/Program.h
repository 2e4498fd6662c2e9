#pragma once

// The two programs share one build; what differs is chosen at run time from this value.
enum class Program { Daq, Dsa };

constexpr bool isDsa(Program p) {
    return p == Program::Dsa;
}
constexpr bool isDaq(Program p) {
    return p == Program::Daq;
}
