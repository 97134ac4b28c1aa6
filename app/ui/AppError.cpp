/*
 * Application errors backed by stored objects of the error entity. fetchError looks up the row for
 * a code in this domain and falls back to the catch-all row. When neither is stored, it builds a
 * "Cannot Connect" object instead. Actions travel as text through the kActions table. A catch-all
 * row's message is a printf-like format, and only the returned value gets the actual code filled
 * in.
 */
#include "app/ui/AppError.hpp"

#include <array>

#include "app/core/CoreDataService.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/Localizer.hpp"

namespace kestrova {
namespace {

using platform::store::ManagedObjectContext;
using platform::store::Predicate;

constexpr std::array<std::pair<AppError::AppErrorAction, const char*>, 6> kActions{{
    {AppError::AppErrorAction::Expired, "expired"},
    {AppError::AppErrorAction::Support, "support"},
    {AppError::AppErrorAction::ShowProtocolScreen, "show-protocols-screen"},
    {AppError::AppErrorAction::ShowLocationScreen, "show-locations-screen"},
    {AppError::AppErrorAction::Logout, "logout"},
    {AppError::AppErrorAction::ShowAdvanceScreen, "show-advance-screen"},
}};

// A null context means the main context of the shared store.
std::shared_ptr<ManagedObjectContext> orShared(std::shared_ptr<ManagedObjectContext> context) {
  return context ? std::move(context) : CoreDataService::shared().managedObjectContext();
}

std::string helpCentreHome() {
  const std::string host = platform::Bundle::main().serviceHost("help");
  return host.empty() ? std::string() : "https://" + host + "/";
}

}  // namespace

std::string AppError::rawValue(AppErrorAction action) {
  for (const auto& [a, raw] : kActions) {
    if (a == action) return raw;
  }
  // Any action missing from the table gives empty text.
  return {};
}

std::optional<AppError::AppErrorAction> AppError::actionFromRawValue(std::string_view text) {
  for (const auto& [a, raw] : kActions) {
    if (text == raw) return a;
  }
  return std::nullopt;
}

std::optional<std::string> AppError::text(std::string_view key) const {
  // Without a backing object, every text is absent and code() is 0.
  return object_ ? object_->stringValue(key) : std::nullopt;
}

std::int64_t AppError::code() const {
  return object_ ? object_->int64Value("code").value_or(0) : 0;
}

std::optional<std::string> AppError::message() const {
  // A formatted catch-all message takes precedence over the row's own text.
  if (formattedMessage_) return formattedMessage_;
  return text("message");
}

std::optional<AppError::AppErrorAction> AppError::appErrorAction() const {
  auto raw = action();
  return raw ? actionFromRawValue(*raw) : std::nullopt;
}

AppError AppError::makeCannotConnect(std::int64_t code, std::shared_ptr<ManagedObjectContext> context) {
  auto object = orShared(std::move(context))->insertNewObject(kEntityName);
  object->setValue("code", code);
  object->setValue("title", "Cannot Connect");
  object->setValue("message",
                   "Unable to connect to the desired server location. Please try again later. (Error Code " +
                       std::to_string(code) + ")");
  object->setValue("secondaryCta", "");
  object->setValue("domain", kDomain);
  object->setValue("url", helpCentreHome());
  return AppError(object);
}

AppError AppError::makeWireGuardKillSwitchError(std::shared_ptr<ManagedObjectContext> context) {
  auto object = orShared(std::move(context))->insertNewObject(kEntityName);
  object->setValue("code", kWireGuardKillSwitchCode);
  object->setValue("title", platform::localized("wireguard.error.iks.enabled.title"));
  object->setValue("message", platform::localized("wireguard.error.iks.enabled.message"));
  object->setValue("action", rawValue(AppErrorAction::ShowAdvanceScreen));
  object->setValue("domain", kDomain);
  return AppError(object);
}

AppError AppError::fetchError(std::optional<std::int64_t> code, std::shared_ptr<ManagedObjectContext> context) {
  context = orShared(std::move(context));
  // A missing code is reported as kUnknownCode.
  if (!code) return makeCannotConnect(kUnknownCode, context);

  auto request = fetchRequest();
  // Matches rows of this domain whose code is either the requested one or the catch-all.
  request.predicate = Predicate::equal("domain", kDomain) &&
                      (Predicate::equal("code", *code) || Predicate::equal("code", kCatchAllCode));
  request.sortDescriptors = {{"code", true}};
  auto rows = context->fetch(request);
  // When nothing is stored, a new Cannot Connect object carries the requested code.
  if (!rows || rows->empty()) return makeCannotConnect(*code, context);

  // Rows are sorted by ascending code, so when both the exact row and the catch-all row exist, the
  // one with the larger code is taken.
  AppError error(rows->back());
  if (error.code() == kCatchAllCode) {
    // The row keeps its format for the next code; only this answer is filled in.
    error.formattedMessage_ = formatCatchAllMessage(error.text("message").value_or(""), *code);
  }
  return error;
}

std::string AppError::formatCatchAllMessage(const std::string& format, std::int64_t code) {
  std::string out;
  out.reserve(format.size() + 8);
  bool substituted = false;
  for (std::size_t i = 0; i < format.size(); ++i) {
    // A character other than '%', or a lone '%' at the end, is copied as it stands.
    if (format[i] != '%' || i + 1 >= format.size()) {
      out += format[i];
      continue;
    }
    if (format[i + 1] == '%') {
      out += '%';
      ++i;
      continue;
    }
    // Length modifiers of an integer conversion, then d or i.
    std::size_t j = i + 1;
    while (j < format.size() && (format[j] == 'l' || format[j] == 'q' || format[j] == 'h' ||
                                 format[j] == 'z' || format[j] == 'j' || format[j] == 't')) {
      ++j;
    }
    // Only the first integer conversion is replaced. With code 42, "Error %ld (%d)" becomes "Error
    // 42 (%d)", and "%%" becomes "%".
    if (!substituted && j < format.size() && (format[j] == 'd' || format[j] == 'i')) {
      out += std::to_string(code);
      substituted = true;
      i = j;
      continue;
    }
    // Only the '%' is emitted here; the rest, such as the "s" of "%s", is copied on later
    // iterations, so "%s" stays as it is.
    out += format[i];  // any other sequence is plain text
  }
  return out;
}

}  // namespace kestrova
