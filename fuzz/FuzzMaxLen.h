// A target's own longest input. libFuzzer lets its inputs grow to 4096 bytes unless told otherwise; a
// target whose inputs mean nothing past a known length says so here, in LLVMFuzzerInitialize, and a
// -max_len given on the command line still wins.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

inline void DefaultFuzzMaxLen(int* argc, char*** argv, size_t maxLen) {
    for (int i = 1; i < *argc; ++i)
        if (std::strncmp((*argv)[i], "-max_len=", 9) == 0) return;
    // libFuzzer reads the arguments after this returns and keeps using them: they live to the end.
    static std::string flag;
    static std::vector<char*> arguments;
    flag = "-max_len=" + std::to_string(maxLen);
    arguments.assign(*argv, *argv + *argc);
    arguments.push_back(flag.data());
    arguments.push_back(nullptr);
    *argv = arguments.data();
    *argc += 1;
}
