// The JSON reader on the typed records the program decodes: a batch file's items, a
// website, a batch answer and the statistics records. A record that reads writes a text
// that reads again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "api/json_records.hpp"
#include "api/stats.hpp"
#include "api/tracking.hpp"
#include "api/websites.hpp"

namespace {

template <class T>
void read_and_write(std::string_view text) {
  auto record = vaxtel::api::decode<T>(text);
  if (!record) return;
  const std::string written = vaxtel::api::record_to_compact(*record, vaxtel::api::AbsentMembers::null);
  if (!vaxtel::api::decode<T>(written)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte picks the record, so one corpus covers them all.
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  using namespace vaxtel::api;
  switch (data[0] % 7) {
    case 0: read_and_write<std::vector<SendPayload>>(text); break;
    case 1: read_and_write<Website>(text); break;
    case 2: read_and_write<BatchResponse>(text); break;
    case 3: read_and_write<WebsiteStats>(text); break;
    case 4: read_and_write<std::vector<Metric>>(text); break;
    case 5: read_and_write<PageviewsResponse>(text); break;
    case 6: read_and_write<ActiveVisitors>(text); break;
  }
  return 0;
}
