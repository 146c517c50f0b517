// The program folder and the one resolver through which every program data file is opened.
// Linux names are case-sensitive while the program spells some data-file names two ways
// ("$$UIPGM.SET", "$$uipgm.set"), so an open finds an existing file whose name differs only in case.
#pragma once

#include <string>
#include <string_view>

// The folder that holds the executable (and, beside it, the data files), without a trailing '/'.
const std::string& ProgramFolder();
// Tests point the program folder elsewhere; an empty text returns to the executable's folder.
void SetProgramFolderForTests(const std::string& folder);
// Turns a name as the program spells it (relative names are taken in the current working folder,
// which the launcher sets to the program folder; '\' and '/' both separate) into the path to open:
// the existing file whose every path element matches ignoring case (an exact match wins), else the
// name with '/' whose leading elements that exist are spelt as on disk and the rest as given, so a file
// about to be created lands in the existing folder.
std::string ResolveDataFilePath(const std::string& name);
// Whether ResolveDataFilePath gives the name back as it is without looking at a disk: a name in the
// memory folder with no '\' to turn. A reader made for every value spares itself the copy.
bool DataFilePathNeedsNoResolving(std::string_view name);
