/*
 * Works out the program's own paths and keeps the user's last folders and file names in an INI
 * file in the program folder. A global object is filled during static start-up: the program folder
 * is found first, then the default folders, then each stored value is read with a default to fall
 * back on. The Assign methods change memory alone, while the Save methods also write the INI file.
 * Many methods return references to member strings, so a later call can change the text behind a
 * reference that a caller still holds.
 */
#include "storage/CSRC_AppEnvMgr.h"

#include "platform/CSRC_DataFiles.h"
#include "platform/CSRC_ProfileIni.h"

#include <QCoreApplication>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

// Folder paths on Linux may be far longer than the 250 characters a Windows path had.
constexpr uint32_t K_READ_BUFFER_SIZE = 4096;

// stat follows symbolic links, so a link to a folder counts as one; a path that cannot be examined
// gives false.
bool IsFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The empty test comes first because back() on an empty string is undefined.
bool EndsWithSeparator(const std::string& text) {
    return !text.empty() && (text.back() == '/' || text.back() == '\\');
}

// Qt is asked once an application object exists. Before that, as during static start-up, the path
// comes from the Linux link /proc/self/exe; an unreadable link gives an empty string.
std::string ExecutablePath() {
    if (QCoreApplication::instance()) return QCoreApplication::applicationFilePath().toStdString();
    std::string exe(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", exe.data(), exe.size());
    if (n <= 0) return std::string();
    // readlink adds no terminating zero and only returns the length, so the zero padding behind
    // the path is cut off here.
    exe.resize(size_t(n));
    return exe;
}

} // namespace

// Must stay defined above gAppEnvStartUp: objects of one source file are constructed in the order
// of their definitions, and the start-up object calls into this one.
TTAppEnvMgr GLBL_AppEnvMgr;

namespace {
// The configuration is loaded while the program starts, before any window exists.
struct AppEnvStartUp {
    AppEnvStartUp() { GLBL_AppEnvMgr.LoadAppEnvSettings(); }
} gAppEnvStartUp;
} // namespace

// "/data/run.inf" gives "/data/", "C:run.inf" gives "C:", and a bare "run.inf" gives an empty
// string.
std::string PathFolderWithSeparator(const std::string& path) {
    const size_t cut = path.find_last_of("\\/:");
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

// Cuts at the same place as PathFolderWithSeparator, so the two parts joined give the path again.
// A path ending in a separator has an empty name part.
std::string PathFileNamePart(const std::string& path) {
    const size_t cut = path.find_last_of("\\/:");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

TTAppEnvMgr::TTAppEnvMgr() = default;
TTAppEnvMgr::~TTAppEnvMgr() = default;

// The order matters: the program folder is needed for the default folders and for the INI file's
// own path, and the default folders are the fallbacks of the active ones.
void TTAppEnvMgr::LoadAppEnvSettings() {
    InitExeName();
    InitProgramFolder();
    InitDefaultAuxFilesFolder();
    InitDefaultCfgFilesFolder();
    InitDefaultLegacyCfgFilesFolder();
    LoadActiveAuxFilesFolder();
    LoadActiveCfgFilesFolder();
    LoadActiveLegacyCfgFilesFolder();
    LoadSelectedAuxFileName();
    LoadSelectedCfgFileName();
    LoadSelectedLegacyCfgFileName();
}

// Rebuilt on each call, so it follows a changed ProgramFolder. With "/opt/app/" the result is
// "/opt/app/Kelvane_AppCfgSettings.ini".
const std::string& TTAppEnvMgr::GetAppCfgSettingsPath() {
    AppCfgSettingsPath = ProgramFolder + K_PROGRAM_FILE_NAME + K_APP_CFG_FILE_SUFFIX;
    return AppCfgSettingsPath;
}

void TTAppEnvMgr::InitExeName() {
    ExeName = ExecutablePath();
}

// The leading :: picks the free function rather than the member of the same name. Ending the
// folder with a separator is a rule the other methods rely on, because they append names to it
// directly.
void TTAppEnvMgr::InitProgramFolder() {
    // The platform's program folder is the executable's folder (tests point it elsewhere).
    ProgramFolder = ::ProgramFolder();
    if (!EndsWithSeparator(ProgramFolder)) ProgramFolder += '/';
}

// The three InitDefault methods only compose a path; the folder itself is made on disk when
// DefaultFolder runs.
void TTAppEnvMgr::InitDefaultAuxFilesFolder() {
    DefaultAuxFilesFolder = ProgramFolder + "AuxiliaryFiles";
}
void TTAppEnvMgr::InitDefaultCfgFilesFolder() {
    DefaultCfgFilesFolder = ProgramFolder + "SetUps";
}
void TTAppEnvMgr::InitDefaultLegacyCfgFilesFolder() {
    DefaultLegacyCfgFilesFolder = ProgramFolder + "PatientConfigFiles";
}

const std::string& TTAppEnvMgr::DefaultFolder(const char* subfolder, std::string& member) {
    member = ProgramFolder + subfolder;
    // The second IsFolder covers a folder that appeared between the first test and mkdir, which
    // then fails although the folder is there. If there is still no folder, the program folder
    // stands in, and unlike the composed path it ends in a separator.
    if (!IsFolder(member) && ::mkdir(member.c_str(), 0777) != 0 && !IsFolder(member)) member = ProgramFolder;
    return member;
}

const std::string& TTAppEnvMgr::GetDefaultAuxFilesFolder() {
    return DefaultFolder("AuxiliaryFiles", DefaultAuxFilesFolder);
}
const std::string& TTAppEnvMgr::GetDefaultCfgFilesFolder() {
    return DefaultFolder("SetUps", DefaultCfgFilesFolder);
}
const std::string& TTAppEnvMgr::GetDefaultLegacyCfgFilesFolder() {
    return DefaultFolder("PatientConfigFiles", DefaultLegacyCfgFilesFolder);
}

// Reads one key of the INI section into the given member; the default is handed to the profile
// call for a key that is not stored.
const std::string& TTAppEnvMgr::LoadKey(const char* key, const std::string& defaultValue,
                                        std::string& member) {
    std::vector<char> buffer(K_READ_BUFFER_SIZE, '\0');
    GetPrivateProfileString(K_APP_CFG_SECTION, key, defaultValue.c_str(), buffer.data(), K_READ_BUFFER_SIZE,
                            GetAppCfgSettingsPath().c_str());
    member = buffer.data();
    return member;
}

void TTAppEnvMgr::SaveKey(const char* key, const std::string& member) {
    // A failed write leaves the value in memory only; the user is not troubled with it.
    (void)WritePrivateProfileString(K_APP_CFG_SECTION, key, member.c_str(), GetAppCfgSettingsPath().c_str());
}

// The default is fetched before the INI file is read, so its folder is created even when the file
// names another one.
const std::string& TTAppEnvMgr::LoadActiveAuxFilesFolder() {
    const std::string fallback = GetDefaultAuxFilesFolder();
    return LoadKey("ActiveAuxFilesFolder", fallback, ActiveAuxFilesFolder);
}
const std::string& TTAppEnvMgr::LoadActiveCfgFilesFolder() {
    const std::string fallback = GetDefaultCfgFilesFolder();
    return LoadKey("ActiveCfgFilesFolder", fallback, ActiveCfgFilesFolder);
}
const std::string& TTAppEnvMgr::LoadActiveLegacyCfgFilesFolder() {
    const std::string fallback = GetDefaultLegacyCfgFilesFolder();
    return LoadKey("ActiveLegacyCfgFilesFolder", fallback, ActiveLegacyCfgFilesFolder);
}

// Changes the value for this run only; null clears it. The result is the length of the stored
// text.
int TTAppEnvMgr::AssignActiveAuxFilesFolder(const char* folder) {
    ActiveAuxFilesFolder = folder ? folder : "";
    return int(ActiveAuxFilesFolder.size());
}
int TTAppEnvMgr::AssignActiveCfgFilesFolder(const char* folder) {
    ActiveCfgFilesFolder = folder ? folder : "";
    return int(ActiveCfgFilesFolder.size());
}
int TTAppEnvMgr::AssignActiveLegacyCfgFilesFolder(const char* folder) {
    ActiveLegacyCfgFilesFolder = folder ? folder : "";
    return int(ActiveLegacyCfgFilesFolder.size());
}

// Null keeps the current value and still writes it, which is how a value set earlier by the Assign
// method reaches the INI file.
void TTAppEnvMgr::SaveActiveAuxFilesFolder(const char* folder) {
    if (folder) ActiveAuxFilesFolder = folder;
    SaveKey("ActiveAuxFilesFolder", ActiveAuxFilesFolder);
}
void TTAppEnvMgr::SaveActiveCfgFilesFolder(const char* folder) {
    if (folder) ActiveCfgFilesFolder = folder;
    SaveKey("ActiveCfgFilesFolder", ActiveCfgFilesFolder);
}
void TTAppEnvMgr::SaveActiveLegacyCfgFilesFolder(const char* folder) {
    if (folder) ActiveLegacyCfgFilesFolder = folder;
    SaveKey("ActiveLegacyCfgFilesFolder", ActiveLegacyCfgFilesFolder);
}

// Takes the path of a file and remembers its folder, with the separator; null changes and writes
// nothing.
void TTAppEnvMgr::SetActiveAuxFilesFolderFromPath(const char* path) {
    if (path) SaveActiveAuxFilesFolder(PathFolderWithSeparator(path).c_str());
}
void TTAppEnvMgr::SetActiveCfgFilesFolderFromPath(const char* path) {
    if (path) SaveActiveCfgFilesFolder(PathFolderWithSeparator(path).c_str());
}
void TTAppEnvMgr::SetActiveLegacyCfgFilesFolderFromPath(const char* path) {
    if (path) SaveActiveLegacyCfgFilesFolder(PathFolderWithSeparator(path).c_str());
}

const std::string& TTAppEnvMgr::LoadSelectedAuxFileName() {
    return LoadKey("SelectedAuxFileName", "DefaultAuxFile.txt", SelectedAuxFileName);
}
const std::string& TTAppEnvMgr::LoadSelectedCfgFileName() {
    return LoadKey("SelectedCfgFileName", "NewFullSettingsFile.fsgf", SelectedCfgFileName);
}
const std::string& TTAppEnvMgr::LoadSelectedLegacyCfgFileName() {
    return LoadKey("SelectedLegacyCfgFileName", "NewSettingsFile.inf", SelectedLegacyCfgFileName);
}

int TTAppEnvMgr::AssignSelectedAuxFileName(const char* name) {
    SelectedAuxFileName = name ? name : "";
    return int(SelectedAuxFileName.size());
}
int TTAppEnvMgr::AssignSelectedCfgFileName(const char* name) {
    SelectedCfgFileName = name ? name : "";
    return int(SelectedCfgFileName.size());
}
int TTAppEnvMgr::AssignSelectedLegacyCfgFileName(const char* name) {
    SelectedLegacyCfgFileName = name ? name : "";
    return int(SelectedLegacyCfgFileName.size());
}

// Only the name behind the last separator is kept, so "/data/a.txt" is stored as "a.txt". The
// Assign methods do not cut and store the text as given.
void TTAppEnvMgr::SaveSelectedAuxFileName(const char* path) {
    if (path) SelectedAuxFileName = PathFileNamePart(path);
    SaveKey("SelectedAuxFileName", SelectedAuxFileName);
}
void TTAppEnvMgr::SaveSelectedCfgFileName(const char* path) {
    if (path) SelectedCfgFileName = PathFileNamePart(path);
    SaveKey("SelectedCfgFileName", SelectedCfgFileName);
}
void TTAppEnvMgr::SaveSelectedLegacyCfgFileName(const char* path) {
    if (path) SelectedLegacyCfgFileName = PathFileNamePart(path);
    SaveKey("SelectedLegacyCfgFileName", SelectedLegacyCfgFileName);
}

// Gives the extension with its dot, ".inf" for "NewSettingsFile.inf".
const std::string& TTAppEnvMgr::Extension(const std::string& name, std::string& out) {
    const size_t cut = name.find_last_of(".\\/:");
    // Searching for separators along with the dot keeps a dot in a folder name from counting: in
    // "v1.2/readme" the last hit is '/', so there is no extension.
    if (name.empty() || cut == std::string::npos || name[cut] != '.') return Empty;
    out = name.substr(cut);
    return out;
}

const std::string& TTAppEnvMgr::GetSelectedAuxFileExt() {
    return Extension(SelectedAuxFileName, AuxExt);
}
const std::string& TTAppEnvMgr::GetSelectedCfgFileExt() {
    return Extension(SelectedCfgFileName, CfgExt);
}
const std::string& TTAppEnvMgr::GetSelectedLegacyCfgFileExt() {
    return Extension(SelectedLegacyCfgFileName, LegacyCfgExt);
}

// The separator is added only where it is missing, since folders taken from a file path already
// end in one and default folders usually do not.
const std::string& TTAppEnvMgr::BuildSelectedAuxFilePath() {
    SelectedAuxFilePath = ActiveAuxFilesFolder;
    if (!EndsWithSeparator(SelectedAuxFilePath)) SelectedAuxFilePath += '/';
    SelectedAuxFilePath += SelectedAuxFileName;
    return SelectedAuxFilePath;
}

int TTAppEnvMgr::ChangeToProgramFolder() {
    return ::chdir(ProgramFolder.c_str()) == 0 ? 1 : 0;
}
