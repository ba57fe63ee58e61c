#pragma once
// Where the configuration file is, and what lets it be trusted: the checks of its folder,
// of the folders and links on the way to it, and of the file itself; the walk from the root
// a save makes; and the read of the file. For the configuration's own sources only.

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

#include <unistd.h>

#include "cli/config.hpp"
#include "cli/system_file.hpp"

namespace vaxtel::cli {

// An error of the system about `path`, in the one form every such message has.
ConfigError system_failure(const std::filesystem::path& path, const SystemError& error);
ConfigError system_failure(const std::filesystem::path& path, int error);

// "{path} is not a regular file".
ConfigError not_regular(const std::filesystem::path& path);

// "{path} is owned by another user".
ConfigError not_owned(const std::filesystem::path& path);

// Whom an access ACL names besides the owner, the owning group and others.
enum class AclNames { nobody, someone, unknown };

// What the attribute `attribute` (system.posix_acl_access, in the kernel's layout: a
// version, then entries of tag, permissions and id, little-endian) says: `someone` when an
// entry names an account or a group, `unknown` when it is too short, cut off within an
// entry, of another version or holds an entry of a kind not known here.
AclNames acl_names(std::string_view attribute);

// An open descriptor, closed with the object.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : m_fd(fd) {}
  Descriptor(Descriptor&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    std::swap(m_fd, other.m_fd);
    return *this;
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (m_fd >= 0) ::close(m_fd);
  }

  int get() const { return m_fd; }
  bool valid() const { return m_fd >= 0; }

 private:
  int m_fd = -1;
};

// The folder that holds `file`: "." for a bare name.
std::filesystem::path folder_of(const std::filesystem::path& file);

// A folder reached by the walk: a descriptor that only finds entries (O_PATH), and the path
// it was reached by, with links resolved.
struct WalkedFolder {
  Descriptor fd;
  std::filesystem::path path;
};

enum class Missing { create, fail };

// Opens the folder `dir` (absolute) one entry at a time from the root, each relative to the
// folder before it, so that what is checked is what is then used, whatever is renamed or
// linked meanwhile. Every folder on the way must be the user's or root's and not writable
// by group or others unless sticky, and every link on the way the user's or root's; a
// link's target is walked on in the same way, from the root when it is absolute and else
// from the folder that holds the link, as the system resolves it. A missing folder is made
// (mode 0700) or fails, as `missing` says. The folder reached must be the user's and not
// writable by group or others. Fails naming the folder or link, as save_config words it.
Result<WalkedFolder, ConfigError> walk_to_own_folder(const std::filesystem::path& dir, Missing missing);

// Where a save writes: the name `name` in the open folder `folder` (reached as
// `folder_path`).
struct Destination {
  Descriptor folder;
  std::filesystem::path folder_path;
  std::string name;

  std::filesystem::path path() const { return folder_path / name; }
};

// The file a save replaces: `name` in the configuration folder, or the end of the chain of
// links it starts, so that a linked configuration stays linked. Only the user's own links
// are followed (someone else's would have us write, and make owner-only, what it names),
// and the folder of each target must be reached and owned as the configuration folder is.
Result<Destination, ConfigError> save_destination(const WalkedFolder& config_folder, const std::string& name);

// Reads the file `name` in the open folder `folder` (opened with `flags` added); `shown`
// names it in messages. Fails as load_config does.
Result<Config, ConfigError> read_config_at(int folder, const std::string& name, int flags,
                                           const std::filesystem::path& shown);

}  // namespace vaxtel::cli
