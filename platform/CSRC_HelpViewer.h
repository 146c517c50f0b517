// Context help in place of WinHelp. A help file keeps the name the program gives it ("UIHelp.hlp",
// "CORLAN 2 HELP.HLP", ...) and is an HTML document with one anchor per context number,
// <a name="ctx-1100">; the help window opens the file at the anchor of the context asked for.
#pragma once

#include <string>

class QTextBrowser;

// "ctx-<context>": the anchor that marks a context's topic in a help file.
std::string HelpContextAnchor(int context);
// Opens the help window on the file (found through the data-file resolver) at the context's topic.
// 1 when the topic is shown; 0 when the file cannot be read or has no such topic, after telling the
// user (a file without the topic is still shown from its start).
int ShowHelpContext(const std::string& fileName, int context);
// The application's help file: the one that context requests without a file name open.
void SetApplicationHelpFile(const std::string& path);
const std::string& ApplicationHelpFile();
// Opens the application's help file at the context; as ShowHelpContext.
int ApplicationHelpContext(int context);
// The help window once it has been opened (tests look into it), else nullptr.
QTextBrowser* HelpViewerWindow();
// Closes the help window and forgets the application's help file, as at program start.
void HelpViewerResetState();
