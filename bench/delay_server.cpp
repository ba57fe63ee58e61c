// A loopback HTTP/1.1 server for the benchmarks that answers every request with fixed JSON
// after a set delay, one thread per connection, so that requests sent together overlap.
// Usage: delay_server --delay-ms N --port-file PATH   (runs until killed)
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>

namespace {

constexpr std::string_view k_stats =
    R"({"pageviews":1200,"visitors":400,"visits":550,"bounces":120,"totaltime":36000,)"
    R"("comparison":{"pageviews":1000,"visitors":300,"visits":500,"bounces":100,"totaltime":30000}})";
constexpr std::string_view k_active = R"({"visitors":7})";
constexpr std::string_view k_metrics = R"([{"x":"/","y":900},{"x":"/pricing","y":200},{"x":"/docs","y":100}])";
constexpr std::string_view k_heartbeat = R"({"ok":true})";

std::string_view body_for(std::string_view target) {
  // The query is cut off before matching, so "/x/stats?startAt=1" gets k_stats, and any other path
  // gets "{}".
  const std::string_view path = target.substr(0, target.find('?'));
  const auto ends_with = [&](std::string_view tail) { return path.ends_with(tail); };
  if (ends_with("/stats")) return k_stats;
  if (ends_with("/active")) return k_active;
  if (ends_with("/metrics")) return k_metrics;
  if (ends_with("/heartbeat")) return k_heartbeat;
  return "{}";
}

bool send_all(int fd, std::string_view data) {
  while (!data.empty()) {
    // MSG_NOSIGNAL makes a closed peer return an error instead of raising SIGPIPE, and the loop
    // resends whatever a partial send left over.
    const ssize_t sent = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (sent <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

// Content-Length of the header block `head`, 0 when absent.
std::size_t content_length(std::string_view head) {
  // Header names match in any case, so the search runs on a lowercased copy.
  std::string lower(head);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Searching with the leading CRLF keeps the request line from matching and requires the name to
  // start a line.
  const auto at = lower.find("\r\ncontent-length:");
  if (at == std::string::npos) return 0;
  // 17 is the length of "\r\ncontent-length:", and strtoull skips the spaces after the colon.
  return std::strtoull(lower.c_str() + at + 17, nullptr, 10);
}

// Serves requests on `fd` until the client closes it (keep-alive).
void serve(int fd, std::chrono::milliseconds delay) {
  // `buffer` lives across requests on the connection, so bytes of a following request already read
  // stay for the next pass.
  std::string buffer;
  char chunk[8192];
  while (true) {
    std::size_t head_end;
    while ((head_end = buffer.find("\r\n\r\n")) == std::string::npos) {
      const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
      if (got <= 0) {
        ::close(fd);
        return;
      }
      buffer.append(chunk, static_cast<std::size_t>(got));
    }
    // The request ends after the head, the 4 bytes of the blank line and the body: with head_end
    // 100 and Content-Length 20, total is 124.
    const std::size_t total = head_end + 4 + content_length(std::string_view(buffer).substr(0, head_end));
    while (buffer.size() < total) {
      const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
      if (got <= 0) {
        ::close(fd);
        return;
      }
      buffer.append(chunk, static_cast<std::size_t>(got));
    }
    const std::string_view line = std::string_view(buffer).substr(0, buffer.find("\r\n"));
    const auto first_space = line.find(' ');
    // The target lies between the first and last space: "GET /api/x HTTP/1.1" gives "/api/x".
    const std::string_view target = line.substr(first_space + 1, line.rfind(' ') - first_space - 1);
    const std::string_view body = body_for(target);
    // The wait holds only this connection's thread, so requests on other connections wait at the
    // same time.
    std::this_thread::sleep_for(delay);
    const std::string reply =
        "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
        "\r\n\r\n" + std::string(body);
    // Only this request's bytes are removed, and `body` points at constant text, not into
    // `buffer`.
    buffer.erase(0, total);
    if (!send_all(fd, reply)) {
      ::close(fd);
      return;
    }
  }
}

[[noreturn]] void fail(const char* what) {
  std::perror(what);
  std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  long delay_ms = 0;
  const char* port_file = nullptr;
  // Arguments are read in name and value pairs, unknown names are skipped, and a missing delay
  // stays 0.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view name = argv[i];
    if (name == "--delay-ms") {
      delay_ms = std::strtol(argv[i + 1], nullptr, 10);
    } else if (name == "--port-file") {
      port_file = argv[i + 1];
    }
  }
  if (port_file == nullptr || delay_ms < 0) {
    std::fprintf(stderr, "usage: delay_server --delay-ms N --port-file PATH\n");
    return 2;
  }

  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  if (listener < 0) fail("socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system choose a free port, which getsockname reads back.
  address.sin_port = 0;
  if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) fail("bind");
  if (::listen(listener, 128) != 0) fail("listen");
  socklen_t length = sizeof address;
  if (::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) fail("getsockname");

  // Written whole under a temporary name, so a reader never sees half a port.
  const std::string temporary = std::string(port_file) + ".tmp";
  // sin_port is in network order, so ntohs gives the number to write.
  std::ofstream(temporary) << ntohs(address.sin_port) << '\n';
  if (std::rename(temporary.c_str(), port_file) != 0) fail("rename");

  const std::chrono::milliseconds delay(delay_ms);
  while (true) {
    const int fd = ::accept(listener, nullptr, nullptr);
    // A failed accept is skipped and the server keeps listening.
    if (fd < 0) continue;
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // The thread is detached, and serve closes `fd` itself when the connection ends.
    std::thread(serve, fd, delay).detach();
  }
}
