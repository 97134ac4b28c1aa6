/*
 * Tests the object store underneath the app: every attribute type surviving a save and reopen,
 * predicates and sort descriptors giving the same results for saved rows and unsaved objects, one
 * object per row, change tracking, atomic failed saves, validation, bad requests, files that
 * cannot be opened, and malformed models. Most tests open a context on a fresh file in a temporary
 * folder with the fixtures' Item model, and reopen the file through a new context to see what was
 * actually stored.
 */
#include <gtest/gtest.h>

#include <limits>

#include "platform/foundation/AtomicFile.hpp"
#include "tests/support/TestEnvironment.hpp"
#include "tests/unit/store/StoreFixtures.hpp"

namespace {

using namespace storetest;
using platform::Bytes;
using platform::Date;
using kestrova::test::TemporaryDirectory;

class StoreTest : public ::testing::Test {
 protected:
  std::filesystem::path file() const { return dir_.path() / "Test.sqlite"; }

  // ratio defaults to a null Value, so items inserted without it have no ratio.
  ManagedObjectPtr insertItem(ManagedObjectContext& context, std::string name, std::int64_t count,
                              Value ratio = {}) {
    auto item = context.insertNewObject("Item");
    item->setValue("name", std::move(name));
    item->setValue("count", count);
    item->setValue("ratio", std::move(ratio));
    return item;
  }

  // Records a failed fetch and returns an empty list for it; an item without a name shows as
  // "<nil>".
  static std::vector<std::string> names(const Result<std::vector<ManagedObjectPtr>>& result) {
    EXPECT_TRUE(result.ok()) << (result.ok() ? "" : result.error().description());
    std::vector<std::string> out;
    if (result.ok())
      for (auto& o : *result) out.push_back(o->stringValue("name").value_or("<nil>"));
    return out;
  }

  TemporaryDirectory dir_;
};

TEST_F(StoreTest, EveryAttributeTypeSurvivesSaveAndReopen) {
  Date precise = platform::dateFromTimeIntervalSince1970(1700000000.123456);
  struct Row {
    std::string name;
    std::int64_t count;
    Value ratio, flag, when, blob;
  };
  // The rows cover extreme int64 values, a name written like SQL (values must be bound, not
  // spliced into the statement), a name with an embedded zero byte, an empty blob, nulls, and an
  // int given where a double is expected.
  const std::vector<Row> rows = {
      {"plain", 1, 0.1, true, precise, Bytes{0, 1, 255}},
      {"'); DROP TABLE \"Item\"; --", std::numeric_limits<std::int64_t>::max(), -1e300, false,
       platform::dateFromAbsoluteTime(-1.5), Bytes{}},
      {std::string("zero\0byte \xC5\xBC", 12), std::numeric_limits<std::int64_t>::min(), Value(), Value(), Value(),
       Value()},
      {"", 0, 3, Value(), Value(), Value()},  // an int given for a double
  };
  {
    auto context = openContext(file());
    for (auto& r : rows) {
      auto item = insertItem(*context, r.name, r.count, r.ratio);
      item->setValue("flag", r.flag);
      item->setValue("when", r.when);
      item->setValue("blob", r.blob);
    }
    ASSERT_FALSE(context->save());
  }
  auto context = openContext(file());
  auto fetched = context->fetch(FetchRequest("Item"));
  ASSERT_TRUE(fetched.ok());
  ASSERT_EQ(fetched->size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    auto& item = *(*fetched)[i];
    SCOPED_TRACE(i);
    EXPECT_FALSE(item.objectID().isTemporary());
    EXPECT_EQ(item.stringValue("name"), rows[i].name);
    EXPECT_EQ(item.int64Value("count"), rows[i].count);
    // Only the last row stores an int64 for ratio, and it must read back as the double 3.0; every
    // other row reads back exactly what was written.
    EXPECT_EQ(item.value("ratio"), rows[i].ratio.get<std::int64_t>() ? Value(3.0) : rows[i].ratio);
    EXPECT_EQ(item.value("flag"), rows[i].flag);
    // Dates are compared after storedDate, the precision the store keeps; a null date stays null.
    EXPECT_EQ(item.value("when"), rows[i].when.isNull() ? Value() : Value(platform::store::storedDate(*rows[i].when.get<Date>())));
    EXPECT_EQ(item.value("blob"), rows[i].blob);
  }
  // Microseconds are kept exactly.
  EXPECT_EQ((*fetched)[0]->dateValue("when"), platform::store::storedDate(precise));
}

TEST_F(StoreTest, PredicatesAgreeForStoredAndPendingObjects) {
  using P = Predicate;
  Date t0 = platform::dateFromAbsoluteTime(1000);
  struct Case {
    const char* label;
    P predicate;
    std::vector<std::string> expected;
  };
  // Nil rules: equal and not equal treat nil as a value; not equal to 1.5 keeps the nil row c;
  // less drops nil, so its negation brings c back. Example: greaterOrEqual count 5 keeps b (5), c
  // (7) and d (5) and drops a (-99999).
  const std::vector<Case> cases = {
      {"equal", P::equal("count", 5), {"b", "d"}},
      {"not equal", P::notEqual("count", 5), {"a", "c"}},
      {"equal nil", P::equal("ratio", nullptr), {"c"}},
      {"not equal nil", P::notEqual("ratio", nullptr), {"a", "b", "d"}},
      {"not equal includes nil", P::notEqual("ratio", 1.5), {"b", "c", "d"}},
      {"less excludes nil", P::less("ratio", 2), {"a"}},
      {"not less includes nil", !P::less("ratio", 2), {"b", "c", "d"}},
      {"greater or equal", P::greaterOrEqual("count", 5), {"b", "c", "d"}},
      {"less or equal on text is bytewise", P::lessOrEqual("name", "b"), {"a", "b"}},
      {"date", P::greater("when", t0), {"d"}},
      {"catch-all lookup", P::equal("flag", true) && (P::equal("count", 5) || P::equal("count", -99999)),
       {"a", "b"}},
      {"empty and", P::andPredicate({}), {"a", "b", "c", "d"}},
      {"empty or", P::orPredicate({}), {}},
  };
  // Rows: a has count -99999, ratio 1.5 and flag; b has count 5, ratio 2.5 and flag; c has count 7
  // and no ratio; d has count 5, ratio 9.0 and a date of 2000.
  auto fill = [&](ManagedObjectContext& context) {
    auto a = insertItem(context, "a", -99999, 1.5);
    a->setValue("flag", true);
    auto b = insertItem(context, "b", 5, 2.5);
    b->setValue("flag", true);
    insertItem(context, "c", 7);
    auto d = insertItem(context, "d", 5, 9.0);
    d->setValue("when", platform::dateFromAbsoluteTime(2000));
  };

  // The same rows are left unsaved in one context and saved in another, so each case checks
  // matching in memory against matching in SQL.
  auto pending = openContext(dir_.path() / "pending.sqlite");
  fill(*pending);
  auto stored = openContext(file());
  fill(*stored);
  ASSERT_FALSE(stored->save());
  for (auto& c : cases) {
    SCOPED_TRACE(c.label);
    FetchRequest request("Item");
    request.predicate = c.predicate;
    request.sortDescriptors = {{"name"}};
    EXPECT_EQ(names(stored->fetch(request)), c.expected);
    EXPECT_EQ(names(pending->fetch(request)), c.expected);
  }
}

TEST_F(StoreTest, SortsByDescriptorsWithNilFirstAndMixesPendingObjects) {
  auto context = openContext(file());
  insertItem(*context, "b", 1, 2.0);
  insertItem(*context, "B", 2);
  insertItem(*context, "a", 1, 1.0);
  ASSERT_FALSE(context->save());
  insertItem(*context, "c", 1, 0.5);  // not saved

  FetchRequest request("Item");
  // Count descending puts B (2) first. The three items with count 1 then follow by ratio
  // ascending: c 0.5, a 1.0, b 2.0. The unsaved c is mixed in with the stored rows.
  request.sortDescriptors = {{"count", false}, {"ratio", true}};
  EXPECT_EQ(names(context->fetch(request)), (std::vector<std::string>{"B", "c", "a", "b"}));

  request.sortDescriptors = {{"name"}};
  // Name order is bytewise, so uppercase B comes before lowercase a.
  EXPECT_EQ(names(context->fetch(request)), (std::vector<std::string>{"B", "a", "b", "c"}));

  request.sortDescriptors = {{"ratio"}};
  // Ratio ascending puts B first because its nil ratio sorts before every number.
  EXPECT_EQ(names(context->fetch(request)), (std::vector<std::string>{"B", "c", "a", "b"}));

  request.fetchLimit = 2;
  request.sortDescriptors = {{"name", false}};
  // The limit applies after sorting: names descending give c, b, a, B, and the first two are kept.
  EXPECT_EQ(names(context->fetch(request)), (std::vector<std::string>{"c", "b"}));
}

TEST_F(StoreTest, FetchSeesPendingUpdatesAndDeletesAndKeepsOneObjectPerRow) {
  auto context = openContext(file());
  insertItem(*context, "a", 1);
  insertItem(*context, "b", 2);
  insertItem(*context, "c", 3);
  ASSERT_FALSE(context->save());

  FetchRequest all("Item");
  all.sortDescriptors = {{"name"}};
  auto first = context->fetch(all);
  auto second = context->fetch(all);
  ASSERT_EQ(first->size(), 3u);
  // Two fetches must return the very same object for each row, so changes made through one result
  // are seen through the other.
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ((*first)[i], (*second)[i]);

  FetchRequest small("Item");
  small.predicate = Predicate::less("count", 3);
  small.sortDescriptors = {{"name"}};
  (*first)[0]->setValue("count", 10);  // a leaves the result
  (*first)[2]->setValue("count", 0);   // c enters it
  context->deleteObject((*first)[1]);  // b is gone
  // Fetches already reflect the unsaved update and delete: with count below 3 only c (count 0)
  // remains.
  EXPECT_EQ(names(context->fetch(small)), (std::vector<std::string>{"c"}));
  EXPECT_EQ(names(context->fetch(all)), (std::vector<std::string>{"a", "c"}));

  ASSERT_FALSE(context->save());
  auto reopened = openContext(file());
  EXPECT_EQ(names(reopened->fetch(small)), (std::vector<std::string>{"c"}));
  EXPECT_EQ(names(reopened->fetch(all)), (std::vector<std::string>{"a", "c"}));
}

TEST_F(StoreTest, HasChangesFollowsInsertsUpdatesAndDeletes) {
  auto context = openContext(file());
  EXPECT_FALSE(context->hasChanges());
  auto item = insertItem(*context, "a", 1);
  EXPECT_TRUE(context->hasChanges());
  ASSERT_FALSE(context->save());
  EXPECT_FALSE(context->hasChanges());

  // Setting a value equal to the current one is not a change.
  item->setValue("count", 1);  // the value it has already
  EXPECT_FALSE(context->hasChanges());
  item->setValue("count", 2);
  EXPECT_TRUE(item->isUpdated());
  ASSERT_FALSE(context->save());

  // A new object deleted before any save leaves nothing to write.
  auto scratch = insertItem(*context, "scratch", 1);
  // Inserting and then deleting before a save cancels out, so no change is left.
  context->deleteObject(scratch);
  EXPECT_FALSE(context->hasChanges());

  context->deleteObject(item);
  EXPECT_TRUE(context->hasChanges());
  ASSERT_FALSE(context->save());
  EXPECT_FALSE(context->hasChanges());
  EXPECT_TRUE(openContext(file())->fetch(FetchRequest("Item"))->empty());
}

TEST_F(StoreTest, FailedSaveWritesNothingAndKeepsTheChanges) {
  auto context = openContext(file());
  auto kept = insertItem(*context, "kept", 1);
  ASSERT_FALSE(context->save());

  RawDatabase raw(file());
  // The trigger refuses only the row named bad, so the save fails even though the update and the
  // good insert would succeed on their own.
  raw.exec("CREATE TRIGGER refuse BEFORE INSERT ON Item WHEN NEW.name = 'bad' BEGIN SELECT RAISE(ABORT, 'refused'); END");
  kept->setValue("count", 2);
  insertItem(*context, "good", 1);
  insertItem(*context, "bad", 1);

  auto error = context->save();
  ASSERT_TRUE(error);
  EXPECT_TRUE(error->is(StoreErrorCode::Save));
  EXPECT_NE(error->description().find("refused"), std::string::npos);
  // The whole save rolled back: still one row, and kept still holds count 1.
  EXPECT_EQ(raw.scalar("SELECT count(*) FROM Item"), 1);
  EXPECT_EQ(raw.scalar("SELECT count FROM Item"), 1);
  EXPECT_TRUE(context->hasChanges());
  EXPECT_EQ(context->insertedObjects().size(), 2u);
  // After a failed save the inserted objects keep their temporary IDs, and the next save retries
  // all three changes.
  EXPECT_TRUE(context->insertedObjects()[0]->objectID().isTemporary());

  raw.exec("DROP TRIGGER refuse");
  ASSERT_FALSE(context->save());
  EXPECT_EQ(raw.scalar("SELECT count(*) FROM Item"), 3);
  EXPECT_EQ(raw.scalar("SELECT count FROM Item WHERE name = 'kept'"), 2);
}

TEST_F(StoreTest, UpdateOfARowRemovedElsewhereFails) {
  auto context = openContext(file());
  auto item = insertItem(*context, "a", 1);
  ASSERT_FALSE(context->save());
  // The temporary connection deletes the row and closes at the end of this statement.
  RawDatabase(file()).exec("DELETE FROM Item");
  item->setValue("count", 2);
  auto error = context->save();
  ASSERT_TRUE(error);
  EXPECT_TRUE(error->is(StoreErrorCode::Save));
  EXPECT_TRUE(context->hasChanges());
}

TEST_F(StoreTest, RequiredAttributeWithoutValueFailsValidation) {
  auto context = openContext(file());
  insertItem(*context, "ok", 1);
  auto item = context->insertNewObject("Item");
  // A new object starts with the model's default. Explicitly clearing a required attribute must
  // fail validation with a message naming Item.count, and the valid ok item is not written either.
  EXPECT_EQ(item->int64Value("count"), 0);  // the model's default
  item->setValue("count", nullptr);
  auto error = context->save();
  ASSERT_TRUE(error);
  EXPECT_TRUE(error->is(StoreErrorCode::Validation));
  EXPECT_NE(error->message.find("Item.count"), std::string::npos);
  EXPECT_EQ(RawDatabase(file()).scalar("SELECT count(*) FROM Item"), 0);
}

TEST_F(StoreTest, BadRequestsReportErrors) {
  auto context = openContext(file());
  auto withPredicate = [](Predicate p) {
    FetchRequest r("Item");
    r.predicate = std::move(p);
    return r;
  };
  FetchRequest badSort("Item");
  badSort.sortDescriptors = {{"nope"}};
  // Every case must fail as InvalidRequest: an unknown entity, key or sort key, a string or a
  // double compared with the int64 count, and a bool flag compared with 1 inside a negation.
  const std::vector<std::pair<const char*, FetchRequest>> cases = {
      {"unknown entity", FetchRequest("Nope")},
      {"unknown key", withPredicate(Predicate::equal("nope", 1))},
      {"type mismatch", withPredicate(Predicate::equal("count", "5"))},
      {"double for int", withPredicate(Predicate::equal("count", 5.0))},
      {"nested mismatch", withPredicate(Predicate::equal("count", 1) || !Predicate::equal("flag", 1))},
      {"unknown sort key", badSort},
  };
  for (auto& [label, request] : cases) {
    SCOPED_TRACE(label);
    auto result = context->fetch(request);
    ASSERT_FALSE(result.ok());
    EXPECT_TRUE(result.error().is(StoreErrorCode::InvalidRequest));
  }

  auto item = context->insertNewObject("Item");
  // Misuse of objects and contexts throws UsageError instead of returning an error, including
  // deleting an object from a context it doesn't belong to.
  EXPECT_THROW(item->setValue("count", "text"), UsageError);
  EXPECT_THROW(item->setValue("nope", 1), UsageError);
  EXPECT_THROW((void)item->stringValue("count"), UsageError);
  EXPECT_THROW(context->insertNewObject("Nope"), UsageError);
  auto other = openContext(dir_.path() / "other.sqlite");
  EXPECT_THROW(other->deleteObject(item), UsageError);
}

TEST_F(StoreTest, ContextWithoutStoreFailsFetchAndSave) {
  // No store is ever added to this coordinator, so fetch and save both report NoStore and the
  // insert stays pending.
  auto coordinator = std::make_shared<PersistentStoreCoordinator>(itemModel());
  auto context = ManagedObjectContext::make(coordinator);
  auto fetched = context->fetch(FetchRequest("Item"));
  ASSERT_FALSE(fetched.ok());
  EXPECT_TRUE(fetched.error().is(StoreErrorCode::NoStore));
  context->insertNewObject("Item");
  auto error = context->save();
  ASSERT_TRUE(error);
  EXPECT_TRUE(error->is(StoreErrorCode::NoStore));
  EXPECT_TRUE(context->hasChanges());
}

TEST_F(StoreTest, UnopenableFilesAreErrorsAndStayUntouched) {
  // 4096 bytes of x are not a database, and folders missing from the path are not created; either
  // way the add fails with CannotOpen and the existing file keeps its bytes.
  const std::string garbage(4096, 'x');
  std::filesystem::path notDatabase = dir_.path() / "garbage.sqlite";
  ASSERT_FALSE(platform::writeFileAtomically(notDatabase, garbage));

  for (auto path : {notDatabase, dir_.path() / "missing" / "folder" / "Test.sqlite"}) {
    SCOPED_TRACE(path.string());
    PersistentStoreCoordinator coordinator(itemModel());
    auto error = coordinator.addSQLiteStore(path);
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->is(StoreErrorCode::CannotOpen));
    EXPECT_FALSE(coordinator.hasStore());
  }
  EXPECT_EQ(platform::readFile(notDatabase), garbage);
}

TEST(StoreModelTest, RejectsMalformedModels) {
  auto entity = [](platform::Json attributes, std::string name = "Item") {
    return platform::Json{{"entities", {{{"name", name}, {"attributes", attributes}}}}};
  };
  // Each model must be rejected as InvalidModel. The cases are: no entities, a quote in an entity
  // name, an attribute named with the reserved prefix, a name starting with a digit, names equal
  // when case is ignored (for attributes and for entities), an unknown type, and a default whose
  // type differs from the attribute's.
  const std::vector<std::pair<const char*, platform::Json>> cases = {
      {"no entities", platform::Json::object()},
      {"quote in entity name", entity(platform::Json::array(), "Item\"; DROP TABLE x; --")},
      {"reserved prefix", entity({{{"name", "Z_PK"}, {"type", "int64"}}})},
      {"name starting with digit", entity({{{"name", "1a"}, {"type", "int64"}}})},
      {"duplicate ignoring case", entity({{{"name", "code"}, {"type", "int64"}}, {{"name", "Code"}, {"type", "string"}}})},
      {"unknown type", entity({{{"name", "a"}, {"type", "uuid"}}})},
      {"default of another type", entity({{{"name", "a"}, {"type", "int64"}, {"default", "zero"}}})},
      {"duplicate entity",
       platform::Json{{"entities", {{{"name", "A"}}, {{"name", "a"}}}}}},
  };
  for (auto& [label, json] : cases) {
    SCOPED_TRACE(label);
    auto model = Model::fromJson(json);
    ASSERT_FALSE(model.ok());
    EXPECT_TRUE(model.error().is(StoreErrorCode::InvalidModel));
  }
}

}  // namespace
