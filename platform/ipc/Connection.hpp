#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Json.hpp"
#include "platform/foundation/RunLoop.hpp"
#include "platform/ipc/FrameCodec.hpp"
#include "platform/ipc/UnixSocket.hpp"

namespace platform::ipc {

// One end of a framed Unix-socket channel. Either end may send requests
// (answered once by the other end) and one-way messages. A reader thread
// decodes incoming frames; handlers run on the given run loop, or on the
// reader thread when there is none. Sending is safe from any thread.
//
// A frame over the size cap closes the connection; a frame that is not JSON
// or not a message is dropped unanswered.
class Connection {
 public:
  // Answers a request; the first call sends, later calls do nothing.
  using Responder = std::function<void(const Json& result)>;
  using RequestHandler =
      std::function<void(const std::string& method, const Json& params, Responder reply)>;
  using MessageHandler = std::function<void(const std::string& method, const Json& params)>;
  using CloseHandler = std::function<void()>;
  // Gets the result, or nothing when the connection closed first.
  using ReplyHandler = std::function<void(std::optional<Json> result)>;

  struct Options {
    RunLoop* deliverOn = nullptr;
    std::size_t maxFrameSize = kDefaultMaxFrameSize;
    // A peer that stops reading cannot block a sender for longer.
    double sendTimeoutSeconds = 5.0;
  };

  static std::shared_ptr<Connection> adopt(Fd fd, Options options);
  static std::shared_ptr<Connection> connect(const std::string& path, Options options,
                                             std::string* error = nullptr);
  // Closes the channel; no handler runs after the destructor has returned.
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Set the handlers before resume().
  void setRequestHandler(RequestHandler handler);
  void setMessageHandler(MessageHandler handler);
  void setCloseHandler(CloseHandler handler);
  // Starts reading. Until then incoming frames wait in the socket.
  void resume();

  bool sendMessage(const std::string& method, const Json& params);
  bool sendRequest(const std::string& method, const Json& params, ReplyHandler onReply);
  // Sends a request and waits for its reply; nothing on close or timeout.
  // Never call it from the thread the handlers run on.
  std::optional<Json> call(const std::string& method, const Json& params, double timeoutSeconds);

  // Closes the channel; the close handler runs once, afterwards.
  void invalidate();
  bool isValid() const;
  // The peer as the socket saw it when it connected.
  const PeerCredentials& peer() const;

  struct Shared;

 private:
  explicit Connection(std::shared_ptr<Shared> shared);
  std::shared_ptr<Shared> shared_;
};

}  // namespace platform::ipc
