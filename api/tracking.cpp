// Tracking: the default kind, the writing of items and answers, sending one event and a
// batch.

#include "api/tracking.hpp"

#include <charconv>
#include <iterator>
#include <type_traits>

#include "api/utf8.hpp"

namespace vaxtel::api {

std::string default_event_type() { return "event"; }

namespace {

// Written straight into `out`, member by member in schema order: a batch writes every item
// this way, and a tree of each item first would cost several times the reading.

// `text` as a JSON string, escaped as the JSON writer escapes it.
void append_value(std::string& out, const std::string& text) {
  // The writer's own replacement rules for invalid UTF-8; the reader never yields it.
  if (!is_valid_utf8(text)) {
    out += to_compact(nlohmann::json(text));
    return;
  }
  static constexpr char k_hex[] = "0123456789abcdef";
  out += '"';
  std::size_t plain_from = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(text, plain_from, i - plain_from);
    plain_from = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        out += "\\u00";
        out += k_hex[c >> 4];
        out += k_hex[c & 0xF];
    }
  }
  out.append(text, plain_from, std::string::npos);
  out += '"';
}

void append_value(std::string& out, std::int64_t number) {
  char digits[24];
  const auto written = std::to_chars(std::begin(digits), std::end(digits), number);
  out.append(digits, written.ptr);
}

void append_value(std::string& out, const nlohmann::json& value) { out += to_compact(value); }

// A record's present members in schema order, absent optional ones left out.
template <HasSchema T>
void append_value(std::string& out, const T& record) {
  out += '{';
  bool first = true;
  std::apply(
      [&](const auto&... def) {
        (
            [&] {
              const auto& value = record.*(def.member);
              if constexpr (detail::IsOptional<std::remove_cvref_t<decltype(value)>>::value) {
                if (!value) return;
              }
              if (!first) out += ',';
              first = false;
              out += '"';
              out += def.name;
              out += "\":";
              if constexpr (detail::IsOptional<std::remove_cvref_t<decltype(value)>>::value) {
                append_value(out, *value);
              } else {
                append_value(out, value);
              }
            }(),
            ...);
      },
      RecordSchema<T>::members);
  out += '}';
}

}  // namespace

void serialize_send_payload(const SendPayload& item, std::string& out) { append_value(out, item); }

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
  return {
      {.method = Method::post, .path = "/api/batch", .body = std::move(body).take(), .credential = Credential::none}};
}

Call<SendResponse> send_event(const SendPayload& payload) {
  std::string body;
  serialize_send_payload(payload, body);
  // The collection endpoint is public: a credential sent there would only leak it.
  return {{.method = Method::post, .path = "/api/send", .body = std::move(body), .credential = Credential::none}};
}

}  // namespace vaxtel::api
