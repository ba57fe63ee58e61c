#include "cli/query_pairs.hpp"

namespace vaxtel::cli {

Result<api::QueryPairs, CliError> range_pairs(const std::optional<std::string>& start,
                                              const std::optional<std::string>& end,
                                              const std::optional<std::string>& period, const Clock& now) {
  auto range = to_cli_result(resolve_time_range(start, end, period, now));
  if (!range) return std::move(range).error();
  return api::QueryPairs{{"startAt", range->start_at}, {"endAt", range->end_at}};
}

void add_if_given(api::QueryPairs& pairs, const char* key, const std::optional<std::string>& value) {
  if (value) pairs.emplace_back(key, *value);
}

void add_if_given(api::QueryPairs& pairs, const char* key, const std::optional<std::int64_t>& value) {
  if (value) pairs.emplace_back(key, std::to_string(*value));
}

}  // namespace vaxtel::cli
