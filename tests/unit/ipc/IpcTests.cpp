/*
 * Exercises a length-prefixed JSON framing layer and the message connection built on it. A frame
 * is a four-byte length followed by JSON text; FrameDecoder buffers partial input and hands back
 * whole frames, parseMessage checks request, reply and message shapes, and decodeHelperArguments
 * reads a command list. The Connection tests join two endpoints over a local socket pair in one
 * process, install handlers, resume both ends, and then check calls, one-way messages, closing and
 * the frame size limit.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "platform/ipc/Connection.hpp"
#include "platform/ipc/FrameCodec.hpp"
#include "platform/ipc/HelperProtocol.hpp"
#include "platform/ipc/Message.hpp"
#include "tests/support/Waiting.hpp"

using namespace platform;
using namespace platform::ipc;
using kestrova::test::Inbox;

namespace {

// Builds a length prefix by hand, most significant byte first, so tests can forge lengths; e.g.
// 300 gives 0x00 0x00 0x01 0x2C.
std::string header(std::uint32_t length) {
  std::string h(4, '\0');
  h[0] = static_cast<char>(length >> 24);
  h[1] = static_cast<char>(length >> 16);
  h[2] = static_cast<char>(length >> 8);
  h[3] = static_cast<char>(length);
  return h;
}

std::pair<Fd, Fd> socketPair() {
  int fds[2];
  EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
  return {Fd(fds[0]), Fd(fds[1])};
}

}  // namespace

TEST(FrameDecoder, ReassemblesFramesSplitAnywhere) {
  std::string stream = encodeFrame(Json{{"a", 1}}) + encodeFrame(Json::array({"x", "y"}));
  // Every cut from 0 to the full length is tried, including both cuts where one feed is empty.
  for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
    FrameDecoder decoder;
    auto first = decoder.feed(std::string_view(stream).substr(0, cut));
    auto second = decoder.feed(std::string_view(stream).substr(cut));
    first.insert(first.end(), second.begin(), second.end());
    ASSERT_EQ(first.size(), 2u) << "cut at " << cut;
    EXPECT_EQ(*first[0].value, (Json{{"a", 1}}));
    EXPECT_EQ(*first[1].value, Json::array({"x", "y"}));
    EXPECT_EQ(decoder.buffered(), 0u);
  }
}

TEST(FrameDecoder, RefusesBadFramesWithoutHarm) {
  // Not JSON (and empty) frames are dropped; the stream goes on.
  FrameDecoder decoder(64);
  // A five-byte body that is not JSON and a zero-length body each yield a frame with no value, and
  // the valid frame after them still decodes.
  auto frames = decoder.feed(header(5) + "{nope" + header(0) + encodeFrame(Json(7)));
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_FALSE(frames[0].value);
  EXPECT_FALSE(frames[1].value);
  EXPECT_EQ(*frames[2].value, Json(7));
  EXPECT_FALSE(decoder.failed());

  // A length over the cap poisons the stream, before any of it is buffered.
  auto oversized = decoder.feed(header(65) + std::string(65, ' ') + encodeFrame(Json(1)));
  EXPECT_TRUE(oversized.empty());
  EXPECT_TRUE(decoder.failed());
  EXPECT_TRUE(decoder.feed(encodeFrame(Json(2))).empty());
  EXPECT_EQ(decoder.buffered(), 0u);

  // A truncated frame stays pending.
  FrameDecoder truncated;
  // Ten bytes are announced but three arrive, so all seven bytes fed, four of header and three of
  // body, stay buffered.
  EXPECT_TRUE(truncated.feed(header(10) + "[1,").empty());
  EXPECT_EQ(truncated.buffered(), 7u);
}

TEST(FrameCodec, InvalidUtf8IsReplacedNotThrown) {
  std::string frame;
  // Encoding must not throw on this byte string, and the decoded value must still be a string.
  ASSERT_NO_THROW(frame = encodeFrame(Json(std::string("a\xff" "b"))));
  FrameDecoder decoder;
  auto frames = decoder.feed(frame);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_TRUE(frames[0].value->is_string());
}

TEST(Message, ParsesOnlyWellFormedShapes) {
  struct Case {
    Json value;
    bool valid;
  };
  // Ids must be integers and methods strings, requests and replies need an id, messages need a
  // method, kind must be a known word, and non-objects fail.
  const Case cases[] = {
      {Json{{"kind", "request"}, {"id", 1}, {"method", "m"}, {"params", {1}}}, true},
      {Json{{"kind", "request"}, {"id", "1"}, {"method", "m"}}, false},
      {Json{{"kind", "request"}, {"id", 1}, {"method", 5}}, false},
      {Json{{"kind", "request"}, {"method", "m"}}, false},
      {Json{{"kind", "reply"}, {"id", 3}, {"result", {0}}}, true},
      {Json{{"kind", "reply"}, {"id", 1.5}}, false},
      {Json{{"kind", "message"}, {"method", "log"}, {"params", "x"}}, true},
      {Json{{"kind", "message"}}, false},
      {Json{{"kind", 1}, {"id", 1}, {"method", "m"}}, false},
      {Json{{"kind", "other"}, {"id", 1}, {"method", "m"}}, false},
      {Json::array({1, 2}), false},
      {Json("request"), false},
  };
  for (const auto& c : cases) {
    auto parsed = parseMessage(c.value);
    EXPECT_EQ(parsed.has_value(), c.valid) << c.value.dump();
    if (parsed) {
      EXPECT_EQ(messageToJson(*parsed).at("kind"), c.value.at("kind"));
    }
  }
}

TEST(HelperProtocol, DecodesTheCommandList) {
  auto good = decodeHelperArguments(makeHelperRequestParams({"enableFirewall", "rules"}));
  EXPECT_TRUE(good.decoded);
  EXPECT_EQ(*good.arguments, (std::vector<std::string>{"enableFirewall", "rules"}));

  // A missing arguments key or a non-object fails decoding; an arguments value that is not an
  // array of strings decodes but yields no list.
  EXPECT_FALSE(decodeHelperArguments(Json{{"pathsData", ""}}).decoded);
  EXPECT_FALSE(decodeHelperArguments(Json::array()).decoded);
  auto mixed = decodeHelperArguments(Json{{"arguments", Json::array({"getVersion", 1})}});
  EXPECT_TRUE(mixed.decoded);
  EXPECT_FALSE(mixed.arguments);
  auto notArray = decodeHelperArguments(Json{{"arguments", "getVersion"}});
  EXPECT_TRUE(notArray.decoded);
  EXPECT_FALSE(notArray.arguments);
}

TEST(Connection, RequestsAndMessagesFlowBothWays) {
  auto [a, b] = socketPair();
  auto left = Connection::adopt(std::move(a), {});
  auto right = Connection::adopt(std::move(b), {});
  Inbox<std::string> leftMessages;
  left->setMessageHandler([&](const std::string& method, const Json& params) {
    leftMessages.push(method + ":" + params.get<std::string>());
  });
  // Answers twice to check that only the first reply reaches the caller.
  left->setRequestHandler([](const std::string& method, const Json& params, Connection::Responder reply) {
    reply(Json::array({method + "!"}));
    reply(Json::array({"second answer is dropped"}));
  });
  // Sends a message before replying, so it reaches the left side during the call; the reply counts
  // the parameters, e.g. 3 for [1,2,3].
  right->setRequestHandler([&](const std::string&, const Json& params, Connection::Responder reply) {
    right->sendMessage("log", "working");
    reply(params.size());
  });
  left->resume();
  right->resume();

  EXPECT_EQ(right->call("ping", {}, 5.0), Json::array({"ping!"}));
  EXPECT_EQ(left->call("count", Json::array({1, 2, 3}), 5.0), Json(3));
  EXPECT_EQ(leftMessages.pop(), "log:working");
  // Both ends are in this process, so the peer's pid is our own.
  EXPECT_EQ(left->peer().pid, ::getpid());

  Inbox<std::optional<Json>> async;
  ASSERT_TRUE(right->sendRequest("again", {}, [&](std::optional<Json> r) { async.push(r); }));
  auto reply = async.pop();
  ASSERT_TRUE(reply);
  EXPECT_EQ(*reply, Json::array({"again!"}));
}

TEST(Connection, PendingRequestsEndWithNothingOnClose) {
  auto [a, b] = socketPair();
  auto client = Connection::adopt(std::move(a), {});
  auto silent = Connection::adopt(std::move(b), {});
  // A handler that never uses its responder leaves every request unanswered.
  silent->setRequestHandler([](const std::string&, const Json&, Connection::Responder) {});
  Inbox<bool> closed;
  client->setCloseHandler([&] { closed.push(true); });
  client->resume();
  silent->resume();

  EXPECT_FALSE(client->call("nothing comes back", {}, 0.2));  // timeout
  Inbox<std::optional<Json>> async;
  client->sendRequest("pending", {}, [&](std::optional<Json> r) { async.push(r); });
  // Closing the silent side must end the pending request with no reply, run the close handler and
  // make later sends fail.
  silent->invalidate();
  auto result = async.pop();
  ASSERT_TRUE(result);
  EXPECT_FALSE(*result);
  EXPECT_TRUE(closed.pop());
  EXPECT_FALSE(client->isValid());
  EXPECT_FALSE(client->sendMessage("late", {}));
}

TEST(Connection, OversizedFrameClosesOnlyThatConnection) {
  auto [a, b] = socketPair();
  Connection::Options options;
  options.maxFrameSize = 128;
  auto receiver = Connection::adopt(std::move(a), options);
  Inbox<std::string> seen;
  receiver->setMessageHandler([&](const std::string& method, const Json&) { seen.push(method); });
  receiver->setCloseHandler([&] { seen.push("closed"); });
  receiver->resume();

  // A body that is not JSON and a message whose method is a number come first; both are skipped,
  // so only "ok" is delivered.
  std::string garbage = header(3) + "{{{" + encodeFrame(Json{{"kind", "message"}, {"method", 1}});
  std::string good = encodeFrame(Json{{"kind", "message"}, {"method", "ok"}});
  // A prefix announcing 2^30 bytes is far over the 128-byte limit, so the receiver closes without
  // waiting for the body.
  std::string huge = header(1u << 30);
  std::string all = garbage + good + huge;
  ASSERT_EQ(::send(b.get(), all.data(), all.size(), MSG_NOSIGNAL), static_cast<ssize_t>(all.size()));
  EXPECT_EQ(seen.pop(), "ok");
  EXPECT_EQ(seen.pop(), "closed");
  char byte;
  // recv returning 0 means the receiving side closed its end.
  EXPECT_EQ(::recv(b.get(), &byte, 1, 0), 0);  // the receiver hung up
}
