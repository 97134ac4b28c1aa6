/*
 * Declares the port-forwarding answer and the setup-devices list together with their JSON coders.
 * Each record's codingKeys gives the JSON keys in field order. The coders in the source file spell
 * these keys out separately, so a renamed key must change in both places.
 */
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Json.hpp"

namespace kestrova {

// The port-forwarding answer of the connection details; every key required.
struct PortForwardingResponseModel {
  // Travels as "active", "disabled" or "expired"; decoding any other text fails.
  enum class Status { Active, Disabled, Expired };
  bool allOpened = false;
  bool allBlocked = false;
  bool blockAllExcept = false;
  std::string enabledPorts;
  Status status = Status::Active;
  std::string expiryDate;
  // Same order as the fields: allOpened, allBlocked, blockAllExcept, enabledPorts, status,
  // expiryDate.
  static std::vector<std::string> codingKeys() {
    return {"open_all_ports", "block_all_ports", "block_all_ports_except", "ports", "status", "expiry_date"};
  }
};

// The devices the "set up other devices" screen can list.
struct SetupDevicesModel {
  struct Devices {
    struct Device {
      std::string urlString;
      std::string name;
      std::string imageDataDark;
      std::string imageDataLight;
      static std::vector<std::string> codingKeys() { return {"url", "title", "dark_x2", "light_x2"}; }
    };
    std::vector<Device> devices;
    static std::vector<std::string> codingKeys() { return {"setup_devices"}; }
  };
};

void to_json(platform::Json& j, const PortForwardingResponseModel& v);
void from_json(const platform::Json& j, PortForwardingResponseModel& v);
void to_json(platform::Json& j, const SetupDevicesModel::Devices::Device& v);
void from_json(const platform::Json& j, SetupDevicesModel::Devices::Device& v);
void to_json(platform::Json& j, const SetupDevicesModel::Devices& v);
void from_json(const platform::Json& j, SetupDevicesModel::Devices& v);

}  // namespace kestrova
