#pragma once
// ApiError: how every operation of the client library fails, and the text the user sees.

#include <string>

#include "api/json_error.hpp"
#include "api/result.hpp"

namespace vaxtel::api {

enum class ApiErrorKind {
  http,                 // transport, time-out, unusable URL or header, body read
  json,                 // the answer (or a body to send) is not the expected JSON
  api,                  // the server answered with an error status
  not_authenticated,    // no credential, or the server refused it (401, 403)
  login_failed,         // the login was answered with an error status
  unexpected_response,  // anything else the server or the caller got wrong
  invalid_id,           // an id that cannot stand as one path segment
};

struct ApiError {
  ApiErrorKind kind = ApiErrorKind::http;
  // http: the HTTP client's text; api: the server's message; login_failed and
  // unexpected_response: their text; invalid_id: the refused id.
  std::string message;
  int status = 0;  // api: the status code
  JsonError json;  // json: the reader's error

  static ApiError http(std::string message);
  static ApiError from_json(JsonError error);
  static ApiError api(int status, std::string message);
  static ApiError not_authenticated();
  static ApiError login_failed(std::string message);
  static ApiError unexpected_response(std::string message);
  static ApiError invalid_id(std::string id);

  // "404 Not Found", or "599 <unknown status code>"; meaningful for `api` only.
  std::string status_text() const;
  // The user's text: the HTTP client's text, "{json} at line {} column {}",
  // "API error ({status}): {message}", "Not authenticated", "Login failed: {}",
  // "Unexpected response: {}" or "Invalid id: \"{id}\"". Our words are one line; the
  // outside parts are put in as they are, so a printer escapes the text as one line.
  std::string to_string() const;
};

// What client operations return.
template <class T>
using ApiResult = Result<T, ApiError>;

}  // namespace vaxtel::api
