// me: profile, password, websites and teams.
#include "cli/commands/me.hpp"

#include <limits>

#include <nlohmann/json.hpp>

#include "cli/commands/common_args.hpp"
#include "cli/query_pairs.hpp"
#include "api/me.hpp"

namespace vaxtel::cli {

using argparse::Arg;
using argparse::Command;
using argparse::ReadError;

namespace {

Command paged_list(std::string name, std::string about) {
  Command list(std::move(name));
  list.about(std::move(about)).arg(page_arg()).arg(page_size_arg()).arg(Arg::option("query").short_name('q'));
  return list;
}

template <class Record>
Record read_paged_list(argparse::Matches& m) {
  Record record;
  record.page = m.take_i64("page");
  record.page_size = m.take_i64("page_size");
  record.query = m.take_text("query");
  return record;
}

}  // namespace

Command build_me_commands(Command me) {
  me.subcommand(Command("profile").about("Show current user profile (default)"))
      .subcommand(Command("password")
                      .about("Change password")
                      .arg(Arg::option("current").help("Current password"))
                      .arg(Arg::option("new").help("New password")))
      .subcommand(paged_list("websites", "List websites accessible to the current user"))
      .subcommand(paged_list("teams", "List teams the current user belongs to"));
  return me;
}

bool is_me_command_name(std::string_view name) {
  return name == "profile" || name == "password" || name == "websites" || name == "teams";
}

Result<MeCommand, ReadError> parse_me_command(argparse::Matches& matches) {
  auto sub = matches.take_subcommand();
  if (!sub) return argparse::missing_subcommand_error();
  argparse::Matches& m = sub->matches;
  if (sub->name == "profile") return MeCommand{MeProfile{}};
  if (sub->name == "password") {
    MePassword password;
    password.current = m.take_text("current");
    password.new_ = m.take_text("new");
    return MeCommand{std::move(password)};
  }
  if (sub->name == "websites") return MeCommand{read_paged_list<MeWebsites>(m)};
  if (sub->name == "teams") return MeCommand{read_paged_list<MeTeams>(m)};
  return argparse::invalid_subcommand_error(sub->name);
}

namespace {

using nlohmann::json;

struct ListColumn {
  std::string header;
  std::string member;
};

Result<void, CliError> profile(const api::ApiClient& client, OutputMode mode, Output& out) {
  auto answer = api::get_me(client);
  if (!answer) return Err{CliError(std::move(answer).error())};
  if (mode == OutputMode::Json) {
    out.print_json(*answer);
  } else {
    out.print_heading("Profile");
    out.print_object_fields(*answer);
  }
  return {};
}

Result<void, CliError> password(const MePassword& args, const api::ApiClient& client, OutputMode mode,
                                Output& out) {
  if (!args.current) return Err{CliError::other("--current is required")};
  if (!args.new_) return Err{CliError::other("--new is required")};
  auto answer = api::change_my_password(client, *args.current, *args.new_);
  if (!answer) return Err{CliError(std::move(answer).error())};
  if (mode == OutputMode::Json) {
    out.print_json(*answer);
  } else {
    out.print_success("Password changed successfully.");
  }
  return {};
}

// The member as a cell: only a string shows; anything else, or no such member, is "-".
std::string cell(const json& element, const std::string& member) {
  if (!element.is_object()) return "-";
  const auto it = element.find(member);
  if (it == element.end() || !it->is_string()) return "-";
  return it->get<std::string>();
}

std::optional<std::int64_t> total_count(const json& answer) {
  const auto it = answer.find("count");
  if (it == answer.end()) return std::nullopt;
  if (it->is_number_unsigned()) {
    const auto count = it->get<std::uint64_t>();
    if (count > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return static_cast<std::int64_t>(count);
  }
  if (it->is_number_integer()) return it->get<std::int64_t>();
  return std::nullopt;
}

template <class List>
Result<void, CliError> list(const List& args, const api::ApiClient& client, OutputMode mode, Output& out) {
  constexpr bool websites = std::is_same_v<List, MeWebsites>;
  api::QueryPairs pairs;
  add_if_given(pairs, "page", args.page);
  add_if_given(pairs, "pageSize", args.page_size);
  add_if_given(pairs, "query", args.query);
  auto answer = websites ? api::list_my_websites(client, pairs) : api::list_my_teams(client, pairs);
  if (!answer) return Err{CliError(std::move(answer).error())};
  if (mode == OutputMode::Json) {
    out.print_json(*answer);
    return {};
  }

  out.print_heading(websites ? "My Websites" : "My Teams");
  const json* data = nullptr;
  if (answer->is_object()) {
    const auto it = answer->find("data");
    if (it != answer->end() && it->is_array()) data = &*it;
  }
  if (data == nullptr) {
    out.print_object_fields(*answer);
    return {};
  }
  std::vector<ListColumn> columns = {{"ID", "id"}, {"Name", "name"}};
  if (websites) columns.push_back({"Domain", "domain"});
  std::vector<std::string> headers;
  for (const auto& column : columns) headers.push_back(column.header);
  std::vector<TableRow> rows;
  for (const auto& element : *data) {
    auto& row = rows.emplace_back();
    for (const auto& column : columns) row.push_back(cell(element, column.member));
  }
  out.print_table(headers, rows);
  out.print_pagination(args.page, args.page_size, total_count(*answer));
  return {};
}

}  // namespace

Result<void, CliError> run_me_command(const std::optional<MeCommand>& command, const api::ApiClient& client,
                                      OutputMode mode, Output& out) {
  if (!command) return profile(client, mode, out);
  return std::visit(
      [&](const auto& args) -> Result<void, CliError> {
        using Args = std::decay_t<decltype(args)>;
        if constexpr (std::is_same_v<Args, MeProfile>) {
          return profile(client, mode, out);
        } else if constexpr (std::is_same_v<Args, MePassword>) {
          return password(args, client, mode, out);
        } else {
          return list(args, client, mode, out);
        }
      },
      *command);
}

}  // namespace vaxtel::cli
