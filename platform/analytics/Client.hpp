#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/analytics/EventTracking.hpp"
#include "platform/analytics/Transport.hpp"
#include "platform/foundation/RunLoop.hpp"

namespace platform::analytics {

// The event client: keeps a queue of events, attaches the identity and the
// super properties, measures timed events and sends the queue in batches
// (a JSON array POSTed to the analytics host) every flush interval.
//
// A client exists before it is initialised, and events tracked then are kept
// and sent once it is: the start-up may record events before the part of the
// application that owns the project token has run. Safe to use from any
// thread; the flush runs on the client's run loop.
class Client final : public EventTracking {
 public:
  struct Configuration {
    std::string token;
    // Seconds between flushes; 0 sends only on explicit flush().
    double flushInterval = 60;
    // Empty: "https://<Info.json analytics host>/track".
    std::string endpoint;
    // Empty: the process-wide HTTP session.
    std::shared_ptr<Transport> transport;
    // The loop of the flush timer; RunLoop::main() when unset.
    RunLoop* loop = nullptr;
  };

  // Events per request, and the most events kept while the service cannot be
  // reached (the oldest go first).
  static constexpr std::size_t kBatchSize = 50;
  static constexpr std::size_t kMaxQueued = 1000;

  Client();
  ~Client() override;
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // The process-wide instance, created on first use.
  static std::shared_ptr<Client> mainInstance();
  // Replaces the process-wide instance (nullptr: a fresh one on next use).
  static void setMainInstance(std::shared_ptr<Client> client);

  // Sets the token and starts the flush timer. Only the first call counts;
  // later ones return false and change nothing.
  bool initialize(Configuration configuration);
  bool isInitialized() const;

  void setUseIPAddressForGeoLocation(bool use) override;
  void time(const std::string& event) override;
  void track(const std::string& event, const std::optional<Properties>& properties) override;
  void identify(const std::string& distinctId, bool usePeople,
                std::function<void()> completion) override;
  void registerSuperProperties(const Properties& properties) override;
  void clearSuperProperties() override;
  void reset(std::function<void()> completion) override;

  // Sends the queued events now, one batch after the other. Does nothing
  // before initialisation or while a batch is on its way.
  void flush();

  std::string distinctId() const;
  Properties superProperties() const;
  bool useIPAddressForGeoLocation() const;
  std::size_t queuedCount() const;
  // The URL batches go to (with the geolocation switch as "ip=1"/"ip=0").
  std::string endpointURL() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace platform::analytics
