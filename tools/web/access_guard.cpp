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

AccessGuard::AccessGuard(std::string token, int port, std::vector<std::string> hosts)
    : token_(std::move(token)), cookieName_(std::string(kTokenCookiePrefix) + std::to_string(port)) {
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

bool AccessGuard::tokenMatches(std::string_view candidate) const {
    if (candidate.size() != token_.size()) return false;
    unsigned char differ = 0;
    for (std::size_t i = 0; i < token_.size(); ++i)
        differ |= static_cast<unsigned char>(candidate[i] ^ token_[i]);
    return differ == 0;
}

std::string_view AccessGuard::cookieToken(std::string_view header) const {
    const std::string_view name = cookieName_;
    while (!header.empty()) {
        const std::size_t end = header.find(';');
        std::string_view pair = header.substr(0, end);
        header = end == std::string_view::npos ? std::string_view{} : header.substr(end + 1);
        while (!pair.empty() && pair.front() == ' ') pair.remove_prefix(1);
        if (pair.size() > name.size() && pair.substr(0, name.size()) == name && pair[name.size()] == '=')
            return pair.substr(name.size() + 1);
    }
    return {};
}

Access AccessGuard::check(const RequestHeaders& h) const {
    if (!hostAllowed(h.host)) return Access::BadHost;
    if (!originAllowed(h.origin)) return Access::BadOrigin;
    if (tokenMatches(h.tokenHeader) || tokenMatches(cookieToken(h.cookie))) return Access::Allowed;
    return Access::NoToken;
}

}  // namespace tarn_web
