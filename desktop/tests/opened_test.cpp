/*
 * Tests the Opened table of archives keyed by id. It starts empty, and inserting under a present
 * id replaces the record and releases the old one's storage. Removal matches ids exactly and drops
 * only the named entry. A weak pointer to each record's storage shows when the table has let go of
 * it.
 */
#include <gtest/gtest.h>

#include <memory>

#include "zelvanto/backend.hpp"

namespace zelvanto::desktop {
namespace {

// A record whose storage can be watched: the weak pointer expires when the
// record is released.
Archive record(std::weak_ptr<const void>& watch) {
  Archive archive;
  // The int's value is never read; only its shared ownership matters, so the weak pointer expires
  // once the archive's storage handle is dropped.
  auto storage = std::make_shared<int>(0);
  watch = storage;
  archive.storage = storage;
  return archive;
}

bool has_record(const Opened& opened, std::string_view id) {
  // Checks presence through lookup's callback rather than contains, so both ways of asking are
  // exercised on the same table.
  return opened.lookup(id, [](const Archive* archive) { return archive != nullptr; });
}

TEST(BackendOpened, StartsEmpty) {
  Opened opened;
  EXPECT_EQ(opened.size(), 0u);
  EXPECT_FALSE(opened.contains("0123456789abcdef"));
  EXPECT_FALSE(has_record(opened, ""));
}

TEST(BackendOpened, InsertingUnderAPresentIdReplacesAndReleasesTheOldRecord) {
  Opened opened;
  std::weak_ptr<const void> first, second;
  opened.insert("00000000000000aa", record(first));
  opened.insert("00000000000000aa", record(second));
  EXPECT_EQ(opened.size(), 1u);
  EXPECT_TRUE(first.expired());
  EXPECT_FALSE(second.expired());
  EXPECT_TRUE(opened.lookup("00000000000000aa",
                            [&](const Archive* a) { return a && a->storage == second.lock(); }));
}

TEST(BackendOpened, KeepsSeveralArchivesAndRemovesOnlyTheNamedOne) {
  Opened opened;
  std::weak_ptr<const void> a, b;
  opened.insert("aaaaaaaaaaaaaaaa", record(a));
  opened.insert("bbbbbbbbbbbbbbbb", record(b));
  EXPECT_EQ(opened.size(), 2u);

  opened.remove("AAAAAAAAAAAAAAAA");  // ids are exact
  opened.remove("never-opened");
  EXPECT_EQ(opened.size(), 2u);

  opened.remove("aaaaaaaaaaaaaaaa");
  EXPECT_TRUE(a.expired());
  EXPECT_FALSE(opened.contains("aaaaaaaaaaaaaaaa"));
  EXPECT_TRUE(has_record(opened, "bbbbbbbbbbbbbbbb"));
  EXPECT_FALSE(b.expired());
}

}  // namespace
}  // namespace zelvanto::desktop
