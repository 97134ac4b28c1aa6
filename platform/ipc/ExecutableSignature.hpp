#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Json.hpp"

namespace platform::ipc {

// A certificate in DER; compared by value.
struct Certificate {
  Bytes der;
  bool operator==(const Certificate&) const = default;
};
// Signer first, then the issuer of each, as far as the signature carries them.
using CertificateChain = std::vector<Certificate>;

struct SignatureVerification {
  std::optional<CertificateChain> chain;  // set when the signature verified
  std::string error;
};

// Verifies a detached CMS signature (DER) over `content` and answers the
// signer's chain. Only the signature is checked here, not whom it chains
// to: callers compare the chain with the one they trust.
SignatureVerification verifyDetachedSignature(std::string_view content,
                                              std::string_view signatureDer);

// `<executable>.sig`, the signature file beside an executable.
std::string signaturePathFor(const std::string& executablePath);

}  // namespace platform::ipc
