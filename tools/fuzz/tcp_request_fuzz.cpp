// libFuzzer target for the debug server's request lines: the JSON check and every lookup a command
// makes. A line the check takes must give back, through request_string, any text json_string wrote
// into it, so reading and writing the protocol cannot drift apart.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "frontend/tcp_request.h"

namespace {

using namespace tw;

const char* const kKeys[] = {"id", "cmd", "addr", "len", "path", "frames", "name", "on", ""};

void look_up_everything(std::string_view line) {
  volatile size_t sink = request_error(line).size() + request_command(line).size() + size_t(request_id(line));
  for (const char* key : kKeys) {
    long long number = 0;
    bool flag = false;
    std::string text;
    sink = sink + request_has(line, key) + request_number(line, key, number) + request_bool(line, key, flag) +
           request_string(line, key, 300, text) + size_t(number) + text.size();
  }
  sink = sink + looks_like_http(line);
  (void)sink;
}

// The input as the text of a string member, written and read back.
void round_trip_string(std::string_view text) {
  const std::string line = "{\"cmd\":\"x\",\"s\":" + json_string(text) + "}";
  std::string read;
  if (!request_error(line).empty() || !request_string(line, "s", 1000, read) || read != text.substr(0, 500))
    __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  look_up_everything(line);
  round_trip_string(line);
  return 0;
}
