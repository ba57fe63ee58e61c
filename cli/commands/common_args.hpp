#pragma once
// Options that many command groups declare alike, each bound to the record field of its
// name: paging (its defaults are the record's initial values, 1 and 25) and date ranges.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "api/query.hpp"
#include "cli/group.hpp"

namespace vaxtel::cli {

// `--page <PAGE>` and `--page-size <PAGE_SIZE>`, without help texts.
template <class R>
Field<R> page_opt(std::int64_t R::*member) {
  return opt("page", member);
}
template <class R>
Field<R> page_size_opt(std::int64_t R::*member) {
  return opt("page_size", member);
}

// A subcommand whose first argument is the required positional `<ID>` (the record's `id`)
// with the help text `id_help`.
template <class R>
Sub<R> sub_with_id(std::string name, Runner<R> run, std::string about, std::string id_help) {
  Sub<R> sub(std::move(name), run);
  sub.about(std::move(about)).arg(pos("id", &R::id).required().help(std::move(id_help)));
  return sub;
}

// `-s, --start <START>`, `-e, --end <END>` and `--period <PERIOD>` with the help text
// `help` (none when empty). Start and end may fill a plain text field, which must then be
// declared `.required()`.
template <class R, class T>
Field<R> start_opt(T R::*member, std::string help = {}) {
  return opt("start", member).short_name('s').help(std::move(help));
}
template <class R, class T>
Field<R> end_opt(T R::*member, std::string help = {}) {
  return opt("end", member).short_name('e').help(std::move(help));
}
template <class R>
Field<R> period_opt(std::optional<std::string> R::*member, std::string help = {}) {
  return opt("period", member).help(std::move(help));
}

// The page a record with `page` and `page_size` asks for.
template <class R>
api::Paging paging_of(const R& record) {
  return {record.page, record.page_size};
}

}  // namespace vaxtel::cli
