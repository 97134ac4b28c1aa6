#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/account/AccountRecords.hpp"
#include "app/core/VPNProtocol.hpp"
#include "platform/foundation/Json.hpp"
#include "platform/foundation/RawEnum.hpp"

namespace kestrova {

// The location source over the VPN SDK. This header holds the location
// records the whole application shares; the source's behaviour lives with
// the location subsystem.
class VelaDataFetcher {
 public:
  enum class ServerType : int { Country = 0, City = 1, FastestServer = 2, DedicatedIp = 3, Shortcut = 4 };

  struct DataCenter {
    std::int64_t id = 0;
    std::int64_t latency = 0;  // 0: the measurement failed
    std::optional<std::string> ip;
    std::optional<std::string> hostname;
  };

  // A place the user can connect to. Shared and changed in place by the
  // lists (favourite and latency), hence held by shared_ptr. Two records
  // denote the same location when their ids are equal.
  class Server {
   public:
    struct Shortcut {
      enum class Type { Shortcut, Country, Link };
      struct BackgroundColor {
        double red = 0, green = 0, blue = 0;
        bool operator==(const BackgroundColor&) const = default;
      };
      std::optional<std::string> url;
      std::optional<std::string> country;
      std::optional<std::int64_t> id;
      std::optional<std::string> slug;
      std::optional<std::string> availableCountries;
      Type type = Type::Link;
      BackgroundColor color;
      std::optional<bool> consent;

      // The nine background colours of shortcuts.
      static const std::vector<BackgroundColor>& palette();
    };

    static constexpr std::int64_t kLatencyNotMeasured = std::numeric_limits<std::int64_t>::max();

    Server() = default;  // for decoding only
    Server(std::string id, std::string name, ServerType type, std::string code)
        : id(std::move(id)), type(type), code(std::move(code)), name(std::move(name)) {}

    std::string id;
    ServerType type = ServerType::Country;
    std::string host;
    std::string ip;
    std::optional<std::vector<std::shared_ptr<Server>>> servers;  // never stored
    std::optional<std::vector<DedicatedIPHost>> hosts;            // never stored
    std::optional<std::vector<DataCenter>> dataCenters;           // never stored
    std::optional<Shortcut> shortcut;
    std::optional<std::vector<VPNProtocol>> protocols;
    bool isVirtual = false;
    bool isStreaming = false;
    std::string code;
    std::string name;
    std::int64_t latency = kLatencyNotMeasured;
    bool favorite = false;
    bool p2p = false;
    std::int64_t priority = 0;
    bool quantumResistant = false;
  };

  // Per-country attributes from the bundled countries.json.
  struct LocalJsonCountry {
    std::int64_t priority = 0;
    bool p2p = false;
    std::optional<bool> quantumResistant;
    std::optional<bool> isStreaming;
  };
};

// The analytics text of a server type ("SmartConnect" for the fastest server).
std::string analyticsText(VelaDataFetcher::ServerType type);

void to_json(platform::Json& j, const VelaDataFetcher::Server& v);
void from_json(const platform::Json& j, VelaDataFetcher::Server& v);
void to_json(platform::Json& j, const VelaDataFetcher::Server::Shortcut& v);
void from_json(const platform::Json& j, VelaDataFetcher::Server::Shortcut& v);
void to_json(platform::Json& j, const VelaDataFetcher::DataCenter& v);
void from_json(const platform::Json& j, VelaDataFetcher::DataCenter& v);
void from_json(const platform::Json& j, VelaDataFetcher::LocalJsonCountry& v);

// The name of the notification posted with the new recents list.
inline constexpr const char* kRecentsUpdatedNotification = "RecentsUpdated";

}  // namespace kestrova

KESTROVA_RAW_ENUM(kestrova::VelaDataFetcher::Server::Shortcut::Type,
                  {kestrova::VelaDataFetcher::Server::Shortcut::Type::Shortcut, "Shortcut"},
                  {kestrova::VelaDataFetcher::Server::Shortcut::Type::Country, "Country"},
                  {kestrova::VelaDataFetcher::Server::Shortcut::Type::Link, "Link"})
