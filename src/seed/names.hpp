// Shift-JIS names of natures and hidden-power types, stored as their bytes.
#pragma once

namespace tarn {

inline constexpr int kNameBufferSize = 256;

// The name text, or nullptr for an index outside the table.
const char* natureNameText(int index);  // 0 to 24, always ten bytes
const char* typeNameText(int index);    // 0 to 15

// Copy the name, zero byte included, into a caller's buffer of
// kNameBufferSize bytes; an index outside the table leaves it unchanged.
void natureName(int index, char* buffer);
void typeName(int index, char* buffer);

}  // namespace tarn
