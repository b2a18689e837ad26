/*
 * Passes argc and argv to the shell's start-up and returns its exit status.
 */
#include "shell/startup.h"

int main(int argc, char** argv) { return hb::shell::main_entry(argc, argv); }
