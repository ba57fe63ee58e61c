#pragma once
// The client library's logger. It writes nothing until the program installs logging
// (its --verbose mode); callers check should_log before formatting anything costly.

#include <string_view>

#include <spdlog/logger.h>

namespace vaxtel::api {

// The target name the request helpers log under.
inline constexpr std::string_view k_client_log_target = "vaxtel_api::client";

// The logger named k_client_log_target, created on first use with no sinks and level off,
// and registered with spdlog so the program's logging set-up can find it. Never fails.
spdlog::logger& client_log();

// Whether client_log() writes lines at `level`. Until something asks for the logger (the
// program's logging set-up, a test), it is off, and this creates neither it nor spdlog's
// registry: a run without logging pays for none of it.
bool client_log_enabled(spdlog::level::level_enum level);

}  // namespace vaxtel::api
