#pragma once

#include <memory>

#include "platform/store/FetchRequest.hpp"
#include "platform/store/ManagedObjectContext.hpp"
#include "platform/store/Model.hpp"
#include "platform/store/PersistentStoreCoordinator.hpp"

namespace kestrova {

// The application's one object store: the model from the bundle resource
// "KestrovaVPN.momd.json", a coordinator over "KestrovaVPN.sqlite" in the
// Application Support folder, and one context for the main thread. Each
// member is built on first read and then kept.
class CoreDataService {
 public:
  static constexpr const char* kModelName = "KestrovaVPN";
  static constexpr const char* kStoreFileName = "KestrovaVPN.sqlite";

  static CoreDataService& shared();
  // Drops the shared instance so the next shared() starts empty (tests give
  // every case its own data home).
  static void resetForTesting();

  CoreDataService() = default;
  virtual ~CoreDataService() = default;
  CoreDataService(const CoreDataService&) = delete;
  CoreDataService& operator=(const CoreDataService&) = delete;

  // A missing or unreadable model resource stops the program: the bundle is broken.
  virtual std::shared_ptr<const platform::store::Model> managedObjectModel();
  // Has no store when the file could not be opened or migrated; that is
  // logged once, and later fetches and saves report their own errors.
  virtual std::shared_ptr<platform::store::PersistentStoreCoordinator> persistantStoreCoordinator();
  virtual std::shared_ptr<platform::store::ManagedObjectContext> managedObjectContext();
  // Saves when there are changes; a failure is logged and the changes stay.
  virtual void saveContext();

 private:
  std::shared_ptr<const platform::store::Model> model_;
  std::shared_ptr<platform::store::PersistentStoreCoordinator> coordinator_;
  std::shared_ptr<platform::store::ManagedObjectContext> context_;
};

// The notification centre's entity; the application declares it only.
class AppNotification {
 public:
  static constexpr const char* kEntityName = "AppNotification";
  static platform::store::FetchRequest fetchRequest() { return platform::store::FetchRequest(kEntityName); }
};

}  // namespace kestrova
