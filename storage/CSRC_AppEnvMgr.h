// The application configuration: the program's path and folder, the default and active folders of
// the three groups of user files (auxiliary, configuration, legacy configuration) and the last chosen
// file of each group, kept in "Kelvane_AppCfgSettings.ini" in the program folder.
#pragma once

#include <string>

// Section and key names are the stored format: a changed one no longer finds the values already in
// users' files, and the defaults come back.
constexpr const char* K_APP_CFG_SECTION = "CORLAN_K9_USER_INTERFACE";
constexpr const char* K_APP_CFG_FILE_SUFFIX = "_AppCfgSettings.ini";
// The configuration file is named after the program, whatever the executable file is called.
constexpr const char* K_PROGRAM_FILE_NAME = "Kelvane";

// Each group has a default folder, an active folder and a selected file name. Load reads the INI
// file, Assign sets memory, Save sets memory and writes the file, and Get returns what memory
// holds.
class TTAppEnvMgr {
public:
    TTAppEnvMgr();
    virtual ~TTAppEnvMgr();

    // Runs once by itself at program start; a further call reads the INI file again and drops
    // values that were only assigned.
    void LoadAppEnvSettings();
    const std::string& GetAppCfgSettingsPath();

    void InitExeName();
    const std::string& GetExeName() const { return ExeName; }
    void InitProgramFolder();
    // Ends in a separator once InitProgramFolder has run.
    const std::string& GetProgramFolder() const { return ProgramFolder; }

    void InitDefaultAuxFilesFolder();
    void InitDefaultCfgFilesFolder();
    void InitDefaultLegacyCfgFilesFolder();
    // Not plain getters: these three recompute the path and may create the folder on disk, which
    // is why they are not const.
    const std::string& GetDefaultAuxFilesFolder();
    const std::string& GetDefaultCfgFilesFolder();
    const std::string& GetDefaultLegacyCfgFilesFolder();

    const std::string& LoadActiveAuxFilesFolder();
    const std::string& LoadActiveCfgFilesFolder();
    const std::string& LoadActiveLegacyCfgFilesFolder();
    // The folder may be given with or without a closing separator.
    int AssignActiveAuxFilesFolder(const char* folder);
    int AssignActiveCfgFilesFolder(const char* folder);
    int AssignActiveLegacyCfgFilesFolder(const char* folder);
    void SaveActiveAuxFilesFolder(const char* folder);
    void SaveActiveCfgFilesFolder(const char* folder);
    void SaveActiveLegacyCfgFilesFolder(const char* folder);
    void SetActiveAuxFilesFolderFromPath(const char* path);
    void SetActiveCfgFilesFolderFromPath(const char* path);
    void SetActiveLegacyCfgFilesFolderFromPath(const char* path);

    const std::string& LoadSelectedAuxFileName();
    const std::string& LoadSelectedCfgFileName();
    const std::string& LoadSelectedLegacyCfgFileName();
    int AssignSelectedAuxFileName(const char* name);
    int AssignSelectedCfgFileName(const char* name);
    int AssignSelectedLegacyCfgFileName(const char* name);
    // The Save methods for names accept a full path or a bare name; null writes the current name
    // again.
    void SaveSelectedAuxFileName(const char* path);
    void SaveSelectedCfgFileName(const char* path);
    void SaveSelectedLegacyCfgFileName(const char* path);
    // Worked out from the selected name at each call; a name without an extension gives an empty
    // string.
    const std::string& GetSelectedAuxFileExt();
    const std::string& GetSelectedCfgFileExt();
    const std::string& GetSelectedLegacyCfgFileExt();

    // Joins the active folder and the selected name as they are in memory, without testing that
    // the file exists.
    const std::string& BuildSelectedAuxFilePath();
    // 1 on success, 0 when the working directory could not be changed.
    int ChangeToProgramFolder();

    const std::string& GetActiveAuxFilesFolder() const { return ActiveAuxFilesFolder; }
    const std::string& GetActiveCfgFilesFolder() const { return ActiveCfgFilesFolder; }
    const std::string& GetActiveLegacyCfgFilesFolder() const { return ActiveLegacyCfgFilesFolder; }
    const std::string& GetSelectedAuxFileName() const { return SelectedAuxFileName; }
    const std::string& GetSelectedCfgFileName() const { return SelectedCfgFileName; }
    const std::string& GetSelectedLegacyCfgFileName() const { return SelectedLegacyCfgFileName; }

private:
    // The helpers behind the three groups; each fills the member passed to it and returns a
    // reference to that member.
    const std::string& LoadKey(const char* key, const std::string& defaultValue, std::string& member);
    void SaveKey(const char* key, const std::string& member);
    const std::string& DefaultFolder(const char* subfolder, std::string& member);
    const std::string& Extension(const std::string& name, std::string& out);

    // Returned by reference for a missing extension, so it must stay empty.
    std::string Empty;
    std::string ExeName;
    std::string DefaultAuxFilesFolder;
    std::string DefaultCfgFilesFolder;
    std::string DefaultLegacyCfgFilesFolder;
    std::string AppCfgSettingsPath;
    std::string SelectedAuxFileName;
    std::string SelectedAuxFilePath;
    std::string SelectedCfgFileName;
    std::string SelectedLegacyCfgFileName;
    std::string ActiveAuxFilesFolder;
    std::string ActiveCfgFilesFolder;
    std::string ActiveLegacyCfgFilesFolder;
    std::string ProgramFolder;
    // One buffer per group, so asking for one group's extension leaves a reference to another
    // group's intact.
    std::string AuxExt, CfgExt, LegacyCfgExt;
};

// Filled by a static object in the source file; static initialisers elsewhere cannot count on it
// being ready, as the order between source files is not fixed.
extern TTAppEnvMgr GLBL_AppEnvMgr;

// The folder part of a path, up to and including its last '\', '/' or ':'; the name part behind it.
std::string PathFolderWithSeparator(const std::string& path);
std::string PathFileNamePart(const std::string& path);
