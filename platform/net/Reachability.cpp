/*
 * Detects Internet reachability from the kernel routing table. NetlinkRouteSource dumps routes
 * over netlink to see whether a main-table default route exists, then watches the route change
 * groups on a thread and reports only changes. ManualReachabilitySource lets callers push values
 * by hand. Reachability links a source to a run loop through a mutex-guarded shared State.
 * Callbacks from the source's thread are posted to the loop, and they are dropped once
 * stopListening has cleared active or the State is gone.
 */
#include "platform/net/Reachability.hpp"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace platform::net {

namespace {

// True when the dump holds a unicast default route of the main table.
bool parseDefaultRoutes(const char* buffer, int length, bool& found, bool& done) {
  // NLMSG_OK and NLMSG_NEXT walk the packed messages and shrink length as they go, so the walk
  // stops at a truncated tail.
  for (auto* header = reinterpret_cast<const nlmsghdr*>(buffer); NLMSG_OK(header, length);
       header = NLMSG_NEXT(header, length)) {
    if (header->nlmsg_type == NLMSG_DONE) {
      done = true;
      return true;
    }
    // An error message stops the parse. hasDefaultRoute then treats the dump as unfinished and
    // returns nothing.
    if (header->nlmsg_type == NLMSG_ERROR) return false;
    if (header->nlmsg_type != RTM_NEWROUTE) continue;
    auto* route = static_cast<const rtmsg*>(NLMSG_DATA(header));
    if (route->rtm_dst_len == 0 && route->rtm_type == RTN_UNICAST &&
        route->rtm_table == RT_TABLE_MAIN) {
      found = true;
    }
  }
  return true;
}

}  // namespace

std::optional<bool> NetlinkRouteSource::hasDefaultRoute() {
  int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
  if (fd < 0) return std::nullopt;
  struct {
    nlmsghdr header;
    rtmsg route;
  } request{};
  request.header.nlmsg_len = NLMSG_LENGTH(sizeof(rtmsg));
  request.header.nlmsg_type = RTM_GETROUTE;
  request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
  request.header.nlmsg_seq = 1;
  // AF_UNSPEC asks for routes of every family, so both IPv4 and IPv6 defaults count.
  request.route.rtm_family = AF_UNSPEC;
  if (send(fd, &request, request.header.nlmsg_len, 0) < 0) {
    close(fd);
    return std::nullopt;
  }
  std::vector<char> buffer(32768);
  bool found = false, done = false;
  while (!done) {
    pollfd p{fd, POLLIN, 0};
    // Each read waits up to 2000 ms. A timeout or a poll error leaves done false, so the result is
    // nothing.
    if (poll(&p, 1, 2000) <= 0) break;
    ssize_t length = recv(fd, buffer.data(), buffer.size(), 0);
    if (length <= 0) break;
    // A dump may span several reads. The loop ends once NLMSG_DONE sets done.
    if (!parseDefaultRoutes(buffer.data(), static_cast<int>(length), found, done)) break;
  }
  close(fd);
  if (!done) return std::nullopt;
  return found;
}

NetlinkRouteSource::~NetlinkRouteSource() { stop(); }

bool NetlinkRouteSource::start(Handler handler) {
  // Calling start again first tears down any previous thread and sockets.
  stop();
  eventSocket_ = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
  if (eventSocket_ < 0) return false;
  sockaddr_nl address{};
  address.nl_family = AF_NETLINK;
  address.nl_groups = RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_ROUTE;
  if (bind(eventSocket_, reinterpret_cast<sockaddr*>(&address), sizeof address) < 0) {
    close(eventSocket_);
    eventSocket_ = -1;
    return false;
  }
  wakeFd_ = eventfd(0, EFD_CLOEXEC);
  handler_ = std::move(handler);
  // The handler is stored before the thread starts, because run() calls it right away.
  thread_ = std::thread([this] { run(); });
  return true;
}

void NetlinkRouteSource::stop() {
  if (thread_.joinable()) {
    std::uint64_t one = 1;
    (void)!write(wakeFd_, &one, sizeof one);
    thread_.join();
  }
  // The sockets are closed only after the join, so the thread never polls a closed descriptor.
  if (eventSocket_ >= 0) close(eventSocket_);
  if (wakeFd_ >= 0) close(wakeFd_);
  eventSocket_ = wakeFd_ = -1;
}

void NetlinkRouteSource::run() {
  // The first report is always sent; a failed dump is reported as not reachable.
  std::optional<bool> last = hasDefaultRoute();
  handler_(last.value_or(false));
  std::vector<char> buffer(16384);
  for (;;) {
    pollfd fds[2] = {{eventSocket_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents) return;
    if (!(fds[0].revents & POLLIN)) continue;
    ssize_t length = recv(eventSocket_, buffer.data(), buffer.size(), MSG_DONTWAIT);
    // ENOBUFS means the kernel dropped events, and that case still triggers a fresh query. Other
    // errors wait for the next event. The event's content is never parsed.
    if (length < 0 && errno != ENOBUFS) continue;
    // Any route change (or a lost event): ask the table again.
    auto now = hasDefaultRoute();
    // A failed query keeps last and reports nothing. Only a real change calls the handler.
    if (now && now != last) {
      last = now;
      handler_(*now);
    }
  }
}

bool ManualReachabilitySource::start(Handler handler) {
  std::lock_guard lock(mutex_);
  handler_ = std::move(handler);
  return true;
}

void ManualReachabilitySource::stop() {
  std::lock_guard lock(mutex_);
  handler_ = nullptr;
}

void ManualReachabilitySource::setReachable(bool reachable) {
  Handler handler;
  {
    std::lock_guard lock(mutex_);
    // The handler is copied under the lock and called outside it, so the handler may call start or
    // stop without deadlocking.
    handler = handler_;
  }
  if (handler) handler(reachable);
}

struct Reachability::State {
  std::mutex mutex;
  RunLoop* loop = nullptr;
  Listener listener;
  bool active = false;
};

Reachability::Reachability(std::unique_ptr<ReachabilitySource> source)
    : source_(std::move(source)), state_(std::make_shared<State>()) {}

Reachability::~Reachability() { stopListening(); }

bool Reachability::startListening(RunLoop& loop, Listener listener) {
  stopListening();
  {
    std::lock_guard lock(state_->mutex);
    state_->loop = &loop;
    state_->listener = std::move(listener);
    state_->active = true;
  }
  // Callbacks capture a weak_ptr, so a callback that runs after the State is gone returns early.
  std::weak_ptr<State> weak = state_;
  auto* status = &status_;
  bool started = source_->start([weak, status](bool reachable) {
    auto state = weak.lock();
    if (!state) return;
    std::lock_guard lock(state->mutex);
    // active is checked under the same mutex that stopListening takes, so no status is stored or
    // posted once stopListening has cleared it.
    if (!state->active) return;
    auto value = reachable ? ReachabilityStatus::Reachable : ReachabilityStatus::NotReachable;
    status->store(value);
    state->loop->post([weak, value] {
      auto state = weak.lock();
      if (!state) return;
      Listener listener;
      {
        std::lock_guard lock(state->mutex);
        if (!state->active) return;
        // The listener is copied and called outside the lock, so it may itself call startListening
        // or stopListening.
        listener = state->listener;
      }
      listener(value);
    });
  });
  // When the source fails to start, active is cleared so any later callback is ignored. loop and
  // listener stay set.
  if (!started) {
    std::lock_guard lock(state_->mutex);
    state_->active = false;
  }
  return started;
}

void Reachability::stopListening() {
  {
    std::lock_guard lock(state_->mutex);
    state_->active = false;
  }
  // The mutex is released before source_->stop(). For NetlinkRouteSource, stop joins a thread
  // whose callback takes that same mutex.
  source_->stop();
}

}  // namespace platform::net
