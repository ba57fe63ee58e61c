// Tests of the account and group lookups: when a group holds one account alone, and the
// walk over the account database from several threads at once.
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "cli/accounts.hpp"
#include "tests/support/config_checks.hpp"

namespace vaxtel::cli {
namespace {

// Each case hands holds_only a ready-made description, so no account database is read. The true
// cases show that every primary_of id must equal the owner and every listed name must equal the
// owner's name exactly. The false ones show that a group without an entry, a group with no
// members, any other id or name, or a listed name with no owner name to match it all give false.
TEST(HoldsOnly, AGroupIsTheOwnersAloneWhenTheOwnerIsItsOnlyMember) {
  struct Case {
    std::string name;
    GroupDescription group;
    uid_t owner;
    std::optional<std::string> owner_name;
    bool want;
  };
  const uid_t alice = 1000;
  const uid_t mallory = 1001;
  // Positional records such as {true, {"alice"}, {alice}} fill exists, listed and primary_of in
  // that order, matching the designated ones.
  const std::vector<Case> cases = {
      {"the owner's primary group", {.exists = true, .primary_of = {alice}}, alice, "alice", true},
      {"listing the owner", {.exists = true, .listed = {"alice"}}, alice, "alice", true},
      {"the owner's primary group, listing the owner too", {true, {"alice"}, {alice}}, alice, "alice", true},
      {"the primary group of two entries of the owner's id",
       {.exists = true, .primary_of = {alice, alice}},
       alice,
       "alice",
       true},
      {"the primary group of an owner without an entry",
       {.exists = true, .primary_of = {alice}},
       alice,
       std::nullopt,
       true},
      {"root's own group, for root", {.exists = true, .primary_of = {0}}, 0, "root", true},
      {"without an entry", {.exists = false, .primary_of = {alice}}, alice, "alice", false},
      // Programs that run with such a group may write where it may.
      {"without members", {.exists = true}, alice, "alice", false},
      {"the owner's primary group, listing another account", {true, {"mallory"}, {alice}}, alice, "alice", false},
      {"listing the owner and another account",
       {.exists = true, .listed = {"alice", "mallory"}},
       alice,
       "alice",
       false},
      {"the primary group of the owner and of another account",
       {.exists = true, .primary_of = {alice, mallory}},
       alice,
       "alice",
       false},
      {"another account's primary group, listing the owner", {true, {"alice"}, {mallory}}, alice, "alice", false},
      {"listing a name that starts as the owner's", {true, {"alice2"}, {alice}}, alice, "alice", false},
      {"listing a name, for an owner without an entry", {true, {"alice"}, {alice}}, alice, std::nullopt, false},
      {"root's own group, for another owner", {.exists = true, .primary_of = {0}}, alice, "alice", false},
      {"the owner's group, for root", {.exists = true, .primary_of = {alice}}, 0, "root", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(holds_only(c.group, c.owner, c.owner_name), c.want);
  }
}

TEST(DescribeGroup, ReadsTheGroupsEntryAndEveryAccountWhosePrimaryGroupItIs) {
  // group_without_entry supplies a gid with no group entry; the description must say it does not
  // exist and group_holds_only must say false for the current effective uid.
  const gid_t missing = test::group_without_entry();
  EXPECT_FALSE(describe_group(missing).exists);
  EXPECT_FALSE(group_holds_only(missing, ::geteuid()));

  const struct passwd* own = ::getpwuid(::geteuid());
  // The remaining checks need both the running account's passwd entry and the entry of its primary
  // group, so the test is skipped on hosts without them.
  if (own == nullptr || ::getgrgid(own->pw_gid) == nullptr) GTEST_SKIP() << "the account has no entry or group";
  const std::string own_name = own->pw_name;
  const GroupDescription group = describe_group(own->pw_gid);
  EXPECT_TRUE(group.exists);
  // The running account's id must turn up in primary_of, since its own entry names this gid as its
  // primary group.
  EXPECT_NE(std::find(group.primary_of.begin(), group.primary_of.end(), ::geteuid()), group.primary_of.end());
  // Looking up by gid must agree with holds_only over the description and the account's name,
  // whatever the answer is on this host.
  EXPECT_EQ(group_holds_only(own->pw_gid, ::geteuid()), holds_only(group, ::geteuid(), own_name));
}

TEST(DescribeGroup, WalksAtOnceFromSeveralThreadsSeeEveryEntry) {
  // Every walk shares one position in its database; unserialised, walks at once skip
  // each other's entries.
  const struct passwd* own = ::getpwuid(::geteuid());
  if (own == nullptr) GTEST_SKIP() << "the account has no entry";
  const gid_t gid = own->pw_gid;
  // The walk done alone is the reference that every concurrent walk is compared against.
  const GroupDescription alone = describe_group(gid);
  // It cannot be empty, because the running account's own entry has this primary group.
  ASSERT_FALSE(alone.primary_of.empty());
  // One counter per thread, so each thread writes only its own element; 8 threads times 300 walks
  // gives 2400 compared walks.
  std::vector<int> differing(8, 0);
  std::vector<std::thread> walkers;
  for (std::size_t t = 0; t < differing.size(); ++t) {
    // t is captured by value so each thread keeps its own index; everything else is shared by
    // reference.
    walkers.emplace_back([&, t] {
      for (int i = 0; i < 300; ++i) {
        const GroupDescription seen = describe_group(gid);
        if (seen.exists != alone.exists || seen.listed != alone.listed || seen.primary_of != alone.primary_of) {
          ++differing[t];
        }
      }
    });
  }
  // All threads are joined before the counters are read.
  for (auto& walker : walkers) walker.join();
  // Comparing the whole vector shows which thread saw a differing result, not only that one did.
  EXPECT_EQ(differing, std::vector<int>(differing.size(), 0));
}

}  // namespace
}  // namespace vaxtel::cli
