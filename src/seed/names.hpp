// Shift-JIS names of natures and hidden-power types, stored as their bytes.
#pragma once

namespace tarn {

// The name text, or nullptr for an index outside the table.
const char* natureNameText(int index);  // 0 to 24, always ten bytes
const char* typeNameText(int index);    // 0 to 15

}  // namespace tarn
