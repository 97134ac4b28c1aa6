/*
 * Tests AppError::fetchError against the shared store. A row matching both code and domain wins.
 * Failing that, the -99999 catch-all row is used, with the requested code filled into its message.
 * Otherwise a new "Cannot Connect" object is inserted. The fixture resets the CoreDataService
 * singleton around each test so rows never carry over, and seed saves rows straight into its
 * context. The kill-switch factory and the action raw-value mapping are also checked.
 */
#include <gtest/gtest.h>

#include "app/core/CoreDataService.hpp"
#include "app/ui/AppError.hpp"
#include "platform/foundation/Localizer.hpp"
#include "tests/support/TestEnvironment.hpp"

namespace {

using kestrova::AppError;
using kestrova::CoreDataService;

class AppErrorTest : public ::testing::Test {
 protected:
  // Reset before and after, so a test starts empty even if an earlier one left unsaved inserts
  // behind.
  void SetUp() override { CoreDataService::resetForTesting(); }
  void TearDown() override { CoreDataService::resetForTesting(); }

  std::shared_ptr<platform::store::ManagedObjectContext> context() {
    return CoreDataService::shared().managedObjectContext();
  }
  void seed(std::int64_t code, const std::string& message, const std::string& domain = "vela") {
    auto row = context()->insertNewObject("AppError");
    row->setValue("code", code);
    row->setValue("domain", domain);
    row->setValue("title", "Seeded");
    row->setValue("message", message);
    // save() reports failure as a returned value; this ASSERT only ends seed itself, not the
    // calling test.
    ASSERT_FALSE(context()->save().has_value());
  }
  // The size check comes first so that text.size() - tail.size() cannot wrap around when tail is
  // longer.
  static bool endsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
  }

  kestrova::test::IsolatedEnvironment env;
};

TEST_F(AppErrorTest, NoCodeGivesAFreshCannotConnectFor99999) {
  const AppError error = AppError::fetchError(std::nullopt);
  EXPECT_EQ(error.code(), 99999);
  EXPECT_EQ(error.title(), "Cannot Connect");
  EXPECT_EQ(error.domain(), "vela");
  EXPECT_EQ(error.secondaryCta(), "");
  EXPECT_FALSE(error.action().has_value());
  EXPECT_TRUE(endsWith(error.message().value_or(""), "(Error Code 99999)"));
  // Still inserted and unsaved, proving it was made on the spot rather than fetched.
  EXPECT_TRUE(error.object()->isInserted());
}

TEST_F(AppErrorTest, AnEmptyStoreMakesTheErrorAndFindsItTheSecondTime) {
  const AppError first = AppError::fetchError(1001);
  EXPECT_TRUE(endsWith(first.message().value_or(""), "1001)"));
  const AppError second = AppError::fetchError(1001);
  // Pointer equality shows the lookup also sees unsaved objects in the context, so one call to
  // fetchError never creates a duplicate.
  EXPECT_EQ(second.object(), first.object());  // found, not made again
  EXPECT_EQ(second.domain(), "vela");
  EXPECT_EQ(context()->insertedObjects().size(), 1u);
}

TEST_F(AppErrorTest, TheRowOfTheExactCodeWinsOverTheCatchAll) {
  seed(-99999, "Something failed (%d)");
  seed(5, "Row five");
  const AppError error = AppError::fetchError(5);
  EXPECT_EQ(error.code(), 5);
  EXPECT_EQ(error.message(), "Row five");
}

TEST_F(AppErrorTest, TheCatchAllIsFilledPerLookupAndKeepsItsFormat) {
  seed(-99999, "Could not connect (code %d) – 100%% sure: %@ %s %n");
  const AppError a = AppError::fetchError(42);
  // The returned code is the catch-all's own -99999, not the 42 that was looked up.
  EXPECT_EQ(a.code(), -99999);
  // Only the integer placeholder is replaced; nothing else is interpreted.
  EXPECT_EQ(a.message(), "Could not connect (code 42) – 100% sure: %@ %s %n");
  const AppError b = AppError::fetchError(43);
  EXPECT_EQ(b.message(), "Could not connect (code 43) – 100% sure: %@ %s %n");
  // The stored row keeps %d and %%, so every later lookup can fill in its own code.
  EXPECT_EQ(b.object()->stringValue("message"), "Could not connect (code %d) – 100%% sure: %@ %s %n");
}

TEST_F(AppErrorTest, RowsOfAnotherDomainAreNeverReturned) {
  // "Vela" and "vela " both differ from "vela", so neither the exact row nor the catch-all
  // matches; a fresh error results.
  seed(7, "Other", "Vela");
  seed(-99999, "Catch-all %ld", "vela ");
  const AppError error = AppError::fetchError(7);
  EXPECT_EQ(error.title(), "Cannot Connect");
  EXPECT_EQ(error.domain(), "vela");
}

TEST_F(AppErrorTest, AFailedFetchGivesAFreshCannotConnect) {
  auto model = CoreDataService::shared().managedObjectModel();
  // The coordinator has no store attached, so the fetch fails.
  auto storeless = platform::store::ManagedObjectContext::make(
      std::make_shared<platform::store::PersistentStoreCoordinator>(model));
  const AppError error = AppError::fetchError(314, storeless);
  EXPECT_EQ(error.code(), 314);
  EXPECT_EQ(error.title(), "Cannot Connect");
  // The fallback object is created in the context that was passed in, not in the shared one.
  EXPECT_EQ(error.object()->managedObjectContext(), storeless);
}

TEST_F(AppErrorTest, WireGuardKillSwitchErrorPointsAtTheAdvancedScreen) {
  const AppError error = AppError::makeWireGuardKillSwitchError();
  EXPECT_EQ(error.code(), 997);
  EXPECT_EQ(error.appErrorAction(), AppError::AppErrorAction::ShowAdvanceScreen);
  EXPECT_EQ(error.title(), platform::localized("wireguard.error.iks.enabled.title"));
  // Shows the key resolved to a real text and was not echoed back unchanged.
  EXPECT_NE(error.title(), "wireguard.error.iks.enabled.title");  // a real text
  EXPECT_FALSE(error.url().has_value());
}

TEST(AppErrorActionTest, RawValuesMatchExactly) {
  using Action = AppError::AppErrorAction;
  EXPECT_EQ(AppError::actionFromRawValue("logout"), Action::Logout);
  EXPECT_EQ(AppError::actionFromRawValue("Logout"), std::nullopt);
  EXPECT_EQ(AppError::actionFromRawValue("troubleshoot"), std::nullopt);
  // Every action must round-trip through rawValue and back, with exact-case matching.
  for (Action a : {Action::Expired, Action::Support, Action::ShowProtocolScreen, Action::ShowLocationScreen,
                   Action::Logout, Action::ShowAdvanceScreen}) {
    EXPECT_EQ(AppError::actionFromRawValue(AppError::rawValue(a)), a);
  }
}

}  // namespace
