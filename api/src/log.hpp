#pragma once
// The client library's logger. It writes nothing until the program installs logging.

#include <spdlog/logger.h>

namespace vaxtel::api {

// The logger "vaxtel_api::client" for request and response lines; its level is off
// until the command line turns logging on. It cannot fail.
spdlog::logger& client_log();

}  // namespace vaxtel::api
