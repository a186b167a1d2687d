// `tarn serve`: the whole search in a browser page, served on this machine.
#pragma once

#include <string>

namespace tarn_web {

struct ServeOptions {
    std::string listen = "127.0.0.1";  // another address prints a warning
    int port = 8421;                   // or the next free one
    bool portGiven = false;            // a port given is taken or refused, never moved
    std::string dataDir = "tarn-data";
    int threads = 0;  // of a search; 0: every CPU
    bool open = false;  // open the page in the default browser
};

// Serves until SIGINT or SIGTERM. Exit status: 0, or 1 when the port or
// the data folder cannot be had.
int serveCommand(const ServeOptions& options);

}  // namespace tarn_web
