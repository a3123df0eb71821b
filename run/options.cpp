#include "run/options.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/machine.h"
#include "fds/side_name.h"
#include "run/disk_schedule.h"
#include "run/frame_loop.h"

namespace tw {

namespace {

// A handler returns false after printing its message; the caller then exits with code 2.
using Handler = bool (*)(Options&, char** values);

struct OptionRule {
  const char* name;
  int values;     // arguments consumed after the option
  bool headless;  // the option makes the run headless
  Handler handle;
};

bool fail(const char* message) {
  std::fputs(message, stderr);
  return false;
}

bool all_digits(const char* text) {
  if (*text == '\0') return false;
  for (; *text; ++text)
    if (!std::isdigit(static_cast<unsigned char>(*text))) return false;
  return true;
}

// Parses "digits" up to `end` (exclusive) into value; false when empty, not decimal or too long.
bool parse_decimal_span(const char* begin, const char* end, long& value) {
  if (begin == end || end - begin > 18) return false;
  value = 0;
  for (const char* p = begin; p < end; ++p) {
    if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
    value = value * 10 + (*p - '0');
  }
  return true;
}

bool parse_frame_range(const char* option, const char* text, long& first, long& last) {
  const char* colon = std::strchr(text, ':');
  long a = 0, b = 0;
  if (!colon || !parse_decimal_span(text, colon, a) || !parse_decimal_span(colon + 1, colon + std::strlen(colon), b) ||
      b < a) {
    std::fprintf(stderr, "%s: expected FIRST:LAST\n", option);
    return false;
  }
  first = a;
  last = b;
  return true;
}

bool word_choice(const char* text, std::initializer_list<const char*> words, int& index) {
  int i = 0;
  for (const char* word : words) {
    if (std::strcmp(text, word) == 0) {
      index = i;
      return true;
    }
    ++i;
  }
  return false;
}

bool parse_save_state(Options& o, char** v) {
  const char* colon = std::strchr(v[0], ':');
  long frame_number = 0;
  if (!colon || !parse_decimal_span(v[0], colon, frame_number) || colon[1] == '\0')
    return fail("--save-state: FRAME:FILE\n");
  o.save_states.push_back({frame_number, colon + 1});
  return true;
}

bool parse_fds_event(Options& o, char** v) {
  static const char* const kMessage =
      "--fds-event: FRAME:eject, FRAME:insert[=SIDE] or FRAME:select=SIDE\n";
  char text[64];
  std::snprintf(text, sizeof text, "%s", v[0]);
  char* colon = std::strchr(text, ':');
  long frame_number = 0;
  if (!colon || !parse_decimal_span(text, colon, frame_number)) return fail(kMessage);
  char* action = colon + 1;
  char* equals = std::strchr(action, '=');
  int side = -1;
  if (equals) {
    *equals = '\0';
    side = parse_side_name(equals + 1);
    if (side < 0) return fail(kMessage);
  }
  static constexpr DiskActionWord kOptionWords[] = {{"eject", DiskEventKind::eject},
                                                    {"insert", DiskEventKind::insert},
                                                    {"select", DiskEventKind::select}};
  DiskEventKind kind;
  if (!disk_action_of(action, kOptionWords, equals != nullptr, kind)) return fail(kMessage);
  o.fds_events.push_back({frame_number, kind, side});
  return true;
}

const OptionRule kOptions[] = {
    {"--interp-only", 0, false, [](Options& o, char**) { o.interp_only = true; native_enabled = false; return true; }},
    {"--align", 1, false, [](Options& o, char** v) { o.alignment = std::atoi(v[0]); return true; }},
    {"--ram-init", 1, false,
     [](Options&, char** v) {
       int mode = 0;
       if (!word_choice(v[0], {"pattern", "zeros", "ones"}, mode)) return fail("--ram-init: zeros, ones or pattern\n");
       ram_fill_mode = RamFill(mode);
       return true;
     }},
    {"--scale", 1, false, [](Options& o, char** v) { o.scale = std::atoi(v[0]); return true; }},
    {"--save-file", 1, false, [](Options& o, char** v) { o.save_file = v[0]; return true; }},
    {"--datach-save-file", 1, false, [](Options& o, char** v) { o.datach_save_file = v[0]; return true; }},
    {"--barcode", 1, true, [](Options& o, char** v) { o.barcode = v[0]; return true; }},
    {"--barcode-frame", 1, false, [](Options& o, char** v) { o.barcode_frame = std::atol(v[0]); return true; }},
    {"--barcode-module-cycles", 1, false,
     [](Options& o, char** v) { o.barcode_module_cycles = std::strtoul(v[0], nullptr, 10); return true; }},
    {"--headless", 0, true, [](Options&, char**) { return true; }},
    {"--frames", 1, true,
     [](Options& o, char** v) {
       o.frames = std::atol(v[0]);
       o.frames_given = true;
       return true;
     }},
    {"--acccoin", 0, true, [](Options& o, char**) { o.acccoin = true; return true; }},
    {"--hash-out", 1, true, [](Options& o, char** v) { o.hash_out = v[0]; return true; }},
    {"--spam", 2, true,
     [](Options& o, char** v) {
       o.spam_page = std::atol(v[0]);
       o.spam_row = std::atol(v[1]);
       return true;
     }},
    {"--spam-seed", 1, false, [](Options& o, char** v) { o.spam_seed = std::strtoul(v[0], nullptr, 10); return true; }},
    {"--spam-no-dpad", 0, false, [](Options& o, char**) { o.spam_dpad = false; return true; }},
    {"--input", 1, true, [](Options& o, char** v) { o.input = v[0]; return true; }},
    {"--window-input", 1, false, [](Options& o, char** v) { o.window_input = v[0]; return true; }},
    {"--trace-frame", 1, true, [](Options& o, char** v) { o.trace_frame = std::atol(v[0]); return true; }},
    {"--trace-out", 1, true, [](Options& o, char** v) { o.trace_out = v[0]; return true; }},
    {"--state-frame", 1, true, [](Options& o, char** v) { o.state_frame = std::atol(v[0]); return true; }},
    {"--state-out", 1, true, [](Options& o, char** v) { o.state_out = v[0]; return true; }},
    {"--mem-frame", 1, true, [](Options& o, char** v) { o.mem_frame = std::atol(v[0]); return true; }},
    {"--mem-out", 1, true, [](Options& o, char** v) { o.mem_out = v[0]; return true; }},
    {"--screenshot", 1, true, [](Options& o, char** v) { o.screenshot = v[0]; return true; }},
    {"--shot-every", 1, true, [](Options& o, char** v) { o.shot_every = std::atol(v[0]); return true; }},
    {"--wav-out", 1, true, [](Options& o, char** v) { o.wav_out = v[0]; return true; }},
    {"--console", 1, false,
     [](Options& o, char** v) {
       int kind = 0;
       if (!word_choice(v[0], {"default", "nes", "famicom"}, kind))
         return fail("--console: nes, famicom or default\n");
       o.console_kind = kind;
       return true;
     }},
    {"--region", 1, false,
     [](Options& o, char** v) {
       int value = 0;
       if (!word_choice(v[0], {"ntsc", "pal"}, value)) return fail("--region: ntsc or pal\n");
       o.region = value;
       return true;
     }},
    {"--extra-scanlines", 1, false,
     [](Options& o, char** v) {
       if (!all_digits(v[0]) || std::strlen(v[0]) > 3 || std::atoi(v[0]) > 262)
         return fail("--extra-scanlines: 0..262\n");
       o.extra_scanlines = std::atoi(v[0]);
       return true;
     }},
    {"--zapper-port", 1, false,
     [](Options& o, char** v) {
       if (std::strlen(v[0]) != 1 || v[0][0] < '0' || v[0][0] > '2') return fail("--zapper-port: 0, 1 or 2\n");
       o.zapper_port = v[0][0] - '0';
       return true;
     }},
    {"--zapper-input", 1, true, [](Options& o, char** v) { o.zapper_input = v[0]; return true; }},
    {"--miss-log", 1, true, [](Options& o, char** v) { o.miss_log = v[0]; return true; }},
    {"--capture-log", 1, true, [](Options& o, char** v) { o.capture_log = v[0]; return true; }},
    {"--ram-view-list", 1, true, [](Options& o, char** v) { o.ram_view_list = v[0]; return true; }},
    {"--ring-out", 1, true, [](Options& o, char** v) { o.ring_out = v[0]; return true; }},
    {"--ring-frames", 1, false,
     [](Options& o, char** v) { return parse_frame_range("--ring-frames", v[0], o.ring_first, o.ring_last); }},
    {"--frame-log", 1, true, [](Options& o, char** v) { o.frame_log = v[0]; return true; }},
    {"--frame-log-frames", 1, false,
     [](Options& o, char** v) {
       return parse_frame_range("--frame-log-frames", v[0], o.frame_log_first, o.frame_log_last);
     }},
    {"--frame-log-at", 1, false,
     [](Options& o, char** v) {
       int timing = 0;
       if (!word_choice(v[0], {"vblank", "mesen"}, timing)) return fail("--frame-log-at: vblank or mesen\n");
       o.frame_log_mesen = timing == 1;
       return true;
     }},
    {"--save-state", 1, true, parse_save_state},
    {"--load-state", 1, true, [](Options& o, char** v) { o.load_state = v[0]; return true; }},
    {"--mods-root", 1, false, [](Options& o, char** v) { o.mods_root = v[0]; return true; }},
    {"--present-out", 1, false, [](Options& o, char** v) { o.present_out = v[0]; return true; }},
    {"--present-every", 1, false, [](Options& o, char** v) { o.present_every = std::atol(v[0]); return true; }},
    {"--present-size", 1, false,
     [](Options& o, char** v) {
       int w = 0, h = 0;
       if (std::sscanf(v[0], "%dx%d", &w, &h) != 2 || w < 1 || h < 1) return fail("--present-size: WxH\n");
       o.present_width = w;
       o.present_height = h;
       return true;
     }},
    {"--realtime", 0, true, [](Options& o, char**) { o.realtime = true; return true; }},
    {"--no-save", 0, false, [](Options& o, char**) { o.no_save = true; return true; }},
    {"--fds-bios", 1, false, [](Options& o, char** v) { o.fds_bios = v[0]; return true; }},
    {"--fds-boot-disk", 1, false,
     [](Options& o, char** v) {
       if (std::strcmp(v[0], "none") == 0) {
         o.fds_boot_side = -1;
         return true;
       }
       const int side = parse_side_name(v[0]);
       if (side < 0) return fail("--fds-boot-disk: none or a side\n");
       o.fds_boot_side = side;
       return true;
     }},
    {"--fds-event", 1, false, parse_fds_event},
    {"--fds-profile", 1, false,
     [](Options& o, char** v) {
       int profile = 0;
       if (!word_choice(v[0], {"mesen", "mesen2", "hardware"}, profile))
         return fail("--fds-profile: mesen, mesen2 or hardware\n");
       o.fds_profile = v[0];
       return true;
     }},
    {"--fds-crc", 1, false,
     [](Options& o, char** v) {
       int mode = 0;
       if (!word_choice(v[0], {"computed", "mesen"}, mode)) return fail("--fds-crc: computed or mesen\n");
       o.fds_crc = v[0];
       return true;
     }},
    {"--fds-crc-check", 0, false, [](Options& o, char**) { o.fds_crc_check = true; return true; }},
    {"--fds-write-protect", 0, false, [](Options& o, char**) { o.fds_write_protect = true; return true; }},
    {"--fds-write-at", 1, false,
     [](Options& o, char** v) {
       int mode = 0;
       if (!word_choice(v[0], {"head", "mesen"}, mode)) return fail("--fds-write-at: head or mesen\n");
       o.fds_write_at = v[0];
       return true;
     }},
    {"--fds-import-ips", 1, false, [](Options& o, char** v) { o.fds_import_ips = v[0]; return true; }},
    {"--fds-export-ips", 1, false, [](Options& o, char** v) { o.fds_export_ips = v[0]; return true; }},
    {"--fds-hle", 1, false, [](Options& o, char** v) { o.fds_hle = v[0]; return true; }},
    {"--virtual-pad", 1, false, [](Options& o, char** v) { o.virtual_pad = v[0]; return true; }},
    {"--exit-after", 1, false, [](Options& o, char** v) { o.exit_after = v[0]; return true; }},
    {"--config", 1, false, [](Options& o, char** v) { o.config = v[0]; return true; }},
    {"--tcp", 1, false, [](Options& o, char** v) { o.tcp = v[0]; return true; }},
    {"--hidden", 0, false, [](Options& o, char**) { o.hidden = true; return true; }},
    {"--uncapped", 0, false, [](Options& o, char**) { o.uncapped = true; return true; }},
    {"--pause-unfocused", 0, false, [](Options& o, char**) { o.pause_unfocused = true; return true; }},
};

const OptionRule* find_option(const char* name) {
  for (const OptionRule& rule : kOptions)
    if (std::strcmp(rule.name, name) == 0) return &rule;
  return nullptr;
}

}  // namespace

int parse_command_line(int argc, char** argv, Options& options) {
  if (argc > 0 && argv[0]) options.program_name = argv[0];
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    const OptionRule* rule = arg[0] == '-' ? find_option(arg) : nullptr;
    if (rule && i + rule->values < argc) {
      if (!rule->handle(options, argv + i + 1)) return 2;
      options.headless = options.headless || rule->headless;
      i += rule->values;
      continue;
    }
    if (arg[0] != '-' && options.image_path.empty()) {
      options.image_path = arg;
      continue;
    }
    // This build's mod set declares no game options, so nothing else is accepted.
    std::fprintf(stderr, "unknown argument: %s\n", arg);
    return 2;
  }
  return -1;
}

void print_usage(const char* program_name) {
  std::fprintf(stderr,
               "usage: %s <rom.nes | disk.fds> [--interp-only] [--align N] [--scale N]\n"
               "       [--save-file FILE] (raw battery RAM/EEPROM, loaded and atomically saved)\n"
               "       [--datach-save-file FILE] (shared internal EEPROM)\n"
               "       [--barcode DIGITS --barcode-frame N --barcode-module-cycles N]\n"
               "       headless: [--frames N] [--acccoin] [--hash-out FILE]\n"
               "       [--spam PAGE ROW] [--spam-seed N] [--spam-no-dpad] [--input FILE]\n"
               "       [--trace-frame N --trace-out FILE] [--state-frame N --state-out FILE]\n"
               "       [--miss-log FILE] [--capture-log FILE] [--ram-view-list FILE]\n"
               "       [--screenshot FILE [--shot-every N]] [--wav-out FILE]\n"
               "       [--console nes|famicom|default]\n"
               "       [--frame-log FILE [--frame-log-frames A:B]] [--ring-out FILE [--ring-frames A:B]]\n"
               "       FDS: [--fds-bios FILE] [--fds-boot-disk none|SIDE] [--fds-event F:ACTION]\n"
               "            [--fds-profile mesen|mesen2|hardware] [--fds-crc computed|mesen]\n"
               "            [--fds-crc-check] [--fds-write-protect] [--fds-write-at head|mesen]\n"
               "            [--save-file FILE | --no-save] [--fds-import-ips FILE] [--fds-export-ips FILE]\n"
               "            [--fds-hle auto-swap,fast-load|all|off] [--realtime]\n"
               "       [--save-state F:FILE] [--load-state FILE] [--mods-root DIR]\n"
               "       [--region ntsc|pal] (game default, or NES 2.0 header)\n"
               "       [--extra-scanlines N] MMC1/MMC3 CPU budget enhancement, 0..262 (0: stock)\n"
               "       [--zapper-port N] [--zapper-input FILE] FRAME X Y TRIGGER schedule\n"
               "       window: [--pause-unfocused] [--tcp PORT] [--config FILE]\n"
               "       [--present-out FILE [--present-every N] [--present-size WxH]]\n",
               program_name);
}

}  // namespace tw
