/*
 * JSON coding for the port-forwarding answer and the setup-devices list. Decoding is strict. Every
 * key must exist and hold exactly its JSON type, so a number where text is expected throws instead
 * of being converted. Status travels as lowercase text and is mapped to and from the enum.
 */
#include "app/mainwindow/ConnectionRecords.hpp"

namespace kestrova {

using platform::Json;

namespace {

const char* statusText(PortForwardingResponseModel::Status status) {
  switch (status) {
    case PortForwardingResponseModel::Status::Disabled:
      return "disabled";
    case PortForwardingResponseModel::Status::Expired:
      return "expired";
    // Active, and any value outside the three cases, encodes as "active".
    default:
      return "active";
  }
}

// Reads a value of exactly the JSON type the field declares.
template <typename T>
void strictField(const Json& j, const char* key, T& out) {
  const Json& value = j.at(key);
  // Only two shapes are checked: a bool field needs a JSON boolean, and every other T needs a JSON
  // string.
  bool matches = std::is_same_v<T, bool> ? value.is_boolean() : value.is_string();
  if (!matches) throw Json::type_error::create(302, std::string("\"") + key + "\" has the wrong type", &j);
  value.get_to(out);
}

}  // namespace

void to_json(Json& j, const PortForwardingResponseModel& v) {
  j = Json{{"open_all_ports", v.allOpened},      {"block_all_ports", v.allBlocked},
           {"block_all_ports_except", v.blockAllExcept}, {"ports", v.enabledPorts},
           {"status", statusText(v.status)},     {"expiry_date", v.expiryDate}};
}

void from_json(const Json& j, PortForwardingResponseModel& v) {
  strictField(j, "open_all_ports", v.allOpened);
  strictField(j, "block_all_ports", v.allBlocked);
  strictField(j, "block_all_ports_except", v.blockAllExcept);
  strictField(j, "ports", v.enabledPorts);
  std::string status;
  strictField(j, "status", status);
  // Exactly one of three lowercase words is accepted. "Active" or "paused" throws error 501.
  if (status == "active") {
    v.status = PortForwardingResponseModel::Status::Active;
  } else if (status == "disabled") {
    v.status = PortForwardingResponseModel::Status::Disabled;
  } else if (status == "expired") {
    v.status = PortForwardingResponseModel::Status::Expired;
  } else {
    throw Json::other_error::create(501, "unknown port-forwarding status", &j);
  }
  strictField(j, "expiry_date", v.expiryDate);
}

void to_json(Json& j, const SetupDevicesModel::Devices::Device& v) {
  j = Json{{"url", v.urlString}, {"title", v.name}, {"dark_x2", v.imageDataDark}, {"light_x2", v.imageDataLight}};
}

void from_json(const Json& j, SetupDevicesModel::Devices::Device& v) {
  strictField(j, "url", v.urlString);
  strictField(j, "title", v.name);
  strictField(j, "dark_x2", v.imageDataDark);
  strictField(j, "light_x2", v.imageDataLight);
}

void to_json(Json& j, const SetupDevicesModel::Devices& v) { j = Json{{"setup_devices", v.devices}}; }

void from_json(const Json& j, SetupDevicesModel::Devices& v) {
  // A non-list value throws type error 302. Each element is then decoded by the Device decoder
  // above, which is strict as well.
  if (!j.at("setup_devices").is_array()) throw Json::type_error::create(302, "\"setup_devices\" is not a list", &j);
  j.at("setup_devices").get_to(v.devices);
}

}  // namespace kestrova
