/*
 * JSON coding for the support, ticket and referral answers. Decoding checks JSON types itself and
 * throws type error 302 naming the offending key, instead of converting. Optional keys accept
 * either a missing key or null.
 */
#include "app/support/SupportRecords.hpp"

namespace kestrova {

using platform::Json;

namespace {

[[noreturn]] void wrongType(const Json& j, const char* key) {
  throw Json::type_error::create(302, std::string("\"") + key + "\" has the wrong type", &j);
}

void optionalText(const Json& j, const char* key, std::optional<std::string>& out) {
  // Reset first, so a missing or null key leaves nothing behind from an earlier decode.
  out.reset();
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return;
  if (!it->is_string()) wrongType(j, key);
  out = it->get<std::string>();
}

void requiredText(const Json& j, const char* key, std::string& out) {
  const Json& value = j.at(key);
  if (!value.is_string()) wrongType(j, key);
  out = value.get<std::string>();
}

}  // namespace

void to_json(Json& j, const SupportAPIResponseModel& v) {
  j = Json::object();
  if (v.result) j["result"] = *v.result;
  if (v.id) j["id"] = *v.id;
  if (v.tid) j["tid"] = *v.tid;
  if (v.c) j["c"] = *v.c;
}

void from_json(const Json& j, SupportAPIResponseModel& v) {
  // A body that is not an object, for example an array, fails with "body" as the key name.
  if (!j.is_object()) wrongType(j, "body");
  optionalText(j, "result", v.result);
  v.id.reset();
  if (auto it = j.find("id"); it != j.end() && !it->is_null()) {
    // id must be a JSON integer. 3.5 or "12" throws.
    if (!it->is_number_integer()) wrongType(j, "id");
    v.id = it->get<std::int64_t>();
  }
  optionalText(j, "tid", v.tid);
  optionalText(j, "c", v.c);
}

void to_json(Json& j, const SubmitTicketAPIResponseModel& v) { j = Json{{"ticket_id", v.ticketId}}; }

void from_json(const Json& j, SubmitTicketAPIResponseModel& v) {
  const Json& value = j.at("ticket_id");
  // ticket_id is required and must be a JSON integer.
  if (!value.is_number_integer()) wrongType(j, "ticket_id");
  v.ticketId = value.get<std::int64_t>();
}

void to_json(Json& j, const ReferAFriendResponseModel& v) {
  j = Json{{"referral_link", v.referralLink}, {"refer_id", v.referId}};
}

void from_json(const Json& j, ReferAFriendResponseModel& v) {
  requiredText(j, "referral_link", v.referralLink);
  requiredText(j, "refer_id", v.referId);
}

}  // namespace kestrova
