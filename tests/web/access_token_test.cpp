// The access token of tarn serve comes from the system's random source: 32
// hex digits, a new value each time (a stuck or empty source would give
// repeats or zeros, and anyone could guess the token). The guard lets in
// the token only from a header (a cookie reaches servers on other ports),
// and a ticket opens its own path once, while it lives.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "web/access_guard.hpp"
#include "web/access_tickets.hpp"

namespace tarn_web {
namespace {

TEST(AccessToken, IsThirtyTwoHexDigitsAndNeverRepeats) {
    std::set<std::string> seen;
    for (int i = 0; i < 64; ++i) {
        const std::string token = newAccessToken();
        ASSERT_EQ(token.size(), 32u);
        EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos) << token;
        EXPECT_NE(token, std::string(32, '0'));
        EXPECT_TRUE(seen.insert(token).second) << "repeated: " << token;
    }
}

TEST(AccessGuard, TakesTheTokenFromAHeaderOnly) {
    const std::string token(32, 'a'), other = std::string(31, 'a') + "b";
    const AccessGuard guard(token, 8421, {"127.0.0.1", "localhost"});
    const std::string host = "127.0.0.1:8421";
    struct Case {
        RequestHeaders headers;
        Access expected;
    };
    const Case cases[] = {
        {{host, "", "", token}, Access::Allowed},
        {{"localhost:8421", "http://localhost:8421", "Bearer " + token, ""}, Access::Allowed},
        {{host, "", "", other}, Access::NoToken},
        {{host, "", "", token.substr(0, 31)}, Access::NoToken},
        {{host, "", "Bearer " + other, ""}, Access::NoToken},
        {{host, "", "Basic " + token, ""}, Access::NoToken},
        {{host, "", token, ""}, Access::NoToken},
        {{host, "", "", ""}, Access::NoToken},
        {{"127.0.0.1:8422", "", "", token}, Access::BadHost},
        {{host, "http://127.0.0.1:9999", "", token}, Access::BadOrigin},
    };
    for (const auto& c : cases)
        EXPECT_EQ(guard.check(c.headers), c.expected)
            << c.headers.host << " | " << c.headers.origin << " | " << c.headers.authorization << " | " << c.headers.tokenHeader;
}

TEST(AccessTickets, OpenTheirOwnPathOnceWhileTheyLive) {
    AccessTickets tickets;
    const std::string events = tickets.issue("/api/events");
    const std::string download = tickets.issue("/api/jobs/0123456789abcdef/result.csv");
    EXPECT_NE(events, download);
    EXPECT_FALSE(tickets.redeem(std::string(32, '0'), "/api/events"));
    EXPECT_TRUE(tickets.redeem(events, "/api/events"));
    EXPECT_FALSE(tickets.redeem(events, "/api/events")) << "used twice";
    // Tried on another path, a ticket is gone for its own too.
    EXPECT_FALSE(tickets.redeem(download, "/api/jobs/0123456789abcdef/result.txt"));
    EXPECT_FALSE(tickets.redeem(download, "/api/jobs/0123456789abcdef/result.csv"));

    AccessTickets expired(std::chrono::seconds(0));
    EXPECT_FALSE(expired.redeem(expired.issue("/api/events"), "/api/events"));
}

TEST(AccessTickets, KeepOnlyTheNewestUnused) {
    AccessTickets tickets;
    const std::string first = tickets.issue("/api/events");
    std::string last;
    for (std::size_t i = 0; i < kMaxTickets; ++i) last = tickets.issue("/api/events");
    EXPECT_FALSE(tickets.redeem(first, "/api/events"));
    EXPECT_TRUE(tickets.redeem(last, "/api/events"));
}

}  // namespace
}  // namespace tarn_web
