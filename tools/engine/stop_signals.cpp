#include "engine/stop_signals.hpp"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "common/terminal_text.hpp"

namespace tarn_engine {
namespace {

std::atomic<int> received{0};
static_assert(std::atomic<int>::is_always_lock_free);

// Two message buffers: the setter fills the one not in use, then publishes
// it, so the handler never reads a half-written message.
constexpr std::size_t kMessageMax = 1024;
char messages[2][kMessageMax];
std::size_t messageLengths[2];
std::atomic<int> activeMessage{-1};
static_assert(std::atomic<int>::is_always_lock_free);

}  // namespace

int stopSignal() { return received.load(); }

void setStopAtOnceMessage(const std::string& message) {
    // Escaped here, since the signal handler can only copy bytes out.
    const std::string text = tarn_tools::terminalText(message);
    if (text.empty()) {
        activeMessage.store(-1);
        return;
    }
    const int next = activeMessage.load() == 0 ? 1 : 0;
    const std::size_t length = std::min(text.size(), kMessageMax);
    std::memcpy(messages[next], text.data(), length);
    messageLengths[next] = length;
    activeMessage.store(next);
}

namespace stop_detail {

bool recordStop(int signal) {
    int none = 0;
    return received.compare_exchange_strong(none, signal);
}

void sayStoppedAtOnce(const char* name, void (*write)(const char* text, std::size_t length)) {
    const int active = activeMessage.load();
    if (active < 0) return;
    const auto text = [&](const char* t) { write(t, std::strlen(t)); };
    text("tarn: stopped at once by a second ");
    text(name);
    text(": ");
    write(messages[active], messageLengths[active]);
    text("\n");
}

}  // namespace stop_detail
}  // namespace tarn_engine
