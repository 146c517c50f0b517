// The host's link code against the simulated controller in demo mode, for each product.
#include "SimNodeFixture.h"

#include "link/CSRC_DevCaps.h"
#include "storage/CSRC_AppEnvMgr.h"

#include <cstring>
#include <string>

namespace {

class SimEndToEnd : public SimNodeTest {
protected:
    void SetUp() override {
        SimNodeTest::SetUp();
        HostReceivedNothing();
    }
    int Read(int address) { return ReadRegister(address, 300, 5, 0, -1, 1000, 0); }
    // A fresh simulated controller of the product, powered up, as after connecting to another controller:
    // nothing in the mirror is current.
    void ConnectTo(const SIM_PRODUCT& product) {
        SimNodeResetState();
        UseProduct(product.system, product.controller);
        std::memset(RegisterMirror, 0, sizeof RegisterMirror);
        ResetRegTimeStamps();
        ClearAllFreshBits();
        GLBL_RxRing = RX_RING{};
        clock.Advance(2000);
        SimNodePower(K_SIM_START);
    }
};

TEST_F(SimEndToEnd, TheHostIdentifiesEachProductReadsItsModuleAndWritesARegister) {
    const struct {
        SIM_PRODUCT product;
        char family;
        const char* revision;
        int serial;
        int revisionCode;
    } cases[] = {
        {{"arm hand/wrist", K_CTRL_SYSTEM_OSTREL_ARM_3, K_HAND_WRIST_CONTROLLER},
         'd',
         "V1.1.0  ",
         49124,
         '|'},
        {{"arm elbow", K_CTRL_SYSTEM_OSTREL_ARM_3, K_ELBOW_CONTROLLER}, 'o', "V1.2.0  ", 49125, '}'},
        {{"Corlan 2", K_CTRL_SYSTEM_CORLAN_2, K_HAND_WRIST_CONTROLLER}, 'N', "X.87    ", 49123, '{'},
        {{"Vantor Arm", K_CTRL_SYSTEM_VANTOR_ARM, K_HAND_WRIST_CONTROLLER}, 'i', "X1.0.1  ", 49126, '~'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.product.label);
        ConnectTo(c.product);
        // The identifier: family letter and revision from the banner.
        EXPECT_EQ(Read(1031), c.family);
        std::string revision;
        for (int a = 1080; a <= 1087; ++a) {
            const int v = Read(a);
            ASSERT_GE(v, 0) << a;
            revision += char(v);
        }
        EXPECT_EQ(revision, c.revision);
        // Module information.
        EXPECT_EQ(Read(508), 15);
        EXPECT_EQ(Read(509), c.revisionCode);
        EXPECT_EQ(Read(510) * 256 + Read(511), c.serial);
        // A verified write lands in the simulator's map and reads back through the mirror.
        int out = -1;
        EXPECT_EQ(WriteRegisterVerified(&out, 0x5A, 1, 113, 300, 5), 1);
        EXPECT_EQ(out, 0x5A);
        EXPECT_EQ(SimNodeMap[113], 0x5A);
        EXPECT_EQ(RegisterMirror[113], 0x5A);
        EXPECT_EQ(Read(113), 0x5A);
    }
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(SimEndToEnd, EachSimulatedProductIsIdentifiedFromTheShippedCapabilityFile) {
    // The program runs in its folder, which holds the shipped capability file.
    std::filesystem::copy_file(std::string(KELVANE_DATA_DIR) + "/" + K_DEVCAPS_FILE, Path(K_DEVCAPS_FILE));
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    GLBL_AppEnvMgr.InitProgramFolder();
    const struct {
        SIM_PRODUCT product;
        const char* id;
        long serial;
        long revisionCode;
        uint32_t commSys;
    } cases[] = {
        {{"arm hand/wrist", K_CTRL_SYSTEM_OSTREL_ARM_3, K_HAND_WRIST_CONTROLLER},
         "K9HANDWRIST_V1.1.0",
         49124,
         '|',
         20050301u},
        {{"arm elbow", K_CTRL_SYSTEM_OSTREL_ARM_3, K_ELBOW_CONTROLLER},
         "K9ELBOWCONTROL_V1.2.0",
         49125,
         '}',
         20051117u},
        {{"Corlan 2", K_CTRL_SYSTEM_CORLAN_2, K_HAND_WRIST_CONTROLLER},
         "CORLAN2_X.87",
         49123,
         '{',
         20051117u},
        {{"Vantor Arm", K_CTRL_SYSTEM_VANTOR_ARM, K_HAND_WRIST_CONTROLLER},
         "VANTORARM_X1.0.1",
         49126,
         '~',
         20051117u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.product.label);
        GLBL_CL2CanDoCtrlModeSwitch = -1;
        ConnectTo(c.product);

        ASSERT_EQ(EstablishDeviceCapabilities(), 1);
        EXPECT_STREQ(CachedProgramID(c.product.controller), c.id);
        const VX_DIVA_DEV_CAPS& caps =
            c.product.controller == K_ELBOW_CONTROLLER ? GLBL_ElbowDevCaps : GLBL_HandDevCaps;
        ASSERT_NE(caps.id, nullptr);
        EXPECT_STREQ(caps.id->SIDstr, c.id) << "the record read is the one of the identifier";
        EXPECT_EQ(caps.CommunicationSystemType, c.commSys);

        ASSERT_EQ(AcquireElectronicsModuleInfo(300, 5, 0), 1);
        EXPECT_EQ(GLBL_ModuleSerialNumber, c.serial);
        EXPECT_EQ(GLBL_ModuleRevisionCode, c.revisionCode);

        // Only the Corlan 2 firmware asks its hand at 0x0476; the simulated hand echoes the address and
        // answers with a device byte of a hand that cannot switch between hand and wrist.
        const bool corlan = c.product.system == K_CTRL_SYSTEM_CORLAN_2;
        EXPECT_EQ(GLBL_CL2CanDoCtrlModeSwitch, corlan ? 0 : -1);
        EXPECT_EQ(SimNodeMap[1552] * 256 + SimNodeMap[1553], corlan ? 0x0476 : 0);
        EXPECT_EQ(SimNodeMap[1554], corlan ? SimHandByte(0x0476) : 0);
        if (corlan) EXPECT_EQ(QueryHandDeviceByte(), SimHandByte(0x0476));
    }
    std::filesystem::current_path(previous);
    EXPECT_TRUE(boxes.boxes.empty());
}

} // namespace
