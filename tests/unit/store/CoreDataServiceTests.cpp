/*
 * Tests CoreDataService, a process-wide singleton that lazily builds its model, store coordinator
 * and context under the application support folder. Each test runs in an isolated environment and
 * resets the singleton before and after, so shared() builds fresh objects; a reset in the middle
 * of a test stands for a relaunch. Failures to add the store or to save are logged with fixed
 * prefixes, which LogCapture counts. A missing model file ends the process.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "app/core/BundleInfo.hpp"
#include "app/core/CoreDataService.hpp"
#include "platform/foundation/AtomicFile.hpp"
#include "platform/foundation/Log.hpp"
#include "tests/support/TestEnvironment.hpp"
#include "tests/unit/store/StoreFixtures.hpp"

namespace {

using kestrova::CoreDataService;
using namespace platform::store;

class CoreDataServiceTest : public ::testing::Test {
 protected:
  // env_ is built before this body runs and destroyed after the destructor body, so both resets
  // happen inside the isolated environment. Resetting on both sides keeps an earlier test's
  // singleton out and this test's singleton from leaking into later tests.
  CoreDataServiceTest() { CoreDataService::resetForTesting(); }
  ~CoreDataServiceTest() override { CoreDataService::resetForTesting(); }

  std::filesystem::path storeFile() const { return kestrova::applicationSupportURL() / "KestrovaVPN.sqlite"; }

  // rfind with position 0 only looks for a match at the start of the line, which makes it a
  // starts-with test.
  static std::vector<std::string> linesStartingWith(const platform::LogCapture& log, const std::string& prefix) {
    std::vector<std::string> out;
    for (auto& line : log.lines())
      if (line.rfind(prefix, 0) == 0) out.push_back(line);
    return out;
  }

  kestrova::test::IsolatedEnvironment env_;
};

TEST_F(CoreDataServiceTest, FreshDataHomeGetsItsFolderAndKeepsSavedErrors) {
  ASSERT_FALSE(std::filesystem::exists(kestrova::applicationSupportURL()));
  platform::LogCapture log;
  auto& service = CoreDataService::shared();
  auto context = service.managedObjectContext();
  // Repeated calls must return the same context and the same service.
  EXPECT_EQ(context, service.managedObjectContext());
  EXPECT_EQ(&CoreDataService::shared(), &service);
  EXPECT_TRUE(service.persistantStoreCoordinator()->hasStore());
  EXPECT_TRUE(std::filesystem::exists(storeFile()));

  auto error = context->insertNewObject("AppError");
  error->setValue("code", 1001);
  error->setValue("domain", "vela");
  error->setValue("title", "Cannot Connect");
  // The empty string is stored as a value: after the relaunch secondaryCta reads "", while the
  // never-set action reads nullopt.
  error->setValue("secondaryCta", "");
  service.saveContext();
  // A successful save writes nothing to the log.
  EXPECT_TRUE(log.lines().empty());

  // A relaunch reads the row back.
  CoreDataService::resetForTesting();
  FetchRequest request("AppError");
  request.predicate = Predicate::equal("code", 1001) && Predicate::equal("domain", "vela");
  auto rows = CoreDataService::shared().managedObjectContext()->fetch(request);
  ASSERT_TRUE(rows.ok());
  ASSERT_EQ(rows->size(), 1u);
  EXPECT_EQ(rows->front()->stringValue("title"), "Cannot Connect");
  EXPECT_EQ(rows->front()->stringValue("secondaryCta"), "");
  EXPECT_EQ(rows->front()->stringValue("action"), std::nullopt);
}

TEST_F(CoreDataServiceTest, ModelDeclaresBothEntities) {
  auto model = CoreDataService::shared().managedObjectModel();
  const Entity* appError = model->entity("AppError");
  ASSERT_NE(appError, nullptr);
  std::vector<std::string> names;
  for (auto& a : appError->attributes()) {
    names.push_back(a.name);
    // Only code is Int64; every other AppError attribute is a String, and the attributes keep the
    // declared order.
    EXPECT_EQ(a.type, a.name == "code" ? AttributeType::Int64 : AttributeType::String) << a.name;
  }
  EXPECT_EQ(names, (std::vector<std::string>{"id", "domain", "code", "title", "message", "url", "action",
                                             "primaryCta", "secondaryCta"}));
  // The model also holds the AppNotification entity, whose table starts empty.
  auto notifications = CoreDataService::shared().managedObjectContext()->fetch(kestrova::AppNotification::fetchRequest());
  ASSERT_TRUE(notifications.ok());
  EXPECT_TRUE(notifications->empty());
}

TEST_F(CoreDataServiceTest, SaveWithoutChangesDoesNotTouchTheStore) {
  auto& service = CoreDataService::shared();
  service.managedObjectContext();
  // stamp gives the file size and the modification time in nanoseconds, or (-1, -1) when the file
  // is absent, so a WAL file appearing also counts as a change.
  auto stamp = [](const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::pair<long long, long long>{-1, -1};
    return std::pair<long long, long long>{st.st_size, st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec};
  };
  auto wal = storeFile().string() + "-wal";
  auto before = std::make_pair(stamp(storeFile()), stamp(wal));
  platform::LogCapture log;
  service.saveContext();
  service.saveContext();
  EXPECT_EQ(std::make_pair(stamp(storeFile()), stamp(wal)), before);
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(CoreDataServiceTest, FailedSaveIsLoggedOncePerCallAndKeepsTheChanges) {
  auto& service = CoreDataService::shared();
  auto context = service.managedObjectContext();
  storetest::RawDatabase raw(storeFile());
  // The trigger is added through a second connection, so every insert into AppError fails with the
  // message "refused".
  raw.exec("CREATE TRIGGER refuse BEFORE INSERT ON AppError BEGIN SELECT RAISE(ABORT, 'refused'); END");
  context->insertNewObject("AppError")->setValue("code", 5);

  platform::LogCapture log;
  service.saveContext();
  service.saveContext();
  // Each saveContext call logs its own failure: two calls give two lines, and the pending insert
  // survives both.
  auto failures = linesStartingWith(log, "Error in saving managed object: ");
  ASSERT_EQ(failures.size(), 2u);
  EXPECT_NE(failures[0].find("refused"), std::string::npos);
  EXPECT_TRUE(context->hasChanges());

  raw.exec("DROP TRIGGER refuse");
  service.saveContext();
  // Still two lines, so the successful third save logged nothing.
  EXPECT_EQ(log.lines().size(), 2u);
  EXPECT_FALSE(context->hasChanges());
  EXPECT_EQ(raw.scalar("SELECT code FROM AppError"), 5);
}

TEST_F(CoreDataServiceTest, StoreThatCannotBeAddedIsLoggedAndSavesFail) {
  // A file where the folder should be: nothing can create the store.
  ASSERT_FALSE(platform::writeFileAtomically(kestrova::applicationSupportURL(), "not a folder"));
  platform::LogCapture log;
  auto& service = CoreDataService::shared();
  auto context = service.managedObjectContext();
  service.managedObjectContext();
  // The second managedObjectContext() call must not retry adding the store, so only one add
  // failure is logged.
  EXPECT_EQ(linesStartingWith(log, "Error in adding persistance store: ").size(), 1u);
  EXPECT_FALSE(service.persistantStoreCoordinator()->hasStore());

  auto fetched = context->fetch(FetchRequest("AppError"));
  ASSERT_FALSE(fetched.ok());
  context->insertNewObject("AppError");
  service.saveContext();
  EXPECT_EQ(linesStartingWith(log, "Error in saving managed object: ").size(), 1u);
  EXPECT_TRUE(context->hasChanges());
  // Exactly one line for the failed add and one for the failed save.
  EXPECT_EQ(log.lines().size(), 2u);
}

TEST_F(CoreDataServiceTest, MissingModelStopsTheProgram) {
  kestrova::test::TemporaryDirectory empty;
  auto info = platform::Bundle::main().infoDictionary();
  platform::Bundle::setMain(std::make_shared<platform::Bundle>(empty.path(), info));
  // EXPECT_DEATH runs the call in a child process. With the main bundle pointed at an empty
  // folder, the model file cannot be found and the process must end with that message. The real
  // bundle is restored afterwards for later tests.
  EXPECT_DEATH(CoreDataService::shared().managedObjectContext(), "KestrovaVPN.momd.json is missing");
  platform::Bundle::setMain(std::make_shared<platform::Bundle>(platform::Bundle::locateMainDirectory()));
}

}  // namespace
