// Tracking: the default kind and the writing of items and answers.

#include "tracking.hpp"

namespace vaxtel::api {

std::string default_event_type() { return "event"; }

void serialize_send_payload(const SendPayload& item, std::string& out) {
  out += record_to_compact(item, AbsentMembers::omit);
}

std::string send_response_json(const SendResponse& response) { return record_to_pretty(response); }

std::string batch_response_json(const BatchResponse& response) { return record_to_pretty(response); }

}  // namespace vaxtel::api
