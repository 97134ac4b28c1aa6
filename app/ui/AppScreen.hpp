/*
 * Names the app's screens and ties each one to the text that analytics records for it, through the
 * raw-enum mapping at the bottom. It also declares the helper that turns key–value pairs into URL
 * query items.
 */
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/RawEnum.hpp"
#include "platform/foundation/Url.hpp"

namespace kestrova {

// Screens by the names analytics values use.
enum class AppScreen {
  // Each case here has its own entry in the mapping below, and a new case needs one too before it
  // has any text.
  Splash, Dashboard, Profile, Cities, Locations, Login, Payment, SupportTicket, CodeVerification,
  EmailSignup, Onboarding, PromotionalOffer, SwitchAccount, ConnectionProtocol, Support, Troubleshoot,
  TroubleshootAppErrors, VerifySubscriptionStatus, Streaming,
};

// Appends one query item per entry (name = key, value = value), in order.
void appendQueryItems(std::vector<platform::QueryItem>& items,
                      const std::vector<std::pair<std::string, std::string>>& entries);

}  // namespace kestrova

// Several strings differ from their case names: SupportTicket becomes "Support Ticket" and
// ConnectionProtocol becomes "Protocol". Renaming a case leaves the recorded text alone, but
// editing a string here changes it.
KESTROVA_RAW_ENUM(kestrova::AppScreen, {kestrova::AppScreen::Splash, "Splash"},
                  {kestrova::AppScreen::Dashboard, "Dashboard"}, {kestrova::AppScreen::Profile, "Profile"},
                  {kestrova::AppScreen::Cities, "Cities"}, {kestrova::AppScreen::Locations, "Locations"},
                  {kestrova::AppScreen::Login, "Login"}, {kestrova::AppScreen::Payment, "Payment"},
                  {kestrova::AppScreen::SupportTicket, "Support Ticket"},
                  {kestrova::AppScreen::CodeVerification, "Code Verification"},
                  {kestrova::AppScreen::EmailSignup, "Email Signup"},
                  {kestrova::AppScreen::Onboarding, "Onboarding"},
                  {kestrova::AppScreen::PromotionalOffer, "Promotional Offer"},
                  {kestrova::AppScreen::SwitchAccount, "Switch Account"},
                  {kestrova::AppScreen::ConnectionProtocol, "Protocol"}, {kestrova::AppScreen::Support, "Support"},
                  {kestrova::AppScreen::Troubleshoot, "Troubleshoot"},
                  {kestrova::AppScreen::TroubleshootAppErrors, "Troubleshoot App Errors"},
                  {kestrova::AppScreen::VerifySubscriptionStatus, "Verify Subscription Status"},
                  {kestrova::AppScreen::Streaming, "Streaming"})
