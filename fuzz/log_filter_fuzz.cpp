// The log-filter variable: any value gives a filter.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "cli/logging.hpp"

// Any bytes, NUL and invalid UTF-8 included, reach parse_log_filter. The filter is then asked
// about a fixed target and about the raw input used as a target name.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string value(reinterpret_cast<const char*>(data), size);
  const auto filter = vaxtel::cli::parse_log_filter(value);
  (void)filter.level_for("vaxtel_api::client");
  (void)filter.level_for(value);
  return 0;
}
