// The shared query pieces.
#include "api/query.hpp"

namespace vaxtel::api {

void add_range(QueryPairs& pairs, const TimeRange& range) {
  // Both texts are appended as given, empty ones included, "startAt" before "endAt".
  pairs.emplace_back("startAt", range.start_at);
  pairs.emplace_back("endAt", range.end_at);
}

// A fresh vector, so it holds exactly those two pairs.
QueryPairs range_pairs(const TimeRange& range) {
  QueryPairs pairs;
  add_range(pairs, range);
  return pairs;
}

void add_paging(QueryPairs& pairs, const Paging& paging) {
  // Routes through the int64 add_pair, so page 1 and size 25 go out as "1" and "25".
  add_pair(pairs, "page", paging.page);
  add_pair(pairs, "pageSize", paging.page_size);
}

QueryPairs paging_pairs(const Paging& paging) {
  QueryPairs pairs;
  add_paging(pairs, paging);
  return pairs;
}

void add_list_query(QueryPairs& pairs, const ListQuery& query) {
  // Paging first and the search last, so the pairs read page, pageSize, query.
  add_paging(pairs, query.paging);
  add_pair(pairs, "query", query.search);
}

// `value` must point to a terminated text, not null, since it is copied into a std::string.
void add_pair(QueryPairs& pairs, std::string_view key, const char* value) {
  pairs.emplace_back(std::string(key), std::string(value));
}

void add_pair(QueryPairs& pairs, std::string_view key, const std::string& value) {
  pairs.emplace_back(std::string(key), value);
}

void add_pair(QueryPairs& pairs, std::string_view key, const std::optional<std::string>& value) {
  // An absent optional appends nothing; a present empty text appends the key with an empty value.
  if (value) add_pair(pairs, key, *value);
}

void add_pair(QueryPairs& pairs, std::string_view key, std::int64_t value) {
  // std::to_string gives plain decimal with no grouping: 1000 becomes "1000", -5 becomes "-5".
  pairs.emplace_back(std::string(key), std::to_string(value));
}

void add_pair(QueryPairs& pairs, std::string_view key, const std::optional<std::int64_t>& value) {
  // Absent appends nothing; a present 0 is still sent as "0".
  if (value) add_pair(pairs, key, *value);
}

}  // namespace vaxtel::api
