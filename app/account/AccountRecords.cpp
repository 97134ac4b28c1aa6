/*
 * JSON encoding and decoding for the account profile's add-on and dedicated-IP records, found by
 * the JSON library's to_json/from_json lookup. Decoding a DedicatedIPDetail decodes each entry of
 * "hosts" through the DedicatedIPHost pair. Some JSON keys differ from the member names, such as
 * "protocol" for serverProtocol.
 */
#include "app/account/AccountRecords.hpp"

namespace kestrova {

using platform::Json;
using platform::optionalField;
using platform::requireField;

void to_json(Json& j, const ActiveAddon& v) {
  j = Json::object();
  // An absent slug leaves the key out rather than writing null, which matches optionalField on
  // decoding.
  if (v.slug) j["slug"] = *v.slug;
  j["title"] = v.title;
  j["expiry"] = v.expiry;
  j["status"] = v.status;
}

void from_json(const Json& j, ActiveAddon& v) {
  optionalField(j, "slug", v.slug);
  requireField(j, "title", v.title);
  requireField(j, "expiry", v.expiry);
  requireField(j, "status", v.status);
}

void to_json(Json& j, const DedicatedIPHost& v) {
  j = Json{{"dns", v.dns}, {"protocol", v.serverProtocol}, {"server_type", v.serverType}, {"port_number", v.portNumber}};
}

void from_json(const Json& j, DedicatedIPHost& v) {
  requireField(j, "dns", v.dns);
  requireField(j, "protocol", v.serverProtocol);
  requireField(j, "server_type", v.serverType);
  requireField(j, "port_number", v.portNumber);
}

void to_json(Json& j, const DedicatedIPDetail& v) { j = Json{{"ip", v.ip}, {"iso", v.iso}, {"hosts", v.hosts}}; }

void from_json(const Json& j, DedicatedIPDetail& v) {
  requireField(j, "ip", v.ip);
  requireField(j, "iso", v.iso);
  requireField(j, "hosts", v.hosts);
}

}  // namespace kestrova
