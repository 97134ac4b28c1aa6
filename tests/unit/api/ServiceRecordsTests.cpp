/*
 * Checks that several service response records decode from the standard header-and-body envelope.
 * decodeBody wraps the given body under a 200 header, builds a data response with HTTP status 200
 * and decodes it for the gateway host. Each case therefore varies only the body and whether the
 * record accepts it.
 */
#include <gtest/gtest.h>

#include "app/api/ResponseDecoding.hpp"
#include "app/mainwindow/ConnectionRecords.hpp"
#include "app/support/SupportRecords.hpp"

namespace kestrova {
namespace {

using platform::Json;

template <typename T>
Result<T> decodeBody(const Json& body) {
  platform::net::DataResponse response;
  std::string text = Json{{"header", {{"response_code", 200}, {"message", "OK"}}}, {"body", body}}.dump();
  response.data.assign(text.begin(), text.end());
  response.response = platform::net::Response{200, {}, ""};
  return decodeResponse<T>(Host::DialerGateway, response);
}

TEST(ServiceRecords, DecodeTheirAnswers) {
  auto ports = decodeBody<PortForwardingResponseModel>(
      {{"open_all_ports", false}, {"block_all_ports", false}, {"block_all_ports_except", true},
       {"ports", "80,443"}, {"status", "expired"}, {"expiry_date", "2030-01-01"}});
  ASSERT_TRUE(ports.isSuccess());
  EXPECT_EQ(ports.value().enabledPorts, "80,443");
  EXPECT_EQ(ports.value().status, PortForwardingResponseModel::Status::Expired);
  // A string where a bool is expected makes the whole decode fail.
  EXPECT_FALSE(decodeBody<PortForwardingResponseModel>({{"open_all_ports", "yes"}}).isSuccess());

  auto ticket = decodeBody<SupportAPIResponseModel>({{"tid", "T-9"}, {"id", 9}});
  ASSERT_TRUE(ticket.isSuccess());
  EXPECT_EQ(ticket.value().tid, "T-9");
  EXPECT_TRUE(decodeBody<SupportAPIResponseModel>(Json::object()).isSuccess()) << "all fields optional";
  // Optional fields still fail on the wrong type: a string id is rejected.
  EXPECT_FALSE(decodeBody<SupportAPIResponseModel>({{"id", "9"}}).isSuccess());

  EXPECT_EQ(decodeBody<SubmitTicketAPIResponseModel>({{"ticket_id", 12}}).value().ticketId, 12);
  auto referral = decodeBody<ReferAFriendResponseModel>({{"referral_link", "https://r"}});
  ASSERT_FALSE(referral.isSuccess()) << "both keys required";
  EXPECT_NE(referral.error().code, -1) << "a present key makes it a decoding failure, not an empty body";

  // Devices are read from setup_devices, and each title ends up in name.
  auto devices = decodeBody<SetupDevicesModel::Devices>(
      {{"setup_devices", {{{"url", "u"}, {"title", "Mac"}, {"dark_x2", "ZA=="}, {"light_x2", "bA=="}}}}});
  ASSERT_TRUE(devices.isSuccess());
  EXPECT_EQ(devices.value().devices.at(0).name, "Mac");
}

}  // namespace
}  // namespace kestrova
