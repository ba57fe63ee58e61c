// The stages of `websites export`, timed one by one against a server that answers the
// export path: the transfer (libcurl into the body, with the UTF-8 check of every answer),
// and apart from it what taking as much fresh memory costs; the UTF-8 check alone; the
// JSON scan that finds the archive text; the base64 check; the decoding and the writing to
// a file, block by block, each timed on its own; and the writer doing all three at once.
//
//   export_stages URL API_KEY WEBSITE_ID OUTPUT_FILE [RUNS]
//
// Prints the best time of each stage over RUNS runs (default 3), in milliseconds.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "api/utf8.hpp"
#include "api/websites.hpp"
#include "cli/base64.hpp"
#include "cli/commands/websites.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double millis_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  using namespace vaxtel;
  if (argc < 5) {
    std::fprintf(stderr, "usage: export_stages URL API_KEY WEBSITE_ID OUTPUT_FILE [RUNS]\n");
    return 2;
  }
  const std::string url = argv[1];
  const std::string key = argv[2];
  const std::string website = argv[3];
  const std::string output = argv[4];
  const int runs = argc > 5 ? std::stoi(argv[5]) : 3;

  const api::ApiClient client = api::new_client_with_api_key(url, key);
  const auto call = api::export_website(website, {"1700000000000", "1700086400000"});
  std::map<std::string, double> best;
  const std::vector<std::string> order = {"transfer",     "first touch of as much fresh memory",
                                          "UTF-8 check",  "JSON scan",
                                          "base64 check", "base64 decode",
                                          "write",        "check, decode and write"};
  auto keep = [&](const std::string& stage, double ms) {
    auto [it, fresh] = best.emplace(stage, ms);
    if (!fresh) it->second = std::min(it->second, ms);
  };

  for (int run = 0; run < runs; ++run) {
    auto start = Clock::now();
    std::vector<api::PreparedRequest> one;
    one.push_back(api::prepare(client, call.request));
    auto sent = std::move(api::send_prepared(client, std::move(one)).front());
    if (!sent || sent->status != 200) {
      std::fprintf(stderr, "export_stages: the request failed\n");
      return 1;
    }
    keep("transfer", millis_since(start));
    std::string body = std::move(sent->body);

    // What the transfer pays to take fresh memory for the body: each page's first touch.
    start = Clock::now();
    {
      std::string fresh;
      fresh.resize(body.size());
    }
    keep("first touch of as much fresh memory", millis_since(start));

    start = Clock::now();
    body = to_valid_utf8(std::move(body));
    keep("UTF-8 check", millis_since(start));

    start = Clock::now();
    auto answer = api::ExportResponse::from_body(std::move(body));
    keep("JSON scan", millis_since(start));
    if (!answer) {
      std::fprintf(stderr, "export_stages: %s\n", answer.error().to_string().c_str());
      return 1;
    }
    const std::string& zip = answer->zip;

    start = Clock::now();
    if (!cli::check_base64(zip)) return 1;
    keep("base64 check", millis_since(start));

    // Decoding and writing block by block as the writer does, each timed on its own.
    constexpr std::size_t k_groups = std::size_t{1} << 18;
    std::string block(k_groups * 3, '\0');
    double decode_ms = 0;
    double write_ms = 0;
    {
      std::ofstream file(output, std::ios::binary | std::ios::trunc);
      for (std::size_t at = 0; at < zip.size(); at += 4 * k_groups) {
        start = Clock::now();
        const std::size_t bytes =
            cli::decode_base64_groups(std::string_view(zip).substr(at, 4 * k_groups), block.data());
        decode_ms += millis_since(start);
        start = Clock::now();
        file.write(block.data(), static_cast<std::streamsize>(bytes));
        write_ms += millis_since(start);
      }
      start = Clock::now();
      file.close();
      write_ms += millis_since(start);
    }
    keep("base64 decode", decode_ms);
    keep("write", write_ms);

    // The writer itself: check, decoding and writing together.
    std::ofstream file(output, std::ios::binary | std::ios::trunc);
    start = Clock::now();
    auto written = cli::write_export(zip, file);
    file.close();
    keep("check, decode and write", millis_since(start));
    if (!written) {
      std::fprintf(stderr, "export_stages: %s\n", cli::cli_error_to_string(written.error()).c_str());
      return 1;
    }
  }
  for (const auto& stage : order) std::printf("| %s | %.0f ms |\n", stage.c_str(), best[stage]);
  return 0;
}
