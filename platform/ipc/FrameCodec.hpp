#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Json.hpp"

namespace platform::ipc {

// Frames on the socket: a 4-byte big-endian length, then that many bytes of
// JSON text. A frame longer than the cap poisons the stream (there is no way
// to find the next frame without reading the huge one), so the connection is
// closed; a frame that is not JSON is dropped and the stream goes on.
inline constexpr std::size_t kDefaultMaxFrameSize = 1024 * 1024;
inline constexpr std::size_t kFrameHeaderSize = 4;

// The frame for a value; invalid UTF-8 in strings is replaced, never thrown.
std::string encodeFrame(const Json& value);

class FrameDecoder {
 public:
  struct Frame {
    // Nothing when the payload was not JSON.
    std::optional<Json> value;
  };

  explicit FrameDecoder(std::size_t maxFrameSize = kDefaultMaxFrameSize)
      : maxFrameSize_(maxFrameSize) {}

  // Appends bytes and returns every frame they complete, in order. After a
  // frame over the cap, returns nothing more and failed() is true.
  std::vector<Frame> feed(std::string_view bytes);
  bool failed() const { return failed_; }
  // Bytes held for a frame not yet complete.
  std::size_t buffered() const { return buffer_.size(); }

 private:
  std::size_t maxFrameSize_;
  std::string buffer_;
  bool failed_ = false;
};

}  // namespace platform::ipc
