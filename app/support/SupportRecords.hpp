#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Json.hpp"

namespace kestrova {

// The body of the answer to a support ticket; every field optional.
struct SupportAPIResponseModel {
  std::optional<std::string> result;
  std::optional<std::int64_t> id;
  std::optional<std::string> tid;  // the ticket number
  std::optional<std::string> c;
  static std::vector<std::string> codingKeys() { return {"result", "id", "tid", "c"}; }
};

// The answer to the connection rating's ticket.
struct SubmitTicketAPIResponseModel {
  std::int64_t ticketId = 0;
  static std::vector<std::string> codingKeys() { return {"ticket_id"}; }
};

// The referral answer; both keys required.
struct ReferAFriendResponseModel {
  std::string referralLink;
  std::string referId;
  static std::vector<std::string> codingKeys() { return {"referral_link", "refer_id"}; }
};

void to_json(platform::Json& j, const SupportAPIResponseModel& v);
void from_json(const platform::Json& j, SupportAPIResponseModel& v);
void to_json(platform::Json& j, const SubmitTicketAPIResponseModel& v);
void from_json(const platform::Json& j, SubmitTicketAPIResponseModel& v);
void to_json(platform::Json& j, const ReferAFriendResponseModel& v);
void from_json(const platform::Json& j, ReferAFriendResponseModel& v);

}  // namespace kestrova
