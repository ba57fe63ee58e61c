// share: list, create, get and delete.
#include "cli/commands/share.hpp"

#include "cli/commands/common_args.hpp"

namespace vaxtel::cli {

namespace {

template <class R>
Result<void, CliError> run_pending(const R&, Context&) {
  return not_available("share");
}

Group<ShareCommand> declare() {
  Group<ShareCommand> share("share");
  // The website id is optional: only some subcommands need it and say so themselves.
  share.about("Shared link access")
      .needs({.client = Need::yes, .website = Need::optional})
      .sub(Sub<ShareList>("list", run_pending<ShareList>)
               .about("List share links for the default website")
               .arg(page_opt(&ShareList::page))
               .arg(page_size_opt(&ShareList::page_size)))
      .sub(Sub<ShareCreate>("create", run_pending<ShareCreate>)
               .about("Create a public share link for the default website")
               .after_help("Examples:\n  vaxtel share create -w <website-id> --name \"Acme client\"\n")
               .arg(opt("name", &ShareCreate::name).required().help("Human-readable name for the share link")))
      .sub(Sub<ShareGet>("get", run_pending<ShareGet>)
               .about("Get public shared data by slug")
               .arg(pos("share_id", &ShareGet::share_id).required().help("Share slug (the token in /share/<slug>)")))
      .sub(Sub<ShareDelete>("delete", run_pending<ShareDelete>)
               .about("Delete (revoke) a share link by its ID")
               .arg(pos("id", &ShareDelete::id).required().help("Share ID (the `id` from `share list`, not the slug)"))
               .arg(flag("yes", &ShareDelete::yes).help("Skip confirmation")));
  return share;
}

}  // namespace

const Unit<ShareCommand>& describe(tag<ShareCommand>) {
  static const Group<ShareCommand> share = declare();
  return share;
}

}  // namespace vaxtel::cli
