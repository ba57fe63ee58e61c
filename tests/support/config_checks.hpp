#pragma once
// Test helpers for the configuration's checks of ownership and write access: how a refused
// folder is named, and a group that holds nobody.

#include <grp.h>
#include <sys/types.h>

#include <filesystem>
#include <string>

namespace vaxtel::test {

// How a save or a read refuses a folder that another account owns, or may write.
inline std::string foreign_folder(const std::filesystem::path& folder) {
  return folder.string() + " is owned by another user; set XDG_CONFIG_HOME to a folder of your own";
}
inline std::string writable_folder(const std::filesystem::path& folder) {
  return folder.string() + " is writable by group or others; fix it with chmod go-w " + folder.string();
}

// A group id without an entry: a group that holds nobody alone.
inline gid_t group_without_entry() {
  gid_t gid = 54321;
  while (::getgrgid(gid) != nullptr) ++gid;
  return gid;
}

}  // namespace vaxtel::test
