/*
 * Defines the version text and the user agent that carries it.
 */
#include "api/version.hpp"

namespace vaxtel {

const std::string_view k_version = "0.1.0";
const std::string_view k_user_agent = "vaxtel-cli/0.1.0";

}  // namespace vaxtel
