// libFuzzer target for the logs the code generator reads, --miss-log and --capture-log: byte 0 picks
// the log, the rest is the existing file the run merges into. What a run writes must merge to itself:
// a fresh run over the written file writes the same records again, so none is lost or changed in a
// round.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/plain_file.h"
#include "cart/cart_image.h"
#include "native/capture_log.h"
#include "native/miss_log.h"
#include "tools/fuzz/fuzz_file.h"

namespace {

using namespace tw;

// NROM with 32 KiB of PRG ROM: the miss log counts per PRG page of the loaded cartridge.
void load_small_cartridge() {
  std::vector<u8> image = {'N', 'E', 'S', 0x1A, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  image.resize(16 + 32768 + 8192, 0xEA);
  if (!load_cartridge(image.data(), image.size())) __builtin_trap();
}

// The file's lines without its comments: a comment such as the count of dropped captures tells of
// one run only.
std::string file_records(const std::string& path) {
  std::vector<u8> bytes;
  if (read_input_file(path.c_str(), 1u << 26, bytes) != FileError::none) __builtin_trap();
  std::string records;
  for (size_t at = 0; at < bytes.size();) {
    size_t end = at;
    while (end < bytes.size() && bytes[end] != '\n') ++end;
    if (bytes[at] != '#') records.append(bytes.begin() + long(at), bytes.begin() + long(end)).push_back('\n');
    at = end + 1;
  }
  return records;
}

// One run's write over the file, then a fresh run's write over what the first wrote.
template <typename Start, typename Write>
void merge_twice(const std::string& path, Start start, Write write) {
  start();
  if (!write(path.c_str())) return;
  const std::string first = file_records(path);
  start();
  if (!write(path.c_str()) || file_records(path) != first) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = fuzz::scratch_path("code_logs_fuzz", "log");
  static const bool loaded = (load_small_cartridge(), true);
  (void)loaded;
  if (size < 1 || !fuzz::write_scratch(path, data + 1, size - 1)) return 0;
  if (data[0] & 1)
    merge_twice(path, start_capture, [](const char* p) { return write_capture_log(p) >= 0; });
  else
    merge_twice(path, start_miss_log, write_miss_log);
  return 0;
}
