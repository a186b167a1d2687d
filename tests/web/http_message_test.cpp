// The target of a request as the routes see it: the path decoded (a broken
// escape kept as it is, never read past the end), the query split and
// decoded with "+" as a space; and the router's choice of route.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "web/http_message.hpp"
#include "web/http_router.hpp"

namespace {

using tarn_web::HttpRequest;
using tarn_web::HttpResponse;

TEST(HttpTarget, PathAndQueryAreDecodedAndBrokenEscapesKept) {
    struct Case {
        std::string target, path;
        std::vector<std::pair<std::string, std::string>> params;
    };
    const Case cases[] = {
        {"/", "/", {}},
        {"/page/%2e%2e/index.html", "/page/../index.html", {}},
        {"/a+b%20c", "/a+b c", {}},                       // "+" is a plus in a path
        {"/x%", "/x%", {}},                               // an escape cut at the end
        {"/x%4", "/x%4", {}},
        {"/x%zz%41", "/x%zzA", {}},
        {"/app.js%00.txt", std::string("/app.js\0.txt", 12), {}},
        {"/?token=ab%2Bc+d&lang=en&&flag", "/", {{"flag", ""}, {"lang", "en"}, {"token", "ab+c d"}}},
        {"/?a=1&a=2", "/", {{"a", "1"}, {"a", "2"}}},
    };
    for (const Case& c : cases) {
        HttpRequest request;
        request.target = c.target;
        tarn_web::splitTarget(request);
        EXPECT_EQ(request.path, c.path) << c.target;
        const std::vector<std::pair<std::string, std::string>> params(request.params.begin(), request.params.end());
        EXPECT_EQ(params, c.params) << c.target;
    }
}

TEST(HttpRouter, MethodAndWholePathChooseTheRouteAndExceptionsBecomeAnswers) {
    tarn_web::HttpRouter router;
    router.get(R"(/jobs/([^/]+))", [](const HttpRequest& req, HttpResponse& res) { res.body = "get " + req.matches[1]; });
    router.del(R"(/jobs/([^/]+))", [](const HttpRequest& req, HttpResponse& res) { res.body = "del " + req.matches[1]; });
    router.get("/boom", [](const HttpRequest&, HttpResponse& res) {
        res.setHeader("X-Half", "done");
        throw std::runtime_error("broke");
    });
    router.setErrorHandler([](std::exception_ptr e, HttpResponse& res) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& x) {
            res.body = x.what();
        }
    });
    router.setGate([](const HttpRequest& req, HttpResponse& res) {
        if (req.header("x-refuse").empty()) return false;  // headers match in any case
        res.status = 401;
        return true;
    });
    struct Case {
        std::string method, path, refuse;
        int status;
        std::string body;
    };
    const Case cases[] = {
        {"GET", "/jobs/7", "", 200, "get 7"},
        {"HEAD", "/jobs/7", "", 200, "get 7"},  // the GET route; the server leaves the body out
        {"DELETE", "/jobs/7", "", 200, "del 7"},
        {"POST", "/jobs/7", "", 404, ""},
        {"GET", "/jobs/7/more", "", 404, ""},  // the pattern matches the whole path only
        {"GET", "/x/jobs/7", "", 404, ""},
        {"GET", "/jobs/7", "yes", 401, ""},
        {"GET", "/nothing", "yes", 401, ""},  // the gate comes before routing
        {"GET", "/boom", "", 500, "broke"},
    };
    for (const Case& c : cases) {
        HttpRequest request;
        request.method = c.method;
        request.target = c.path;
        request.path = c.path;
        if (!c.refuse.empty()) request.headers.emplace_back("X-Refuse", c.refuse);
        HttpResponse response;
        router.handle(request, response);
        EXPECT_EQ(response.status, c.status) << c.method << " " << c.path;
        EXPECT_EQ(response.body, c.body) << c.method << " " << c.path;
        EXPECT_TRUE(response.headers.empty()) << "what a failed route set is dropped: " << c.path;
    }
}

}  // namespace
