/*
 * Runs the Dsa program through RunProgram and returns its result as the exit code.
 */
#include "main/ProgramStart.h"

int main(int argc, char* argv[]) {
    return RunProgram(Program::Dsa, argc, argv);
}
