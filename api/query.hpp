#pragma once
// The query pieces many calls share, with their wire names: a time range, paging, and
// optional values that are sent only when given.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "api/url.hpp"

namespace vaxtel::api {

// A time range as the server takes it: epoch milliseconds in decimal.
struct TimeRange {
  std::string start_at;
  std::string end_at;
  bool operator==(const TimeRange&) const = default;
};

// One page of a list.
struct Paging {
  std::int64_t page = 1;
  std::int64_t page_size = 25;
  bool operator==(const Paging&) const = default;
};

// One page of a list, optionally narrowed by a search text.
struct ListQuery {
  Paging paging;
  std::optional<std::string> search;  // "query"
};

// Appends "startAt" and "endAt".
void add_range(QueryPairs& pairs, const TimeRange& range);
// "startAt" and "endAt" alone.
QueryPairs range_pairs(const TimeRange& range);
// Appends "page" and "pageSize".
void add_paging(QueryPairs& pairs, const Paging& paging);
// Just "page" and "pageSize".
QueryPairs paging_pairs(const Paging& paging);
// Appends "page", "pageSize" and, when given, "query".
void add_list_query(QueryPairs& pairs, const ListQuery& query);
// Appends (`key`, value); an optional one only when given (an empty text is sent empty).
void add_pair(QueryPairs& pairs, std::string_view key, const char* value);
void add_pair(QueryPairs& pairs, std::string_view key, const std::string& value);
void add_pair(QueryPairs& pairs, std::string_view key, const std::optional<std::string>& value);
void add_pair(QueryPairs& pairs, std::string_view key, std::int64_t value);
void add_pair(QueryPairs& pairs, std::string_view key, const std::optional<std::int64_t>& value);

}  // namespace vaxtel::api
