/*
 * These tests check how Server, Shortcut and VPNAccount records convert to and from JSON, and how
 * VPNProtocol, connection state and screen values map to names and raw numbers. Decoding goes
 * through platform::decodeJson. It returns an empty result when a required key is missing or a
 * value has the wrong JSON type, and optional keys fall back to defaults.
 */
#include <gtest/gtest.h>

#include <set>

#include "app/account/UserAuthentication.hpp"
#include "app/core/VPNProtocol.hpp"
#include "app/locations/VelaDataFetcher.hpp"
#include "app/vpn/Vela.hpp"

using namespace kestrova;
using platform::Json;
using Server = VelaDataFetcher::Server;

// A DedicatedIp server encodes its type as 3. An unmeasured latency is written as the largest
// int64 and decodes back to kLatencyNotMeasured. The servers and dataCenters lists are not stored,
// so they decode empty even though the source set them. Protocols are kept.
TEST(ServerRecord, RoundTripsTheStoredFieldsAndDropsTheNestedLists) {
  Server s("123", "Warsaw", VelaDataFetcher::ServerType::DedicatedIp, "PL");
  s.servers = std::vector<std::shared_ptr<Server>>{};
  s.dataCenters = std::vector<VelaDataFetcher::DataCenter>{{1, 20, "1.1.1.1", std::nullopt}};
  s.protocols = std::vector<VPNProtocol>{VPNProtocol::WireGuard};
  Json j = s;
  EXPECT_EQ(j["type"], 3);
  EXPECT_EQ(j["latency"], std::numeric_limits<std::int64_t>::max());
  EXPECT_FALSE(j.contains("dataCenters"));
  EXPECT_FALSE(j.contains("shortcut"));
  auto back = platform::decodeJson<Server>(j);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->latency, Server::kLatencyNotMeasured);
  EXPECT_EQ(back->protocols, s.protocols);
  EXPECT_FALSE(back->servers);
  EXPECT_FALSE(back->dataCenters);
}

// Removing any of the four optional keys still decodes, for example priority becomes 0 and
// isStreaming false. Removing any one of the nine required keys fails the whole record.
TEST(ServerRecord, OptionalKeysDefaultAndRequiredKeysFailTheRecord) {
  Json full = Server("PL", "Poland", VelaDataFetcher::ServerType::Country, "PL");
  Json minimal = full;
  for (auto key : {"priority", "quantumResistant", "is_virtual", "is_streaming"}) minimal.erase(key);
  auto decoded = platform::decodeJson<Server>(minimal);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->priority, 0);
  EXPECT_FALSE(decoded->isStreaming);
  for (auto key : {"id", "ip", "host", "type", "code", "name", "latency", "favorite", "p2p"}) {
    Json missing = full;
    missing.erase(key);
    EXPECT_FALSE(platform::decodeJson<Server>(missing)) << key;
  }
  // A value of the wrong JSON type fails the record; whole numbers stay whole.
  const std::vector<std::pair<const char*, Json>> wrongTypes = {
      {"name", 5},           {"latency", true},     {"latency", 1.5},       {"latency", "12"},
      {"type", true},        {"type", 2.5},         {"type", 5},            {"priority", false},
      {"priority", 0.5},     {"favorite", 1},       {"protocols", {true}},  {"protocols", {1.5}},
  };
  // Every listed replacement must fail decoding. These include type 5, which is a whole number of
  // the right JSON type but outside the type cases, and 1.5 for latency.
  for (auto& [key, value] : wrongTypes) {
    Json wrong = full;
    wrong[key] = value;
    EXPECT_FALSE(platform::decodeJson<Server>(wrong)) << key << " = " << value.dump();
  }
  // A float with no fractional part is accepted as an integer, so 42.0 decodes to latency 42. 1.5
  // was rejected above.
  Json wholeFloat = full;
  wholeFloat["latency"] = 42.0;
  auto fromFloat = platform::decodeJson<Server>(wholeFloat);
  ASSERT_TRUE(fromFloat);
  EXPECT_EQ(fromFloat->latency, 42);
}

// An empty object decodes as a Link shortcut with a colour from the nine-entry palette. An unknown
// type string fails, and so does a colour given as an object.
TEST(ServerRecord, ShortcutWithoutTypeIsALinkAndGetsAPaletteColour) {
  auto shortcut = platform::decodeJson<Server::Shortcut>(Json::object());
  ASSERT_TRUE(shortcut);
  EXPECT_EQ(shortcut->type, Server::Shortcut::Type::Link);
  const auto& palette = Server::Shortcut::palette();
  EXPECT_EQ(palette.size(), 9u);
  EXPECT_NE(std::find(palette.begin(), palette.end(), shortcut->color), palette.end());
  EXPECT_FALSE(platform::decodeJson<Server::Shortcut>(Json{{"type", "Other"}}));
  EXPECT_FALSE(platform::decodeJson<Server::Shortcut>(Json{{"color", {{"red", 1}}}}));
}

// VPNAccount uses the service's key names, such as "vpnusername" and "expiry". The last aggregate
// field, set to true here, is never written and decodes as false. expiryReason is required even
// when it holds an empty string.
TEST(VPNAccountRecord, UsesTheServiceKeysAndNeverStoresTheSelection) {
  UserAuthentication::VPNAccount account{"alice", "active", "monthly", "card", "2030-01-01", "", true};
  Json j = account;
  EXPECT_EQ(j["vpnusername"], "alice");
  EXPECT_EQ(j["expiry"], "2030-01-01");
  EXPECT_FALSE(j.contains("isSelected"));
  auto back = platform::decodeJson<UserAuthentication::VPNAccount>(j);
  ASSERT_TRUE(back);
  EXPECT_FALSE(back->isSelected);
  j.erase("expiryReason");
  EXPECT_FALSE(platform::decodeJson<UserAuthentication::VPNAccount>(j));
}

// For every protocol, both its display name and its SDK name map back to it; the SDK name of IKEv2
// is "IKEV". "ikev2" is not a recognised display name, and raw 5 is no protocol.
TEST(VPNProtocolNames, DisplayAndSdkNamesMapBothWays) {
  for (auto p : kAllVPNProtocols) {
    EXPECT_EQ(vpnProtocolNamed(displayName(p)), p);
    EXPECT_EQ(vpnProtocolFromSDKProtocol(sdkName(p)), p);
  }
  EXPECT_EQ(sdkName(VPNProtocol::IKEv2), "IKEV");
  EXPECT_EQ(vpnProtocolNamed("ikev2"), std::nullopt);
  EXPECT_EQ(vpnProtocolFromRaw(5), std::nullopt);
}

// 6 is the last raw value that maps to a connection state, and 7 gives none. The screen's raw
// value is its case name.
TEST(ConnectionState, RawValuesZeroToSixOnly) {
  EXPECT_EQ(velaConnectionStateFromRaw(6), VelaConnectionState::UnableToBrowse);
  EXPECT_EQ(velaConnectionStateFromRaw(7), std::nullopt);
  EXPECT_EQ(platform::rawValue(Vela::SelectedInterfaceScreen::ConnectionProtocol), "ConnectionProtocol");
}
