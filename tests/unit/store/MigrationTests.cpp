/*
 * Checks how a store opens a file that was written with an older model. SetUp saves one Note with
 * title "old" and code 7, using a model with just those two attributes, and each test then reopens
 * the file with a changed model. New optional or defaulted attributes and new entities are added
 * to the existing file. Migration turned off, a changed type, or a new required attribute without
 * a default must each fail with a Migration error and leave the table as it was.
 */
#include <gtest/gtest.h>

#include "tests/support/TestEnvironment.hpp"
#include "tests/unit/store/StoreFixtures.hpp"

namespace {

using namespace storetest;
using platform::Json;
using kestrova::test::TemporaryDirectory;

// Note always has title (string) and code (int64); any extra attribute objects are appended after
// them.
Json noteModel(Json extraAttributes = Json::array()) {
  Json attributes = Json::array({{{"name", "title"}, {"type", "string"}}, {{"name", "code"}, {"type", "int64"}}});
  for (auto& a : extraAttributes) attributes.push_back(a);
  return Json{{"entities", {{{"name", "Note"}, {"attributes", attributes}}}}};
}

class MigrationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto context = openContext(file(), makeModel(noteModel()));
    auto note = context->insertNewObject("Note");
    note->setValue("title", "old");
    note->setValue("code", 7);
    // save() returns an error only on failure, so an empty result means the row was written.
    ASSERT_FALSE(context->save());
  }
  std::filesystem::path file() const { return dir_.path() / "Notes.sqlite"; }

  TemporaryDirectory dir_;
};

TEST_F(MigrationTest, NewAttributesAreAddedToAnExistingFile) {
  auto model = makeModel(noteModel({{{"name", "url"}, {"type", "string"}},
                                    {{"name", "seen"}, {"type", "bool"}, {"optional", false}, {"default", true}}}));
  auto context = openContext(file(), model);
  auto notes = context->fetch(FetchRequest("Note"));
  ASSERT_TRUE(notes.ok());
  ASSERT_EQ(notes->size(), 1u);
  auto note = notes->front();
  EXPECT_EQ(note->stringValue("title"), "old");
  EXPECT_EQ(note->int64Value("code"), 7);
  EXPECT_EQ(note->stringValue("url"), std::nullopt);
  EXPECT_EQ(note->boolValue("seen"), true);

  note->setValue("url", "https://example.test/help");
  ASSERT_FALSE(context->save());
  // The context is dropped before the file is reopened, so the check below reads from disk rather
  // than from the old context's objects.
  context.reset();
  auto again = openContext(file(), model)->fetch(FetchRequest("Note"));
  EXPECT_EQ(again->front()->stringValue("url"), "https://example.test/help");

  // The older model still opens the migrated file.
  EXPECT_EQ(openContext(file(), makeModel(noteModel()))->fetch(FetchRequest("Note"))->size(), 1u);
}

TEST_F(MigrationTest, ChangesThatCannotBeInferredLeaveTheFileAlone) {
  struct Case {
    const char* label;
    Json model;
    StoreOptions options;
  };
  const std::vector<Case> cases = {
      {"automatic migration off", noteModel({{{"name", "url"}, {"type", "string"}}}), StoreOptions{false}},
      {"changed type", Json{{"entities", {{{"name", "Note"}, {"attributes", {{{"name", "code"}, {"type", "string"}}}}}}}},
       StoreOptions{}},
      {"required without default", noteModel({{{"name", "url"}, {"type", "string"}, {"optional", false}}}),
       StoreOptions{}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.label);
    PersistentStoreCoordinator coordinator(makeModel(c.model));
    auto error = coordinator.addSQLiteStore(file(), c.options);
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->is(StoreErrorCode::Migration)) << error->description();
    EXPECT_FALSE(coordinator.hasStore());
  }
  RawDatabase raw(file());
  // Three columns means none of the refused models added a column, and the old value 7 is still
  // there.
  EXPECT_EQ(raw.scalar("SELECT count(*) FROM pragma_table_info('Note')"), 3);  // Z_PK, title, code
  EXPECT_EQ(raw.scalar("SELECT code FROM Note"), 7);
}

TEST_F(MigrationTest, NewEntitiesGetTablesBesideTheOldOnes) {
  Json model = noteModel();
  model["entities"].push_back({{"name", "Tag"}, {"attributes", {{{"name", "label"}, {"type", "string"}}}}});
  auto context = openContext(file(), makeModel(model));
  context->insertNewObject("Tag")->setValue("label", "x");
  ASSERT_FALSE(context->save());
  EXPECT_EQ(context->fetch(FetchRequest("Tag"))->size(), 1u);
  EXPECT_EQ(context->fetch(FetchRequest("Note"))->size(), 1u);
}

}  // namespace
