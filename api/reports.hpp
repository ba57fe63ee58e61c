#pragma once
// Reports: the saved reports of a website (list, get, create, update, delete) and the
// report runs. Bodies and answers are untyped JSON values; objects in a body go out with
// their members sorted by name at every depth.

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "api/client.hpp"
#include "api/query.hpp"

namespace vaxtel::api {

// A report to save: `type` is any text (the server decides what it knows), `parameters`
// any JSON value.
struct NewReport {
  std::string website_id;
  std::string type;
  std::string name;
  nlohmann::json parameters = nlohmann::json::object();
};

// What an update changes; an absent member is left out of the body.
struct ReportChanges {
  std::optional<std::string> name;
  std::optional<nlohmann::json> parameters;
};

// GET "/api/reports" with "websiteId", "page" and "pageSize", in that order.
Call<nlohmann::json> list_reports(std::string_view website_id, const Paging& paging);

// GET "/api/reports/{report_id}".
Call<nlohmann::json> get_report(std::string_view report_id);

// POST "/api/reports" with {"name", "parameters", "type", "websiteId"}.
Call<nlohmann::json> create_report(const NewReport& report);

// POST "/api/reports/{report_id}" with "name" and "parameters" when given; {} with neither.
Call<nlohmann::json> update_report(std::string_view report_id, const ReportChanges& changes);

// DELETE "/api/reports/{report_id}"; the answer's body is not read.
Call<void> delete_report(std::string_view report_id);

// POST "/api/reports/{report_type}" with `body` unchanged, whatever kind of value it is.
Call<nlohmann::json> execute_report(std::string_view report_type, const nlohmann::json& body);

}  // namespace vaxtel::api
