// Key scripts for the headless back end. Each batch arrives when the
// program next waits for a key.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/keyboard.h"

// One batch per key, as a person types them one after the other.
inline std::vector<KeyBatch> Typed(const std::vector<uint16_t>& keys) {
    std::vector<KeyBatch> out;
    for (uint16_t k : keys) out.push_back({k});
    return out;
}
inline std::vector<KeyBatch> Typed(std::initializer_list<uint16_t> keys) { return Typed(std::vector<uint16_t>(keys)); }

// The keys of a text typed faster than the program takes them: one batch.
inline KeyBatch AtOnce(const std::string& text) {
    KeyBatch keys;
    for (char ch : text) keys.push_back(KeyCodeForChar(static_cast<uint8_t>(ch)));
    return keys;
}

// Scripts played one after the other.
inline std::vector<KeyBatch> Joined(std::initializer_list<std::vector<KeyBatch>> parts) {
    std::vector<KeyBatch> out;
    for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}
