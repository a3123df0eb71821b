// The debug server's line protocol without a socket: argument lookup, reply text, HTTP detection and
// the choice of port.
#include <gtest/gtest.h>

#include <climits>

#include "frontend/tcp_request.h"
#include "frontend/tcp_server.h"

namespace tw::test {
namespace {

// A line that is a JSON object gives its "cmd" with escapes decoded, and its "id" as decimal, hex
// string or leading-zero octal (010 is 8, "0x10" is 16). Otherwise the whole line is the command
// and the id is 0. An id too large for any integer, or 12.5, spoils both; 2147483648 only spoils
// the id.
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
      // Reading stops at a number it cannot take, so neither is read (the server refuses the line).
      {"{\"id\":99999999999999999999999,\"cmd\":\"x\"}", "{\"id\":99999999999999999999999,\"cmd\":\"x\"}", 0},
      {"{\"id\":2147483648,\"cmd\":\"x\"}", "x", 0},
      {"{\"id\":12.5,\"cmd\":\"x\"}", "{\"id\":12.5,\"cmd\":\"x\"}", 0},
      {"\"cmd\":\"ping\"}", "\"cmd\":\"ping\"}", 0},  // not an object: a bare name
      {"{\"id\":\"none\",\"cmd\":\"x\"}", "x", 0},
      {"{\"cmd\":5}", "{\"cmd\":5}", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(request_command(c.line), c.command) << c.line;
    EXPECT_EQ(request_id(c.line), c.id) << c.line;
  }
  // A bare command is cut to 63 characters, so 100 x's give 63.
  EXPECT_EQ(request_command(std::string(100, 'x')).size(), 63u);
}

TEST(TcpRequest, ArgumentsByKey) {
  // The line ends in an unclosed string, yet every key before it is still found, so lookups do not
  // need the whole line to be valid JSON.
  const char* line =
      "{\"cmd\":\"t\",\"note\":\"len\",\"len\" :  4,\"addr\":\"0x8000\",\"on\":true,\"off\":0,\"bad\":\"x\","
      "\"path\":\"a\\nb\",\"open\":\"yes\",\"cut\":\"abcdef\",\"unclosed\":\"abc";
  long long number = 0;
  EXPECT_TRUE(request_number(line, "len", number));  // the key, not the earlier value "len"
  EXPECT_EQ(number, 4);
  // A hex string counts as a number: "0x8000" gives 32768, while "x" is refused.
  EXPECT_TRUE(request_number(line, "addr", number));
  EXPECT_EQ(number, 0x8000);
  EXPECT_FALSE(request_number(line, "bad", number));
  EXPECT_FALSE(request_number(line, "missing", number));
  // request_has is true for any key that is present, whatever its value.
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
  // The string is cut to the given length, so "abcdef" with 3 gives "abc".
  EXPECT_TRUE(request_string(line, "cut", 3, text));
  EXPECT_EQ(text, "abc");
  EXPECT_FALSE(request_string(line, "len", 10, text));  // a number is not a string
  EXPECT_FALSE(request_string(line, "unclosed", 10, text));
}

// Numbers are whole and within long long, booleans are exactly true/false/1/0, and only the object's
// own members are looked up.
TEST(TcpRequest, ValuesAreReadWhole) {
  struct Case {
    const char* line;
    const char* key;
    bool readable;
    long long value;
  };
  const Case numbers[] = {
      {"{\"addr\":1e99}", "addr", false, 0},
      {"{\"addr\":\"1e99\"}", "addr", false, 0},
      {"{\"addr\":1.5}", "addr", false, 0},
      {"{\"addr\":12abc}", "addr", false, 0},
      {"{\"n\":99999999999999999999999999}", "n", false, 0},
      {"{\"n\":9223372036854775808}", "n", false, 0},
      {"{\"n\":9223372036854775807}", "n", true, LLONG_MAX},
      {"{\"n\":-9223372036854775808}", "n", true, LLONG_MIN},
      {"{\"n\":\"-0x10\"}", "n", true, -16},
      {"{\"n\":-}", "n", false, 0},
      {"{\"x\":{\"len\":5}}", "len", false, 0},
      {"{\"x\":[\"len\",5]}", "len", false, 0},
  };
  for (const Case& c : numbers) {
    long long value = 0;
    EXPECT_EQ(request_number(c.line, c.key, value), c.readable) << c.line;
    if (c.readable) {
      EXPECT_EQ(value, c.value) << c.line;
    }
  }
  bool flag = false;
  // Ten, a quoted "true", "truex" and null are all refused as booleans.
  for (const char* line : {"{\"on\":10}", "{\"on\":\"true\"}", "{\"on\":truex}", "{\"on\":null}"})
    EXPECT_FALSE(request_bool(line, "on", flag)) << line;
  std::string text;
  EXPECT_TRUE(request_string("{\"p\":\"\\u00e9\\t\\/\\ud83d\\ude00\"}", "p", 100, text));
  EXPECT_EQ(text, "\xc3\xa9\t/\xf0\x9f\x98\x80");
}

// A line that starts with a brace is one JSON object and nothing else; the error names the fault.
TEST(TcpRequest, LineIsOneJsonObject) {
  struct Case {
    std::string line;
    const char* error;  // a part of the error text; empty when the line is a request
  };
  const Case cases[] = {
      {"ping", ""},
      {"help", ""},
      {"{\"cmd\":\"ping\"}", ""},
      {" \t{ \"id\" : 1 , \"cmd\" : \"ping\" } \r", ""},
      {"{}", ""},
      {"{\"cmd\":\"ping\",\"x\":{\"a\":[1,true,null,\"s\",{}],\"b\":[]}}", ""},
      {"{\"id\":\"0x10\",\"cmd\":\"ping\"}", ""},
      {"{\"cmd\":\"read_ram\",\"addr\":1e99}", "\"addr\": 1e99 is not a whole number"},
      {"{\"cmd\":\"read_ram\",\"addr\":1.0}", "\"addr\": 1.0 is not a whole number"},
      {"{\"cmd\":\"read_ram\",\"x\":[1E2]}", "\"x\": 1E2 is not a whole number"},
      {"{\"cmd\":\"read_ram\",\"len\":99999999999999999999}", "\"len\": 99999999999999999999 is out of range"},
      {std::string("{\"cmd\":\"ping\"}\0garbage}", 24), "text after the request object"},
      {std::string("{\"cmd\":\"ping\0garbage\"}", 23), "a control character inside a string"},
      {"{\"cmd\":\"ping\"} {\"cmd\":\"quit\"}", "text after the request object"},
      {"{\"cmd\":\"ping\"", "a comma or } must follow a value"},
      {"{\"cmd\":\"ping\",}", "a key must be a string"},
      {"{\"cmd\":\"ping", "a string is not closed"},
      {"{\"cmd\" \"ping\"}", "a colon must follow the key \"cmd\""},
      {"{\"cmd\":}", "\"cmd\": not a JSON value"},
      {"{\"cmd\":ping}", "\"cmd\": not a JSON value"},
      {"{\"cmd\":\"ping\",\"cmd\":\"quit\"}", "\"cmd\" is given twice"},
      {"{\"cmd\":\"a\\qb\"}", "unknown escape \\q"},
      {"{\"cmd\":\"\\u12\"}", "four hexadecimal digits"},
      {"{\"x\":" + std::string(40, '[') + std::string(40, ']') + "}", "nested too deeply"},
      {"{\"id\":2147483648,\"cmd\":\"ping\"}", "\"id\": a whole number in -2147483648..2147483647"},
      {"{\"id\":\"none\",\"cmd\":\"ping\"}", "\"id\": a whole number"},
  };
  for (const Case& c : cases) {
    const std::string error = request_error(c.line);
    if (*c.error == '\0')
      EXPECT_EQ(error, "") << c.line;
    else
      EXPECT_NE(error.find(c.error), std::string::npos) << c.line << " -> " << error;
  }
  // What was read before the fault still gives the reply its id.
  EXPECT_EQ(request_id("{\"id\":77,\"cmd\":\"quit\",\"pad\":\"xxx"), 77);
}

TEST(TcpRequest, JsonStringsEscapeAndCut) {
  EXPECT_EQ(json_string("a\"b\\c\nd\x01"), "\"a\\\"b\\\\c\\nd\\u0001\"");
  // Long text is cut: 600 x's give 502 characters, 500 of text and two quotes.
  EXPECT_EQ(json_string(std::string(600, 'x')).size(), 502u);
}

TEST(TcpRequest, HttpRequestsAreRecognised) {
  // A method word is matched in any case ("post") and a "Host:" header counts, but only at the
  // start of the line: "GETS" and JSON lines that contain "GET " or "host:" are not HTTP.
  for (const char* line : {"GET / HTTP/1.1", "post /x HTTP/1.0", "OPTIONS * HTTP/1.1", "Host: 127.0.0.1:4370"})
    EXPECT_TRUE(looks_like_http(line)) << line;
  for (const char* line : {"ping", "{\"cmd\":\"screenshot\",\"path\":\"host:1\"}", "GETS", "{\"cmd\":\"GET \"}"})
    EXPECT_FALSE(looks_like_http(line)) << line;
}

// A nonzero option wins over the environment and passes through unchecked, even -1 or 70000. With
// option 0, only debug_ini starts a server: env "6000" gives 6000, while "0" or an empty env gives
// 4370. Without debug_ini and with an unreadable env, the port is 0.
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
  // 65536 + 4370 is 69906; wrapped to 16 bits it would become 4370, but it is refused instead.
  EXPECT_FALSE(start_tcp_server(65536 + 4370));
}

}  // namespace
}  // namespace tw::test
