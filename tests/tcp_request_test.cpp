// The debug server's line protocol without a socket: argument lookup, reply text, HTTP detection and
// the choice of port.
#include <gtest/gtest.h>

#include <climits>

#include "frontend/tcp_request.h"
#include "frontend/tcp_server.h"

namespace tw::test {
namespace {

TEST(TcpRequest, CommandNameAndId) {
  struct Case {
    const char* line;
    const char* command;
    int id;
  };
  const Case cases[] = {
      {"ping", "ping", 0},
      {"{\"id\":7,\"cmd\":\"state\"}", "state", 7},
      {"{\"cmd\" : \"read_ram\", \"id\" : \"0x10\"}", "read_ram", 16},
      {"{\"id\":010,\"cmd\":\"a\\\"b\\\\c\"}", "a\"b\\c", 8},
      {"{\"id\":-3,\"cmd\":\"x\"}", "x", -3},
      {"{\"id\":99999999999999999999999,\"cmd\":\"x\"}", "x", INT_MAX},
      {"{\"id\":\"none\",\"cmd\":\"x\"}", "x", 0},
      {"{\"cmd\":5}", "{\"cmd\":5}", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(request_command(c.line), c.command) << c.line;
    EXPECT_EQ(request_id(c.line), c.id) << c.line;
  }
  EXPECT_EQ(request_command(std::string(100, 'x')).size(), 63u);
}

TEST(TcpRequest, ArgumentsByKey) {
  const char* line =
      "{\"cmd\":\"t\",\"note\":\"len\",\"len\" :  4,\"addr\":\"0x8000\",\"on\":true,\"off\":0,\"bad\":\"x\","
      "\"path\":\"a\\nb\",\"open\":\"yes\",\"cut\":\"abcdef\",\"unclosed\":\"abc";
  long long number = 0;
  EXPECT_TRUE(request_number(line, "len", number));  // the key, not the earlier value "len"
  EXPECT_EQ(number, 4);
  EXPECT_TRUE(request_number(line, "addr", number));
  EXPECT_EQ(number, 0x8000);
  EXPECT_FALSE(request_number(line, "bad", number));
  EXPECT_FALSE(request_number(line, "missing", number));
  EXPECT_TRUE(request_has(line, "bad"));
  EXPECT_FALSE(request_has(line, "missing"));
  bool flag = false;
  EXPECT_TRUE(request_bool(line, "on", flag));
  EXPECT_TRUE(flag);
  EXPECT_TRUE(request_bool(line, "off", flag));
  EXPECT_FALSE(flag);
  EXPECT_FALSE(request_bool(line, "open", flag));
  std::string text;
  EXPECT_TRUE(request_string(line, "path", 100, text));
  EXPECT_EQ(text, "a\nb");
  EXPECT_TRUE(request_string(line, "cut", 3, text));
  EXPECT_EQ(text, "abc");
  EXPECT_FALSE(request_string(line, "len", 10, text));  // a number is not a string
  EXPECT_FALSE(request_string(line, "unclosed", 10, text));
  EXPECT_TRUE(request_number("{\"n\":99999999999999999999999999}", "n", number));
  EXPECT_EQ(number, LLONG_MAX);
}

TEST(TcpRequest, JsonStringsEscapeAndCut) {
  EXPECT_EQ(json_string("a\"b\\c\nd\x01"), "\"a\\\"b\\\\c\\nd\\u0001\"");
  EXPECT_EQ(json_string(std::string(600, 'x')).size(), 502u);
}

TEST(TcpRequest, HttpRequestsAreRecognised) {
  for (const char* line : {"GET / HTTP/1.1", "post /x HTTP/1.0", "OPTIONS * HTTP/1.1", "Host: 127.0.0.1:4370"})
    EXPECT_TRUE(looks_like_http(line)) << line;
  for (const char* line : {"ping", "{\"cmd\":\"screenshot\",\"path\":\"host:1\"}", "GETS", "{\"cmd\":\"GET \"}"})
    EXPECT_FALSE(looks_like_http(line)) << line;
}

TEST(TcpServer, PortChoice) {
  struct Case {
    long option;
    const char* env;
    bool debug_ini;
    long port;
  };
  const Case cases[] = {
      {0, nullptr, false, 0},  {0, nullptr, true, 4370}, {5000, "6000", true, 5000},
      {0, "6000", true, 6000}, {0, "0", true, 4370},     {0, "", true, 4370},
      {0, "abc", false, 0},    {-1, "6000", true, -1},   {70000, nullptr, false, 70000},
  };
  for (const Case& c : cases)
    EXPECT_EQ(chosen_tcp_port(c.option, c.env, c.debug_ini), c.port) << c.option << " " << (c.env ? c.env : "-");
  // Only 1..65535 starts a server; nothing else is bound (a port is never wrapped into range).
  EXPECT_FALSE(start_tcp_server(0));
  EXPECT_FALSE(start_tcp_server(-1));
  EXPECT_FALSE(start_tcp_server(65536 + 4370));
}

}  // namespace
}  // namespace tw::test
