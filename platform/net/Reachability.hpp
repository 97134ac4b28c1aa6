#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/foundation/RunLoop.hpp"

namespace platform::net {

enum class ReachabilityStatus { Unknown, NotReachable, Reachable };

// Tells whether the machine has a route to the Internet. Implementations call
// the handler from any thread, once at start and then at every change.
class ReachabilitySource {
 public:
  using Handler = std::function<void(bool reachable)>;
  virtual ~ReachabilitySource() = default;
  virtual bool start(Handler handler) = 0;
  virtual void stop() = 0;
};

// The kernel's routing table over netlink: reachable while a default route
// (IPv4 or IPv6, main table) exists.
class NetlinkRouteSource final : public ReachabilitySource {
 public:
  NetlinkRouteSource() = default;
  ~NetlinkRouteSource() override;
  bool start(Handler handler) override;
  void stop() override;

  // Asks the kernel once; nothing when netlink is unavailable.
  static std::optional<bool> hasDefaultRoute();

 private:
  void run();
  int eventSocket_ = -1;
  int wakeFd_ = -1;
  std::thread thread_;
  Handler handler_;
};

// A source driven by hand (tests, and places without netlink).
class ManualReachabilitySource final : public ReachabilitySource {
 public:
  bool start(Handler handler) override;
  void stop() override;
  // Reports the value to the listener, if one is started.
  void setReachable(bool reachable);

 private:
  std::mutex mutex_;
  Handler handler_;
};

// Reports status changes on a run loop.
class Reachability {
 public:
  using Listener = std::function<void(ReachabilityStatus)>;

  explicit Reachability(std::unique_ptr<ReachabilitySource> source =
                            std::make_unique<NetlinkRouteSource>());
  ~Reachability();
  Reachability(const Reachability&) = delete;
  Reachability& operator=(const Reachability&) = delete;

  // Starts listening; the listener runs on `loop` with the first status and
  // then with each change. False when the source cannot start.
  bool startListening(RunLoop& loop, Listener listener);
  void stopListening();
  ReachabilityStatus status() const { return status_.load(); }

 private:
  struct State;
  std::unique_ptr<ReachabilitySource> source_;
  std::shared_ptr<State> state_;
  std::atomic<ReachabilityStatus> status_{ReachabilityStatus::Unknown};
};

}  // namespace platform::net
