// The routes of a server: a check before routing, then the handler whose
// method and path pattern match (a regular expression over the whole
// decoded path), with exceptions turned into answers.
#pragma once

#include <exception>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "web/http_message.hpp"

namespace tarn_web {

class HttpRouter {
public:
    using Handler = std::function<void(const HttpRequest&, HttpResponse&)>;
    // Runs before routing; true when it has answered the request itself.
    using Gate = std::function<bool(const HttpRequest&, HttpResponse&)>;
    using ErrorHandler = std::function<void(std::exception_ptr, HttpResponse&)>;

    void get(const std::string& pattern, Handler handler) { add("GET", pattern, std::move(handler)); }
    void post(const std::string& pattern, Handler handler) { add("POST", pattern, std::move(handler)); }
    void del(const std::string& pattern, Handler handler) { add("DELETE", pattern, std::move(handler)); }
    void setGate(Gate gate) { gate_ = std::move(gate); }
    void setErrorHandler(ErrorHandler handler) { onError_ = std::move(handler); }

    // Answers one request. HEAD runs the GET route (the server leaves the
    // body out); a path no route of the method matches is a 404 with no
    // body. `request.matches` is set for the handler.
    void handle(HttpRequest& request, HttpResponse& response) const;

private:
    struct Route {
        std::string method;
        std::regex pattern;
        Handler handler;
    };
    void add(std::string method, const std::string& pattern, Handler handler);

    std::vector<Route> routes_;
    Gate gate_;
    ErrorHandler onError_;
};

}  // namespace tarn_web
