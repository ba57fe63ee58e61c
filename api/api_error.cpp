// The client error's constructors and its user-facing text.

#include "api/api_error.hpp"

#include "api/status.hpp"
#include "api/text.hpp"

namespace vaxtel::api {

// Each factory fills only the fields its kind reads: `status` stays 0 for every kind but `api`,
// and `json` keeps its default for every kind but `json`.
ApiError ApiError::http(std::string message) { return {ApiErrorKind::http, std::move(message), 0, {}}; }

ApiError ApiError::from_json(JsonError error) { return {ApiErrorKind::json, {}, 0, std::move(error)}; }

ApiError ApiError::api(int status, std::string message) { return {ApiErrorKind::api, std::move(message), status, {}}; }

ApiError ApiError::not_authenticated() { return {ApiErrorKind::not_authenticated, {}, 0, {}}; }

ApiError ApiError::login_failed(std::string message) { return {ApiErrorKind::login_failed, std::move(message), 0, {}}; }

ApiError ApiError::unexpected_response(std::string message) {
  return {ApiErrorKind::unexpected_response, std::move(message), 0, {}};
}

ApiError ApiError::invalid_id(std::string id) { return {ApiErrorKind::invalid_id, std::move(id), 0, {}}; }

// Qualified with `api::` because the unqualified name would find this member itself, not the free
// function that formats a code.
std::string ApiError::status_text() const { return api::status_text(status); }

std::string ApiError::to_string() const {
  switch (kind) {
    case ApiErrorKind::http: return message;
    case ApiErrorKind::json: return json.to_string();
    case ApiErrorKind::api: return "API error (" + status_text() + "): " + message;
    case ApiErrorKind::not_authenticated: return "Not authenticated";
    case ApiErrorKind::login_failed: return "Login failed: " + message;
    case ApiErrorKind::unexpected_response: return "Unexpected response: " + message;
    // The refused id is quoted so that an id of "" or one made of dots is still visible in the
    // text.
    case ApiErrorKind::invalid_id: return "Invalid id: " + debug_quoted(message);
  }
  // Reached only when `kind` holds a value outside the enumerators, for example from a cast; the
  // stored message is the fallback.
  return message;
}

}  // namespace vaxtel::api
