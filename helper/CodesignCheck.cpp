/*
 * Checks that a calling process is signed with the same certificate chain as this one, using /proc
 * to reach each process's executable. Each step runs through executeSecFunction, which turns a
 * returned reason into a thrown CodesignCheckError, so every failure surfaces as an exception
 * rather than a false result. For a caller, the environment and tracer state are screened first;
 * then the executable is opened, its detached signature verified, and the verified chain compared
 * with the helper's own.
 */
#include "helper/CodesignCheck.hpp"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "helper/HelperLog.hpp"
#include "platform/foundation/AtomicFile.hpp"

namespace kestrova::helper {

using platform::ipc::CertificateChain;
using platform::ipc::Fd;

namespace {

// Reads everything behind fd into out from the start, returning a reason on failure and nullopt at
// end of file. The rewind matters because the descriptor may already have been read; a pipe, which
// cannot seek, is read from where it stands.
std::optional<std::string> readAll(int fd, std::string& out) {
  out.clear();
  char buffer[64 * 1024];
  if (::lseek(fd, 0, SEEK_SET) < 0 && errno != ESPIPE) return std::string("cannot read the executable");
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      // A read interrupted by a signal is retried instead of reported.
      if (errno == EINTR) continue;
      return std::string("cannot read the executable: ") + std::strerror(errno);
    }
    if (n == 0) return std::nullopt;
    out.append(buffer, static_cast<std::size_t>(n));
  }
}

// The loader reads these at start-up and runs code they name inside the
// process, which the executable's signature says nothing about.
constexpr const char* kLoaderVariables[] = {"LD_PRELOAD=", "LD_LIBRARY_PATH=", "LD_AUDIT="};

}  // namespace

// Returns why a process can't be trusted, or nullopt. A missing or unreadable /proc entry also
// yields a reason, so such a process is refused.
std::optional<std::string> untrustedProcessReason(pid_t pid) {
  std::string base = "/proc/" + std::to_string(pid);
  auto environment = platform::readFile(base + "/environ");
  if (!environment) return "no such process or its environment cannot be read";
  std::size_t start = 0;
  while (start < environment->size()) {
    // Entries are NUL-separated; a last entry without a trailing NUL runs to the end of the data.
    std::size_t end = environment->find('\0', start);
    if (end == std::string::npos) end = environment->size();
    std::string_view entry(environment->data() + start, end - start);
    for (const char* variable : kLoaderVariables) {
      // rfind from position 0 matches only at the start, making this a prefix test.
      if (entry.rfind(variable, 0) == 0) {
        // Drops the trailing '=' so the reason names the variable, for example LD_PRELOAD.
        std::string name(variable, std::strlen(variable) - 1);
        return "the caller's environment sets " + name;
      }
    }
    start = end + 1;
  }
  auto status = platform::readFile(base + "/status");
  if (!status) return "no such process or its status cannot be read";
  std::istringstream lines(*status);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("TracerPid:", 0) == 0) {
      // 10 is the length of "TracerPid:"; strtol skips the whitespace before the number, so
      // "TracerPid:\t0" gives 0, and any other value means a tracer is attached.
      long tracer = std::strtol(line.c_str() + 10, nullptr, 10);
      if (tracer != 0) return "the caller is being traced";
    }
  }
  return std::nullopt;
}

void CodesignCheck::executeSecFunction(const std::function<std::optional<std::string>()>& step) {
  helperPrint("@CODESIGN executeSecFunction");
  if (auto failure = step()) throw CodesignCheckError{*failure};
}

namespace {

// Opens the executable of a running process.
std::optional<std::string> copyStaticCode(const Code& code, std::optional<StaticCode>& out) {
  std::string link = "/proc/" + std::to_string(code.pid) + "/exe";
  // The descriptor is opened before the path is resolved, so later reads go to this opened file
  // even if the path changes afterwards.
  Fd fd(::open(link.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return "cannot open the executable of process " + std::to_string(code.pid);
  char path[PATH_MAX];
  // readlink does not NUL-terminate, so one byte is kept free for the terminator.
  ssize_t n = ::readlink(link.c_str(), path, sizeof path - 1);
  if (n <= 0) return "cannot resolve the executable of process " + std::to_string(code.pid);
  path[n] = '\0';
  std::string resolved(path);
  // The kernel appends " (deleted)" to the link target once the file has been unlinked.
  const std::string deleted = " (deleted)";
  if (resolved.size() > deleted.size() &&
      resolved.compare(resolved.size() - deleted.size(), deleted.size(), deleted) == 0) {
    return "the executable of process " + std::to_string(code.pid) + " was removed or replaced";
  }
  // verifiedChain stays empty until isValid succeeds.
  out = StaticCode{code.pid, std::move(fd), std::move(resolved), std::nullopt};
  return std::nullopt;
}

}  // namespace

StaticCode CodesignCheck::secStaticCodeSelf() {
  helperPrint("@CODESIGN secStaticCodeSelf");
  std::optional<Code> code;
  // The helper's own process gets no environment or tracer screening.
  executeSecFunction([&]() -> std::optional<std::string> {
    code = Code{::getpid()};
    return std::nullopt;
  });
  if (!code) throw CodesignCheckError{"SecCode returned empty from SecCodeCopySelf"};
  std::optional<StaticCode> staticCode;
  executeSecFunction([&] { return copyStaticCode(*code, staticCode); });
  if (!staticCode) throw CodesignCheckError{"SecStaticCode returned empty from SecCodeCopyStaticCode"};
  return std::move(*staticCode);
}

StaticCode CodesignCheck::secStaticCode(pid_t pid) {
  helperPrint("@CODESIGN secStaticCode forPID");
  std::optional<Code> code;
  executeSecFunction([&]() -> std::optional<std::string> {
    // Zero and negative ids are refused before /proc is touched.
    if (pid <= 0) return "invalid process id " + std::to_string(pid);
    if (auto reason = untrustedProcessReason(pid)) return reason;
    code = Code{pid};
    return std::nullopt;
  });
  if (!code) throw CodesignCheckError{"SecCode returned empty from SecCodeCopyGuestWithAttributes"};
  std::optional<StaticCode> staticCode;
  executeSecFunction([&] { return copyStaticCode(*code, staticCode); });
  if (!staticCode) throw CodesignCheckError{"SecStaticCode returned empty from SecCodeCopyStaticCode"};
  return std::move(*staticCode);
}

CertificateChain CodesignCheck::codeSigningCertificates(StaticCode& code) {
  helperPrint("@CODESIGN codeSigningCertificates(forStaticCode ");
  return secCodeInfo(code).certificates;
}

SigningInformation CodesignCheck::secCodeInfo(StaticCode& code) {
  helperPrint("@CODESIGN secCodeInfo(forStaticCode ");
  helperPrint("@CODESIGN isValid secStaticCode");
  // isValid throws on any failure, so once it returns verifiedChain is set and info gets filled.
  isValid(code);
  std::optional<SigningInformation> info;
  executeSecFunction([&]() -> std::optional<std::string> {
    if (code.verifiedChain) info = SigningInformation{*code.verifiedChain};
    return std::nullopt;
  });
  if (!info) throw CodesignCheckError{"CFDictionary returned empty from SecCodeCopySigningInformation"};
  return std::move(*info);
}

void CodesignCheck::isValid(StaticCode& code) {
  executeSecFunction([&]() -> std::optional<std::string> {
    // The signature is a separate file found from the resolved path, while the signed bytes come
    // from the open descriptor.
    auto signature = platform::readFile(platform::ipc::signaturePathFor(code.path));
    if (!signature) return "code object is not signed at all: " + code.path;
    std::string content;
    if (auto failure = readAll(code.executable.get(), content)) return failure;
    auto verification = platform::ipc::verifyDetachedSignature(content, *signature);
    if (!verification.chain) return "invalid signature of " + code.path + ": " + verification.error;
    code.verifiedChain = std::move(verification.chain);
    return std::nullopt;
  });
}

// The helper's own code is checked first; any failure on either side throws, so false means only
// that the two verified chains differ.
bool CodesignCheck::certificatesMatch(pid_t pid) {
  StaticCode own = secStaticCodeSelf();
  CertificateChain ownList = codeSigningCertificates(own);
  StaticCode caller = secStaticCode(pid);
  CertificateChain callerList = codeSigningCertificates(caller);
  return ownList == callerList;
}

}  // namespace kestrova::helper
