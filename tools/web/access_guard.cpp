#include "web/access_guard.hpp"

#include <cstdio>
#include <stdexcept>

#include "web/serve_platform.hpp"

namespace tarn_web {

std::string newAccessToken() {
    unsigned char bytes[16];
    if (!secureRandomBytes(bytes, sizeof bytes))
        throw std::runtime_error("the system gave no random bytes for the access token");
    std::string token;
    char hex[3];
    for (const unsigned char b : bytes) {
        std::snprintf(hex, sizeof hex, "%02x", b);
        token += hex;
    }
    return token;
}

bool sameSecret(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    unsigned char differ = 0;
    for (std::size_t i = 0; i < a.size(); ++i) differ |= static_cast<unsigned char>(a[i] ^ b[i]);
    return differ == 0;
}

AccessGuard::AccessGuard(std::string token, int port, std::vector<std::string> hosts) : token_(std::move(token)) {
    if (token_.size() < 16) throw std::invalid_argument("an access token needs at least 16 characters");
    for (const auto& h : hosts) hostPorts_.push_back(h + ":" + std::to_string(port));
}

bool AccessGuard::hostAllowed(std::string_view host) const {
    for (const auto& allowed : hostPorts_)
        if (host == allowed) return true;
    return false;
}

bool AccessGuard::originAllowed(std::string_view origin) const {
    if (origin.empty()) return true;
    constexpr std::string_view scheme = "http://";
    if (origin.substr(0, scheme.size()) != scheme) return false;
    return hostAllowed(origin.substr(scheme.size()));
}

Access AccessGuard::check(const RequestHeaders& h) const {
    if (!hostAllowed(h.host)) return Access::BadHost;
    if (!originAllowed(h.origin)) return Access::BadOrigin;
    const std::string_view authorization = h.authorization;
    const bool bearer = authorization.substr(0, kBearerPrefix.size()) == kBearerPrefix;
    if (tokenMatches(h.tokenHeader) || (bearer && tokenMatches(authorization.substr(kBearerPrefix.size()))))
        return Access::Allowed;
    return Access::NoToken;
}

}  // namespace tarn_web
