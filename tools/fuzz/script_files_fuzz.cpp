// libFuzzer target for the line scripts: --input (and --window-input), --zapper-input and
// --virtual-pad. Byte 0 picks the reader, the rest is the file. A script that loads is played to its
// last frame, so an event the reader let through with a value out of range reaches what it drives.
#include <cstddef>
#include <cstdint>
#include <string>

#include "frontend/virtual_pad.h"
#include "run/input_script.h"
#include "run/zapper_schedule.h"
#include "tools/fuzz/fuzz_file.h"

namespace {

using namespace tw;

constexpr long kFramesPlayed = 4096;

void input_script(const char* path) {
  InputScript script;
  if (!load_input_script(path, script)) return;
  catch_up_input_script(script, 2);
  for (long frame = 2; frame < kFramesPlayed; frame += 97) input_for_frame(script, frame);
}

void zapper_script(const char* path) {
  ZapperSchedule schedule;
  if (!load_zapper_script(path, schedule)) return;
  for (long frame = 0; frame < kFramesPlayed; frame += 97) zapper_for_frame(schedule, frame);
}

void virtual_pad_script(const char* path) {
  VirtualPadScript script;
  if (!load_virtual_pad_script(path, script)) return;
  for (i32 frame = 0; frame < kFramesPlayed; frame += 97) apply_virtual_pad_steps(script, frame);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = fuzz::scratch_path("script_files_fuzz", "txt");
  if (size < 1 || !fuzz::write_scratch(path, data + 1, size - 1)) return 0;
  switch (data[0] % 3) {
    case 0: input_script(path.c_str()); break;
    case 1: zapper_script(path.c_str()); break;
    default: virtual_pad_script(path.c_str()); break;
  }
  return 0;
}
