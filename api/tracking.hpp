#pragma once
// Tracking: the event records sent to the server, its answers to a send and a batch, and
// the send itself.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "api/client.hpp"
#include "api/json_records.hpp"

namespace vaxtel::api {

// The kind of a tracking item read without one: "event".
std::string default_event_type();

// What happened on which website. `data` is free-form; present-but-null is kept (and
// written as null), while reading turns null into absent.
struct EventPayload {
  std::string website;
  std::optional<std::string> hostname;
  std::optional<std::string> language;
  std::optional<std::string> referrer;
  std::optional<std::string> screen;
  std::optional<std::string> title;
  std::optional<std::string> url;
  std::optional<std::string> name;
  std::optional<std::string> tag;
  std::optional<nlohmann::json> data;
  std::optional<std::string> id;
  std::optional<std::int64_t> timestamp;
};

// One tracking item: a kind and its event.
struct SendPayload {
  std::string type = default_event_type();
  EventPayload payload;
};

// The answer to one send.
struct SendResponse {
  std::optional<std::string> cache;
  std::optional<std::string> session_id;
  std::optional<std::string> visit_id;
};

// The answer to a batch; the client does not interpret the counts.
struct BatchResponse {
  std::optional<std::int64_t> size;
  std::optional<std::int64_t> processed;
  std::optional<std::int64_t> errors;
  std::optional<std::vector<nlohmann::json>> details;
  std::optional<std::string> cache;
};

template <>
struct RecordSchema<EventPayload> {
  static constexpr std::string_view name = "EventPayload";
  static constexpr auto members = std::make_tuple(
      required_member("website", &EventPayload::website), optional_member("hostname", &EventPayload::hostname),
      optional_member("language", &EventPayload::language), optional_member("referrer", &EventPayload::referrer),
      optional_member("screen", &EventPayload::screen), optional_member("title", &EventPayload::title),
      optional_member("url", &EventPayload::url), optional_member("name", &EventPayload::name),
      optional_member("tag", &EventPayload::tag), optional_member("data", &EventPayload::data),
      optional_member("id", &EventPayload::id), optional_member("timestamp", &EventPayload::timestamp));
};

template <>
struct RecordSchema<SendPayload> {
  static constexpr std::string_view name = "SendPayload";
  static constexpr auto members = std::make_tuple(defaulted_member("type", &SendPayload::type, &default_event_type),
                                                  required_member("payload", &SendPayload::payload));
};

template <>
struct RecordSchema<SendResponse> {
  static constexpr std::string_view name = "SendResponse";
  static constexpr auto members = std::make_tuple(optional_member("cache", &SendResponse::cache),
                                                  optional_member("sessionId", &SendResponse::session_id),
                                                  optional_member("visitId", &SendResponse::visit_id));
};

template <>
struct RecordSchema<BatchResponse> {
  static constexpr std::string_view name = "BatchResponse";
  static constexpr auto members = std::make_tuple(
      optional_member("size", &BatchResponse::size), optional_member("processed", &BatchResponse::processed),
      optional_member("errors", &BatchResponse::errors), optional_member("details", &BatchResponse::details),
      optional_member("cache", &BatchResponse::cache));
};

// Appends `item` to `out` as compact JSON: "type", then "payload" with "website" first
// and only the members that are present, in declaration order. It cannot fail.
void serialize_send_payload(const SendPayload& item, std::string& out);

// The body of a batch, written one item at a time: a compact JSON array of the items as
// `serialize_send_payload` writes them, "[]" without any.
class BatchBody {
 public:
  // Room for `bytes` of body up front, so that a large batch is not copied as it grows.
  // Fails with std::bad_alloc or std::length_error when there is no such room.
  explicit BatchBody(std::size_t bytes = 0);
  void add(const SendPayload& item);
  std::size_t items() const { return m_items; }
  // The finished body; the object is spent.
  std::string take() &&;

 private:
  std::string m_text;
  std::size_t m_items = 0;
};

// POSTs `body` to "/api/batch", as "application/json", without a credential header and
// without a request line; the answer is read as every answer is (response line included)
// and decoded as a BatchResponse.
Call<BatchResponse> send_batch(BatchBody body);

// POSTs `payload` as `serialize_send_payload` writes it to "/api/send", as
// "application/json", without a credential header and without a request line; the answer
// is read as every answer is (response line included) and decoded as a SendResponse.
Call<SendResponse> send_event(const SendPayload& payload);

}  // namespace vaxtel::api
