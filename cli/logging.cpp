// Log filter parsing, the log line layout and the installation of the logging sink.
#include "cli/logging.hpp"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <iterator>

#include <fmt/format.h>
#include <spdlog/formatter.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include "api/log.hpp"
#include "api/utf8.hpp"
#include "cli/style.hpp"

namespace vaxtel::cli {

namespace {

// Only ASCII A–Z are lowered, by adding 32, so "WARN" and "Debug" match; "warning" or "err" give
// nullopt, while "error" maps to spdlog's err.
std::optional<spdlog::level::level_enum> parse_level(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
  if (lower == "trace") return spdlog::level::trace;
  if (lower == "debug") return spdlog::level::debug;
  if (lower == "info") return spdlog::level::info;
  if (lower == "warn") return spdlog::level::warn;
  if (lower == "error") return spdlog::level::err;
  if (lower == "off") return spdlog::level::off;
  return std::nullopt;
}

// Logger names are module paths: letters, digits, "_", "-", "." and "::".
bool is_target(std::string_view text) {
  // An empty name is refused, so "=debug" fails as a whole entry.
  if (text.empty()) return false;
  return std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '.' || c == ':';
  });
}

// Three forms: a bare level ("info") is a general directive, a bare name ("api") enables that
// target at trace, and "api=warn" sets that target. A bare word is tried as a level first, so a
// logger named "debug" can only be set with "debug=<level>".
std::optional<LogDirective> parse_directive(std::string_view entry) {
  const auto equals = entry.find('=');
  if (equals == std::string_view::npos) {
    if (const auto level = parse_level(entry)) return LogDirective{std::nullopt, *level};
    if (is_target(entry)) return LogDirective{std::string(entry), spdlog::level::trace};
    return std::nullopt;
  }
  const std::string_view target = entry.substr(0, equals);
  const auto level = parse_level(entry.substr(equals + 1));
  // A bad name or a bad level fails the whole entry, and parse_log_filter then falls back to the
  // default filter.
  if (!is_target(target) || !level) return std::nullopt;
  return LogDirective{std::string(target), *level};
}

// Covers the target itself or its children after "::": "api" covers "api" and "api::http" but not
// "apix".
bool target_covers(std::string_view target, std::string_view name) {
  if (!name.starts_with(target)) return false;
  return name.size() == target.size() || name.substr(target.size()).starts_with("::");
}

// Debug for every logger; used when the value is absent, not UTF-8, or has any malformed entry.
LogFilter default_filter() { return LogFilter{{LogDirective{std::nullopt, spdlog::level::debug}}}; }

// Padded to five characters so the columns line up; every level above warn, critical and off
// included, reads ERROR.
std::string_view level_text(spdlog::level::level_enum level) {
  switch (level) {
    case spdlog::level::trace: return "TRACE";
    case spdlog::level::debug: return "DEBUG";
    case spdlog::level::info: return " INFO";
    case spdlog::level::warn: return " WARN";
    default: return "ERROR";
  }
}

std::string_view level_colour(spdlog::level::level_enum level) {
  switch (level) {
    case spdlog::level::trace: return "35";
    case spdlog::level::debug: return "34";
    case spdlog::level::info: return "32";
    case spdlog::level::warn: return "33";
    default: return "31";
  }
}

// Adapts format_log_line to spdlog; clone keeps the colour choice so copies of the formatter lay
// out lines the same way.
class LineFormatter final : public spdlog::formatter {
 public:
  explicit LineFormatter(LogAnsi ansi) : m_ansi(ansi) {}

  void format(const spdlog::details::log_msg& message, spdlog::memory_buf_t& dest) override {
    const std::string line = format_log_line(message, m_ansi);
    dest.append(line.data(), line.data() + line.size());
  }

  std::unique_ptr<spdlog::formatter> clone() const override { return std::make_unique<LineFormatter>(m_ansi); }

 private:
  LogAnsi m_ansi;
};

}  // namespace

// Later general directives overwrite earlier ones; among targeted ones the longest covering target
// wins, and ">=" gives a tie to the later one. With "info,api=warn,api::http=trace",
// "api::http::pool" gets trace and "other" gets info; with no general directive an uncovered name
// is off.
spdlog::level::level_enum LogFilter::level_for(std::string_view name) const {
  std::optional<spdlog::level::level_enum> general;
  const LogDirective* best = nullptr;
  for (const auto& directive : directives) {
    if (!directive.target) {
      general = directive.level;
    } else if (target_covers(*directive.target, name) &&
               (best == nullptr || directive.target->size() >= best->target->size())) {
      best = &directive;
    }
  }
  if (best != nullptr) return best->level;
  return general.value_or(spdlog::level::off);
}

LogFilter parse_log_filter(const std::optional<std::string>& value) {
  if (!value || !is_valid_utf8(*value)) return default_filter();
  LogFilter filter;
  std::string_view rest = *value;
  while (true) {
    const auto comma = rest.find(',');
    const std::string_view entry = rest.substr(0, comma);
    // Empty entries, as in "a,,b" or a trailing comma, are skipped; an empty value yields no
    // directives, so every logger is off.
    if (!entry.empty()) {
      auto directive = parse_directive(entry);
      // One malformed entry discards the directives gathered so far.
      if (!directive) return default_filter();
      filter.directives.push_back(std::move(*directive));
    }
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return filter;
}

LogAnsi decide_log_ansi(const std::optional<std::string>& no_color) {
  // Only a non-empty UTF-8 value turns colour off; an empty value keeps it on.
  if (no_color && is_valid_utf8(*no_color) && !no_color->empty()) return LogAnsi::Off;
  return LogAnsi::On;
}

std::string format_log_line(const spdlog::details::log_msg& message, LogAnsi ansi) {
  using namespace std::chrono;
  const auto since_epoch = message.time.time_since_epoch();
  // floor rather than truncation keeps the microsecond part in 0..999999 even for times before the
  // epoch.
  const auto seconds_part = floor<seconds>(since_epoch);
  const auto micros = duration_cast<microseconds>(since_epoch - seconds_part).count();
  const std::time_t seconds_count = static_cast<std::time_t>(seconds_part.count());
  std::tm utc{};
  ::gmtime_r(&seconds_count, &utc);
  const std::string stamp = fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:06}Z", utc.tm_year + 1900,
                                        utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, micros);
  const std::string_view level = level_text(message.level);
  const std::string_view target(message.logger_name.data(), message.logger_name.size());
  // Only the payload is escaped, keeping its line feeds and tabs; the stamp, level and logger name
  // are written as they are.
  const std::string text =
      sanitize_for_terminal(std::string_view(message.payload.data(), message.payload.size()), Keep::LineFeedsAndTabs);
  if (ansi == LogAnsi::Off) return fmt::format("{} {} {}: {}\n", stamp, level, target, text);
  // Dim stamp, level in its colour, dim logger name, each followed by a reset.
  return fmt::format("\x1b[2m{}\x1b[0m \x1b[{}m{}\x1b[0m \x1b[2m{}:\x1b[0m {}\n", stamp, level_colour(message.level),
                     level, target, text);
}

void install_logging(const LogFilter& filter, LogAnsi ansi) {
  install_logging(filter, ansi, std::make_shared<spdlog::sinks::stderr_sink_mt>());
}

void install_logging(const LogFilter& filter, LogAnsi ansi, const spdlog::sink_ptr& sink) {
  // The sink passes every level, so each logger's own level alone decides what is written.
  sink->set_formatter(std::make_unique<LineFormatter>(ansi));
  sink->set_level(spdlog::level::trace);
  api::client_log();  // created before the loop so it is configured too
  spdlog::apply_all([&](const std::shared_ptr<spdlog::logger>& logger) {
    // Replaces whatever sinks the logger had with this single one.
    logger->sinks().assign(1, sink);
    logger->set_level(filter.level_for(logger->name()));
    // Flushing on every level sends each line out as soon as it is logged.
    logger->flush_on(spdlog::level::trace);
  });
}

}  // namespace vaxtel::cli
