// The link core's own tests: nothing above the link is linked, so this main puts back only the state of
// the link and the layers below it before every test.
#include "link/CSRC_LinkState.h"
#include "platform/CSRC_PlatformState.h"
#include "runtime/CSRC_RuntimeState.h"
#include "storage/CSRC_StorageState.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

class FreshLinkCore : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        LinkResetState();
        StorageResetState();
        RuntimeResetState();
        PlatformResetState();
    }
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshLinkCore);
    return RUN_ALL_TESTS();
}
