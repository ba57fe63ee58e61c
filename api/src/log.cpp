// The client library's logger, created on first use with no sink and its level off.

#include "log.hpp"

#include <memory>

namespace vaxtel::api {

spdlog::logger& client_log() {
  static const std::shared_ptr<spdlog::logger> logger = [] {
    auto created = std::make_shared<spdlog::logger>("vaxtel_api::client");
    created->set_level(spdlog::level::off);
    return created;
  }();
  return *logger;
}

}  // namespace vaxtel::api
