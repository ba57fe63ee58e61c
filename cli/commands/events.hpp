#pragma once
// events: list, series and the event-data views under `events data` (list, fields,
// properties, values, stats, get). Argument records and their declaration.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "cli/group.hpp"

namespace vaxtel::cli {

// Dates stay as typed.
struct EventDataList {
  std::optional<std::string> start;
  std::optional<std::string> end;
  std::optional<std::string> event;
  std::int64_t page = 1;
  std::int64_t page_size = 25;
  bool operator==(const EventDataList&) const = default;
};
struct EventDataFields {
  std::optional<std::string> start;
  std::optional<std::string> end;
  bool operator==(const EventDataFields&) const = default;
};
struct EventDataProperties {
  std::optional<std::string> start;
  std::optional<std::string> end;
  bool operator==(const EventDataProperties&) const = default;
};
struct EventDataValues {
  std::string event;
  std::string property_name;
  std::optional<std::string> start;
  std::optional<std::string> end;
  bool operator==(const EventDataValues&) const = default;
};
struct EventDataStats {
  std::optional<std::string> start;
  std::optional<std::string> end;
  bool operator==(const EventDataStats&) const = default;
};
struct EventDataGet {
  std::string event_id;
  bool operator==(const EventDataGet&) const = default;
};
using EventDataCommand =
    std::variant<EventDataList, EventDataFields, EventDataProperties, EventDataValues, EventDataStats, EventDataGet>;

struct EventsList {
  std::optional<std::string> start;
  std::optional<std::string> end;
  std::optional<std::string> period;
  std::optional<std::string> query;
  std::int64_t page = 1;
  std::int64_t page_size = 25;
  bool operator==(const EventsList&) const = default;
};
// `unit` is any text.
struct EventsSeries {
  std::optional<std::string> start;
  std::optional<std::string> end;
  std::optional<std::string> period;
  std::string unit = "day";
  std::optional<std::string> tz;
  bool operator==(const EventsSeries&) const = default;
};
using EventsCommand = std::variant<EventsList, EventsSeries, EventDataCommand>;

// The declaration of `events` with list, series and the nested `events data` group. Each
// resolves its time range (all but `events data get`), sends its one request and prints
// the answer: with --json as pretty JSON on standard output; otherwise a heading and a
// table (list, series; an answer they cannot tabulate goes to standard output as JSON) or
// the generic rendering of the answer (the data views) on standard error. A date
// expression that does not resolve fails with its message before anything is sent.
const Unit<EventsCommand>& describe(tag<EventsCommand>);
// Its name on the command line, which its declaration takes from here.
constexpr std::string_view command_name(tag<EventsCommand>) { return "events"; }

}  // namespace vaxtel::cli
