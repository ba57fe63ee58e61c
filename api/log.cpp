// Creation of the client library's logger.
#include "api/log.hpp"

#include <atomic>
#include <memory>
#include <string>

#include <spdlog/spdlog.h>

namespace vaxtel::api {

namespace {
// Holds the logger's address once client_log has run and is null before, so client_log_enabled can
// answer without creating the logger or the registry.
std::atomic<spdlog::logger*> g_created{nullptr};
}  // namespace

spdlog::logger& client_log() {
  static const std::shared_ptr<spdlog::logger> logger = [] {
    const std::string name(k_client_log_target);
    // A logger already registered under the name by the program's set-up is reused, since
    // register_logger rejects a second one with the same name.
    if (auto existing = spdlog::get(name)) return existing;
    auto created = std::make_shared<spdlog::logger>(name);
    created->set_level(spdlog::level::off);
    spdlog::register_logger(created);
    return created;
  }();
  // Stored on every call; the release store pairs with the acquire load in client_log_enabled, so
  // a reader that sees the pointer sees a built logger.
  g_created.store(logger.get(), std::memory_order_release);
  return *logger;
}

bool client_log_enabled(spdlog::level::level_enum level) {
  const spdlog::logger* logger = g_created.load(std::memory_order_acquire);
  // Null means client_log has never run, so every level answers false.
  return logger != nullptr && logger->should_log(level);
}

}  // namespace vaxtel::api
