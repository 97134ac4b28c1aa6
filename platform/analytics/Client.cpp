/*
 * Implements the analytics client. Public methods lock State's mutex and update the identity,
 * super properties or timers; track builds a complete event and queues it. flush moves up to
 * kBatchSize events into inFlight and posts them through the transport, and finishFlush either
 * drops the batch and goes on, or puts it back at the front of the queue. State lives in a
 * shared_ptr, so the timer and transport callbacks reach it through weak pointers and do nothing
 * once the client is gone. The process-wide instance sits in a slot that is never freed, guarded
 * by its own mutex.
 */
#include "platform/analytics/Client.hpp"

#include <deque>
#include <map>
#include <mutex>
#include <random>
#include <vector>

#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/Clock.hpp"
#include "platform/foundation/Log.hpp"

namespace platform::analytics {

namespace {

// Produces two lowercase hex digits per byte from one engine, seeded once and shared; the mutex
// serialises the draws. For example, byte 0x3a gives "3a", and 16 bytes give 32 characters.
std::string randomHex(std::size_t bytes) {
  static std::mutex mutex;
  static std::mt19937_64 engine{std::random_device{}()};
  static const char* digits = "0123456789abcdef";
  std::lock_guard lock(mutex);
  std::string text;
  for (std::size_t i = 0; i < bytes; ++i) {
    auto byte = static_cast<unsigned>(engine() & 0xff);
    text += digits[byte >> 4];
    text += digits[byte & 0xf];
  }
  return text;
}

// An anonymous identity until identify() names the user.
std::string anonymousId() {
  // The 32 upper-cased hex characters are split 8-4-4-4-12, the grouping of a UUID string.
  std::string hex = randomHex(16);
  for (char& c : hex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" +
         hex.substr(16, 4) + "-" + hex.substr(20);
}

std::mutex& mainMutex() {
  static std::mutex mutex;
  return mutex;
}

// Never destroyed: the client may still be reached while statics go away.
std::shared_ptr<Client>& mainSlot() {
  static auto* client = new std::shared_ptr<Client>();
  return *client;
}

}  // namespace

// Every field is guarded by mutex; queue holds events waiting to go out and inFlight holds the
// batch being posted, and together they are kept to at most kMaxQueued.
struct Client::State : std::enable_shared_from_this<Client::State> {
  mutable std::mutex mutex;
  bool initialized = false;
  std::string token;
  std::string endpoint;
  std::shared_ptr<Transport> transport;
  RunLoop* loop = nullptr;

  std::string distinctId = anonymousId();
  Properties superProperties;
  std::map<std::string, double> timers;  // event → start on the loop's clock
  bool useIPAddressForGeoLocation = true;

  std::deque<Json> queue;
  std::vector<Json> inFlight;

  // When no loop was configured, the main loop is used.
  RunLoop& runLoop() const { return loop ? *loop : RunLoop::main(); }

  void enqueueLocked(Json event) {
    queue.push_back(std::move(event));
    while (queue.size() + inFlight.size() > kMaxQueued && !queue.empty()) queue.pop_front();
  }

  std::string urlLocked() const {
    std::string url = endpoint.empty()
                          ? "https://" + Bundle::main().serviceHost("analytics") + "/track"
                          : endpoint;
    url += url.find('?') == std::string::npos ? "?" : "&";
    url += useIPAddressForGeoLocation ? "ip=1" : "ip=0";
    return url;
  }

  void flush() {
    std::shared_ptr<Transport> sender;
    std::string url;
    Json body = Json::array();
    {
      std::lock_guard lock(mutex);
      // Only one batch is out at a time; a non-empty inFlight means a post has not yet answered.
      if (!initialized || !inFlight.empty() || queue.empty() || !transport) return;
      while (!queue.empty() && inFlight.size() < kBatchSize) {
        inFlight.push_back(std::move(queue.front()));
        queue.pop_front();
      }
      // Each event is copied, so inFlight keeps the events without the token and a retry adds it
      // again.
      for (Json event : inFlight) {
        // The token joins at sending time, so events kept from before the
        // initialisation carry it too.
        event["properties"]["token"] = token;
        body.push_back(std::move(event));
      }
      sender = transport;
      url = urlLocked();
    }
    // shared_from_this works because the constructor creates State with make_shared; the weak
    // capture makes a late reply after the client is gone do nothing.
    std::weak_ptr<State> weak = shared_from_this();
    // The post happens after the lock is released, so a transport that answers at once can enter
    // finishFlush without blocking on the mutex.
    sender->post(url, body, [weak](TransportResult result) {
      if (auto self = weak.lock()) self->finishFlush(result);
    });
  }

  void finishFlush(const TransportResult& result) {
    bool more = false;
    {
      std::lock_guard lock(mutex);
      if (result.succeeded()) {
        inFlight.clear();
        more = !queue.empty();
      } else {
        // Keep the batch in front for the next interval.
        for (auto it = inFlight.rbegin(); it != inFlight.rend(); ++it) queue.push_front(std::move(*it));
        inFlight.clear();
        while (queue.size() > kMaxQueued) queue.pop_front();
      }
    }
    if (!result.succeeded()) {
      Log::tagged("Analytics", "Sending events failed (status " + std::to_string(result.status) +
                                   (result.error.empty() ? "" : ", " + result.error) + ")");
      return;
    }
    // After a success the next batch goes out at once; after a failure, sending waits for the next
    // timer tick or an explicit flush.
    if (more) flush();
  }
};

// State is created here with make_shared, which flush relies on.
Client::Client() : state_(std::make_shared<State>()) {}

// The flush timer stops itself once the client is gone (see initialize), so
// nothing here touches a loop that may already have ended.
Client::~Client() = default;

std::shared_ptr<Client> Client::mainInstance() {
  std::lock_guard lock(mainMutex());
  auto& slot = mainSlot();
  // The instance is created lazily, and again after setMainInstance(nullptr).
  if (!slot) slot = std::make_shared<Client>();
  return slot;
}

void Client::setMainInstance(std::shared_ptr<Client> client) {
  std::lock_guard lock(mainMutex());
  mainSlot() = std::move(client);
}

bool Client::initialize(Configuration configuration) {
  std::weak_ptr<State> weak = state_;
  std::lock_guard lock(state_->mutex);
  if (state_->initialized) return false;
  state_->initialized = true;
  state_->token = std::move(configuration.token);
  state_->endpoint = std::move(configuration.endpoint);
  state_->transport = configuration.transport ? std::move(configuration.transport) : makeSessionTransport();
  state_->loop = configuration.loop;
  // An interval of 0 or below starts no timer.
  if (configuration.flushInterval > 0) {
    RunLoop* loop = &state_->runLoop();
    // The callback needs its own id to cancel itself, but that id exists only once
    // scheduleRepeating returns, so it is kept in a shared slot the callback reads.
    auto timer = std::make_shared<std::optional<TimerId>>();
    *timer = loop->scheduleRepeating(configuration.flushInterval, [weak, loop, timer] {
      if (auto state = weak.lock()) {
        state->flush();
      } else if (*timer) {
        loop->cancel(**timer);
      }
    });
  }
  return true;
}

bool Client::isInitialized() const {
  std::lock_guard lock(state_->mutex);
  return state_->initialized;
}

void Client::setUseIPAddressForGeoLocation(bool use) {
  std::lock_guard lock(state_->mutex);
  state_->useIPAddressForGeoLocation = use;
}

void Client::time(const std::string& event) {
  std::lock_guard lock(state_->mutex);
  // track subtracts a value from the same clock: time at 10.0 and track at 12.5 give "$duration"
  // 2.5.
  state_->timers[event] = state_->runLoop().now();
}

void Client::track(const std::string& event, const std::optional<Properties>& properties) {
  std::lock_guard lock(state_->mutex);
  Json merged = Json::object();
  merged["distinct_id"] = state_->distinctId;
  merged["time"] = timeIntervalSince1970(Clock::current().now());
  merged["$insert_id"] = randomHex(16);
  // Super properties go in first, then the call's properties, so a key passed to the call wins
  // over a super property of the same name.
  for (const auto& [key, value] : state_->superProperties) merged[key] = value.encoded();
  if (properties) {
    for (const auto& [key, value] : *properties) merged[key] = value.encoded();
  }
  if (auto timer = state_->timers.find(event); timer != state_->timers.end()) {
    merged["$duration"] = state_->runLoop().now() - timer->second;
    // The timer is erased, so only the next track of this event carries the duration.
    state_->timers.erase(timer);
  }
  state_->enqueueLocked(Json{{"event", event}, {"properties", std::move(merged)}});
}

void Client::identify(const std::string& distinctId, bool usePeople, std::function<void()> completion) {
  {
    std::lock_guard lock(state_->mutex);
    state_->distinctId = distinctId;
  }
  // The completion runs synchronously, after the lock is released.
  if (completion) completion();
}

void Client::registerSuperProperties(const Properties& properties) {
  std::lock_guard lock(state_->mutex);
  // This merges: the keys given are overwritten and the other super properties stay.
  for (const auto& [key, value] : properties) state_->superProperties[key] = value;
}

void Client::clearSuperProperties() {
  std::lock_guard lock(state_->mutex);
  state_->superProperties.clear();
}

void Client::reset(std::function<void()> completion) {
  {
    // Events already queued keep the identity they were recorded under.
    std::lock_guard lock(state_->mutex);
    // Later events get a fresh anonymous identity.
    state_->distinctId = anonymousId();
    state_->superProperties.clear();
    state_->timers.clear();
  }
  if (completion) completion();
}

void Client::flush() { state_->flush(); }

std::string Client::distinctId() const {
  std::lock_guard lock(state_->mutex);
  return state_->distinctId;
}

Properties Client::superProperties() const {
  std::lock_guard lock(state_->mutex);
  return state_->superProperties;
}

bool Client::useIPAddressForGeoLocation() const {
  std::lock_guard lock(state_->mutex);
  return state_->useIPAddressForGeoLocation;
}

std::size_t Client::queuedCount() const {
  std::lock_guard lock(state_->mutex);
  // Counts the in-flight batch as well as the waiting events.
  return state_->queue.size() + state_->inFlight.size();
}

std::string Client::endpointURL() const {
  std::lock_guard lock(state_->mutex);
  return state_->urlLocked();
}

}  // namespace platform::analytics
