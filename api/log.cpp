// Creation of the client library's logger.
#include "api/log.hpp"

#include <memory>
#include <string>

#include <spdlog/spdlog.h>

namespace vaxtel::api {

spdlog::logger& client_log() {
  static const std::shared_ptr<spdlog::logger> logger = [] {
    const std::string name(k_client_log_target);
    if (auto existing = spdlog::get(name)) return existing;
    auto created = std::make_shared<spdlog::logger>(name);
    created->set_level(spdlog::level::off);
    spdlog::register_logger(created);
    return created;
  }();
  return *logger;
}

}  // namespace vaxtel::api
