// The routes of the server: the page, the API and the access guard before
// them, registered on a router (no type of the HTTP library here).
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "web/access_guard.hpp"
#include "web/access_tickets.hpp"
#include "web/event_streams.hpp"
#include "web/http_router.hpp"
#include "web/job_queue.hpp"
#include "web/request_api.hpp"
#include "web/result_index.hpp"

namespace tarn_web {

// Limits on what a client may send.
inline constexpr std::size_t kMaxBodyBytes = 1 << 20;
inline constexpr std::size_t kMaxTargetBytes = 4096;
inline constexpr std::size_t kMaxEventStreams = 32;

// What the routes work on; owned by the server.
struct ApiContext {
    ApiContext(JobStore& s, JobQueue& q, ProgressFeed& f, int searchThreads)
        : store(s), queue(q), feed(f), threads(searchThreads) {}
    JobStore& store;
    JobQueue& queue;
    ProgressFeed& feed;
    const AccessGuard* guard = nullptr;  // set once the port is bound
    AccessTickets tickets;
    int threads = 0;
    tarn_engine::SizeLimits limits;

    // The results index of a job, built on first use.
    std::shared_ptr<ResultIndex> index(const JobInfo& job);
    void dropIndex(const std::string& id);
    // The lock held while a job's CSV is made: the first download makes it,
    // the ones that come meanwhile wait for it and send the same file.
    std::shared_ptr<std::mutex> csvLock(const std::string& id);
    EventStreams streams{kMaxEventStreams};
    std::mutex indexMutex;
    std::map<std::string, std::shared_ptr<ResultIndex>> indexes;
    std::map<std::string, std::shared_ptr<std::mutex>> csvLocks;
};

void addRoutes(HttpRouter& router, ApiContext& context);

}  // namespace tarn_web
