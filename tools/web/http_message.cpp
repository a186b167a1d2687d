/*
 * Looks up request fields, fills in responses and decodes the request target. splitTarget() sets
 * the path and the parameters, passing each part through percentDecoded(), and param() then reads
 * what it stored. Headers are a plain list in order of arrival, searched from the front.
 */
#include "web/http_message.hpp"

namespace tarn_web {
namespace {

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string HttpRequest::header(std::string_view name) const {
    for (const auto& [key, value] : headers)
        if (sameIgnoringCase(key, name)) return value;
    return {};
}

std::string HttpRequest::param(const std::string& name) const {
    const auto it = params.find(name);
    return it == params.end() ? std::string() : it->second;
}

void HttpResponse::setHeader(std::string name, std::string value) {
    // Appends without replacing, so setting the same name twice keeps both entries.
    headers.emplace_back(std::move(name), std::move(value));
}

void HttpResponse::setContent(std::string bytes, std::string type) {
    body = std::move(bytes);
    contentType = std::move(type);
}

void HttpResponse::setRedirect(const std::string& location, int code) {
    status = code;
    setHeader("Location", location);
}

std::string percentDecoded(std::string_view text, bool plusIsSpace) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Both digits must lie inside the text: for "%4" the test is 0 + 2 < 2, which fails, and
        // the "%" is copied as it is.
        if (c == '%' && i + 2 < text.size()) {
            const int high = hexDigit(text[i + 1]), low = hexDigit(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out += static_cast<char>(high * 16 + low);
                // Skips the two digits, the loop itself the "%". Decoded output is not scanned
                // again: "%2541" becomes "%41", not "A".
                i += 2;
                continue;
            }
        }
        out += plusIsSpace && c == '+' ? ' ' : c;
    }
    return out;
}

void splitTarget(HttpRequest& request) {
    const std::string_view target = request.target;
    const std::size_t question = target.find('?');
    request.path = percentDecoded(target.substr(0, question), false);
    request.params.clear();
    if (question == std::string_view::npos) return;
    // Cut at "&" and "=" first and decode afterwards, so that an encoded "%26" or "%3D" stays part
    // of its value. "a=1&&b" gives a = "1" and b = "", the empty pair being skipped.
    std::string_view query = target.substr(question + 1);
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
        if (pair.empty()) continue;
        const std::size_t eq = pair.find('=');
        request.params.emplace(percentDecoded(pair.substr(0, eq), true),
                               eq == std::string_view::npos ? std::string() : percentDecoded(pair.substr(eq + 1), true));
    }
}

}  // namespace tarn_web
