// Who may talk to the server: a Host header naming this server (no DNS
// rebinding), when present an Origin of this server (no cross-site posts),
// and the token of this start in a header. Browsers keep no header apart
// by port the way they keep sessionStorage, so the page holds the token in
// its own storage and sends it with each call; a cookie would reach every
// server on the same address, whatever its port, and opens nothing here.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarn_web {

inline constexpr std::string_view kTokenHeader = "X-Tarn-Token";
// Scripts may send the token as "Authorization: Bearer TOKEN" instead.
inline constexpr std::string_view kBearerPrefix = "Bearer ";

// 32 hexadecimal digits from the system's random source.
std::string newAccessToken();

// Whether two secrets are equal, in a time that depends on their lengths only.
bool sameSecret(std::string_view a, std::string_view b);

enum class Access { Allowed, BadHost, BadOrigin, NoToken };

struct RequestHeaders {
    std::string host, origin, authorization, tokenHeader;
};

class AccessGuard {
public:
    // `hosts`: the addresses the server answers as, without the port
    // ("127.0.0.1", "localhost", "[::1]", or the --listen address).
    AccessGuard(std::string token, int port, std::vector<std::string> hosts);

    const std::string& token() const { return token_; }
    bool hostAllowed(std::string_view host) const;
    bool originAllowed(std::string_view origin) const;  // an absent Origin is allowed
    bool tokenMatches(std::string_view candidate) const { return sameSecret(candidate, token_); }

    // Host and Origin first; then the token, from either header.
    Access check(const RequestHeaders& headers) const;

private:
    std::string token_;
    std::vector<std::string> hostPorts_;  // "127.0.0.1:8421", ...
};

}  // namespace tarn_web
