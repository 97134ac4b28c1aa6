/*
 * Converts between JSON objects and the Request, Reply and OneWay variant. parseMessage checks the
 * "kind" string and the fields that kind requires, and messageToJson writes the same shapes back
 * out.
 */
#include "platform/ipc/Message.hpp"

namespace platform::ipc {

namespace {
// Returns a pointer into object that stays valid while object lives, or null when the key is
// absent.
const Json* member(const Json& object, const char* name) {
  auto it = object.find(name);
  return it == object.end() ? nullptr : &*it;
}
}  // namespace

std::optional<Message> parseMessage(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  const Json* kind = member(value, "kind");
  if (!kind || !kind->is_string()) return std::nullopt;
  const Json* params = member(value, "params");
  const Json* method = member(value, "method");
  const Json* id = member(value, "id");
  // The id must be a JSON integer, so 7.0 or "7" makes it invalid.
  bool validId = id && id->is_number_integer();
  bool validMethod = method && method->is_string();

  const auto& k = kind->get_ref<const std::string&>();
  if (k == "request") {
    if (!validId || !validMethod) return std::nullopt;
    // Missing params become a null Json. A reply ignores params, and a one-way message ignores id.
    return Request{id->get<std::int64_t>(), method->get<std::string>(), params ? *params : Json()};
  }
  if (k == "reply") {
    if (!validId) return std::nullopt;
    const Json* result = member(value, "result");
    return Reply{id->get<std::int64_t>(), result ? *result : Json()};
  }
  if (k == "message") {
    if (!validMethod) return std::nullopt;
    return OneWay{method->get<std::string>(), params ? *params : Json()};
  }
  return std::nullopt;
}

Json messageToJson(const Message& message) {
  struct Visitor {
    Json operator()(const Request& r) const {
      return {{"kind", "request"}, {"id", r.id}, {"method", r.method}, {"params", r.params}};
    }
    Json operator()(const Reply& r) const {
      return {{"kind", "reply"}, {"id", r.id}, {"result", r.result}};
    }
    Json operator()(const OneWay& m) const {
      return {{"kind", "message"}, {"method", m.method}, {"params", m.params}};
    }
  };
  return std::visit(Visitor{}, message);
}

}  // namespace platform::ipc
