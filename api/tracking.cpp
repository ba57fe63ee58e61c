// Tracking: the default kind, the writing of items and answers, sending one event and a
// batch.

#include "api/tracking.hpp"

namespace vaxtel::api {

std::string default_event_type() { return "event"; }

void serialize_send_payload(const SendPayload& item, std::string& out) {
  out += record_to_compact(item, AbsentMembers::omit);
}

BatchBody::BatchBody(std::size_t bytes) {
  m_text.reserve(bytes);
  m_text += '[';
}

void BatchBody::add(const SendPayload& item) {
  if (m_items > 0) m_text += ',';
  serialize_send_payload(item, m_text);
  ++m_items;
}

std::string BatchBody::take() && {
  m_text += ']';
  return std::move(m_text);
}

Call<BatchResponse> send_batch(BatchBody body) {
  // Like a single send, the batch goes to the public collection endpoint without a credential.
  return {{.method = Method::post,
           .path = "/api/batch",
           .body = std::move(body).take(),
           .credential = Credential::none}};
}

Call<SendResponse> send_event(const SendPayload& payload) {
  std::string body;
  serialize_send_payload(payload, body);
  // The collection endpoint is public: a credential sent there would only leak it.
  return {{.method = Method::post, .path = "/api/send", .body = std::move(body), .credential = Credential::none}};
}

}  // namespace vaxtel::api
