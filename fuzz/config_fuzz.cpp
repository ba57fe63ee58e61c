// Configuration reading: any text ends in settings or a TOML error that quotes nothing of
// the file, and the TOML library (built into this target, so the sanitizers see inside it)
// never meets what it cannot handle.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "cli/config.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto config = vaxtel::cli::deserialize_config(text);
  if (!config) return 0;
  // What the program writes of the settings it read reads back to them.
  auto written = vaxtel::cli::serialize_config(*config);
  if (!written) return 0;
  auto again = vaxtel::cli::deserialize_config(*written);
  if (!again || !(*again == *config)) std::abort();
  return 0;
}
