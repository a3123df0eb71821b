/*
 * Parses argv into an Options record by matching each argument against kOptions, a table whose
 * rows give an option's name, how many following arguments it takes, which kind of run it belongs
 * to and the handler that validates and stores them. Most handlers fill fields of Options, but
 * some set process-wide switches or schedules at the moment they are parsed. After the loop,
 * parse_command_line refuses window options in a headless run, qualifier options lacking their
 * partner, frame requests outside the played frames and the --acccoin/--spam pair.
 * frame_requests_fit takes the first frame as a parameter; parsing checks it with frame 0.
 */
#include "run/options.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "fds/side_name.h"
#include "machine/machine.h"
#include "present/presentation.h"
#include "run/disk_schedule.h"
#include "run/frame_loop.h"
#include "run/reset_schedule.h"

namespace tw {

namespace {

// A handler returns false after printing its message; the caller then exits with code 2.
using Handler = bool (*)(Options&, const char* name, char** values);

// Which runs an option belongs to. Any headless option makes the run headless; a window option in a
// headless run is refused, since nothing there would act on it.
enum RunKind : u8 { kEither, kHeadless, kWindow };

// One row of kOptions; parse_command_line checks that `values` arguments follow before calling the
// handler with a pointer to the first of them.
struct OptionRule {
  const char* name;
  int values;  // arguments consumed after the option
  RunKind run;
  // Called once per occurrence, so a repeated option that stores a value overwrites the earlier
  // one, while --save-state, --fds-event and --reset-at add one entry each time.
  Handler handle;
};

// The upper bound of every frame-number option, and the last frame frame_requests_fit allows when
// no frame limit applies.
constexpr long kMaxFrameNumber = 2147483647;

// Prints the message as given (callers include its newline) and returns false, so a handler can
// finish with `return fail(...)`.
bool fail(const char* message) {
  std::fputs(message, stderr);
  return false;
}

// A whole signed decimal: an optional "-" and digits, nothing else, within the range of long.
bool parse_whole_number(const char* text, long& value) {
  const bool negative = *text == '-';
  const char* p = text + (negative ? 1 : 0);
  // An empty string or a lone "-" is not a number; a leading "+" or space fails the digit test
  // below.
  if (*p == '\0') return false;
  unsigned long magnitude = 0;
  for (; *p; ++p) {
    if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
    const unsigned long digit = unsigned(*p - '0');
    // Keeps magnitude*10+digit at most LONG_MAX+1, the size of the most negative long, so the
    // unsigned arithmetic cannot wrap; a positive value reaching exactly LONG_MAX+1 is refused
    // after the loop.
    if (magnitude > (static_cast<unsigned long>(LONG_MAX) + 1 - digit) / 10) return false;
    magnitude = magnitude * 10 + digit;
  }
  if (!negative && magnitude > static_cast<unsigned long>(LONG_MAX)) return false;
  // Negating in unsigned arithmetic before the cast lets the most negative long come out without a
  // signed negation overflowing.
  value = negative ? static_cast<long>(0 - magnitude) : static_cast<long>(magnitude);
  return true;
}

// Parse and range failures share one message naming the option and its bounds, e.g. "--align:
// expected a whole number from 0 to 4" for "--align 7"; `value` may already hold the out-of-range
// number when this returns false.
bool read_number(const char* name, const char* text, long min, long max, long& value) {
  if (parse_whole_number(text, value) && value >= min && value <= max) return true;
  std::fprintf(stderr, "%s: expected a whole number from %ld to %ld\n", name, min, max);
  return false;
}

// Handlers generated from pointers to members: this one assigns the option's single argument to a
// string field, copying it out of argv.
template <auto field>
bool set_text(Options& o, const char*, char** v) {
  o.*field = v[0];
  return true;
}

// For options with no value: the field is set to true, and no option sets it back to false.
template <auto field>
bool set_flag(Options& o, const char*, char**) {
  o.*field = true;
  return true;
}

// The handler of an option whose one value is a number stored in `field`.
template <auto field, long min, long max>
bool set_number(Options& o, const char* name, char** v) {
  long value = 0;
  if (!read_number(name, v[0], min, max, value)) return false;
  // The range check runs on the long first, so the template bounds must fit the field's type for
  // the cast to keep the value; --tcp 1..65535 goes into a long, --scale 1..8 into an int.
  o.*field = static_cast<std::remove_reference_t<decltype(o.*field)>>(value);
  return true;
}

// Parses "digits" up to `end` (exclusive) into value; false when empty, not decimal or too long.
bool parse_decimal_span(const char* begin, const char* end, long& value) {
  // No sign is accepted, and the cap of 18 digits keeps the result below 10^18.
  if (begin == end || end - begin > 18) return false;
  value = 0;
  for (const char* p = begin; p < end; ++p) {
    if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
    value = value * 10 + (*p - '0');
  }
  return true;
}

// Splits at the first colon: "10:20" gives 10 and 20, "5:5" a one-frame range, while "20:10",
// ":5", "5:" and "-1:5" are refused with the same message, leaving first and last untouched.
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

// Yields the position of the exact, case-sensitive match in the list, so the list order defines
// the stored codes: --region stores ntsc as 0 and pal as 1, --mmc3-revision stores a as 0 and c as
// 1, matching the field comments in Options.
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

// Only the first colon splits, so "120:states/a:b.st" asks for frame 120 and the file
// "states/a:b.st"; an empty file name is refused, and each occurrence appends a request,
// duplicates included.
bool parse_save_state(Options& o, const char*, char** v) {
  const char* colon = std::strchr(v[0], ':');
  long frame_number = 0;
  if (!colon || !parse_decimal_span(v[0], colon, frame_number) || colon[1] == '\0')
    return fail("--save-state: FRAME:FILE\n");
  o.save_states.push_back({frame_number, colon + 1});
  return true;
}

bool parse_fds_event(Options& o, const char*, char** v) {
  static const char* const kMessage = "--fds-event: FRAME:eject, FRAME:insert[=SIDE] or FRAME:select=SIDE\n";
  // The argument is copied so that the '=' can be overwritten with a terminator, splitting the
  // action word from the side name; only the first 63 characters are kept.
  char text[64];
  std::snprintf(text, sizeof text, "%s", v[0]);
  char* colon = std::strchr(text, ':');
  long frame_number = 0;
  if (!colon || !parse_decimal_span(text, colon, frame_number)) return fail(kMessage);
  char* action = colon + 1;
  char* equals = std::strchr(action, '=');
  // -1 records that no side was given; whether a side followed '=' is passed to disk_action_of
  // together with the action word.
  int side = -1;
  if (equals) {
    *equals = '\0';
    side = parse_side_name(equals + 1);
    if (side < 0) return fail(kMessage);
  }
  static constexpr DiskActionWord kOptionWords[] = {
      {"eject", DiskEventKind::eject}, {"insert", DiskEventKind::insert}, {"select", DiskEventKind::select}};
  DiskEventKind kind;
  if (!disk_action_of(action, kOptionWords, equals != nullptr, kind)) return fail(kMessage);
  // Events are kept in command-line order, not sorted by frame.
  o.fds_events.push_back({frame_number, kind, side});
  return true;
}

// Searched by exact name; kEither rows leave the run kind alone, kHeadless rows make the run
// headless, and kWindow rows are refused after the loop if the run ended up headless.
const OptionRule kOptions[] = {
    {"--interp-only", 0, kEither,
     [](Options& o, const char*, char**) {
       // Besides recording the choice, this clears the process-wide native_enabled switch at parse
       // time, so the choice also reaches code that never reads Options.
       o.interp_only = true;
       native_enabled = false;
       return true;
     }},
    // The reference path for checks: the picture and audio units step with the clock, never in bulk.
    {"--exact-steps", 0, kEither,
     [](Options&, const char*, char**) {
       // A process-wide setting rather than an Options field, set as soon as the option is parsed.
       exact_steps = true;
       return true;
     }},
    {"--align", 1, kEither, set_number<&Options::alignment, 0, 4>},
    {"--ram-init", 1, kEither,
     [](Options&, const char*, char** v) {
       int mode = 0;
       // The RamFill value is the list position: pattern 0, zeros 1, ones 2; it is stored
       // process-wide, not in Options.
       if (!word_choice(v[0], {"pattern", "zeros", "ones"}, mode)) return fail("--ram-init: zeros, ones or pattern\n");
       ram_fill_mode = RamFill(mode);
       return true;
     }},
    {"--scale", 1, kWindow, set_number<&Options::scale, 1, 8>},
    {"--save-file", 1, kEither, set_text<&Options::save_file>},
    {"--datach-save-file", 1, kEither, set_text<&Options::datach_save_file>},
    {"--barcode", 1, kHeadless, set_text<&Options::barcode>},
    {"--barcode-frame", 1, kEither, set_number<&Options::barcode_frame, 0, kMaxFrameNumber>},
    {"--barcode-module-cycles", 1, kEither, set_number<&Options::barcode_module_cycles, 1, 4294967295>},
    {"--headless", 0, kHeadless, [](Options&, const char*, char**) { return true; }},
    {"--frames", 1, kHeadless,
     [](Options& o, const char* name, char** v) {
       // Recorded apart from the value so frame_limit_applies can tell an explicit --frames from
       // the default of 600; it is set even when the number is then refused.
       o.frames_given = true;
       return read_number(name, v[0], 0, kMaxFrameNumber, o.frames);
     }},
    {"--acccoin", 0, kHeadless, set_flag<&Options::acccoin>},
    {"--hash-out", 1, kHeadless, set_text<&Options::hash_out>},
    {"--spam", 2, kHeadless,
     [](Options& o, const char* name, char** v) {
       // Both arguments must be 0..255; a spam_page of 0 or more is what the --acccoin conflict
       // check treats as --spam given.
       return read_number(name, v[0], 0, 255, o.spam_page) && read_number(name, v[1], 0, 255, o.spam_row);
     }},
    {"--spam-seed", 1, kEither, set_number<&Options::spam_seed, 0, 4294967295>},
    {"--spam-no-dpad", 0, kEither,
     [](Options& o, const char*, char**) {
       o.spam_dpad = false;
       return true;
     }},
    {"--input", 1, kHeadless, set_text<&Options::input>},
    {"--reset-at", 1, kHeadless,
     [](Options&, const char* name, char** v) {
       long frame_number = 0;
       if (!read_number(name, v[0], 0, kMaxFrameNumber, frame_number)) return false;
       // The press is scheduled during parsing, once per occurrence, so several --reset-at options
       // schedule several presses.
       schedule_reset_press(frame_number);
       return true;
     }},
    {"--window-input", 1, kWindow, set_text<&Options::window_input>},
    {"--trace-frame", 1, kHeadless, set_number<&Options::trace_frame, 0, kMaxFrameNumber>},
    {"--trace-out", 1, kHeadless, set_text<&Options::trace_out>},
    {"--state-frame", 1, kHeadless, set_number<&Options::state_frame, 0, kMaxFrameNumber>},
    {"--state-out", 1, kHeadless, set_text<&Options::state_out>},
    {"--mem-frame", 1, kHeadless, set_number<&Options::mem_frame, 0, kMaxFrameNumber>},
    {"--mem-out", 1, kHeadless, set_text<&Options::mem_out>},
    {"--screenshot", 1, kHeadless, set_text<&Options::screenshot>},
    {"--shot-every", 1, kHeadless, set_number<&Options::shot_every, 0, kMaxFrameNumber>},
    {"--wav-out", 1, kHeadless, set_text<&Options::wav_out>},
    {"--console", 1, kEither,
     [](Options& o, const char*, char** v) {
       int kind = 0;
       // Stores 0 for default, 1 for nes and 2 for famicom; -1 remains when the option is absent.
       if (!word_choice(v[0], {"default", "nes", "famicom"}, kind)) return fail("--console: nes, famicom or default\n");
       o.console_kind = kind;
       return true;
     }},
    {"--region", 1, kEither,
     [](Options& o, const char*, char** v) {
       int value = 0;
       if (!word_choice(v[0], {"ntsc", "pal"}, value)) return fail("--region: ntsc or pal\n");
       o.region = value;
       return true;
     }},
    {"--mmc3-revision", 1, kEither,
     [](Options& o, const char*, char** v) {
       int revision = 0;
       if (!word_choice(v[0], {"a", "c"}, revision)) return fail("--mmc3-revision: a or c\n");
       o.mmc3_revision = revision;
       return true;
     }},
    {"--extra-scanlines", 1, kEither,
     [](Options& o, const char*, char** v) {
       long lines = 0;
       // The explicit '-' test also refuses "-0", which parse_whole_number alone would read as
       // zero; only 0..262 is stored.
       if (v[0][0] == '-' || !parse_whole_number(v[0], lines) || lines > 262)
         return fail("--extra-scanlines: 0..262\n");
       o.extra_scanlines = int(lines);
       return true;
     }},
    {"--zapper-port", 1, kEither,
     [](Options& o, const char*, char** v) {
       // Exactly one character from '0' to '2', stored as its digit value.
       if (std::strlen(v[0]) != 1 || v[0][0] < '0' || v[0][0] > '2') return fail("--zapper-port: 0, 1 or 2\n");
       o.zapper_port = v[0][0] - '0';
       return true;
     }},
    {"--zapper-input", 1, kHeadless, set_text<&Options::zapper_input>},
    {"--miss-log", 1, kHeadless, set_text<&Options::miss_log>},
    {"--capture-log", 1, kHeadless, set_text<&Options::capture_log>},
    {"--ram-view-list", 1, kHeadless, set_text<&Options::ram_view_list>},
    {"--ring-out", 1, kHeadless, set_text<&Options::ring_out>},
    {"--ring-frames", 1, kEither,
     [](Options& o, const char*, char** v) {
       // A parsed range always ends at 0 or later, so any given range differs from the default
       // last of -1 and counts as given in qualifiers_have_their_options.
       return parse_frame_range("--ring-frames", v[0], o.ring_first, o.ring_last);
     }},
    {"--frame-log", 1, kHeadless, set_text<&Options::frame_log>},
    {"--frame-log-frames", 1, kEither,
     [](Options& o, const char*, char** v) {
       return parse_frame_range("--frame-log-frames", v[0], o.frame_log_first, o.frame_log_last);
     }},
    {"--frame-log-at", 1, kEither,
     [](Options& o, const char*, char** v) {
       int timing = 0;
       if (!word_choice(v[0], {"vblank", "mesen"}, timing)) return fail("--frame-log-at: vblank or mesen\n");
       // Only "mesen" sets the flag; an explicit "vblank" leaves it false, so it is not seen as
       // given by the qualifier check.
       o.frame_log_mesen = timing == 1;
       return true;
     }},
    {"--save-state", 1, kHeadless, parse_save_state},
    {"--load-state", 1, kHeadless, set_text<&Options::load_state>},
    {"--mods-root", 1, kEither, set_text<&Options::mods_root>},
    {"--present-out", 1, kEither, set_text<&Options::present_out>},
    {"--present-every", 1, kEither, set_number<&Options::present_every, 0, kMaxFrameNumber>},
    {"--present-size", 1, kEither,
     [](Options& o, const char*, char** v) {
       int w = 0, h = 0;
       // "640x480" stores 640 and 480; a width or height below 1 is refused.
       if (std::sscanf(v[0], "%dx%d", &w, &h) != 2 || w < 1 || h < 1) return fail("--present-size: WxH\n");
       o.present_width = w;
       o.present_height = h;
       return true;
     }},
    {"--view-mode", 1, kHeadless,
     [](Options& o, const char*, char** v) {
       // parse_view_mode writes o.view_mode itself; a value of 0 or more later marks --view-mode
       // as given.
       if (!parse_view_mode(v[0], o.view_mode)) return fail("--view-mode: stock, 16:9, 21:9, 32:9 or fit\n");
       return true;
     }},
    {"--wide-compose", 1, kHeadless,
     [](Options& o, const char*, char** v) {
       // Writes the list position straight into o.wide_compose, off 0 and on 1, so -1 still means
       // the option was not given.
       if (!word_choice(v[0], {"off", "on"}, o.wide_compose)) return fail("--wide-compose: on or off\n");
       return true;
     }},
    {"--realtime", 0, kHeadless, set_flag<&Options::realtime>},
    {"--run-ahead", 1, kEither, set_number<&Options::run_ahead, 0, 4>},
    {"--no-save", 0, kEither, set_flag<&Options::no_save>},
    {"--fds-bios", 1, kEither, set_text<&Options::fds_bios>},
    {"--fds-boot-disk", 1, kEither,
     [](Options& o, const char*, char** v) {
       // "none" is stored as -1, kept apart from the -2 that means the option was not given; any
       // other word must name a side.
       if (std::strcmp(v[0], "none") == 0) {
         o.fds_boot_side = -1;
         return true;
       }
       const int side = parse_side_name(v[0]);
       if (side < 0) return fail("--fds-boot-disk: none or a side\n");
       o.fds_boot_side = side;
       return true;
     }},
    {"--fds-event", 1, kEither, parse_fds_event},
    {"--fds-profile", 1, kEither,
     [](Options& o, const char*, char** v) {
       int profile = 0;
       if (!word_choice(v[0], {"mesen", "mesen2", "hardware"}, profile))
         return fail("--fds-profile: mesen, mesen2 or hardware\n");
       // The word is checked against the list but stored as text, not as its position; --fds-crc
       // and --fds-write-at below do the same.
       o.fds_profile = v[0];
       return true;
     }},
    {"--fds-crc", 1, kEither,
     [](Options& o, const char*, char** v) {
       int mode = 0;
       if (!word_choice(v[0], {"computed", "mesen"}, mode)) return fail("--fds-crc: computed or mesen\n");
       o.fds_crc = v[0];
       return true;
     }},
    {"--fds-crc-check", 0, kEither, set_flag<&Options::fds_crc_check>},
    {"--fds-write-protect", 0, kEither, set_flag<&Options::fds_write_protect>},
    {"--fds-write-at", 1, kEither,
     [](Options& o, const char*, char** v) {
       int mode = 0;
       if (!word_choice(v[0], {"head", "mesen"}, mode)) return fail("--fds-write-at: head or mesen\n");
       o.fds_write_at = v[0];
       return true;
     }},
    {"--fds-import-ips", 1, kEither, set_text<&Options::fds_import_ips>},
    {"--fds-export-ips", 1, kEither, set_text<&Options::fds_export_ips>},
    {"--fds-hle", 1, kEither, set_text<&Options::fds_hle>},
    {"--virtual-pad", 1, kWindow, set_text<&Options::virtual_pad>},
    {"--exit-after", 1, kWindow, set_number<&Options::exit_after, 0, kMaxFrameNumber>},
    {"--config", 1, kWindow, set_text<&Options::config>},
    {"--tcp", 1, kWindow, set_number<&Options::tcp, 1, 65535>},
    {"--hidden", 0, kWindow, set_flag<&Options::hidden>},
    {"--uncapped", 0, kWindow, set_flag<&Options::uncapped>},
    {"--pause-unfocused", 0, kWindow, set_flag<&Options::pause_unfocused>},
};

// An option that only qualifies another one would be parsed and then dropped without it.
struct Qualifier {
  const char* option;
  // Whether the qualifying option was given, judged from whether its field differs from the value
  // it has when absent.
  bool given;
  const char* needed;
  bool needed_given;
};

// Checks that each option that only modifies another comes with its partner; where each of two is
// useless alone the table pairs them both ways, so --trace-out without --trace-frame and
// --trace-frame without --trace-out are both refused.
bool qualifiers_have_their_options(const Options& o) {
  // A default-built record supplies the range defaults, so a range counts as given exactly when it
  // differs from them.
  const Options defaults;
  // A headless --present-out stands on its own, but in a window run it needs --present-every above
  // 0.
  const Qualifier qualifiers[] = {
      {"--trace-out", !o.trace_out.empty(), "--trace-frame", o.trace_frame >= 0},
      {"--trace-frame", o.trace_frame >= 0, "--trace-out", !o.trace_out.empty()},
      {"--state-out", !o.state_out.empty(), "--state-frame", o.state_frame >= 0},
      {"--state-frame", o.state_frame >= 0, "--state-out", !o.state_out.empty()},
      {"--mem-out", !o.mem_out.empty(), "--mem-frame", o.mem_frame >= 0},
      {"--mem-frame", o.mem_frame >= 0, "--mem-out", !o.mem_out.empty()},
      {"--shot-every", o.shot_every > 0, "--screenshot", !o.screenshot.empty()},
      {"--present-every", o.present_every > 0, "--present-out", !o.present_out.empty()},
      {"--present-out", !o.present_out.empty() && !o.headless, "--present-every in a window run", o.present_every > 0},
      {"--ring-frames", o.ring_first != defaults.ring_first || o.ring_last != defaults.ring_last, "--ring-out",
       !o.ring_out.empty()},
      {"--frame-log-frames",
       o.frame_log_first != defaults.frame_log_first || o.frame_log_last != defaults.frame_log_last, "--frame-log",
       !o.frame_log.empty()},
      {"--frame-log-at", o.frame_log_mesen, "--frame-log", !o.frame_log.empty()},
      {"--view-mode", o.view_mode >= 0, "--present-out", !o.present_out.empty()},
      {"--wide-compose", o.wide_compose >= 0, "--present-out", !o.present_out.empty()},
  };
  for (const Qualifier& q : qualifiers) {
    // Only the first unmet pair in table order is reported, e.g. "--trace-out needs
    // --trace-frame".
    if (!q.given || q.needed_given) continue;
    std::fprintf(stderr, "%s needs %s\n", q.option, q.needed);
    return false;
  }
  return true;
}

// Linear search for an exact name; there is no "--name=value" form, so such an argument is
// reported as unknown.
const OptionRule* find_option(const char* name) {
  for (const OptionRule& rule : kOptions)
    if (std::strcmp(rule.name, name) == 0) return &rule;
  return nullptr;
}

}  // namespace

int parse_command_line(int argc, char** argv, Options& options) {
  // Kept for the usage text; an empty argv leaves the default name.
  if (argc > 0 && argv[0]) options.program_name = argv[0];
  // The first window option seen, kept for the message because a headless option may come only
  // later.
  const char* window_option = nullptr;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    // --help and --version print and return 0 on the spot; options before them have already been
    // parsed and may have failed, and options after them are never looked at.
    if (std::strcmp(arg, "--help") == 0) {
      print_usage(stdout, options.program_name.c_str());
      return 0;
    }
    if (std::strcmp(arg, "--version") == 0) {
      std::printf("tarnowick %s\n", TARNOWICK_VERSION);
      return 0;
    }
    // Arguments not starting with '-' are never looked up as options.
    const OptionRule* rule = arg[0] == '-' ? find_option(arg) : nullptr;
    // A known option without enough arguments after it falls through to the unknown-argument
    // message below.
    if (rule && i + rule->values < argc) {
      // On false the handler has already printed its message, and parsing stops with exit code 2.
      if (!rule->handle(options, rule->name, argv + i + 1)) return 2;
      // Once any headless option appears the run stays headless; other rows never clear the flag.
      options.headless = options.headless || rule->run == kHeadless;
      if (rule->run == kWindow && !window_option) window_option = rule->name;
      i += rule->values;
      continue;
    }
    // The first argument without a leading '-' is the image; a second one is refused as unknown.
    if (arg[0] != '-' && options.image_path.empty()) {
      options.image_path = arg;
      continue;
    }
    // This build's mod set declares no game options, so nothing else is accepted.
    std::fprintf(stderr, "unknown argument: %s\n", arg);
    return 2;
  }
  // Checked after the loop so order does not matter: "--scale 2 --frames 10" is refused just as
  // "--frames 10 --scale 2" is.
  if (options.headless && window_option) {
    std::fprintf(stderr, "%s applies to window runs only\n", window_option);
    return 2;
  }
  // Frame requests are checked here only for headless runs, and against a start at frame 0.
  if (!qualifiers_have_their_options(options) || (options.headless && !frame_requests_fit(options, 0))) return 2;
  // Both harnesses would press port 0 in the same frame.
  if (options.acccoin && options.spam_page >= 0) {
    std::fputs("--acccoin and --spam cannot be combined\n", stderr);
    return 2;
  }
  // -1 is the code for going on, distinct from the exit codes 0 and 2 returned above.
  return -1;
}

// Only an --acccoin run without --frames has no frame limit; every other run stops at --frames,
// 600 by default.
bool frame_limit_applies(const Options& options) { return !options.acccoin || options.frames_given; }

bool frame_requests_fit(const Options& options, long first_frame) {
  std::vector<std::pair<const char*, long>> requests = {{"--trace-frame", options.trace_frame},
                                                        {"--state-frame", options.state_frame},
                                                        {"--mem-frame", options.mem_frame}};
  // Every --save-state frame is checked as well.
  for (const SaveStateRequest& request : options.save_states) requests.push_back({"--save-state", request.frame});
  // With the default 600 frames the last played frame is 599, so --trace-frame 600 is refused; an
  // --acccoin run without --frames is checked only against kMaxFrameNumber.
  const long last = frame_limit_applies(options) ? options.frames - 1 : kMaxFrameNumber;
  for (const auto& [option, frame_number] : requests) {
    // A negative frame means the request was not made (the -1 defaults), so it is skipped; only
    // the first request out of range is reported.
    if (frame_number < 0 || (frame_number >= first_frame && frame_number <= last)) continue;
    std::fprintf(stderr, "%s %ld is outside the frames this run plays (%ld..%ld)\n", option, frame_number, first_frame,
                 last);
    return false;
  }
  return true;
}

void print_usage(std::FILE* out, const char* program_name) {
  std::fprintf(out,
               "usage: %s <rom.nes | disk.fds> [--interp-only] [--align N] [--scale N]\n"
               "       [--save-file FILE] (raw battery RAM/EEPROM, loaded and atomically saved)\n"
               "       [--datach-save-file FILE] (shared internal EEPROM)\n"
               "       [--barcode DIGITS --barcode-frame N --barcode-module-cycles N]\n"
               "       headless: [--frames N] [--acccoin] [--hash-out FILE]\n"
               "       [--spam PAGE ROW] [--spam-seed N] [--spam-no-dpad] [--input FILE] [--reset-at F]\n"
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
               "       [--mmc3-revision a|c] the MMC3's IRQ revision of an iNES 1.0 image (default c)\n"
               "       [--extra-scanlines N] MMC1/MMC3 CPU budget enhancement, 0..262 (0: stock)\n"
               "       [--zapper-port N] [--zapper-input FILE] FRAME X Y TRIGGER schedule\n"
               "       window: [--pause-unfocused] [--tcp PORT] [--config FILE]\n"
               "       [--present-out FILE [--present-every N] [--present-size WxH]\n"
               "        [--view-mode stock|16:9|21:9|32:9|fit] [--wide-compose on|off]]\n"
               "       [--run-ahead N] presented pictures N frames ahead (0..4), hiding the game's input lag\n",
               program_name);
}

}  // namespace tw
