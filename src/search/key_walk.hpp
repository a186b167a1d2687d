// Which key combinations a search walks.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace tarn {

// Bytes 0 to 9: 0 forbids holding key i. Byte 10 equal to 1 also drops two
// opposite directions held together, and Se, St, R and L all held.
using KeyRules = std::array<uint8_t, 11>;

inline constexpr uint32_t kNoKeyHeld = 1023;

constexpr bool keyAllowed(const KeyRules& rules, bool keySearch, uint32_t key) {
    if (!keySearch) return true;
    for (int i = 0; i < 10; ++i)
        if (rules[i] == 0 && (key & (1u << i)) == 0) return false;
    if (rules[10] == 1) {
        if ((key & 0x30) == 0) return false;                       // → and ←
        if ((key & 0xC0) == 0) return false;                       // ↑ and ↓
        if ((key & 0x0C) == 0 && (key & 0x300) == 0) return false;  // Se, St, R, L
    }
    return true;
}

// The combinations a search walks in every second, in walk order: 0 to 1023
// as `keyAllowed` lets them through, or 1023 alone without the key walk.
inline std::vector<uint32_t> allowedKeys(const KeyRules& rules, bool keySearch) {
    std::vector<uint32_t> keys;
    for (uint32_t key = keySearch ? 0 : kNoKeyHeld; key <= kNoKeyHeld; ++key)
        if (keyAllowed(rules, keySearch, key)) keys.push_back(key);
    return keys;
}

}  // namespace tarn
