#include <cstdio>

#include "web/serve_command.hpp"

namespace tarn_web {

// A build without an HTTP library for its target (the Windows cross build:
// Debian's cpp-httplib is a Linux library, its header declarations only).
int serveCommand(const ServeOptions&) {
    std::fprintf(stderr,
                 "tarn: tarn serve is not in this build of tarn (it was built without an HTTP library for this "
                 "system); tarn search, check, show and merge are\n");
    return 1;
}

}  // namespace tarn_web
