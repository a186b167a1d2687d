#include "common/utf8_arguments.hpp"

namespace tarn_tools {

// Linux hands over bytes, which are the UTF-8 of a UTF-8 locale.
Utf8Arguments::Utf8Arguments(int argc, char** argv) {
    for (int i = 0; i < argc; ++i) texts_.emplace_back(argv[i]);
    for (auto& text : texts_) pointers_.push_back(text.data());
    pointers_.push_back(nullptr);
}

}  // namespace tarn_tools
