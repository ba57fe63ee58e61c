#pragma once
// The program's name and version, and the user agent every request carries.

#include <string_view>

namespace vaxtel {

inline constexpr std::string_view k_program_name = "vaxtel";
extern const std::string_view k_version;
extern const std::string_view k_user_agent;

}  // namespace vaxtel
