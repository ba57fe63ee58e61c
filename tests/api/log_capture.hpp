#pragma once
// Captures what the client library logs while a test runs: a sink on client_log() that
// keeps each message with its level, the logger at debug level meanwhile.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <spdlog/logger.h>
#include <spdlog/sinks/base_sink.h>

#include "api/log.hpp"

namespace vaxtel::api::testing {

struct LoggedLine {
  spdlog::level::level_enum level;
  std::string logger;
  std::string message;
};

class CapturingSink : public spdlog::sinks::base_sink<std::mutex> {
 public:
  std::vector<LoggedLine> lines() {
    std::lock_guard lock(mutex_);
    return m_lines;
  }

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    m_lines.push_back({msg.level, std::string(msg.logger_name.data(), msg.logger_name.size()),
                       std::string(msg.payload.data(), msg.payload.size())});
  }
  void flush_() override {}

 private:
  std::vector<LoggedLine> m_lines;
};

// While alive, client_log() writes at debug level into this capture.
class LogCapture {
 public:
  LogCapture() : m_sink(std::make_shared<CapturingSink>()), m_saved_level(client_log().level()) {
    client_log().sinks().push_back(m_sink);
    client_log().set_level(spdlog::level::debug);
  }
  ~LogCapture() {
    auto& sinks = client_log().sinks();
    std::erase(sinks, m_sink);
    client_log().set_level(m_saved_level);
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<LoggedLine> lines() const { return m_sink->lines(); }
  // The messages alone, in order.
  std::vector<std::string> messages() const {
    std::vector<std::string> out;
    for (const auto& line : lines()) out.push_back(line.message);
    return out;
  }

 private:
  std::shared_ptr<CapturingSink> m_sink;
  spdlog::level::level_enum m_saved_level;
};

}  // namespace vaxtel::api::testing
