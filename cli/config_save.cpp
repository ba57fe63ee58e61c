// Replacing the configuration file safely: the lock every save holds, a temporary file
// written and synced beside the file, and the rename over it.
#include "cli/config.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <cerrno>

#include <fmt/format.h>

#include "cli/config_location.hpp"

namespace vaxtel::cli {

namespace fs = std::filesystem;

namespace {

Result<void, ConfigError> write_all(int fd, std::string_view text, const fs::path& path) {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return system_failure(path, errno);
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

// Fills the temporary file at `path` and closes it; `fd` is closed whatever happens.
Result<void, ConfigError> fill_and_close(int fd, std::string_view text, const fs::path& path) {
  Result<void, ConfigError> result = write_all(fd, text, path);
  if (result.ok() && ::fchmod(fd, 0600) != 0) result = system_failure(path, errno);
  if (result.ok() && ::fsync(fd) != 0) result = system_failure(path, errno);
  if (::close(fd) != 0 && result.ok()) result = system_failure(path, errno);
  return result;
}

// A descriptor of the folder `folder` (one that only finds entries) that can be listed,
// synced and have its mode changed.
Descriptor reopen_folder(int folder) { return Descriptor(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)); }

// A lock file held with an exclusive flock; the kernel drops the lock when the process
// dies. Only regular files of the user's, open for reading and writing, are locked: no
// other account can open them to hold them, and NFS and SMB lock only what is open for
// writing.
class FileLock {
 public:
  // Opens the lock file `path` in the open folder `folder` (never through a link, never
  // waiting on a FIFO) and makes it owner-only.
  Result<void, ConfigError> open(int folder, const fs::path& path) {
    const std::string name = path.filename().string();
    m_fd = Descriptor(::openat(folder, name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600));
    if (!m_fd.valid()) {
      const int error = errno;
      if (error == ELOOP) return not_regular(path);
      // Another account's file or FIFO is refused as root, who can open it, refuses it.
      struct stat info {};
      if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
        if (!S_ISREG(info.st_mode)) return not_regular(path);
        if (info.st_uid != ::geteuid()) return not_owned(path);
      }
      return system_failure(path, error);
    }
    if (::fstat(m_fd.get(), &m_info) != 0) return system_failure(path, errno);
    if (!S_ISREG(m_info.st_mode)) return not_regular(path);
    if (m_info.st_uid != ::geteuid()) return not_owned(path);
    // A lock others can open they can hold with a shared lock, which stops every save.
    if (::fchmod(m_fd.get(), 0600) != 0) return system_failure(path, errno);
    return {};
  }

  // Polls for the lock for at most k_lock_wait: a run that holds it and never lets go,
  // whoever it is, must not stop every later save for good.
  Result<void, ConfigError> wait(const fs::path& path) {
    const auto deadline = std::chrono::steady_clock::now() + k_lock_wait;
    while (::flock(m_fd.get(), LOCK_EX | LOCK_NB) != 0) {
      if (errno == EINTR) continue;
      if (errno != EWOULDBLOCK) return system_failure(path, errno);
      if (std::chrono::steady_clock::now() >= deadline) {
        return ConfigError{fmt::format("timed out waiting for the lock on {}", path.string())};
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return {};
  }

  // Opens the lock file as `open` does, then waits for it.
  Result<void, ConfigError> take(int folder, const fs::path& path) {
    if (auto opened = open(folder, path); !opened) return opened;
    return wait(path);
  }

  // Whether both are open on one file: a second flock of it would wait for the first.
  bool same_file(const FileLock& other) const {
    return m_info.st_dev == other.m_info.st_dev && m_info.st_ino == other.m_info.st_ino;
  }

 private:
  Descriptor m_fd;
  struct stat m_info {};
};

// Writes `text` to the file `at` through one fixed temporary name beside it; the caller
// holds the lock on its folder, so at most one temporary file exists, and a later save
// reuses it. No other name is ever removed: files beside it that look like temporaries are
// the user's.
Result<void, ConfigError> replace_file(const Destination& at, std::string_view text) {
  // Built by appending: g++ 12 warns falsely on "." + string.
  std::string temp_name = ".";
  temp_name += at.name;
  temp_name += ".tmp";
  const fs::path temp = at.folder_path / temp_name;
  const int folder = at.folder.get();
  // Whatever holds the name now (a killed save's file, or a FIFO or a link to another's
  // file that someone planted) is removed, and the file is made anew, ours alone.
  if (::unlinkat(folder, temp_name.c_str(), 0) != 0 && errno != ENOENT) return system_failure(temp, errno);
  const int fd = ::openat(folder, temp_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return system_failure(temp, errno);

  auto filled = fill_and_close(fd, text, temp);
  if (filled.ok() && ::renameat(folder, temp_name.c_str(), folder, at.name.c_str()) != 0) {
    filled = system_failure(at.path(), errno);
  }
  if (!filled) {
    ::unlinkat(folder, temp_name.c_str(), 0);
    return filled.error();
  }

  // The new file is in place; syncing the folder only makes the rename durable sooner, so
  // a failure here is not worth failing the command for.
  if (const Descriptor synced = reopen_folder(folder); synced.valid()) ::fsync(synced.get());
  return {};
}

// Walks to the file's folder (making missing folders), refuses it when another account
// could have written into it or into a folder on the way, makes it owner-only (closing it
// to readers too) and takes the lock in it. Gives the folder, which the save then uses.
Result<WalkedFolder, ConfigError> prepare_and_lock(const fs::path& file, FileLock& lock) {
  std::error_code error;
  const fs::path absolute = fs::absolute(file, error);
  if (error) return system_failure(file, error.value());
  // Refused rather than repaired with chmod: what was planted while it stood open would
  // stay. Only read and search rights of others are left for chmod to take away.
  auto folder = walk_to_own_folder(folder_of(absolute), Missing::create);
  if (!folder) return folder;
  if (const Descriptor own = reopen_folder(folder->fd.get()); !own.valid() || ::fchmod(own.get(), 0700) != 0) {
    return system_failure(folder->path, errno);
  }
  if (auto locked = lock.take(folder->fd.get(), folder->path / config_lock_path(file).filename()); !locked) {
    return locked.error();
  }
  return folder;
}

// The file a save of `file` replaces, and the lock beside it taken with `held`. Saves from
// several configuration folders, each under its own folder's lock, may reach one file
// through links; the lock beside the file they write is the one they share. When that file
// is `file` itself, its lock is `folder_lock`, held already.
Result<Destination, ConfigError> lock_destination(const WalkedFolder& folder, const fs::path& file,
                                                  const FileLock& folder_lock, FileLock& held) {
  auto at = save_destination(folder, file.filename().string());
  if (!at) return at;
  const fs::path lock = config_lock_path(at->path());
  if (auto opened = held.open(at->folder.get(), lock); !opened) return opened.error();
  if (held.same_file(folder_lock)) return at;
  if (auto locked = held.wait(lock); !locked) return locked.error();
  return at;
}

}  // namespace

fs::path config_lock_path(const fs::path& file) { return folder_of(file) / (file.filename().string() + ".lock"); }

Result<void, ConfigError> save_config(const Config& config, const fs::path& file) {
  FileLock lock;
  const auto folder = prepare_and_lock(file, lock);
  if (!folder) return folder.error();
  auto text = serialize_config(config);
  if (!text) return text.error();
  FileLock held;
  const auto at = lock_destination(*folder, file, lock, held);
  if (!at) return at.error();
  return replace_file(*at, *text);
}

Result<Config, ConfigError> update_config(const fs::path& file, const ConfigEdit& edit) {
  FileLock lock;
  const auto folder = prepare_and_lock(file, lock);
  if (!folder) return folder.error();
  FileLock held;
  const auto at = lock_destination(*folder, file, lock, held);
  if (!at) return at.error();
  // Read where the save writes, through the folder just checked, never the name again.
  auto current = read_config_at(at->folder.get(), at->name, O_NOFOLLOW, file);
  if (!current) return current.error();
  Config config = std::move(*current);
  edit(config);
  auto text = serialize_config(config);
  if (!text) return text.error();
  if (auto written = replace_file(*at, *text); !written) return written.error();
  return config;
}

}  // namespace vaxtel::cli
