// The command line as UTF-8, whatever the platform hands main: Windows
// gives argv in the narrow code page, which cannot hold every path, so
// there it is read again from the wide command line.
#pragma once

#include <string>
#include <vector>

namespace tarn_tools {

class Utf8Arguments {
public:
    Utf8Arguments(int argc, char** argv);
    int argc() const { return static_cast<int>(pointers_.size()) - 1; }
    char** argv() { return pointers_.data(); }

private:
    std::vector<std::string> texts_;
    std::vector<char*> pointers_;  // into texts_, ending in a null pointer
};

}  // namespace tarn_tools
