#pragma once

#include <stdexcept>
#include <string>
#include <utility>
#include <variant>

namespace platform::store {

inline constexpr const char* kStoreErrorDomain = "StoreError";

enum class StoreErrorCode : long {
  CannotOpen = 1,      // the file could not be opened or is not a database
  Migration = 2,       // the file's tables cannot be brought to the model
  NoStore = 3,         // the coordinator has no store
  Validation = 4,      // a required attribute has no value
  Save = 5,            // the database refused the changes
  Fetch = 6,           // the database could not answer a fetch
  InvalidModel = 7,    // a model definition is malformed
  InvalidRequest = 8,  // a fetch names an unknown entity or attribute, or mixes types
};

// An error object, never thrown: domain, code and a message for people.
struct StoreError {
  std::string domain = kStoreErrorDomain;
  long code = 0;
  std::string message;

  static StoreError make(StoreErrorCode code, std::string message) {
    return StoreError{kStoreErrorDomain, static_cast<long>(code), std::move(message)};
  }
  bool is(StoreErrorCode c) const { return domain == kStoreErrorDomain && code == static_cast<long>(c); }
  // "message (StoreError error 5)", the form written to the log.
  std::string description() const {
    return message + " (" + domain + " error " + std::to_string(code) + ")";
  }
};

// A value or the error that prevented it.
template <typename T>
class Result {
 public:
  Result(T value) : storage_(std::move(value)) {}
  Result(StoreError error) : storage_(std::move(error)) {}

  bool ok() const { return storage_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() { return std::get<0>(storage_); }
  const T& value() const { return std::get<0>(storage_); }
  T& operator*() { return value(); }
  const T& operator*() const { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  const StoreError& error() const { return std::get<1>(storage_); }

 private:
  std::variant<T, StoreError> storage_;
};

// Thrown for programming mistakes only: an attribute or entity name that the
// model does not have, or a value of the wrong type for an attribute.
class UsageError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

}  // namespace platform::store
