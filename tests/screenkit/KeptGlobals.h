// Globals a test changes, each copied when the test starts and written back, all at once, when it ends.
#pragma once

#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

class KEPT_GLOBALS {
public:
    template <class... T> void Keep(T&... globals) { (KeepOne(globals), ...); }
    void PutBack() {
        for (auto it = restores_.rbegin(); it != restores_.rend(); ++it)
            (*it)();
        restores_.clear();
    }

private:
    template <class T> void KeepOne(T& global) {
        if constexpr (std::is_array_v<T>) {
            auto saved = std::make_shared<std::vector<unsigned char>>(sizeof global);
            std::memcpy(saved->data(), &global, sizeof global);
            restores_.push_back([&global, saved] { std::memcpy(&global, saved->data(), sizeof global); });
        } else {
            auto saved = std::make_shared<T>(global);
            restores_.push_back([&global, saved] { global = *saved; });
        }
    }

    std::vector<std::function<void()>> restores_;
};
