// Who may talk to the server: the token of this start (a cookie set from
// the URL, or a header for scripts), a Host header naming this server (no
// DNS rebinding) and, when present, an Origin of this server (no cross-site
// posts).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarn_web {

// The cookie is named after the port: cookies do not tell ports apart, and
// two servers on one machine must not overwrite each other's token.
inline constexpr std::string_view kTokenCookiePrefix = "tarn_token_";
inline constexpr std::string_view kTokenHeader = "X-Tarn-Token";

// 32 hexadecimal digits from the system's random source.
std::string newAccessToken();

enum class Access { Allowed, BadHost, BadOrigin, NoToken };

struct RequestHeaders {
    std::string host, origin, cookie, tokenHeader;
};

class AccessGuard {
public:
    // `hosts`: the addresses the server answers as, without the port
    // ("127.0.0.1", "localhost", "[::1]", or the --listen address).
    AccessGuard(std::string token, int port, std::vector<std::string> hosts);

    const std::string& token() const { return token_; }
    bool hostAllowed(std::string_view host) const;
    bool originAllowed(std::string_view origin) const;  // an absent Origin is allowed
    bool tokenMatches(std::string_view candidate) const;  // in constant time
    const std::string& cookieName() const { return cookieName_; }  // "tarn_token_8421"
    // The token of a Cookie header, empty when it has none.
    std::string_view cookieToken(std::string_view cookieHeader) const;

    Access check(const RequestHeaders& headers) const;

private:
    std::string token_, cookieName_;
    std::vector<std::string> hostPorts_;  // "127.0.0.1:8421", ...
};

}  // namespace tarn_web
