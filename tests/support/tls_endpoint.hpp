// An HTTPS endpoint for tests: `openssl s_server -www` on 127.0.0.1 with a self-signed
// certificate made at construction, so a client must reject it unless told to trust it.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

namespace vaxtel::test {

// Runs the `openssl` command (found on PATH) twice: `req` to make a key and a certificate
// for CN=localhost (also valid for DNS:localhost and IP:127.0.0.1, one day) in a temporary
// folder, and `s_server -www` on a port the system picks, answering any GET with a status
// page. Construction returns once the server accepts connections. Any failure (no openssl,
// no certificate, server ended) fails the running test; `ready()` is then false and
// `error()` says why. The destructor kills the server and removes the folder.
class TlsEndpoint {
 public:
  TlsEndpoint();
  ~TlsEndpoint();
  TlsEndpoint(const TlsEndpoint&) = delete;
  TlsEndpoint& operator=(const TlsEndpoint&) = delete;

  bool ready() const { return m_port != 0; }
  const std::string& error() const { return m_error; }
  int port() const { return m_port; }
  std::string url() const;  // "https://127.0.0.1:PORT/"
  // The PEM certificate the server presents, for a test that trusts it.
  const std::filesystem::path& certificate_path() const { return m_certificate; }

 private:
  bool make_certificate();
  bool start_server();
  void read_output(int fd);

  std::filesystem::path m_dir;
  std::filesystem::path m_certificate;
  std::filesystem::path m_key;
  std::string m_error;
  int m_port = 0;
  pid_t m_pid = -1;

  // s_server's merged stdout and stderr, read by `m_reader` until the server ends.
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::string m_output;
  bool m_output_ended = false;
  std::thread m_reader;
};

}  // namespace vaxtel::test
