/*
 * Checks CurlHttpClient without any server: it refuses non-https addresses, reports refused
 * connections and failed name look-ups as unreachable, routes through the proxy named in the
 * environment unless no_proxy covers the host, and formats size bounds with size_text. closed_port
 * supplies loopback ports that refuse connections, and ProxyEnvironment fixes the proxy variables
 * for the scope of each test.
 */
#include "update/curl_http_client.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

// Transfers that need a server (certificates, statuses, redirects, size
// bounds) are checked against a local HTTPS server in the integration tests.

namespace ondaro::update {
namespace {

// A port on 127.0.0.1 that nothing listens on.
int closed_port() {
  // The zeroed sin_port asks bind for any free port, getsockname reads back the one chosen, and
  // closing the socket leaves that port with no listener.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

// Clears all six proxy variables so that one set in the runner's environment cannot redirect a
// test. The destructor removes only the two that the constructor may set.
class ProxyEnvironment {
 public:
  ProxyEnvironment(const std::string& proxy, const char* no_proxy) {
    for (const char* name : {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"})
      ::unsetenv(name);
    if (!proxy.empty()) ::setenv("https_proxy", proxy.c_str(), 1);
    if (no_proxy) ::setenv("no_proxy", no_proxy, 1);
  }
  ~ProxyEnvironment() {
    ::unsetenv("https_proxy");
    ::unsetenv("no_proxy");
  }
};

TEST(CurlHttpClient, OnlyHttpsIsFetched) {
  ProxyEnvironment none("", nullptr);
  CurlHttpClient client;
  // The http address names port 9, but the refusal comes before any connection is tried, which is
  // why unreachable stays false.
  for (const char* url : {"http://127.0.0.1:9/x", "ftp://127.0.0.1/x", "file:///etc/hostname"}) {
    auto response = client.get({url, "application/json", 1024});
    ASSERT_TRUE(response.error) << url;
    EXPECT_EQ(*response.error, "only https addresses are followed") << url;
    EXPECT_FALSE(response.unreachable) << url;
    EXPECT_TRUE(response.body.empty());
  }
}

TEST(CurlHttpClient, AnUnreachableServerIsAnError) {
  ProxyEnvironment none("", nullptr);
  const int port = closed_port();
  auto response = CurlHttpClient().get({"https://127.0.0.1:" + std::to_string(port) + "/x", "application/json", 1024});
  ASSERT_TRUE(response.error);
  EXPECT_NE(response.error->find("Couldn't connect to server"), std::string::npos) << *response.error;
  EXPECT_NE(response.error->find("port " + std::to_string(port)), std::string::npos) << *response.error;
  EXPECT_TRUE(response.unreachable);
  // No name look-up answers for a name under .invalid, with or without a network.
  auto unknown = CurlHttpClient().get({"https://ondaro.invalid/x", "application/json", 1024});
  ASSERT_TRUE(unknown.error);
  EXPECT_TRUE(unknown.unreachable) << *unknown.error;
}

TEST(CurlHttpClient, TakesTheProxyFromTheEnvironment) {
  // Two distinct closed ports, so the port number in the error text shows whether the client
  // dialled the proxy or the server.
  const int server = closed_port(), proxy = closed_port();
  const std::string url = "https://127.0.0.1:" + std::to_string(server) + "/ondaro/updates/latest.json";
  {
    ProxyEnvironment through_proxy("http://127.0.0.1:" + std::to_string(proxy), nullptr);
    auto response = CurlHttpClient().get({url, "application/json", 1024});
    ASSERT_TRUE(response.error);
    EXPECT_NE(response.error->find("port " + std::to_string(proxy)), std::string::npos) << *response.error;
  }
  {
    // no_proxy names the server's host, so the proxy is bypassed and the failure names the
    // server's port.
    ProxyEnvironment bypassed("http://127.0.0.1:" + std::to_string(proxy), "127.0.0.1");
    auto response = CurlHttpClient().get({url, "application/json", 1024});
    ASSERT_TRUE(response.error);
    EXPECT_NE(response.error->find("port " + std::to_string(server)), std::string::npos) << *response.error;
  }
}

TEST(SizeText, NamesTheBound) {
  // 1024 * 1024 and 512 MiB are whole mebibytes, while 1500 is not a multiple of 1024 and stays in
  // bytes.
  EXPECT_EQ(size_text(1024 * 1024), "1 MiB");
  EXPECT_EQ(size_text(512u * 1024 * 1024), "512 MiB");
  EXPECT_EQ(size_text(1500), "1500 bytes");
}

}  // namespace
}  // namespace ondaro::update
