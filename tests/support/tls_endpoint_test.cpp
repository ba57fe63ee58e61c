// Tests of the HTTPS endpoint: it listens, presents its own certificate (trusted only when
// asked), cleans up after itself, and fails loudly when openssl cannot be run.
#include "tests/support/tls_endpoint.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "tests/support/run_cli.hpp"

namespace vaxtel::test {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// 0 when a plain TCP connection to 127.0.0.1:`port` is accepted, else the errno.
int tcp_connect_error(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  int rc = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  // errno is saved before close, which could overwrite it.
  int error = rc == 0 ? 0 : errno;
  ::close(fd);
  return error;
}

TEST(TlsEndpointTest, ListensWithItsCertificateAndCleansUp) {
  // Held by unique_ptr so the test can destroy the endpoint partway through and check its
  // teardown.
  auto tls = std::make_unique<TlsEndpoint>();
  ASSERT_TRUE(tls->ready()) << tls->error();
  EXPECT_EQ(tls->url(), "https://127.0.0.1:" + std::to_string(tls->port()) + "/");
  auto pem = read_file(tls->certificate_path());
  ASSERT_TRUE(pem.has_value());
  EXPECT_THAT(*pem, StartsWith("-----BEGIN CERTIFICATE-----"));
  // A plain TCP connect shows the port is listening without doing a TLS handshake.
  EXPECT_EQ(tcp_connect_error(tls->port()), 0);

  // Copied before reset, since the accessors are unusable afterwards.
  const int port = tls->port();
  const auto folder = tls->certificate_path().parent_path();
  tls.reset();
  EXPECT_FALSE(std::filesystem::exists(folder));
  // The destructor kills and reaps s_server before returning, so the port is expected to refuse
  // connections at once.
  EXPECT_EQ(tcp_connect_error(port), ECONNREFUSED);
}

TEST(TlsEndpointTest, CertificateIsTrustedOnlyWhenGiven) {
  TlsEndpoint tls;
  ASSERT_TRUE(tls.ready()) << tls.error();
  struct Case {
    std::string name;
    bool trust;
    bool want_ok;
  };
  // Both cases pass the same flags, so -CAfile is the only difference between them.
  const std::vector<Case> cases = {
      {"default trust store rejects it", false, false},
      {"trusting the file accepts it for 127.0.0.1", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // -verify_return_error makes s_client abort on a failed verification. -ign_eof keeps the
    // connection open after stdin ends, so the reply can still be read.
    std::vector<std::string> args{"s_client",
                                  "-connect",
                                  "127.0.0.1:" + std::to_string(tls.port()),
                                  "-verify_return_error",
                                  "-verify_ip",
                                  "127.0.0.1",
                                  "-ign_eof",
                                  "-quiet"};
    if (c.trust) {
      args.push_back("-CAfile");
      args.push_back(tls.certificate_path().string());
    }
    RunOptions opts;
    opts.program = "openssl";
    // s_server -www answers this request with its status page.
    opts.stdin_text = "GET / HTTP/1.0\r\n\r\n";
    RunResult got = run_cli(args, opts);
    if (c.want_ok) {
      EXPECT_EQ(got.exit_code, 0) << got;
      EXPECT_THAT(got.out, StartsWith("HTTP/1.0 200 ok")) << got;
    } else {
      EXPECT_NE(got.exit_code, 0) << got;
      EXPECT_THAT(got.err, HasSubstr("certificate verify failed")) << got;
      // The handshake fails before any request is sent, so no response text appears.
      EXPECT_EQ(got.out, "");
    }
  }
}

TEST(TlsEndpointTest, MissingOpensslFailsInsteadOfSkipping) {
  // With PATH pointing nowhere, the test expects construction to fail because openssl cannot be
  // run.
  ScopedEnv no_tools("PATH", "/nonexistent");
  ::testing::TestPartResultArray failures;
  std::unique_ptr<TlsEndpoint> tls;
  {
    ::testing::ScopedFakeTestPartResultReporter catcher(&failures);
    tls = std::make_unique<TlsEndpoint>();
  }
  EXPECT_FALSE(tls->ready());
  EXPECT_THAT(tls->error(), HasSubstr("openssl"));
  ASSERT_GE(failures.size(), 1);
  // The last captured failure should be the constructor's, which carries the "TlsEndpoint: "
  // prefix.
  EXPECT_THAT(failures.GetTestPartResult(failures.size() - 1).message(), HasSubstr("TlsEndpoint: "));
}

}  // namespace
}  // namespace vaxtel::test
