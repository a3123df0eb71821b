#pragma once
// The parsed command line: one record, filled with its defaults before parsing.
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "base/types.h"

namespace tw {

struct SaveStateRequest {
  long frame;
  std::string path;
};

enum class DiskEventKind : u8 { eject, insert, select, action };

struct DiskEventRequest {
  long frame;
  DiskEventKind kind;
  int side;  // -1 when none given
};

struct Options {
  std::string program_name = "tarnowick";
  std::string image_path;
  long frames = 600;
  bool frames_given = false;
  bool headless = false;
  bool interp_only = false;
  bool acccoin = false;
  long spam_page = -1;
  long spam_row = 0;
  unsigned long spam_seed = 1;
  bool spam_dpad = true;
  std::string barcode;
  long barcode_frame = 0;
  unsigned long barcode_module_cycles = 1000;
  int alignment = 0;
  int region = -1;
  int mmc3_revision = -1;  // --mmc3-revision: 0 A, 1 C; -1: the header's
  int console_kind = -1;
  int extra_scanlines = -1;
  int zapper_port = -1;
  long trace_frame = -1;
  long state_frame = -1;
  long mem_frame = -1;
  long shot_every = 0;
  long present_every = 0;
  int present_width = 0;
  int present_height = 0;
  long ring_first = 0, ring_last = -1;
  long frame_log_first = 0, frame_log_last = -1;
  bool frame_log_mesen = false;
  bool realtime = false;
  int view_mode = -1;     // --view-mode of a headless run's captures; -1: stock
  int wide_compose = -1;  // --wide-compose: 0 off, 1 on; -1: on
  int run_ahead = -1;     // frames the presented picture runs ahead; -1: the window's setting, none headless
  bool no_save = false;
  std::vector<SaveStateRequest> save_states;

  std::string save_file, datach_save_file, hash_out, input, window_input, trace_out, state_out, mem_out, screenshot,
      wav_out, zapper_input, miss_log, capture_log, ram_view_list, ring_out, frame_log, load_state, mods_root,
      present_out;

  std::string fds_bios, fds_import_ips, fds_export_ips, fds_hle;
  std::string fds_config_bios;  // [FDS] Bios of the window's config.ini, as the launcher stage hands it over
  int fds_boot_side = -2;       // -2 unset, -1 none, else the side index
  std::vector<DiskEventRequest> fds_events;
  std::string fds_profile, fds_crc, fds_write_at;
  bool fds_crc_check = false;
  bool fds_write_protect = false;

  // Window settings, handed to the window frontend unchanged.
  int scale = 0;
  long exit_after = -1;
  std::string virtual_pad, config;
  long tcp = 0;  // the debug server's port; 0 leaves the choice to the environment and debug.ini
  bool hidden = false, uncapped = false, pause_unfocused = false;

  // Game options of the build's mod set, in command-line order.
  std::vector<std::pair<std::string, std::string>> game_options;
};

// Fills `options` from argv. Returns -1 to go on, else the exit code after the message (or the
// usage or version asked for) has been printed.
int parse_command_line(int argc, char** argv, Options& options);

// Whether the run ends at --frames (an AccuracyCoin run given none ends when the harness is done).
bool frame_limit_applies(const Options& options);

// False after the message when a frame-numbered request (--trace-frame, --state-frame, --mem-frame,
// --save-state) falls outside the frames a run starting at `first_frame` plays.
bool frame_requests_fit(const Options& options, long first_frame);

void print_usage(std::FILE* out, const char* program_name);

}  // namespace tw
