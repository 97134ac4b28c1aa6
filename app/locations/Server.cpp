/*
 * JSON coding for the shared location records: Server, its optional Shortcut, DataCenter and the
 * countries.json entry. The Server encoder nests a shortcut through the Shortcut encoder and
 * writes protocols as their enum integers. The decoder rejects server types and protocols outside
 * their ranges and gives missing optional flags their defaults. It also clears the lists of
 * cities, hosts and data centres, which are never stored. A shortcut decoded without a colour gets
 * a random one from the nine-entry palette. analyticsText turns a server type into the label sent
 * to analytics.
 */
#include "app/locations/VelaDataFetcher.hpp"

#include "platform/crypto/Crypto.hpp"

namespace kestrova {

using platform::Json;
using platform::optionalField;
using platform::requireField;
using Server = VelaDataFetcher::Server;
using Shortcut = VelaDataFetcher::Server::Shortcut;

const std::vector<Shortcut::BackgroundColor>& Shortcut::palette() {
  // Built once, on the first call, by the immediately invoked lambda. Components are given as
  // 0–255 integers and divided by 255 into 0..1, so 255 becomes 1.0 and 9 becomes about 0.035.
  static const std::vector<BackgroundColor> colors = [] {
    const int components[9][3] = {{9, 69, 49},    {16, 120, 150}, {130, 147, 86}, {60, 100, 120}, {67, 171, 201},
                                  {181, 198, 137}, {188, 161, 54}, {194, 87, 26},  {154, 38, 23}};
    std::vector<BackgroundColor> out;
    for (auto& c : components) out.push_back({c[0] / 255.0, c[1] / 255.0, c[2] / 255.0});
    return out;
  }();
  return colors;
}

std::string analyticsText(VelaDataFetcher::ServerType type) {
  switch (type) {
    case VelaDataFetcher::ServerType::Country: return "Country";
    case VelaDataFetcher::ServerType::City: return "City";
    case VelaDataFetcher::ServerType::FastestServer: return "SmartConnect";
    case VelaDataFetcher::ServerType::DedicatedIp: return "DedicatedIp";
    case VelaDataFetcher::ServerType::Shortcut: return "Shortcut";
  }
  // Reached only when type holds a value outside the listed cases, which then gives empty text.
  return {};
}

void to_json(Json& j, const Server& v) {
  j = Json::object();
  j["id"] = v.id;
  j["type"] = static_cast<int>(v.type);
  j["host"] = v.host;
  j["code"] = v.code;
  j["name"] = v.name;
  j["latency"] = v.latency;
  j["favorite"] = v.favorite;
  j["p2p"] = v.p2p;
  j["priority"] = v.priority;
  j["ip"] = v.ip;
  j["quantumResistant"] = v.quantumResistant;
  j["is_virtual"] = v.isVirtual;
  j["is_streaming"] = v.isStreaming;
  // An absent shortcut or protocol list leaves its key out entirely instead of writing null.
  if (v.shortcut) j["shortcut"] = *v.shortcut;
  if (v.protocols) {
    Json list = Json::array();
    for (auto p : *v.protocols) list.push_back(static_cast<int>(p));
    j["protocols"] = list;
  }
}

void from_json(const Json& j, Server& v) {
  requireField(j, "id", v.id);
  requireField(j, "ip", v.ip);
  requireField(j, "host", v.host);
  int type = 0;
  requireField(j, "type", type);
  // Server types are 0 to 4. Any other integer, for example 7, fails the whole decode instead of
  // producing an enum value with no case.
  if (type < 0 || type > 4) throw Json::other_error::create(501, "unknown server type", &j);
  v.type = static_cast<VelaDataFetcher::ServerType>(type);
  requireField(j, "code", v.code);
  requireField(j, "name", v.name);
  requireField(j, "latency", v.latency);
  requireField(j, "favorite", v.favorite);
  requireField(j, "p2p", v.p2p);
  std::optional<std::int64_t> priority;
  optionalField(j, "priority", priority);
  // A missing priority decodes as 0, and missing quantumResistant, is_virtual or is_streaming
  // decode as false.
  v.priority = priority.value_or(0);
  std::optional<bool> flag;
  optionalField(j, "quantumResistant", flag);
  v.quantumResistant = flag.value_or(false);
  optionalField(j, "is_virtual", flag);
  v.isVirtual = flag.value_or(false);
  optionalField(j, "is_streaming", flag);
  v.isStreaming = flag.value_or(false);
  optionalField(j, "shortcut", v.shortcut);
  // Cleared first so that a reused record keeps no earlier protocol list when the key is missing
  // or null.
  v.protocols.reset();
  if (auto it = j.find("protocols"); it != j.end() && !it->is_null()) {
    std::vector<VPNProtocol> list;
    for (auto& raw : *it) {
      // Each entry must be an integer that names a protocol. A value such as 9 throws for the
      // whole record.
      platform::checkFieldType<long long>(raw);
      auto p = vpnProtocolFromRaw(raw.get<long long>());
      if (!p) throw Json::other_error::create(501, "unknown protocol", &j);
      list.push_back(*p);
    }
    v.protocols = std::move(list);
  }
  // Lists of cities, hosts and data centres are never stored.
  v.servers.reset();
  v.hosts.reset();
  v.dataCenters.reset();
}

void to_json(Json& j, const Shortcut& v) {
  j = Json::object();
  if (v.url) j["url"] = *v.url;
  if (v.country) j["country"] = *v.country;
  if (v.id) j["id"] = *v.id;
  if (v.slug) j["slug"] = *v.slug;
  if (v.availableCountries) j["availableCountries"] = *v.availableCountries;
  j["type"] = v.type;
  if (v.consent) j["consent"] = *v.consent;
  j["color"] = Json{{"red", v.color.red}, {"green", v.color.green}, {"blue", v.color.blue}};
}

void from_json(const Json& j, Shortcut& v) {
  optionalField(j, "url", v.url);
  optionalField(j, "country", v.country);
  optionalField(j, "id", v.id);
  optionalField(j, "slug", v.slug);
  optionalField(j, "availableCountries", v.availableCountries);
  std::optional<Shortcut::Type> type;
  optionalField(j, "type", type);
  // A missing type means Link, the same as the struct's default.
  v.type = type.value_or(Shortcut::Type::Link);
  optionalField(j, "consent", v.consent);
  if (auto it = j.find("color"); it != j.end() && !it->is_null()) {
    requireField(*it, "red", v.color.red);
    requireField(*it, "green", v.color.green);
    requireField(*it, "blue", v.color.blue);
  } else {
    const auto& palette = Shortcut::palette();
    // With no stored colour, a random palette entry is chosen, so decoding the same JSON twice can
    // give different colours.
    v.color = palette[platform::crypto::randomIndex(palette.size())];
  }
}

void to_json(Json& j, const VelaDataFetcher::DataCenter& v) {
  j = Json{{"id", v.id}, {"latency", v.latency}};
  // id and latency are always written; ip and hostname only when present.
  if (v.ip) j["ip"] = *v.ip;
  if (v.hostname) j["hostname"] = *v.hostname;
}

void from_json(const Json& j, VelaDataFetcher::DataCenter& v) {
  requireField(j, "id", v.id);
  requireField(j, "latency", v.latency);
  optionalField(j, "ip", v.ip);
  optionalField(j, "hostname", v.hostname);
}

// Decode only: priority and is_p2p are required, and the streaming and quantum flags stay unset
// when absent.
void from_json(const Json& j, VelaDataFetcher::LocalJsonCountry& v) {
  requireField(j, "priority", v.priority);
  requireField(j, "is_p2p", v.p2p);
  optionalField(j, "is_quantum_resistant", v.quantumResistant);
  optionalField(j, "is_streaming", v.isStreaming);
}

}  // namespace kestrova
