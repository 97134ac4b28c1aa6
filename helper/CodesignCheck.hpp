#pragma once

#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>

#include "platform/foundation/Json.hpp"
#include "platform/ipc/ExecutableSignature.hpp"
#include "platform/ipc/UnixSocket.hpp"

namespace kestrova::helper {

// The one error of the admission check; its text is the reason.
struct CodesignCheckError {
  std::string message;
};

// A running process (the helper itself or a caller).
struct Code {
  pid_t pid = 0;
};

// The executable a process runs: opened through /proc/<pid>/exe, so it is
// the file the process really runs even if its path was replaced since.
struct StaticCode {
  pid_t pid = 0;
  platform::ipc::Fd executable;
  std::string path;
  std::optional<platform::ipc::CertificateChain> verifiedChain;
};

// What the signature says about a static code that verified.
struct SigningInformation {
  platform::ipc::CertificateChain certificates;
};

// Admission of a caller: its executable must verify against its detached
// signature and carry exactly the helper's own certificate chain. Every
// routine throws CodesignCheckError; the helper catches it and refuses.
class CodesignCheck {
 public:
  static bool certificatesMatch(pid_t pid);
  static StaticCode secStaticCodeSelf();
  static StaticCode secStaticCode(pid_t pid);
  static platform::ipc::CertificateChain codeSigningCertificates(StaticCode& code);
  static SigningInformation secCodeInfo(StaticCode& code);
  static void isValid(StaticCode& code);
  // Runs one step; a text from it is the failure.
  static void executeSecFunction(const std::function<std::optional<std::string>()>& step);
};

// Why a caller's process may not be trusted whatever its executable: code
// injected through the loader's environment, or a tracer. Nothing when fine.
std::optional<std::string> untrustedProcessReason(pid_t pid);

}  // namespace kestrova::helper
