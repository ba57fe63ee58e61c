// The account and group databases, read through the C library (so every source it is set
// up to ask is asked).
#include "cli/accounts.hpp"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <map>
#include <mutex>

namespace vaxtel::cli {

namespace {

// The buffer size the system suggests for the lookups `name` (_SC_GETPW_R_SIZE_MAX, ...).
std::vector<char> lookup_buffer(int name) {
  const long size = ::sysconf(name);
  return std::vector<char>(size > 0 ? static_cast<std::size_t>(size) : 16384);
}

// Calls `lookup` (a reentrant lookup that gives an error number) with `buffer`, grown while
// the entry does not fit in it.
template <typename Lookup>
int with_buffer(std::vector<char>& buffer, const Lookup& lookup) {
  for (;;) {
    const int error = lookup(buffer.data(), buffer.size());
    if (error != ERANGE || buffer.size() >= (1u << 20)) return error;
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace

std::optional<Account> account_entry(uid_t uid) {
  std::vector<char> buffer = lookup_buffer(_SC_GETPW_R_SIZE_MAX);
  struct passwd entry {};
  struct passwd* found = nullptr;
  const int error =
      with_buffer(buffer, [&](char* data, std::size_t size) { return ::getpwuid_r(uid, &entry, data, size, &found); });
  if (error != 0 || found == nullptr) return std::nullopt;
  return Account{found->pw_name != nullptr ? found->pw_name : "", found->pw_dir != nullptr ? found->pw_dir : ""};
}

bool holds_only(const GroupDescription& group, uid_t owner, const std::optional<std::string>& owner_name) {
  if (!group.exists) return false;
  bool held = false;
  for (const uid_t uid : group.primary_of) {
    if (uid != owner) return false;
    held = true;
  }
  for (const auto& name : group.listed) {
    if (!owner_name || name != *owner_name) return false;
    held = true;
  }
  return held;
}

GroupDescription describe_group(gid_t gid) {
  GroupDescription group;
  const auto add_members = [&](const struct group& entry) {
    group.exists = true;
    for (char** member = entry.gr_mem; member != nullptr && *member != nullptr; ++member) {
      group.listed.emplace_back(*member);
    }
  };
  std::vector<char> buffer = lookup_buffer(_SC_GETGR_R_SIZE_MAX);
  // The lookup also finds a group that a source does not list when all are walked.
  struct group entry {};
  struct group* found = nullptr;
  const int error =
      with_buffer(buffer, [&](char* data, std::size_t size) { return ::getgrgid_r(gid, &entry, data, size, &found); });
  if (error != 0) return {};
  if (found != nullptr) add_members(*found);

  // The walks' positions are one for the whole process: two walks at once would each miss
  // entries, and a missed entry is a member not seen.
  static std::mutex walking;
  const std::lock_guard lock(walking);
  // The lookup gives the first entry of the id alone; a later one may list anyone.
  int walked = 0;
  ::setgrent();
  for (;;) {
    struct group next_entry {};
    struct group* next = nullptr;
    walked =
        with_buffer(buffer, [&](char* data, std::size_t size) { return ::getgrent_r(&next_entry, data, size, &next); });
    if (walked != 0 || next == nullptr) break;
    if (next->gr_gid == gid) add_members(*next);
  }
  ::endgrent();
  // Only the end of the database lets the description stand.
  if ((walked != 0 && walked != ENOENT) || !group.exists) return {};

  std::vector<char> account_buffer = lookup_buffer(_SC_GETPW_R_SIZE_MAX);
  ::setpwent();
  for (;;) {
    struct passwd account {};
    struct passwd* next = nullptr;
    walked = with_buffer(account_buffer,
                         [&](char* data, std::size_t size) { return ::getpwent_r(&account, data, size, &next); });
    if (walked != 0 || next == nullptr) break;
    if (next->pw_gid == gid) group.primary_of.push_back(next->pw_uid);
  }
  ::endpwent();
  if (walked != 0 && walked != ENOENT) return {};
  return group;
}

bool group_holds_only(gid_t gid, uid_t owner) {
  // A run checks many folders of one group, and each description walks whole databases
  // (a round trip each, for a directory service).
  static std::mutex guard;
  static std::map<gid_t, GroupDescription> described;
  GroupDescription group;
  {
    const std::lock_guard lock(guard);
    auto known = described.find(gid);
    if (known == described.end()) known = described.emplace(gid, describe_group(gid)).first;
    group = known->second;
  }
  if (!group.exists) return false;
  const auto account = account_entry(owner);
  return holds_only(group, owner, account ? std::optional<std::string>(account->name) : std::nullopt);
}

}  // namespace vaxtel::cli
