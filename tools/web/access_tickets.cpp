#include "web/access_tickets.hpp"

#include <algorithm>

#include "web/access_guard.hpp"

namespace tarn_web {

std::string AccessTickets::issue(std::string path) {
    Ticket ticket{newAccessToken(), std::move(path), Clock::now() + lifetime_};
    std::lock_guard lock(mutex_);
    const auto now = Clock::now();
    tickets_.erase(std::remove_if(tickets_.begin(), tickets_.end(), [&](const Ticket& t) { return t.expires <= now; }),
                   tickets_.end());
    while (tickets_.size() >= kMaxTickets) tickets_.pop_front();
    tickets_.push_back(ticket);
    return ticket.value;
}

bool AccessTickets::redeem(std::string_view ticket, std::string_view path) {
    std::lock_guard lock(mutex_);
    const auto now = Clock::now();
    auto found = tickets_.end();
    for (auto it = tickets_.begin(); it != tickets_.end(); ++it)
        if (sameSecret(ticket, it->value)) found = it;
    if (found == tickets_.end()) return false;
    const bool opens = found->expires > now && found->path == path;
    tickets_.erase(found);
    return opens;
}

}  // namespace tarn_web
