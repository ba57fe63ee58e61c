#pragma once
// What `reports` and `segments` share: the objects a website keeps on the server (saved
// reports, segments), shown by their members "id", "name", "type" and "createdAt", each
// only when it is a JSON string ("-" otherwise), and the "parameters" of a change read
// from a body argument.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "api/result.hpp"
#include "cli/context.hpp"
#include "cli/error.hpp"
#include "cli/output.hpp"

namespace vaxtel::cli {

// The body argument `body` (text, "@path" or "@-") read and parsed as exactly one JSON
// value; absent gives nullopt and reads nothing. Fails with the reading error of
// `read_value_arg` or "Invalid JSON body: {reader's description}".
Result<std::optional<nlohmann::json>, CliError> read_parameters(const std::optional<std::string>& body, Context& ctx);

// One object as looked up: with --json the answer on standard output; otherwise `heading`
// and the lines ID, Name, Type and, only when "createdAt" is a string, Created. A failed
// `answer` is returned with nothing printed.
Result<void, CliError> show_saved(Context& ctx, std::string_view heading, Result<nlohmann::json, CliError> answer);

// Which lines follow the success line of a change.
enum class ChangeLines { id, id_and_name };

// A created or updated object: with --json the answer on standard output; otherwise
// `success` in green, then the answer's ID line and, when asked, its Name line. A failed
// `answer` is returned with nothing printed.
Result<void, CliError> show_change(Context& ctx, std::string_view success, ChangeLines lines,
                                   Result<nlohmann::json, CliError> answer);

// A deletion of `id` (as typed): with --json {"deleted": true, "id": id} on standard
// output; otherwise `success` in green. A failed `sent` is returned with nothing printed.
Result<void, CliError> show_deletion(Context& ctx, std::string_view success, std::string_view id,
                                     Result<void, CliError> sent);

}  // namespace vaxtel::cli
