#pragma once
// Query pairs that many commands build alike: the resolved time range and optional filters.

#include <cstdint>
#include <optional>
#include <string>

#include "api/client.hpp"
#include "cli/dates.hpp"
#include "cli/error.hpp"

namespace vaxtel::cli {

// "startAt" and "endAt" of the range that `start`, `end` and `period` resolve to (see
// resolve_time_range). Fails with the date error as CliError::Other.
Result<api::QueryPairs, CliError> range_pairs(const std::optional<std::string>& start,
                                              const std::optional<std::string>& end,
                                              const std::optional<std::string>& period,
                                              const Clock& now = system_now);

// Appends (`key`, value) when the option was given; an empty text is sent empty.
void add_if_given(api::QueryPairs& pairs, const char* key, const std::optional<std::string>& value);
// Appends (`key`, decimal value) when the option was given.
void add_if_given(api::QueryPairs& pairs, const char* key, const std::optional<std::int64_t>& value);

}  // namespace vaxtel::cli
