#pragma once

#include <string>

namespace platform::desktop {

// Which programs of the user run is known through the session D-Bus: each
// program owns the bus name of its bundle identifier for as long as it runs.
// Owning the name is also the program's single-instance guard.

enum class BusNameRequest {
  Owned,   // this process owns the name now (or already did)
  InUse,   // another process owns it
  Failed,  // no session bus, or the name is not a valid bus name
};

bool isSessionBusConnected();

// Asks for `name` without queueing behind a current owner.
BusNameRequest ownBusName(const std::string& name);

// True while some process owns `name`; false also when there is no bus.
bool isBusNameOwned(const std::string& name);

}  // namespace platform::desktop
