#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/store/FetchRequest.hpp"
#include "platform/store/ManagedObject.hpp"
#include "platform/store/ManagedObjectContext.hpp"

namespace kestrova {

// A stored, presentable error: what the user is told when a connection
// fails and which action the screen offers. A handle on one "AppError" row
// of the object store; the row belongs to its context.
class AppError {
 public:
  static constexpr const char* kEntityName = "AppError";
  static constexpr const char* kDomain = "vela";
  // The catch-all row; its message holds one integer placeholder.
  static constexpr std::int64_t kCatchAllCode = -99999;
  // The code of a failure that carries no error.
  static constexpr std::int64_t kUnknownCode = 99999;
  static constexpr std::int64_t kWireGuardKillSwitchCode = 997;

  enum class AppErrorAction { Expired, Support, ShowProtocolScreen, ShowLocationScreen, Logout, ShowAdvanceScreen };
  static std::string rawValue(AppErrorAction action);
  // Exact match against the six raw values; nothing for any other text.
  static std::optional<AppErrorAction> actionFromRawValue(std::string_view text);

  explicit AppError(platform::store::ManagedObjectPtr object) : object_(std::move(object)) {}

  std::optional<std::string> id() const { return text("id"); }
  std::optional<std::string> domain() const { return text("domain"); }
  std::int64_t code() const;
  std::optional<std::string> title() const { return text("title"); }
  // The catch-all row's message comes back filled in with the code asked for.
  std::optional<std::string> message() const;
  std::optional<std::string> url() const { return text("url"); }
  std::optional<std::string> action() const { return text("action"); }
  std::optional<std::string> primaryCta() const { return text("primaryCta"); }
  std::optional<std::string> secondaryCta() const { return text("secondaryCta"); }
  // The action when it is one of the six; screens know some other words too.
  std::optional<AppErrorAction> appErrorAction() const;

  const platform::store::ManagedObjectPtr& object() const { return object_; }

  static platform::store::FetchRequest fetchRequest() { return platform::store::FetchRequest(kEntityName); }

  // New rows inserted into the context (the shared main context by default).
  static AppError makeCannotConnect(std::int64_t code,
                                    std::shared_ptr<platform::store::ManagedObjectContext> context = nullptr);
  static AppError makeWireGuardKillSwitchError(
      std::shared_ptr<platform::store::ManagedObjectContext> context = nullptr);
  // The error to show for a failure code: the row of that code, else the
  // catch-all row, else a new "Cannot Connect" error. Never nothing.
  static AppError fetchError(std::optional<std::int64_t> code,
                             std::shared_ptr<platform::store::ManagedObjectContext> context = nullptr);

  // Fills the catch-all message: the first integer placeholder (%d, %i, %ld,
  // %lld, %qd, …) becomes the code and "%%" a percent sign; everything else
  // stays as written, so a stored text can never act as a format string.
  static std::string formatCatchAllMessage(const std::string& format, std::int64_t code);

 private:
  std::optional<std::string> text(std::string_view key) const;

  platform::store::ManagedObjectPtr object_;
  std::optional<std::string> formattedMessage_;
};

}  // namespace kestrova
