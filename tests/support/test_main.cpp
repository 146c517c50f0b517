// One application object per test process, so widget code can run headless.
#include "support/ProgramState.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>

extern char** environ;

namespace {

std::map<std::string, std::string> Environment() {
    std::map<std::string, std::string> variables;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string text = *entry;
        const size_t equals = text.find('=');
        if (equals != std::string::npos) variables[text.substr(0, equals)] = text.substr(equals + 1);
    }
    return variables;
}

// Every test starts on the program state of a fresh process, whatever ran before it: the program's
// globals, and the environment and working folder that tests point at scratch folders.
class FreshProgramState : public ::testing::EmptyTestEventListener {
public:
    FreshProgramState() : environment_(Environment()), folder_(std::filesystem::current_path()) {}

private:
    void OnTestStart(const ::testing::TestInfo&) override {
        ResetProgramState();
        for (const auto& [name, value] : Environment())
            if (!environment_.count(name)) ::unsetenv(name.c_str());
        for (const auto& [name, value] : environment_)
            ::setenv(name.c_str(), value.c_str(), 1);
        std::error_code ignored;
        std::filesystem::current_path(folder_, ignored);
    }

    const std::map<std::string, std::string> environment_;
    const std::filesystem::path folder_;
};

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshProgramState);
    return RUN_ALL_TESTS();
}
