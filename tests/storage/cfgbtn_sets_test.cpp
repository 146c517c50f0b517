/*
 * Checks button sets, stored strings and text file packs, from parsing single tokens up to whole
 * records in a settings file. Record tests build an object, put 'W' or 'R' in its id to choose the
 * direction and hand it with a pack to RememberObjSettings; reads are often fed a hand-written
 * file to reach limits a written one would not show. The button tests share one file, sets.stg in
 * the scratch folder, so a write followed by a read is a round trip.
 */
#include "StorageTestSupport.h"

#include "storage/CSRC_CfgBtnSets.h"
#include "storage/CSRC_TextFilePack.h"
#include "support/MsgBoxRecorder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Stands in for the program's display mode table. "KDM_BIT3" has eight characters and ends in a
// digit from 0 to 7, so it gives 20 + 3 = 23; "KDM_NONE" is as long but lacks the prefix and gives
// K_NO_VALUE, which makes the target parser refuse the text.
int TestDisplayModes(const char* keyword) {
    const std::string k = keyword;
    if (k == "KDM_STD") return 0;
    if (k.size() == 8 && k.rfind("KDM_BIT", 0) == 0 && k[7] >= '0' && k[7] <= '7') return 20 + (k[7] - '0');
    return K_NO_VALUE;
}

class CfgBtnSets : public ScratchFolderTest {
protected:
    void SetUp() override {
        ScratchFolderTest::SetUp();
        SetCfgBtnDisplayModeLookup(TestDisplayModes);
    }
    // The pointer starts as null so that a new set is constructed. The arrays argument is the
    // number of display location lists, each with 48 entries, so a test may index DispLocArrays up
    // to arrays - 1.
    CFGBTNS_SET* Make(const char* name, int arrays = 2) {
        CFGBTNS_SET* set = nullptr;
        EXPECT_EQ(ConstructCfgBtnsSetObj(&set, name, 0, 0, 0, arrays), 1);
        return set;
    }
    int Remember(CFGBTNS_SET* set, char mode) {
        set->id->Mode = mode;
        TEXT_FILE_PACK pack;
        pack.FileName = Path("sets.stg");
        return RememberObjSettings(set, &pack);
    }
    MessageBoxRecorder boxes;
};

TEST_F(CfgBtnSets, TargetTextsParseIntoAddressBitsDataTypeAndDisplayMode) {
    struct Case {
        const char* text;
        int rc, address, high, low, type, mode;
    };
    // The expected type follows the bit range: 7 to 0 gives -400, 15 to 0 gives -401, and bit 3
    // alone gives -414. One colon, comma, blank, tab or line feed may part the fields, but two in
    // a row are refused, as in "4A: 7". A refused text sets all five outputs to K_NO_VALUE, even
    // when only its last field is wrong.
    const Case cases[] = {
        {"4A:7,0,KDM_STD", 1, 0x4A, 7, 0, -400, 0},
        {"4A:3,3,KDM_BIT3", 1, 0x4A, 3, 3, -414, 23},
        {"1f0 15 0 KDM_STD", 1, 0x1F0, 15, 0, -401, 0},
        {"10:31,0,KDM_STD", 1, 0x10, 31, 0, -402, 0},
        {"10:5\t2\nKDM_STD", 1, 0x10, 5, 2, -421, 0},
        {"4A: 7,0,KDM_STD", -2, K_NO_VALUE, K_NO_VALUE, K_NO_VALUE, K_NO_VALUE, K_NO_VALUE},
        {"4G:7,0,KDM_STD", -2, K_NO_VALUE, K_NO_VALUE, K_NO_VALUE, K_NO_VALUE, K_NO_VALUE},
        {"4A:x,0,KDM_STD", -2, K_NO_VALUE, K_NO_VALUE, K_NO_VALUE, K_NO_VALUE, K_NO_VALUE},
        {"4A:7,0,KDM_NONE", -2, K_NO_VALUE, K_NO_VALUE, K_NO_VALUE, K_NO_VALUE, K_NO_VALUE},
        {"4A:7,0", -2, K_NO_VALUE, K_NO_VALUE, K_NO_VALUE, K_NO_VALUE, K_NO_VALUE},
        {"", -2, K_NO_VALUE, K_NO_VALUE, K_NO_VALUE, K_NO_VALUE, K_NO_VALUE},
    };
    for (const Case& c : cases) {
        // No case expects 1 in an output, so one that the parser forgets to set shows up.
        int a = 1, h = 1, l = 1, t = 1, m = 1;
        EXPECT_EQ(ParseCfgBtnTarget(c.text, &a, &h, &l, &t, &m), c.rc) << c.text;
        EXPECT_EQ(a, c.address) << c.text;
        EXPECT_EQ(h, c.high) << c.text;
        EXPECT_EQ(l, c.low) << c.text;
        EXPECT_EQ(t, c.type) << c.text;
        EXPECT_EQ(m, c.mode) << c.text;
    }
}

TEST_F(CfgBtnSets, TokensEndAtADelimiterWhichIsConsumedAndOptionallyKept) {
    int pos = 0;
    std::string token;
    EXPECT_EQ(ScanToken(&pos, -1, "ab:cd", 0, ":", &token, 32), 1);
    EXPECT_EQ(token, "ab");
    EXPECT_EQ(pos, 3);
    pos = 0;
    EXPECT_EQ(ScanToken(&pos, -1, "ab:cd", 1, ":", &token, 32), 1);
    EXPECT_EQ(token, "ab:");
    // Position 2 is the colon itself, so there is no text before the delimiter.
    pos = 2;
    EXPECT_EQ(ScanToken(&pos, -1, "ab:cd", 0, ":", &token, 32), -2) << "empty token";
    pos = 0;
    EXPECT_EQ(ScanToken(&pos, -1, "abcdef", 0, ":", &token, 4), -2) << "does not fit";
    pos = 0;
    // The limit of 2 ends the token after "ab" although no delimiter was met; the -1 used above
    // sets no such limit.
    EXPECT_EQ(ScanToken(&pos, 2, "abcdef", 0, ":", &token, 32), 1);
    EXPECT_EQ(token, "ab");
}

TEST_F(CfgBtnSets, AWrittenSetReadsBackWithItsPageAndEndMarks) {
    CFGBTNS_SET* out = Make("CFGBTNS_SET_06_DUAL_EMG_RATE");
    const char* titles[] = {"Gain A", "Gain B", "Threshold"};
    for (int i = 0; i < 3; ++i) {
        std::strcpy(out->FullTitles[i], titles[i]);
        std::strcpy(out->ShortTitles[i], titles[i]);
        std::strcpy(out->DefaultSettings[i], "50");
        std::strcpy(out->Targets[i], "4A:7,0,KDM_STD");
    }
    // The lists get 0 to 47 and 100 to 147, which fit in an unsigned char and differ between the
    // lists, so a swapped or shifted list cannot pass.
    for (int a = 0; a < 2; ++a)
        for (int i = 0; i < 48; ++i)
            out->DispLocArrays[a][i] = (unsigned char)(a * 100 + i);
    out->NumberOfActiveButtons = 3;
    ASSERT_EQ(Remember(out, 'W'), 1);
    const std::string file = Slurp(Path("sets.stg"));
    // The second list starts with 100 and 101, written as the hexadecimal pairs 64 and 65 right
    // after its page mark.
    EXPECT_THAT(file, ::testing::HasSubstr(">p002<6465"));
    EXPECT_THAT(file, ::testing::HasSubstr("}#\"\r\n"));
    EXPECT_THAT(file, ::testing::HasSubstr("\r\nNumberOfActiveButtons=00003;;;\r\n"));

    CFGBTNS_SET* in = Make("CFGBTNS_SET_06_DUAL_EMG_RATE");
    ASSERT_EQ(Remember(in, 'R'), 1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_STREQ(in->FullTitles[i], titles[i]);
        EXPECT_STREQ(in->ShortTitles[i], titles[i]);
        EXPECT_STREQ(in->DefaultSettings[i], "50");
        EXPECT_STREQ(in->Targets[i], "4A:7,0,KDM_STD");
    }
    EXPECT_EQ(in->NumberOfActiveButtons, 3);
    for (int a = 0; a < 2; ++a)
        for (int i = 0; i < 48; ++i)
            EXPECT_EQ(in->DispLocArrays[a][i], a * 100 + i) << a << "," << i;

    // Writing the same set again keeps the file byte for byte.
    ASSERT_EQ(Remember(out, 'W'), 1);
    EXPECT_EQ(Slurp(Path("sets.stg")), file);
}

TEST_F(CfgBtnSets, ListsTakeAtMost48ItemsCutToTheirTextSize) {
    // Item 0 is forty letters T and the others are "t1" to "t49". The read keeps 48 items, so the
    // last is "t47", cuts the first to 32 characters, and takes the active button count from the
    // list, as the file has no line for it.
    std::string fifty = "\"";
    for (int i = 0; i < 50; ++i)
        fifty += (i == 0 ? std::string(40, 'T') : "t" + std::to_string(i)) + "}";
    fifty += "\"";
    Spill(Path("sets.stg"), "\r\nS~CFGBTNS_SET\r\nFullTitles=" + fifty + "\r\n");
    CFGBTNS_SET* in = Make("S");
    ASSERT_EQ(Remember(in, 'R'), 1);
    EXPECT_EQ(in->NumberOfActiveButtons, 48);
    EXPECT_EQ(std::string(in->FullTitles[0]), std::string(32, 'T'));
    EXPECT_STREQ(in->FullTitles[47], "t47");
}

TEST_F(CfgBtnSets, DisplayLocationsStopAtTheEndMarkLeavingTheRestUnplaced) {
    // The first list is filled with 48 pairs. After the page mark come nine pairs of "02" for
    // entries 0 to 8 and "ZZ" for entry 9, then the end mark, so entries 10 to 47 get no pair.
    std::string pairs = "\"";
    for (int i = 0; i < 48; ++i)
        pairs += "01";
    pairs += ">p002<";
    for (int i = 0; i < 10; ++i)
        pairs += i == 9 ? "ZZ" : "02";
    pairs += "}#\"";
    Spill(Path("sets.stg"), "\r\nS~CFGBTNS_SET\r\nDispLocArrays=" + pairs + "\r\n");
    // The third list has no page in the file at all and must come out as K_DSPLOC_NONE.
    CFGBTNS_SET* in = Make("S", 3);
    ASSERT_EQ(Remember(in, 'R'), 1);
    EXPECT_EQ(in->DispLocArrays[0][47], 1);
    EXPECT_EQ(in->DispLocArrays[1][8], 2);
    EXPECT_EQ(in->DispLocArrays[1][9], 255) << "a pair that is not hexadecimal";
    EXPECT_EQ(in->DispLocArrays[1][10], K_DSPLOC_NONE);
    EXPECT_EQ(in->DispLocArrays[1][47], K_DSPLOC_NONE);
    EXPECT_EQ(in->DispLocArrays[2][0], K_DSPLOC_NONE);
}

TEST_F(CfgBtnSets, TooManyDisplayLocationsBeforeAMarkAreFatal) {
    std::string pairs = "\"";
    // One pair more than a list holds, with no page mark to move on to the next list.
    for (int i = 0; i < 49; ++i)
        pairs += "01";
    Spill(Path("sets.stg"), "\r\nS~CFGBTNS_SET\r\nDispLocArrays=" + pairs + "\"\r\n");
    CFGBTNS_SET* in = Make("S");
    EXPECT_EQ(Remember(in, 'R'), -2);
    ASSERT_FALSE(boxes.boxes.empty());
    EXPECT_THAT(boxes.boxes[0].text,
                ::testing::StartsWith("DispLocsArray Loading - Internal Error #5F7YT2R4!"));
}

TEST_F(CfgBtnSets, AStoredSizeOfAnotherShapeIsRefusedRatherThanOverrunningTheLists) {
    // The set was built for 48 buttons. If the stored 100 were taken over, code that counts up to
    // NumberOfButtons would run past the end of the lists.
    Spill(Path("sets.stg"), "\r\nS~CFGBTNS_SET\r\nNumberOfButtons=00100;;;\r\n");
    CFGBTNS_SET* in = Make("S");
    in->id->KeyMask = 1;
    EXPECT_EQ(Remember(in, 'R'), -2);
    EXPECT_EQ(in->NumberOfButtons, 48);
}

TEST_F(CfgBtnSets, AStoredStringIsPaddedTo72AndReadBackCutToItsBuffer) {
    STRING s{};
    char text[8] = "Hi all";
    ConstructObjIdPack(&s.id, &GLBL_StringObjCfg, "MSG");
    s.ch = text;
    s.size = sizeof text;
    s.id->Mode = 'W';
    TEXT_FILE_PACK pack;
    pack.FileName = Path("s.stg");
    ASSERT_EQ(RememberObjSettings(&s, &pack), 1);
    // "STRING=Hi all" has 13 characters and the line is filled to 79, which is 7 for the key and
    // 72 for the value.
    EXPECT_EQ(Slurp(Path("s.stg")), "\r\nMSG~STRING\r\nSTRING=Hi all" + std::string(79 - 13, ';') + "\r\n");
    // The key is in small letters here and must still match. The buffer holds 8 bytes, so 7
    // characters and the closing zero remain.
    Spill(Path("s.stg"), "\r\nMSG~STRING\r\nstring=A longer text;\r\n");
    s.id->Mode = 'R';
    ASSERT_EQ(RememberObjSettings(&s, &pack), 1);
    EXPECT_STREQ(text, "A longe");
}

TEST_F(CfgBtnSets, TextFilePacksKeepOrEmptyTheirFieldsAndOpenPathsOfAnyLength) {
    TEXT_FILE_PACK* pack = nullptr;
    ASSERT_EQ(ConstructTextFilePack(&pack, "title", "first.txt", "r"), 1);
    // Empty and null differ for the file name: empty keeps "first.txt", null clears it. The mode
    // is cleared either way.
    InitTextFilePack(pack, "", "", nullptr);
    EXPECT_EQ(pack->FileName, "first.txt") << "an empty name keeps the previous one";
    EXPECT_EQ(pack->FileMode, "");
    InitTextFilePack(pack, nullptr, nullptr, nullptr);
    EXPECT_EQ(pack->FileName, "");
    EXPECT_STREQ(TFPfileTitle(pack), "!NO_FILE_TITLE!");

    std::string deep = dir;
    // create_directory makes only the last folder of a path, so the tree grows by one level of 26
    // characters at a time until it passes 300.
    while (deep.size() < 300) {
        deep += "/a_rather_long_folder_name";
        std::filesystem::create_directory(deep);
    }
    const std::string path = deep + "/file.txt";
    Spill(path, "x");
    InitTextFilePack(pack, "long", path.c_str(), "rb");
    EXPECT_EQ(OpenTFPfile(pack, 1), 1);
    EXPECT_EQ(TFPfileExists(pack), 1) << "an open file counts without opening again";
    EXPECT_EQ(CloseTFPfile(pack), 1);
    EXPECT_EQ(GLBL_ExitRequested, 0);
    InitTextFilePack(pack, "gone", Path("missing.txt").c_str(), "rb");
    EXPECT_EQ(OpenTFPfile(pack, 1), -2);
    EXPECT_EQ(TFPfileExists(pack), 0);
    delete pack;
}

TEST_F(CfgBtnSets, ModeDescriptionsNameActionAndKind) {
    std::string text;
    ASSERT_EQ(TFPmodeDescription(&text, "rb+"), 1);
    EXPECT_EQ(text, "    Action: reading and writing an existing file in binary mode.\n"
                    "            Before it can be opened, this file MUST already exist.\n");
    ASSERT_EQ(TFPmodeDescription(&text, "wt"), 1);
    EXPECT_EQ(text, "    Action: writing data to a file in text mode.\n"
                    "            The file is to be created if it does not exist already.\n");
    EXPECT_EQ(TFPmodeDescription(&text, "x"), -2);
}

} // namespace
