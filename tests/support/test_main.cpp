// One application object per test process, so widget code can run headless, and the hooks wired as the
// program wires them; a test that fakes a hook puts it back.
#include "support/ProgramWiring.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ScopedProgramWiring wiring;
    return RUN_ALL_TESTS();
}
