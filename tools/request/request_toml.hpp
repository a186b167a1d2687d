// The readable TOML form of a request (docs/requests.md): its mode names and
// the name tables it accepts. readRequestToml itself is declared in
// request_file.hpp.
#pragma once

#include <array>
#include <string_view>

#include "common/timecalc_args.hpp"

namespace tarn_tools {

// The values of `mode = "..."`, in the order of docs/requests.md.
inline constexpr std::array<std::string_view, 7> kRequestModes = {"iv",      "iv-pid", "window",     "pattern",
                                                                  "shuffle", "lcg-iv", "inheritance"};

// The mode name of a request that passed checkRequest, as `mode = "..."`
// writes it.
std::string_view requestModeName(const TimecalcArgs& args);

// Held keys by name, in the bit order of the key word (bit 0 "A" to bit 9 "L").
inline constexpr std::array<std::string_view, 10> kKeyNames = {"A",    "B",  "Select", "Start", "Right",
                                                               "Left", "Up", "Down",   "R",     "L"};

}  // namespace tarn_tools
