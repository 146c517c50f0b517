// Where the user's desktop keeps shortcuts and fonts, found the freedesktop way: the desktop folder
// from $XDG_DESKTOP_DIR or the user-dirs.dirs file, the fonts under the user's data folder.
#pragma once

#include <string>

// The user's home folder: $HOME, else the password entry's; "" when neither is known.
std::string UserHomeFolder();
// The desktop folder: $XDG_DESKTOP_DIR, else the XDG_DESKTOP_DIR line of
// ${XDG_CONFIG_HOME:-~/.config}/user-dirs.dirs, else ~/Desktop; "" without a home folder.
std::string UserDesktopFolder();
// The folder that fontconfig reads the user's own fonts from: ${XDG_DATA_HOME:-~/.local/share}/fonts;
// "" without a home folder.
std::string UserFontFolder();
// Creates the folder and any missing parent (mode 0755); true when it exists afterwards.
bool MakeFolderPath(const std::string& folder);
