/*
 * Declares the connection states and the facade's shared records: the interface, route, screen and
 * initiator enums, and the connection info that a state notification carries. Each of the four
 * nested enums is registered with KESTROVA_RAW_ENUM, pairing every case with a string equal to its
 * name.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/RawEnum.hpp"

namespace kestrova {

// A forward declaration is enough because ConnectionInfo holds the error only through a
// shared_ptr.
class AppError;

// The connection state every part of the application shows.
enum class VelaConnectionState : int {
  // The raw values are explicit, so each case keeps its number even if cases are reordered;
  // velaConnectionStateFromRaw accepts exactly 0 to 6.
  Connected = 0,
  Connecting = 1,
  Redialing = 2,
  Disconnected = 3,
  Disconnecting = 4,
  UnableToConnect = 5,
  UnableToBrowse = 6,
};

// Returns nullopt for any integer that is not one of the seven values above.
std::optional<VelaConnectionState> velaConnectionStateFromRaw(int raw);

// The application's facade over the VPN SDK. This header holds the records
// the rest of the application shares; the facade's behaviour lives with the
// connection engine.
class Vela {
 public:
  // SelectedInterface and SelectedInterfaceScreen both have a Support case; being scoped enums,
  // the two never clash.
  enum class SelectedInterface {
    Recent, Favorite, SmartConnect, Search, Recommended, List,
    DedicatedIp, SwitchServer, Deeplink, Popup, Button, Support,
  };
  enum class ConnectVia { SmartConnect, Country, City, DedicatedIp, Shortcut };
  enum class SelectedInterfaceScreen { Topbar, Dashboard, Location, ConnectionProtocol, Support, None, Settings };
  enum class ConnectionInitiatedBy { AutoReconnect, AutoConnectOnLaunch, User };

  // The object of "VelaVPNStateNotification".
  struct ConnectionInfo {
    // A default-built record reports Disconnected with no error.
    VelaConnectionState state = VelaConnectionState::Disconnected;
    std::shared_ptr<AppError> error;
    std::optional<std::string> connectedTo;
    std::optional<std::string> connectedIp;
    std::optional<std::string> connectionId;
    bool cancelled = false;
    bool manualDisconnection = false;
    std::optional<std::string> connectionDns;
    // Unlike dialedProtocol, this is never unset; it defaults to an empty string.
    std::string selectedProtocol;
    std::optional<std::string> dialedProtocol;
    // These optional flags can be unset as well as true or false.
    std::optional<bool> quantumResistentServer;
    std::optional<bool> obfuscationEnabled;
  };
};

}  // namespace kestrova

// Each string matches its case's spelling exactly, for all twelve interfaces.
KESTROVA_RAW_ENUM(kestrova::Vela::SelectedInterface,
                  {kestrova::Vela::SelectedInterface::Recent, "Recent"},
                  {kestrova::Vela::SelectedInterface::Favorite, "Favorite"},
                  {kestrova::Vela::SelectedInterface::SmartConnect, "SmartConnect"},
                  {kestrova::Vela::SelectedInterface::Search, "Search"},
                  {kestrova::Vela::SelectedInterface::Recommended, "Recommended"},
                  {kestrova::Vela::SelectedInterface::List, "List"},
                  {kestrova::Vela::SelectedInterface::DedicatedIp, "DedicatedIp"},
                  {kestrova::Vela::SelectedInterface::SwitchServer, "SwitchServer"},
                  {kestrova::Vela::SelectedInterface::Deeplink, "Deeplink"},
                  {kestrova::Vela::SelectedInterface::Popup, "Popup"},
                  {kestrova::Vela::SelectedInterface::Button, "Button"},
                  {kestrova::Vela::SelectedInterface::Support, "Support"})
KESTROVA_RAW_ENUM(kestrova::Vela::ConnectVia,
                  {kestrova::Vela::ConnectVia::SmartConnect, "SmartConnect"},
                  {kestrova::Vela::ConnectVia::Country, "Country"},
                  {kestrova::Vela::ConnectVia::City, "City"},
                  {kestrova::Vela::ConnectVia::DedicatedIp, "DedicatedIp"},
                  {kestrova::Vela::ConnectVia::Shortcut, "Shortcut"})
KESTROVA_RAW_ENUM(kestrova::Vela::SelectedInterfaceScreen,
                  {kestrova::Vela::SelectedInterfaceScreen::Topbar, "Topbar"},
                  {kestrova::Vela::SelectedInterfaceScreen::Dashboard, "Dashboard"},
                  {kestrova::Vela::SelectedInterfaceScreen::Location, "Location"},
                  {kestrova::Vela::SelectedInterfaceScreen::ConnectionProtocol, "ConnectionProtocol"},
                  {kestrova::Vela::SelectedInterfaceScreen::Support, "Support"},
                  {kestrova::Vela::SelectedInterfaceScreen::None, "None"},
                  {kestrova::Vela::SelectedInterfaceScreen::Settings, "Settings"})
KESTROVA_RAW_ENUM(kestrova::Vela::ConnectionInitiatedBy,
                  {kestrova::Vela::ConnectionInitiatedBy::AutoReconnect, "AutoReconnect"},
                  {kestrova::Vela::ConnectionInitiatedBy::AutoConnectOnLaunch, "AutoConnectOnLaunch"},
                  {kestrova::Vela::ConnectionInitiatedBy::User, "User"})
