/*
 * Converts the location records to and from JSON with to_json/from_json pairs; nested vectors of
 * records go through the same pairs. On writing, the plain fields are always emitted, and each
 * optional is added only when it holds a value.
 */
#include "sdk/vela/VelaLocations.hpp"

namespace vela {

using platform::Json;
using platform::optionalField;
using platform::requireField;

namespace {
template <typename T>
void putOptional(Json& j, const char* key, const std::optional<T>& v) {
  // An empty optional writes no key at all, rather than null.
  if (v) j[key] = *v;
}
}  // namespace

void to_json(Json& j, const VelaDatacenters& v) {
  j = Json{{"id", v.dataCenterId}, {"latency", v.latency}};
  putOptional(j, "ip", v.ip);
  putOptional(j, "hostname", v.hostname);
}

// id and latency are read with requireField and the other two with optionalField, matching the
// fields that to_json writes only conditionally.
void from_json(const Json& j, VelaDatacenters& v) {
  requireField(j, "id", v.dataCenterId);
  requireField(j, "latency", v.latency);
  optionalField(j, "ip", v.ip);
  optionalField(j, "hostname", v.hostname);
}

void to_json(Json& j, const VelaProtocol& v) {
  j = Json{{"protocol", v.protocol}};
  putOptional(j, "name", v.name);
}

void from_json(const Json& j, VelaProtocol& v) {
  requireField(j, "protocol", v.protocol);
  optionalField(j, "name", v.name);
}

void to_json(Json& j, const VelaCity& v) {
  j = Json{{"id", v.cityId}, {"latency", v.latency}};
  putOptional(j, "name", v.name);
  putOptional(j, "country", v.country);
  putOptional(j, "data_centers", v.data_centers);
}

void from_json(const Json& j, VelaCity& v) {
  requireField(j, "id", v.cityId);
  requireField(j, "latency", v.latency);
  optionalField(j, "name", v.name);
  optionalField(j, "country", v.country);
  optionalField(j, "data_centers", v.data_centers);
}

void to_json(Json& j, const VelaCountry& v) {
  j = Json{{"latency", v.latency}, {"is_virtual", v.isVirtual}};
  putOptional(j, "country", v.country);
  putOptional(j, "name", v.name);
  putOptional(j, "cities", v.cities);
  putOptional(j, "data_centers", v.dataCenters);
  putOptional(j, "protocols", v.protocols);
}

// Unlike the city and data-centre readers, a country has no required field. A missing latency
// reads as 0 (not measured) and a missing is_virtual as false, so {} decodes to a default country.
void from_json(const Json& j, VelaCountry& v) {
  optionalField(j, "country", v.country);
  optionalField(j, "name", v.name);
  std::optional<std::int64_t> latency;
  optionalField(j, "latency", latency);
  v.latency = latency.value_or(0);
  std::optional<bool> isVirtual;
  optionalField(j, "is_virtual", isVirtual);
  v.isVirtual = isVirtual.value_or(false);
  optionalField(j, "cities", v.cities);
  optionalField(j, "data_centers", v.dataCenters);
  optionalField(j, "protocols", v.protocols);
}

}  // namespace vela
