/*
 * Turns a JSON value into a frame with a 4-byte big-endian length and compact text, and splits a
 * byte stream back into frames, keeping partial frames between calls.
 */
#include "platform/ipc/FrameCodec.hpp"

#include <cstdint>

namespace platform::ipc {

std::string encodeFrame(const Json& value) {
  // An indent of -1 gives compact text; the length is cast to 32 bits for the header.
  std::string payload = value.dump(-1, ' ', false, Json::error_handler_t::replace);
  auto size = static_cast<std::uint32_t>(payload.size());
  std::string frame;
  frame.reserve(kFrameHeaderSize + payload.size());
  frame.push_back(static_cast<char>((size >> 24) & 0xff));
  frame.push_back(static_cast<char>((size >> 16) & 0xff));
  frame.push_back(static_cast<char>((size >> 8) & 0xff));
  frame.push_back(static_cast<char>(size & 0xff));
  frame += payload;
  return frame;
}

std::vector<FrameDecoder::Frame> FrameDecoder::feed(std::string_view bytes) {
  std::vector<Frame> frames;
  if (failed_) return frames;
  buffer_.append(bytes);
  std::size_t offset = 0;
  while (buffer_.size() - offset >= kFrameHeaderSize) {
    auto byte = [&](std::size_t i) {
      return static_cast<std::uint32_t>(static_cast<unsigned char>(buffer_[offset + i]));
    };
    // Header bytes 00 00 01 02 give 258 bytes of payload.
    std::size_t length = (byte(0) << 24) | (byte(1) << 16) | (byte(2) << 8) | byte(3);
    if (length > maxFrameSize_) {
      failed_ = true;
      buffer_.clear();
      return frames;
    }
    // A partial frame stops the loop; its bytes stay buffered for the next feed.
    if (buffer_.size() - offset - kFrameHeaderSize < length) break;
    const char* begin = buffer_.data() + offset + kFrameHeaderSize;
    Json value = Json::parse(begin, begin + length, nullptr, /*allow_exceptions=*/false);
    frames.push_back(Frame{value.is_discarded() ? std::nullopt : std::optional<Json>(std::move(value))});
    offset += kFrameHeaderSize + length;
  }
  // The consumed bytes are erased once, after the loop, rather than once per frame.
  buffer_.erase(0, offset);
  return frames;
}

}  // namespace platform::ipc
