// Tracking: the default kind, the writing of items and answers, and sending one event.

#include "api/tracking.hpp"

namespace vaxtel::api {

std::string default_event_type() { return "event"; }

void serialize_send_payload(const SendPayload& item, std::string& out) {
  out += record_to_compact(item, AbsentMembers::omit);
}

Call<SendResponse> send_event(const SendPayload& payload) {
  std::string body;
  serialize_send_payload(payload, body);
  // The collection endpoint is public: a credential sent there would only leak it.
  return {{.method = Method::post, .path = "/api/send", .body = std::move(body), .credential = Credential::none}};
}

}  // namespace vaxtel::api
