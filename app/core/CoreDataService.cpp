/*
 * Builds the store stack lazily in a fixed order, each step forcing the one before it: the context
 * needs the coordinator, which needs the model. One shared instance lives in a function-local
 * unique_ptr that resetForTesting can empty.
 */
#include "app/core/CoreDataService.hpp"

#include <filesystem>
#include <system_error>

#include "app/core/BundleInfo.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/Fatal.hpp"
#include "platform/foundation/Log.hpp"

namespace kestrova {

namespace {
std::unique_ptr<CoreDataService>& sharedSlot() {
  static std::unique_ptr<CoreDataService> instance;
  return instance;
}
}  // namespace

CoreDataService& CoreDataService::shared() {
  auto& slot = sharedSlot();
  if (!slot) slot = std::make_unique<CoreDataService>();
  return *slot;
}

// References returned by earlier shared() calls dangle after this, so callers must fetch shared()
// again.
void CoreDataService::resetForTesting() { sharedSlot().reset(); }

std::shared_ptr<const platform::store::Model> CoreDataService::managedObjectModel() {
  if (model_) return model_;
  auto path = platform::Bundle::main().resourcePath(kModelName, "momd.json");
  if (!path) platform::fatalError(std::string("the data model ") + kModelName + ".momd.json is missing from the bundle");
  auto model = platform::store::Model::load(*path);
  if (!model) platform::fatalError("the data model cannot be loaded: " + model.error().description());
  model_ = std::make_shared<const platform::store::Model>(std::move(*model));
  return model_;
}

std::shared_ptr<platform::store::PersistentStoreCoordinator> CoreDataService::persistantStoreCoordinator() {
  if (coordinator_) return coordinator_;
  auto coordinator = std::make_shared<platform::store::PersistentStoreCoordinator>(managedObjectModel());
  auto folder = applicationSupportURL();
  // A fresh installation has no Application Support folder yet; without it
  // the store could never be added.
  std::error_code ec;
  // The error code is ignored; a folder that could not be made shows up as a failing
  // addSQLiteStore below.
  std::filesystem::create_directories(folder, ec);
  if (auto error = coordinator->addSQLiteStore(folder / kStoreFileName)) {
    platform::Log::line("Error in adding persistance store: " + error->description());
  }
  // The coordinator is kept even when the store was not added, so a later call returns it without
  // retrying.
  coordinator_ = std::move(coordinator);
  return coordinator_;
}

std::shared_ptr<platform::store::ManagedObjectContext> CoreDataService::managedObjectContext() {
  if (!context_) context_ = platform::store::ManagedObjectContext::make(persistantStoreCoordinator());
  return context_;
}

void CoreDataService::saveContext() {
  // Calling this first builds the whole stack; with no changes it returns without saving or
  // logging.
  auto context = managedObjectContext();
  if (!context->hasChanges()) return;
  if (auto error = context->save()) platform::Log::line("Error in saving managed object: " + error->description());
}

}  // namespace kestrova
