// The window program's --help: what it does, its keys and where it keeps
// the variables (the content of its manual page, in short).
#pragma once

#include <string>

std::string WindowUsageText();

// With --help (or -h) or --version among the arguments, the first of them:
// shows the usage text or the version and returns true; the program then
// ends without opening the window.
bool ShowUsageIfAsked(int argc, char** argv);
