/*
 * Passes a request through the gate, then to the first route added that fits, and turns exceptions
 * from either into a 500 that the error handler may fill in.
 */
#include "web/http_router.hpp"

namespace tarn_web {

void HttpRouter::add(std::string method, const std::string& pattern, Handler handler) {
    routes_.push_back({std::move(method), std::regex(pattern), std::move(handler)});
}

void HttpRouter::handle(HttpRequest& request, HttpResponse& response) const {
    try {
        if (gate_ && gate_(request, response)) return;
        const std::string& method = request.method == "HEAD" ? std::string("GET") : request.method;
        for (const auto& route : routes_) {
            std::smatch found;
            if (route.method != method || !std::regex_match(request.path, found, route.pattern)) continue;
            // Copies the groups, since the match itself only points into the path.
            request.matches.assign(found.begin(), found.end());
            route.handler(request, response);
            return;
        }
        response.status = 404;
    } catch (...) {
        // What the handler had set is dropped: the answer is the error's.
        response = HttpResponse{};
        response.status = 500;
        // Runs inside the catch block, so an exception thrown here leaves handle().
        if (onError_) onError_(std::current_exception(), response);
    }
}

}  // namespace tarn_web
