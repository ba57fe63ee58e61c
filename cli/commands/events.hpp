#pragma once
// events: list, series and the event-data views under `events data` (list, fields,
// properties, values, stats, get). Argument records, definitions, reading and the command.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include <string_view>

#include "cli/argparse/definition.hpp"
#include "cli/argparse/matches.hpp"
#include "cli/argparse/reading.hpp"
#include "api/client.hpp"
#include "cli/dates.hpp"
#include "cli/error.hpp"
#include "cli/output.hpp"
#include "api/result.hpp"

namespace vaxtel::cli {

// Dates stay as typed; `page` and `page_size` are always present after a parse.
struct EventDataList {
  std::optional<std::string> start;
  std::optional<std::string> end;
  std::optional<std::string> event;
  std::optional<std::int64_t> page;
  std::optional<std::int64_t> page_size;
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
using EventDataCommand = std::variant<EventDataList, EventDataFields, EventDataProperties, EventDataValues,
                                      EventDataStats, EventDataGet>;

struct EventsList {
  std::optional<std::string> start;
  std::optional<std::string> end;
  std::optional<std::string> period;
  std::optional<std::string> query;
  std::optional<std::int64_t> page;
  std::optional<std::int64_t> page_size;
  bool operator==(const EventsList&) const = default;
};
// `unit` is always present after a parse (default "day") and any text.
struct EventsSeries {
  std::optional<std::string> start;
  std::optional<std::string> end;
  std::optional<std::string> period;
  std::string unit;
  std::optional<std::string> tz;
  bool operator==(const EventsSeries&) const = default;
};
struct EventsData {
  EventDataCommand command;
  bool operator==(const EventsData&) const = default;
};
using EventsCommand = std::variant<EventsList, EventsSeries, EventsData>;

// Adds list, series and data (with its six views) to `events`; cannot fail.
argparse::Command build_events_commands(argparse::Command events);
// Adds the six event-data views to `data` and nothing else; cannot fail.
argparse::Command build_event_data_commands(argparse::Command data);

// Read the matches of `events` and of `events data`; fail with a missing-subcommand,
// invalid-subcommand or missing-argument error when they disagree with the definition.
Result<EventsCommand, argparse::ReadError> parse_events_command(argparse::Matches& matches);
Result<EventDataCommand, argparse::ReadError> parse_event_data_command(argparse::Matches& matches);

// Runs one events subcommand for the website `website_id`: resolves its time range against
// `now` (all but `events data get`), sends its one request and prints the answer through
// `out`: in Json mode the answer as pretty JSON on standard output; otherwise a heading
// and a table (list, series; an answer they cannot tabulate goes to standard output as
// JSON) or the generic rendering of the answer (the data views) on standard error.
// Fails, with nothing printed, with Other and the date message when a date expression does
// not resolve (nothing sent), and with Api holding the client's error unchanged (an id of
// "", "." or "..", no credential, a refused credential, an error status, a transport
// failure, an answer that is not JSON).
Result<void, CliError> run_events_command(const api::ApiClient& client, const EventsCommand& command,
                                          std::string_view website_id, OutputMode mode, Output& out,
                                          const Clock& now = system_now);

}  // namespace vaxtel::cli
