// Every generated data file, read with the program's own readers, holds what its readable source says.
#include "link/CSRC_DevCaps.h"
#include "link/CSRC_NodeCfgSets.h"
#include "link/CSRC_RegModel.h"
#include "link/CSRC_fpktcomm.h"
#include "platform/CSRC_ProfileIni.h"
#include "support/MsgBoxRecorder.h"
#include "link/LinkModelTestSupport.h"
#include "tools/NodeCfgListSource.h"

#include <gtest/gtest.h>

using namespace nodecfgsrc;

namespace {
SOURCE Source() {
    return LoadSource(std::string(KELVANE_DATA_DIR) + "/../tools/node_cfg_lists.txt");
}
} // namespace

TEST(DataFiles, ButtonNamesFilesHoldEveryModesListAndDisplayLocations) {
    DataFolderScope folder;
    MessageBoxRecorder boxes;
    const SOURCE src = Source();
    ASSERT_EQ(src.files.size(), 4u);
    for (const auto& file : src.files) {
        GLBL_HandDevCaps.ConfigBlockDefinitionFileID = file.name;
        GLBL_ControlSystem = K_CTRL_SYSTEM_CORLAN_2;
        GLBL_ActiveController = K_HAND_WRIST_CONTROLLER;
        for (int mode = 0; mode < 16; ++mode) {
            int code = K_NAMETBL_RELOAD_MODE_BASE - mode;
            ASSERT_NE(NameTbl_NodeCfgRegs(&code, nullptr), nullptr) << file.name << " mode " << mode;
            const auto& list = src.lists.at(file.listOfMode[size_t(mode)]);
            ASSERT_EQ(GLBL_NodeCfgCount, int(list.size())) << file.name << " mode " << mode;
            for (size_t i = 0; i < list.size(); ++i) {
                int index = int(i);
                EXPECT_EQ(NameTbl_NodeCfgRegs(&index, nullptr), list[i].full);
            }
            for (int n = 0; n < K_DSPLOC_COUNT; ++n) {
                const auto expected = DisplayLocations(list, n);
                const unsigned char* got = NodeCfgDspLocArray(n);
                for (size_t i = 0; i < expected.size(); ++i)
                    ASSERT_EQ(got[i], expected[i]) << file.name << " mode " << mode << " array " << n;
            }
        }
    }
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST(DataFiles, FactoryDefaultSetsHoldTheDefaultsOfEveryMode) {
    DataFolderScope folder;
    MessageBoxRecorder boxes;
    const SOURCE src = Source();
    for (const auto& file : src.files) {
        if (file.factory == "-") continue;
        GLBL_HandDevCaps.ConfigBlockDefinitionFileID = file.name;
        for (int mode = 0; mode < 16; ++mode) {
            int code = K_NAMETBL_RELOAD_MODE_BASE - mode;
            ASSERT_NE(NameTbl_NodeCfgRegs(&code, nullptr), nullptr);
            MEMBLK* set = nullptr;
            ConstructMemBlock(&set, K_NODE_CFG_MAX, StoreRecallBtnNamesAndTags->FullTitles, "");
            std::string paragraph;
            ConfigSetParagraphName(&paragraph, mode);
            ConstructObjIdPack(&set->id, nullptr, paragraph.c_str());
            set->sridx = 0;
            set->srjdx = GLBL_NodeCfgCount - 1;
            TEXT_FILE_PACK pack;
            InitTextFilePack(&pack, "factory", file.factory.c_str(), "rb");
            ASSERT_EQ(RememberObjSettings(set, &pack), 1) << file.factory << " " << paragraph;
            const auto& list = src.lists.at(file.listOfMode[size_t(mode)]);
            for (size_t i = 0; i < list.size(); ++i)
                EXPECT_EQ(set->mem[i], list[i].defaultValue) << file.factory << " " << list[i].full;
        }
    }
}

TEST(DataFiles, TheCapabilityFileHasARecordForEveryFirmware) {
    DataFolderScope folder;
    MessageBoxRecorder boxes;
    for (const auto& c : CapabilityRecords()) {
        VX_DIVA_DEV_CAPS caps;
        Init_VX_DIVA_DEV_CAPS(&caps, c.id);
        TEXT_FILE_PACK pack;
        InitTextFilePack(&pack, "caps", K_DEVCAPS_FILE, "rb");
        ASSERT_EQ(RememberObjSettings(&caps, &pack), 1) << c.id;
        EXPECT_EQ(caps.SingleSiteControlModeType, c.sscmt) << c.id;
        EXPECT_EQ(caps.CommunicationSystemType, c.commSys) << c.id;
        EXPECT_EQ(caps.TD_InterfaceHardwareType, c.tdif) << c.id;
        EXPECT_EQ(caps.ConfigBlockDefinitionFileID, c.buttonNames);
        EXPECT_EQ(caps.FFS_AddressesFileID, folder.Path(c.addresses));
        for (int m : c.modes)
            EXPECT_EQ(*static_cast<unsigned char*>(VX_DIVA_DEV_CAPS_SEidxr(&caps, m)), 1) << c.id << " " << m;
        // Every file the record names is shipped.
        EXPECT_TRUE(std::filesystem::exists(folder.Path(c.buttonNames))) << c.buttonNames;
        EXPECT_TRUE(std::filesystem::exists(folder.Path(c.addresses))) << c.addresses;
        const std::string path = folder.Path(c.addresses);
        char limit[16];
        GetPrivateProfileString("INTERNAL_EEPROM_READ_BACK_ADDRESSES", "IEERBA_KEY_SEARCH_LIMIT", "0", limit,
                                sizeof limit, path.c_str());
        EXPECT_STREQ(limit, "176");
    }
    EXPECT_TRUE(boxes.boxes.empty());
}
