// The program's own profile: the one place that names it in the registry.
#pragma once

#include <functional>
#include <string>

// Names the process-wide profile (AfxGetProfile) for this program: its
// settings and variables live under
// HKEY_CURRENT_USER\Software\Sorvane\Marlu\2.0.  The backend is left as it is.
void NameAppProfile();

// Where the program keeps its profile when the user names no file.  On
// Windows it is the registry itself, named by its key
// "HKEY_CURRENT_USER\Software\Sorvane\Marlu\2.0", which messages show and
// OpenAppProfile takes for the registry; elsewhere the hive file
// DefaultHivePath() (empty when no folder for it is known).
std::string DefaultProfilePath();

// Names the profile and, when path is not empty, puts it on path: the
// registry for DefaultProfilePath() on Windows, else the hive file at path,
// read now (its messages are shown); with an empty path the profile keeps its
// backend.  Then loads the variables from it (Load, which calls fnLoaded once
// the table holds them).
void OpenAppProfile(const std::string& path, const std::function<void()>& fnLoaded = {});
