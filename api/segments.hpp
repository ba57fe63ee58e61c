#pragma once
// Segments: the saved filters of a website (list, get, create, update, delete). Bodies are
// records written in their declaration order; answers are untyped JSON values.

#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include <nlohmann/json.hpp>

#include "api/client.hpp"
#include "api/json_records.hpp"
#include "api/query.hpp"

namespace vaxtel::api {

// A segment to save. `parameters` is any JSON value; objects inside it keep their sorted
// member order.
struct NewSegment {
  std::string type = "filter";
  std::string name;
  nlohmann::json parameters = nlohmann::json::object();
};

// What an update changes; an absent member is left out of the body (which never holds
// "type").
struct SegmentChanges {
  std::optional<std::string> name;
  std::optional<nlohmann::json> parameters;
};

template <>
struct RecordSchema<NewSegment> {
  static constexpr std::string_view name = "NewSegment";
  static constexpr auto members =
      std::make_tuple(required_member("type", &NewSegment::type), required_member("name", &NewSegment::name),
                      required_member("parameters", &NewSegment::parameters));
};

template <>
struct RecordSchema<SegmentChanges> {
  static constexpr std::string_view name = "SegmentChanges";
  static constexpr auto members = std::make_tuple(optional_member("name", &SegmentChanges::name),
                                                  optional_member("parameters", &SegmentChanges::parameters));
};

// Calls under "/api/websites/{website_id}/segments", each id one path segment:
// GET the list with "page" and "pageSize", in that order; GET, POST (update) and DELETE
// "/{segment_id}"; POST the list path to create. A deletion's answer body is not read.
Call<nlohmann::json> list_segments(std::string_view website_id, const Paging& paging);
Call<nlohmann::json> get_segment(std::string_view website_id, std::string_view segment_id);
Call<nlohmann::json> create_segment(std::string_view website_id, const NewSegment& segment);
Call<nlohmann::json> update_segment(std::string_view website_id, std::string_view segment_id,
                                    const SegmentChanges& changes);
Call<void> delete_segment(std::string_view website_id, std::string_view segment_id);

}  // namespace vaxtel::api
