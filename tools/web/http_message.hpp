// A request and a response as the routes see them: plain strings, with no
// type of the HTTP library behind the server (web/http_server.*).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarn_web {

struct HttpRequest {
    std::string method;  // "GET", "POST", ... as sent
    std::string target;  // as sent: the path, then "?" and the query
    std::string path;    // the target's path, percent-decoded
    std::multimap<std::string, std::string> params;  // the query, decoded
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::vector<std::string> matches;  // the route pattern's groups; [0] is the whole path

    // The first value of a header named so in any case, "" when absent.
    std::string header(std::string_view name) const;
    bool hasParam(const std::string& name) const { return params.count(name) != 0; }
    // The first value of a query parameter, "" when absent.
    std::string param(const std::string& name) const;
};

// Writes the bytes of a streamed body; false once the client is gone or
// stalled past the write timeout, after which nothing more is sent.
class BodySink {
public:
    virtual bool write(std::string_view bytes) = 0;

protected:
    ~BodySink() = default;
};

struct HttpResponse {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;  // besides the ones the server sets
    std::string contentType;  // empty: none sent
    std::string body;
    // A body written piece by piece in place of `body`: called once, on the
    // connection's thread. With `streamLength` it is sent with that
    // Content-Length (a stream that ends short closes the connection);
    // without, in chunks.
    std::function<void(BodySink&)> stream;
    std::optional<uint64_t> streamLength;

    void setHeader(std::string name, std::string value);
    void setContent(std::string bytes, std::string type);
    void setRedirect(const std::string& location, int code);
};

// "/a%20b" as "/a b"; a "%" that starts no two hexadecimal digits stays as
// it is. With `plusIsSpace` (a query) "+" is a space.
std::string percentDecoded(std::string_view text, bool plusIsSpace);

// Fills `path` and `params` of a request from its target.
void splitTarget(HttpRequest& request);

}  // namespace tarn_web
