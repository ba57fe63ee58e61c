// share: list, create, get and delete.
#include "cli/commands/share.hpp"

#include "cli/commands/common_args.hpp"

namespace vaxtel::cli {

using argparse::Arg;
using argparse::Command;
using argparse::ReadError;

Command build_share_commands(Command share) {
  share
      .subcommand(Command("list")
                      .about("List share links for the default website")
                      .arg(page_arg())
                      .arg(page_size_arg()))
      .subcommand(Command("create")
                      .about("Create a public share link for the default website")
                      .after_help("Examples:\n  vaxtel share create -w <website-id> --name \"Acme client\"\n")
                      .arg(Arg::option("name").required().help("Human-readable name for the share link")))
      .subcommand(Command("get")
                      .about("Get public shared data by slug")
                      .arg(Arg::positional("share_id").required().help("Share slug (the token in /share/<slug>)")))
      .subcommand(Command("delete")
                      .about("Delete (revoke) a share link by its ID")
                      .arg(Arg::positional("id").required().help("Share ID (the `id` from `share list`, not the slug)"))
                      .arg(Arg::flag("yes").help("Skip confirmation")));
  return share;
}

Result<ShareCommand, ReadError> parse_share_command(argparse::Matches& matches) {
  auto sub = matches.take_subcommand();
  if (!sub) return argparse::missing_subcommand_error();
  argparse::Matches& m = sub->matches;
  if (sub->name == "list") {
    ShareList list;
    list.page = m.take_i64("page");
    list.page_size = m.take_i64("page_size");
    return ShareCommand{list};
  }
  if (sub->name == "create") {
    auto name = argparse::require_text(m, "name");
    if (!name) return name.error();
    return ShareCommand{ShareCreate{std::move(*name)}};
  }
  if (sub->name == "get") {
    auto share_id = argparse::require_text(m, "share_id");
    if (!share_id) return share_id.error();
    return ShareCommand{ShareGet{std::move(*share_id)}};
  }
  if (sub->name == "delete") {
    auto id = argparse::require_text(m, "id");
    if (!id) return id.error();
    auto yes = argparse::require_flag(m, "yes");
    if (!yes) return yes.error();
    return ShareCommand{ShareDelete{std::move(*id), *yes}};
  }
  return argparse::invalid_subcommand_error(sub->name);
}

}  // namespace vaxtel::cli
