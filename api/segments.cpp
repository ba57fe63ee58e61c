// A website's segments: the five calls.
#include "api/segments.hpp"

namespace vaxtel::api {

namespace {

constexpr const char* k_segments = "/api/websites/{}/segments";
constexpr const char* k_segment = "/api/websites/{}/segments/{}";

// Builds the two-entry id list for the single-segment pattern: the website id first, then the
// segment id, in the same order as the two placeholders in k_segment.
std::vector<std::string> ids_of(std::string_view website_id, std::string_view segment_id) {
  return {std::string(website_id), std::string(segment_id)};
}

}  // namespace

// The query starts empty, so it holds only what add_paging writes for `paging`.
Call<nlohmann::json> list_segments(std::string_view website_id, const Paging& paging) {
  QueryPairs pairs;
  add_paging(pairs, paging);
  return {{.path = k_segments, .ids = {std::string(website_id)}, .query = std::move(pairs)}};
}

Call<nlohmann::json> get_segment(std::string_view website_id, std::string_view segment_id) {
  return {{.path = k_segment, .ids = ids_of(website_id, segment_id)}};
}

Call<nlohmann::json> create_segment(std::string_view website_id, const NewSegment& segment) {
  // Create posts to the list pattern, so it takes only the website id; the body is the whole
  // NewSegment record, including its default type.
  return {{.method = Method::post, .path = k_segments, .ids = {std::string(website_id)}, .body = json_text(segment)}};
}

Call<nlohmann::json> update_segment(std::string_view website_id, std::string_view segment_id,
                                    const SegmentChanges& changes) {
  // Update uses POST, not a separate verb, on the single-segment path; the body is the
  // SegmentChanges record.
  return {
      {.method = Method::post, .path = k_segment, .ids = ids_of(website_id, segment_id), .body = json_text(changes)}};
}

Call<void> delete_segment(std::string_view website_id, std::string_view segment_id) {
  // Delete sends no body, and its Call<void> reads no answer value.
  return {{.method = Method::delete_, .path = k_segment, .ids = ids_of(website_id, segment_id)}};
}

}  // namespace vaxtel::api
