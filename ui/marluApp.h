// The application object: loads the variables, runs the main dialog, saves.
#pragma once

class CMarluDlg;

class CMarluApp {
public:
    // Runs the program; returns the exit status.
    int Run(int argc, char** argv);
    bool InitInstance();
    // Saves the variables and flushes the hive, offering to try again while
    // that fails; false when the user gave up.
    bool SaveVariables();
};
