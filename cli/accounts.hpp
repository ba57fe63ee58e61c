#pragma once
// The account and group databases: an account's entry, and whether a group holds one
// account alone (the group of its own that many systems give every account).

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace vaxtel::cli {

// What the account database holds for one account.
struct Account {
  std::string name;
  std::string home;  // empty when the entry names no folder
};

// The entry of the account `uid`; nullopt when it has none or the database cannot be read.
std::optional<Account> account_entry(uid_t uid);

// What the databases say of one group: whether it has an entry, the names its entries list
// as members, and the accounts whose primary group it is.
struct GroupDescription {
  bool exists = false;
  std::vector<std::string> listed{};
  std::vector<uid_t> primary_of{};
};

// Whether `group` holds the account `owner` (named `owner_name`; nullopt when it has no
// entry) and no other: the group exists, every account whose primary group it is is
// `owner`, every name it lists is `owner_name`, and there is at least one of them. A group
// without members is nobody's alone: programs running with it may write what it may.
bool holds_only(const GroupDescription& group, uid_t owner, const std::optional<std::string>& owner_name);

// What the databases say of the group `gid`: every entry of that id (the one the lookup by
// id finds, and each one a walk over all groups lists) and every account whose primary
// group it is. Only the entries and accounts the system lists when all are walked are seen
// beyond that first entry: a directory service that does not list its accounts hides them.
// A group whose description cannot be read whole counts as one without an entry. Safe to
// call from several threads: the walks over the databases are serialised.
GroupDescription describe_group(gid_t gid);

// holds_only(describe_group(gid), owner, the name in owner's entry). Each group is
// described once in the life of the process (one run) and the description reused.
bool group_holds_only(gid_t gid, uid_t owner);

}  // namespace vaxtel::cli
