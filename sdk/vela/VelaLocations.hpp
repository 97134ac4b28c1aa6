#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Json.hpp"

// The VPN SDK's location records, with the SDK's own JSON form (the form the
// application caches its country list in).
namespace vela {

struct VelaDatacenters {
  std::int64_t dataCenterId = 0;
  std::optional<std::string> ip;
  std::int64_t latency = 0;
  std::optional<std::string> hostname;
};

struct VelaProtocol {
  std::string protocol;  // "IPSEC", "IKEV", "TCP", "UDP" or "WireGuard"
  std::optional<std::string> name;
};

struct VelaCity {
  std::int64_t cityId = 0;
  std::optional<std::string> name;
  std::optional<std::string> country;
  std::int64_t latency = 0;
  std::optional<std::vector<VelaDatacenters>> data_centers;
};

struct VelaCountry {
  std::optional<std::string> country;  // ISO code
  std::optional<std::string> name;
  std::int64_t latency = 0;  // 0: not measured
  bool isVirtual = false;
  std::optional<std::vector<VelaCity>> cities;
  std::optional<std::vector<VelaDatacenters>> dataCenters;
  std::optional<std::vector<VelaProtocol>> protocols;
};

void to_json(platform::Json& j, const VelaDatacenters& v);
void from_json(const platform::Json& j, VelaDatacenters& v);
void to_json(platform::Json& j, const VelaProtocol& v);
void from_json(const platform::Json& j, VelaProtocol& v);
void to_json(platform::Json& j, const VelaCity& v);
void from_json(const platform::Json& j, VelaCity& v);
void to_json(platform::Json& j, const VelaCountry& v);
void from_json(const platform::Json& j, VelaCountry& v);

}  // namespace vela
