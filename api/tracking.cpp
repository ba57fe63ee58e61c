// Tracking: the default kind, the writing of items and answers, and sending one event.

#include "api/tracking.hpp"

namespace vaxtel::api {

std::string default_event_type() { return "event"; }

void serialize_send_payload(const SendPayload& item, std::string& out) {
  out += record_to_compact(item, AbsentMembers::omit);
}

std::string send_response_json(const SendResponse& response) { return record_to_pretty(response); }

std::string batch_response_json(const BatchResponse& response) { return record_to_pretty(response); }

ApiResult<SendResponse> send_event(const ApiClient& client, const SendPayload& payload) {
  std::string body;
  serialize_send_payload(payload, body);
  // The collection endpoint is public: a credential sent there would only leak it.
  return handle_response<SendResponse>(
      send(client, prepare_without_credential(client, Method::post, "/api/send", {}, std::move(body))));
}

}  // namespace vaxtel::api
