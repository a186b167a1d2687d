// Short-lived, single-use tickets for the two requests a browser makes
// without the page's headers: an event stream (EventSource sets none) and
// a download link. The page asks for one with an authenticated call, for one
// path; the ticket then opens that path once, within its lifetime, and is
// gone. A ticket seen in a log, a history or a Referer a moment later opens
// nothing.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>

namespace tarn_web {

inline constexpr std::chrono::seconds kTicketLifetime{30};
// Past this many unused tickets the oldest is dropped: a page that asks
// again and again cannot make the server keep more.
inline constexpr std::size_t kMaxTickets = 256;

class AccessTickets {
public:
    using Clock = std::chrono::steady_clock;
    explicit AccessTickets(Clock::duration lifetime = kTicketLifetime) : lifetime_(lifetime) {}

    // A new ticket for `path` (the path of the URL, without its query).
    std::string issue(std::string path);
    // True once for a live ticket of `path`; the ticket is used up by the
    // attempt whatever its path. Every live ticket is compared in constant
    // time, so the time taken tells nothing about how near a guess came.
    bool redeem(std::string_view ticket, std::string_view path);

private:
    struct Ticket {
        std::string value, path;
        Clock::time_point expires;
    };
    Clock::duration lifetime_;
    std::mutex mutex_;
    std::deque<Ticket> tickets_;
};

}  // namespace tarn_web
