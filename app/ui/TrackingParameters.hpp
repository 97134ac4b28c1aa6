#pragma once

#include <functional>
#include <string>

#include "platform/foundation/Url.hpp"

namespace kestrova {

// The URL with the tracking items appended after its own: "version",
// "platform", "utm_medium", "utm_source", "utm_campaign", "theme", "locale".
platform::Url withTrackingParameters(const platform::Url& url);

// "dark" or "light", from the effective appearance of the interface.
std::string appearanceName();
// The interface layer tells whether the effective appearance is dark; without
// one the appearance counts as light.
void setDarkAppearanceProvider(std::function<bool()> isDark);

}  // namespace kestrova
