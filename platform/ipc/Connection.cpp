/*
 * Carries framed JSON messages over a socket in both directions. The Connection handle and its
 * reader thread share one Shared state, which holds the socket, the handlers and the table of
 * requests still waiting for a reply. resume() starts the reader: it decodes frames, and
 * dispatch() routes each request, reply or one-way message to its handler. When the socket closes,
 * finish() answers every waiting request with nothing and runs the close handler. Handlers are
 * copied under stateMutex and called outside it, and writeMutex serializes whole frames.
 */
#include "platform/ipc/Connection.hpp"

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <map>
#include <mutex>
#include <sys/socket.h>
#include <sys/time.h>
#include <thread>

#include "platform/foundation/Log.hpp"
#include "platform/ipc/Message.hpp"

namespace platform::ipc {

// Held by shared_ptr so the reader thread, queued tasks and responders can outlive the Connection
// handle that created it.
struct Connection::Shared : std::enable_shared_from_this<Connection::Shared> {
  Fd fd;
  Options options;
  PeerCredentials peer;

  std::mutex writeMutex;
  std::mutex stateMutex;
  RequestHandler onRequest;
  MessageHandler onMessage;
  CloseHandler onClose;
  struct Pending {
    ReplyHandler handler;
    bool direct = false;  // run on the reader thread (blocking calls)
  };
  // Reply handlers keyed by request id; an entry leaves the map through a reply, finish() or
  // dropPending(), each under stateMutex, so each handler is taken out at most once.
  std::map<std::int64_t, Pending> pending;
  // Ids start at 1 and only grow under stateMutex, so two requests waiting at the same time never
  // share an id.
  std::int64_t nextId = 1;
  std::atomic<bool> closed{false};
  std::thread reader;

  // With no run loop the task runs inline on the caller, which is the reader thread for dispatch()
  // and finish().
  void deliver(std::function<void()> task) {
    if (options.deliverOn) {
      options.deliverOn->post(std::move(task));
    } else {
      task();
    }
  }

  bool send(const Json& value) {
    if (closed.load()) return false;
    std::string frame = encodeFrame(value);
    // Compares the payload without its 4-byte header with the cap; with the default 1 MiB cap, a
    // payload of 1048577 bytes is refused before any byte is written.
    if (frame.size() - kFrameHeaderSize > options.maxFrameSize) {
      Log::tagged("ipc", "refusing to send a frame over the size cap");
      return false;
    }
    // The lock keeps frames from different threads from interleaving on the socket.
    std::lock_guard lock(writeMutex);
    if (!sendAll(fd.get(), frame.data(), frame.size())) {
      // A failed write shuts the socket down, which makes the reader's recv return and run
      // finish().
      shutdownSocket();
      return false;
    }
    return true;
  }

  // shutdown rather than close: the descriptor stays open, so the reader's blocked recv returns
  // instead of reading a closed descriptor number.
  void shutdownSocket() {
    if (fd.valid()) ::shutdown(fd.get(), SHUT_RDWR);
  }

  // The responder keeps only a weak reference, so a stored responder does not keep the state
  // alive; the once flag makes every call after the first do nothing, and a reply whose state is
  // gone is dropped.
  Responder makeResponder(std::int64_t id) {
    auto once = std::make_shared<std::atomic<bool>>(false);
    std::weak_ptr<Shared> weak = weak_from_this();
    return [weak, once, id](const Json& result) {
      if (once->exchange(true)) return;
      if (auto self = weak.lock()) self->send(messageToJson(Reply{id, result}));
    };
  }

  void dispatch(const Json& value) {
    auto message = parseMessage(value);
    if (!message) {
      Log::tagged("ipc", "dropping a frame that is not a message");
      return;
    }
    auto self = shared_from_this();
    if (auto* request = std::get_if<Request>(&*message)) {
      auto reply = makeResponder(request->id);
      // The handler is read when the task runs, not when the frame arrived, so a handler cleared
      // by the destructor in between is not called.
      deliver([self, request = std::move(*request), reply]() {
        RequestHandler handler;
        {
          std::lock_guard lock(self->stateMutex);
          handler = self->onRequest;
        }
        if (handler) handler(request.method, request.params, reply);
      });
    } else if (auto* reply = std::get_if<Reply>(&*message)) {
      Pending entry;
      {
        std::lock_guard lock(stateMutex);
        auto it = pending.find(reply->id);
        // A reply whose id was dropped after a call() timeout lands here and is ignored.
        if (it == pending.end()) return;  // unknown or already answered
        entry = std::move(it->second);
        pending.erase(it);
      }
      // Direct entries come from call(); running them on the reader thread wakes the waiting
      // caller without depending on a run loop turning.
      if (entry.direct) {
        entry.handler(reply->result);
      } else {
        deliver([handler = std::move(entry.handler), result = reply->result]() { handler(result); });
      }
    } else if (auto* oneWay = std::get_if<OneWay>(&*message)) {
      deliver([self, oneWay = std::move(*oneWay)]() {
        MessageHandler handler;
        {
          std::lock_guard lock(self->stateMutex);
          handler = self->onMessage;
        }
        if (handler) handler(oneWay.method, oneWay.params);
      });
    }
  }

  void readLoop() {
    FrameDecoder decoder(options.maxFrameSize);
    char buffer[64 * 1024];
    for (;;) {
      ssize_t n = ::recv(fd.get(), buffer, sizeof buffer, 0);
      // A recv interrupted by a signal is retried; 0 (peer closed) or any other error ends the
      // loop.
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      // Every frame completed by this read is dispatched before the failure check, so frames ahead
      // of an oversized one are still handled.
      for (auto& frame : decoder.feed(std::string_view(buffer, static_cast<std::size_t>(n)))) {
        if (!frame.value) {
          Log::tagged("ipc", "dropping a frame that is not JSON");
          continue;
        }
        dispatch(*frame.value);
      }
      if (decoder.failed()) {
        Log::tagged("ipc", "closing a connection that sent a frame over the size cap");
        break;
      }
    }
    finish();
  }

  void finish() {
    // closed is set before the pending map is swapped out; registerPending checks it under the
    // same lock, so an entry is either swapped out here or refused, and none is left behind.
    closed.store(true);
    shutdownSocket();
    std::map<std::int64_t, Pending> orphans;
    CloseHandler closeHandler;
    {
      std::lock_guard lock(stateMutex);
      orphans.swap(pending);
      // Moving the close handler out and clearing it means it is taken at most once.
      closeHandler = std::move(onClose);
      onClose = nullptr;
    }
    for (auto& [id, entry] : orphans) {
      if (entry.direct) {
        entry.handler(std::nullopt);
      } else {
        deliver([handler = std::move(entry.handler)]() { handler(std::nullopt); });
      }
    }
    if (closeHandler) deliver(std::move(closeHandler));
  }

  std::optional<std::int64_t> registerPending(ReplyHandler handler, bool direct) {
    std::lock_guard lock(stateMutex);
    if (closed.load()) return std::nullopt;
    auto id = nextId++;
    pending[id] = Pending{std::move(handler), direct};
    return id;
  }

  void dropPending(std::int64_t id) {
    std::lock_guard lock(stateMutex);
    pending.erase(id);
  }
};

Connection::Connection(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

// The reader is not started here; frames wait in the socket until resume().
std::shared_ptr<Connection> Connection::adopt(Fd fd, Options options) {
  auto shared = std::make_shared<Shared>();
  peerCredentials(fd.get(), shared->peer);
  timeval timeout{};
  timeout.tv_sec = static_cast<time_t>(options.sendTimeoutSeconds);
  // The timeout is split into whole seconds and microseconds: 2.5 gives 2 s and 500000 µs, the
  // default 5.0 gives 5 s and 0 µs. SO_SNDTIMEO bounds each blocking send.
  timeout.tv_usec = static_cast<suseconds_t>((options.sendTimeoutSeconds - timeout.tv_sec) * 1e6);
  ::setsockopt(fd.get(), SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  shared->fd = std::move(fd);
  shared->options = options;
  return std::shared_ptr<Connection>(new Connection(std::move(shared)));
}

std::shared_ptr<Connection> Connection::connect(const std::string& path, Options options,
                                                std::string* error) {
  Fd fd = connectToPath(path, error);
  if (!fd.valid()) return nullptr;
  return adopt(std::move(fd), options);
}

Connection::~Connection() {
  // Once the owner is gone no handler may run: they usually capture it.
  {
    // Handlers are cleared before the reader is stopped, so a task already queued finds nothing to
    // call.
    std::lock_guard lock(shared_->stateMutex);
    shared_->onRequest = nullptr;
    shared_->onMessage = nullptr;
    shared_->onClose = nullptr;
  }
  shared_->shutdownSocket();
  if (shared_->reader.joinable()) {
    // When the last handle is dropped on the reader thread itself (from a handler run inline),
    // joining would wait on itself, so the thread is detached instead.
    if (shared_->reader.get_id() == std::this_thread::get_id()) {
      shared_->reader.detach();  // the reader holds the shared state alive
    } else {
      shared_->reader.join();
    }
  }
}

void Connection::setRequestHandler(RequestHandler handler) {
  std::lock_guard lock(shared_->stateMutex);
  shared_->onRequest = std::move(handler);
}

void Connection::setMessageHandler(MessageHandler handler) {
  std::lock_guard lock(shared_->stateMutex);
  shared_->onMessage = std::move(handler);
}

void Connection::setCloseHandler(CloseHandler handler) {
  std::lock_guard lock(shared_->stateMutex);
  shared_->onClose = std::move(handler);
}

void Connection::resume() {
  // A second call does nothing while the thread is joinable.
  if (shared_->reader.joinable()) return;
  shared_->reader = std::thread([shared = shared_]() { shared->readLoop(); });
}

bool Connection::sendMessage(const std::string& method, const Json& params) {
  return shared_->send(messageToJson(OneWay{method, params}));
}

bool Connection::sendRequest(const std::string& method, const Json& params, ReplyHandler onReply) {
  // The entry is registered before sending, so a reply that arrives at once already finds it.
  auto id = shared_->registerPending(std::move(onReply), false);
  if (!id) return false;
  if (!shared_->send(messageToJson(Request{*id, method, params}))) {
    shared_->dropPending(*id);
    return false;
  }
  return true;
}

std::optional<Json> Connection::call(const std::string& method, const Json& params,
                                     double timeoutSeconds) {
  struct Waiter {
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
    std::optional<Json> result;
  };
  // The waiter is shared with the handler, which may still run after call() has returned on a
  // timeout.
  auto waiter = std::make_shared<Waiter>();
  auto id = shared_->registerPending(
      [waiter](std::optional<Json> result) {
        std::lock_guard lock(waiter->mutex);
        waiter->result = std::move(result);
        waiter->done = true;
        waiter->cv.notify_all();
      },
      true);
  if (!id) return std::nullopt;
  if (!shared_->send(messageToJson(Request{*id, method, params}))) {
    shared_->dropPending(*id);
    return std::nullopt;
  }
  std::unique_lock lock(waiter->mutex);
  bool answered = waiter->cv.wait_for(lock, std::chrono::duration<double>(timeoutSeconds),
                                      [&] { return waiter->done; });
  // On timeout the entry is dropped; a reply that arrives later is ignored in dispatch().
  if (!answered) {
    lock.unlock();
    shared_->dropPending(*id);
    return std::nullopt;
  }
  return std::move(waiter->result);
}

// Only shuts the socket down; closed and the close handler follow from the reader's finish(), so
// without resume() isValid() stays true.
void Connection::invalidate() { shared_->shutdownSocket(); }

bool Connection::isValid() const { return !shared_->closed.load(); }

const PeerCredentials& Connection::peer() const { return shared_->peer; }

}  // namespace platform::ipc
