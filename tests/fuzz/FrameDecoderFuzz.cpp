// libFuzzer target: arbitrary bytes through the frame decoder, the message
// parser and the helper's command-list decoder, fed in pieces of sizes the
// input itself chooses. Nothing may crash, hang or leak.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/ipc/FrameCodec.hpp"
#include "platform/ipc/HelperProtocol.hpp"
#include "platform/ipc/Message.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte picks the piece size; a small cap reaches the oversize path.
  std::size_t piece = 1 + data[0] % 64;
  platform::ipc::FrameDecoder decoder(data[0] & 0x80 ? 256 : platform::ipc::kDefaultMaxFrameSize);
  std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
  for (std::size_t offset = 0; offset < input.size(); offset += piece) {
    for (auto& frame : decoder.feed(input.substr(offset, piece))) {
      if (!frame.value) continue;
      auto message = platform::ipc::parseMessage(*frame.value);
      if (!message) continue;
      auto json = platform::ipc::messageToJson(*message);
      (void)platform::ipc::encodeFrame(json);
      if (auto* request = std::get_if<platform::ipc::Request>(&*message)) {
        (void)platform::ipc::decodeHelperArguments(request->params);
      }
    }
    if (decoder.failed()) break;
  }
  return 0;
}
