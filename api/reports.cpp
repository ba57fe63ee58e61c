// Saved reports and report runs: the six calls.
#include "api/reports.hpp"

namespace vaxtel::api {

namespace {

// An update and a run both post to "/api/reports/{}": one with a report's id, the other
// with a report type.
Call<nlohmann::json> post_to_report(std::string_view id_or_type, const nlohmann::json& body) {
  // A report id and a report type land in the same "{}" segment, so only the value itself tells an
  // update from a run.
  return {
      {.method = Method::post, .path = "/api/reports/{}", .ids = {std::string(id_or_type)}, .body = json_text(body)}};
}

}  // namespace

Call<nlohmann::json> list_reports(std::string_view website_id, const Paging& paging) {
  QueryPairs pairs;
  // "websiteId" is appended before the paging pairs, giving websiteId, page, pageSize; an empty id
  // is still sent.
  add_pair(pairs, "websiteId", std::string(website_id));
  add_paging(pairs, paging);
  return {{.path = "/api/reports", .query = std::move(pairs)}};
}

Call<nlohmann::json> get_report(std::string_view report_id) {
  return {{.path = "/api/reports/{}", .ids = {std::string(report_id)}}};
}

Call<nlohmann::json> create_report(const NewReport& report) {
  // nlohmann::json sorts object keys, so the body reads name, parameters, type, websiteId whatever
  // the order here; parameters defaults to an empty object.
  const nlohmann::json body = {{"websiteId", report.website_id},
                               {"type", report.type},
                               {"name", report.name},
                               {"parameters", report.parameters}};
  return {{.method = Method::post, .path = "/api/reports", .body = json_text(body)}};
}

Call<nlohmann::json> update_report(std::string_view report_id, const ReportChanges& changes) {
  // Starting from an explicit empty object makes a change with neither member send {} rather than
  // null, which a default json would write.
  nlohmann::json body = nlohmann::json::object();
  if (changes.name) body["name"] = *changes.name;
  // A present parameters value is copied as it is, whatever kind of value it holds.
  if (changes.parameters) body["parameters"] = *changes.parameters;
  return post_to_report(report_id, body);
}

Call<void> delete_report(std::string_view report_id) {
  // Same "/api/reports/{}" path as get and update, told apart only by the DELETE method.
  return {{.method = Method::delete_, .path = "/api/reports/{}", .ids = {std::string(report_id)}}};
}

Call<nlohmann::json> execute_report(std::string_view report_type, const nlohmann::json& body) {
  // The body goes out unwrapped and unchanged under the type segment, through the same helper
  // update_report uses.
  return post_to_report(report_type, body);
}

}  // namespace vaxtel::api
