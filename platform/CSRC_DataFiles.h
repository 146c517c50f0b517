// The program folder and the one resolver through which every program data file is opened.
// Linux names are case-sensitive while the program spells some data-file names two ways
// ("$$UIPGM.SET", "$$uipgm.set"), so an open finds an existing file whose name differs only in case.
#pragma once

#include <string>

// The folder that holds the executable (and, beside it, the data files).
const std::string& ProgramFolder();
// Tests point the program folder elsewhere; an empty text returns to the executable's folder.
void SetProgramFolderForTests(const std::string& folder);
// Turns a name as the program spells it (relative names are taken in the current working folder,
// which the launcher sets to the program folder; '\' and '/' both separate) into the path to open:
// the existing file whose every path element matches ignoring case, else the name as given with '/'.
std::string ResolveDataFilePath(const std::string& name);
