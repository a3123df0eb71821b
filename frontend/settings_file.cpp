/*
 * Reads and writes the INI-style settings text through one table of entries, each naming a
 * section, a key, a value kind and the byte offset of its field in Settings. Reading splits the
 * text into lines, classifies each with line_meaning and converts the value by kind straight into
 * the record. Writing either prints the table in order or merges the new values into the old text
 * line by line. The file-level state in settings_file keeps the path, the last text and the record
 * that text holds, so save_settings writes only on a difference and always merges into the last
 * known text.
 */
#include "frontend/settings_file.h"

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/atomic_file.h"
#include "base/file_places.h"
#include "base/plain_file.h"
#include "frontend/launcher_files.h"

namespace tw {

namespace {

// The size limit passed to read_input_file for this file and for keybinds.ini: 1u << 20 is 1048576
// bytes.
constexpr size_t kMaxSettingsBytes = 1u << 20;

// Only a new standard file starts with this; merged_text keeps whatever the old file begins with.
constexpr const char* kFileHeader =
    "# Tarnowick cycle-backend settings: the launcher, the in-game menu and the\n"
    "# window write this file. Keys are SDL key and controller names.\n";

// In the order the standard file has them.
enum Section : u8 {
  kDisplay,
  kAudio,
  kInput,
  kLauncher,
  kNetplay,
  kZapper,
  kFds,
  kKeyboardPlayer1,
  kGamepadPlayer1,
  kKeyboardPlayer2,
  kGamepadPlayer2,
  kKeyboardShortcuts,
  kGamepadShortcuts,
  kGame,
  kRewind,
  kSectionCount,
  // It shares the value kSectionCount, so it must never index kSectionNames or block_end; no entry
  // carries it, so find_entry never matches a key under it.
  kUnknownSection = kSectionCount,  // its keys are ignored
};

// Indexed by Section, so its order must follow the enum; both writers take header text from here.
constexpr const char* kSectionNames[kSectionCount] = {"Display",
                                                      "Audio",
                                                      "Input",
                                                      "Launcher",
                                                      "Netplay",
                                                      "Zapper",
                                                      "FDS",
                                                      "Keyboard.Player1",
                                                      "Gamepad.Player1",
                                                      "Keyboard.Player2",
                                                      "Gamepad.Player2",
                                                      "Keyboard.Shortcuts",
                                                      "Gamepad.Shortcuts",
                                                      "Game",
                                                      "Rewind"};

// Decides both how apply_value parses a value and which type field<T> uses at the entry's offset,
// so a kind that does not match the field's real type would read or write the wrong bytes.
enum class Kind : u8 {
  number,         // int, clamped to its range
  flag,           // u8: value != 0
  zapper_switch,  // u8: true, on, false, off or a number; notes that the file set it
  disk_choice,    // i8: on or 1, off or 0, default or empty (-1)
  text,           // char buffer; longer values are refused
  key,            // i32 key code from a key name
  pad,            // i32 controller code from a controller name
};

// One key of the file: where it is, what it holds and where the record keeps it.
struct Entry {
  Section section;
  std::string key;  // as written; matched without regard to case
  Kind kind;
  size_t offset;  // of the field in Settings
  size_t size;    // text: the buffer, with its terminator
  int min, max;   // number: the range values are clamped to
  // Only for zapper_switch: the bit set in zapper_flags when the file gives this key, so
  // take_zapper_fallback can tell which options the file set.
  u8 zapper_bit;
  const char* comment;  // a line written before the key in a new file
};

// Every fault but clamped is reported as "kept the default"; with clamped the clamped value is
// still stored.
enum class ValueFault : u8 { none, unreadable, control_character, too_long, clamped };

// Order matters twice: standard_text prints in this order and writes a header whenever the section
// changes, so each section's entries must stay together, and find_entry returns the first match.
// The helpers return the new Entry by reference so a caller can set comment or zapper_bit; that
// reference is good only until the next push_back.
std::vector<Entry> make_entries() {
  std::vector<Entry> e;
  const auto add = [&](Section section, std::string key, Kind kind, size_t offset) -> Entry& {
    e.push_back({section, std::move(key), kind, offset, 0, 0, 0, 0, nullptr});
    return e.back();
  };
  const auto number = [&](Section section, std::string key, size_t offset, int min, int max) -> Entry& {
    Entry& entry = add(section, std::move(key), Kind::number, offset);
    entry.min = min;
    entry.max = max;
    return entry;
  };
  const auto text = [&](Section section, std::string key, size_t offset, size_t size) -> Entry& {
    Entry& entry = add(section, std::move(key), Kind::text, offset);
    entry.size = size;
    return entry;
  };
  // Binding fields live inside Settings::bindings, so their offsets are this base plus the offset
  // within Bindings.
  const size_t bindings = offsetof(Settings, bindings);
  number(kDisplay, "WindowScale", offsetof(Settings, window_scale), 1, 8);
  number(kDisplay, "Fullscreen", offsetof(Settings, fullscreen), 0, 2);
  add(kDisplay, "IntegerScale", Kind::flag, offsetof(Settings, integer_scale));
  add(kDisplay, "LinearFilter", Kind::flag, offsetof(Settings, linear_filter));
  add(kDisplay, "VSync", Kind::flag, offsetof(Settings, vsync));
  add(kDisplay, "WideCompose", Kind::flag, offsetof(Settings, wide_compose)).comment =
      "# the wide view modes show the game's world beside the picture where the game keeps it, bars elsewhere";
  add(kDisplay, "HdPackEnabled", Kind::flag, offsetof(Settings, hd_pack_enabled));
  text(kDisplay, "HdPackDir", offsetof(Settings, hd_pack_dir), kPathSettingSize);
  add(kAudio, "Enabled", Kind::flag, offsetof(Settings, audio_enabled));
  number(kAudio, "Volume", offsetof(Settings, volume), 0, 100);
  // Per-player keys are "Player1Source", "Player2Device" and so on; source and deadzone step by
  // sizeof(int) per player, device by one kDeviceSize buffer.
  for (int p = 0; p < kPlayers; ++p) {
    const std::string player = "Player" + std::to_string(p + 1);
    number(kInput, player + "Source", bindings + offsetof(Bindings, source) + size_t(p) * sizeof(int), 0, 2);
    text(kInput, player + "Device", bindings + offsetof(Bindings, device) + size_t(p) * kDeviceSize, kDeviceSize);
    number(kInput, player + "Deadzone", bindings + offsetof(Bindings, deadzone) + size_t(p) * sizeof(int), 0, 100);
  }
  add(kLauncher, "SkipLauncher", Kind::flag, offsetof(Settings, skip_launcher));
  text(kNetplay, "PlayerName", offsetof(Settings, player_name), kPlayerNameSize);
  add(kZapper, "Mouse", Kind::zapper_switch, offsetof(Settings, zapper_mouse)).zapper_bit = kZapperMouseSet;
  add(kZapper, "Crosshair", Kind::zapper_switch, offsetof(Settings, crosshair)).zapper_bit = kZapperCrosshairSet;
  number(kZapper, "Port", offsetof(Settings, zapper_port), 0, 2).comment =
      "# the controller port a Zapper is plugged into in the window (2 for light-gun games), 0 none";
  add(kFds, "AutoSwap", Kind::disk_choice, offsetof(Settings, auto_swap)).comment =
      "# on, off, or default (the game's own setting)";
  add(kFds, "FastLoad", Kind::disk_choice, offsetof(Settings, fast_load));
  text(kFds, "Bios", offsetof(Settings, bios), kPathSettingSize).comment =
      "# the FDS BIOS file, any name (checked by size and CRC); empty: the launcher asks for it";
  // For example index 2 with key false is bindings + first_pair + 2 * sizeof(BindingPair) +
  // offsetof(BindingPair, pad).
  const auto pair_offset = [&](size_t first_pair, int index, bool key) {
    return bindings + first_pair + size_t(index) * sizeof(BindingPair) +
           (key ? offsetof(BindingPair, key) : offsetof(BindingPair, pad));
  };
  // A player's keyboard and gamepad sections name the same buttons and point at the two halves of
  // the same BindingPair; Section(kKeyboardPlayer1 + 2 * p) relies on the enum alternating
  // keyboard and gamepad for each player.
  for (int p = 0; p < kPlayers; ++p) {
    const size_t first = offsetof(Bindings, buttons) + size_t(p) * kPadButtons * sizeof(BindingPair);
    for (int b = 0; b < kPadButtons; ++b)
      add(Section(kKeyboardPlayer1 + 2 * p), pad_button_name(b), Kind::key, pair_offset(first, b, true));
    for (int b = 0; b < kPadButtons; ++b)
      add(Section(kGamepadPlayer1 + 2 * p), pad_button_name(b), Kind::pad, pair_offset(first, b, false));
  }
  // Shortcuts likewise share one pair per shortcut between the keyboard and gamepad sections.
  for (int s = 0; s < kShortcutCount; ++s)
    add(kKeyboardShortcuts, shortcut_name(s), Kind::key, pair_offset(offsetof(Bindings, shortcuts), s, true));
  for (int s = 0; s < kShortcutCount; ++s)
    add(kGamepadShortcuts, shortcut_name(s), Kind::pad, pair_offset(offsetof(Bindings, shortcuts), s, false));
  number(kGame, "ViewMode", offsetof(Settings, view_mode), 0, 4);
  add(kRewind, "Enabled", Kind::flag, offsetof(Settings, rewind_enabled)).comment =
      "# rewind (hold the rewind shortcut) and run-ahead (0..4 frames; hides the game's input lag)";
  number(kRewind, "Interval", offsetof(Settings, rewind_interval), 1, 60);
  number(kRewind, "BudgetMiB", offsetof(Settings, rewind_budget_mib), 1, 4096);
  number(kRewind, "RunAhead", offsetof(Settings, run_ahead), 0, 4);
  return e;
}

// Built on first use and kept for the run, so Entry pointers into it stay valid; merged_text turns
// such a pointer back into an index.
const std::vector<Entry>& entries() {
  static const std::vector<Entry> table = make_entries();
  return table;
}

// The record's address plus the entry's byte offset, cast to T; T must be the type the entry's
// Kind implies.
template <class T>
T* field(Settings& record, const Entry& entry) {
  return reinterpret_cast<T*>(reinterpret_cast<char*>(&record) + entry.offset);
}

template <class T>
const T* field(const Settings& record, const Entry& entry) {
  return reinterpret_cast<const T*>(reinterpret_cast<const char*>(&record) + entry.offset);
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string_view trim(std::string_view text) {
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  return text;
}

// Folds each byte through std::tolower on its unsigned value; strings of different lengths never
// match.
bool same_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Tab counts too, so a value with a tab inside is refused even though trim removes tabs at its
// ends; bytes of 0x80 and above pass.
bool has_control_character(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return u8(c) < 0x20 || u8(c) == 0x7F; });
}

// Each line without its line end; a last line without one counts too. Every carriage return before the
// line end belongs to it ("\r\r\n" is what a CRLF file saved again in text mode has): a rewrite writes
// plain "\n", so a line that kept one would lose it on the next rewrite, and the file would never settle.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  // For example "a\r\r\nb" gives "a" and "b"; "a\n" gives only "a", while "a\n\n" gives "a" and an
  // empty line, so a rewrite that ends every line with "\n" reproduces the line ends.
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
  }
  return lines;
}

// The plain sections match in any case; the binding sections only with "Keyboard." or "Gamepad." as
// written, then "Shortcuts" in any case or exactly "Player1" or "Player2".
Section section_named(std::string_view name) {
  constexpr Section kPlain[] = {kDisplay, kZapper, kAudio, kInput, kLauncher, kNetplay, kFds, kGame, kRewind};
  for (Section s : kPlain)
    if (same_ignoring_case(name, kSectionNames[s])) return s;
  int keyboard = -1;
  if (name.starts_with("Keyboard.")) keyboard = 1;
  if (name.starts_with("Gamepad.")) keyboard = 0;
  if (keyboard < 0) return kUnknownSection;
  // The dot found is the one the prefix ends with. Example: "Gamepad.SHORTCUTS" gives
  // kGamepadShortcuts, but "gamepad.Player1" gives kUnknownSection because the prefix must match
  // exactly.
  const std::string_view rest = name.substr(name.find('.') + 1);
  if (same_ignoring_case(rest, "Shortcuts")) return keyboard ? kKeyboardShortcuts : kGamepadShortcuts;
  if (rest == "Player1") return keyboard ? kKeyboardPlayer1 : kGamepadPlayer1;
  if (rest == "Player2") return keyboard ? kKeyboardPlayer2 : kGamepadPlayer2;
  return kUnknownSection;
}

// The section a "[...]" line opens; its name ends at ']' or at the line end.
Section section_of_header(std::string_view line) {
  // The line is already trimmed and starts with '['; spaces inside the brackets are kept, so "[
  // Audio ]" opens an unknown section, and text after ']' is ignored.
  const std::string_view inside = line.substr(1);
  return section_named(inside.substr(0, inside.find(']')));
}

// In [Input], "Player" must be written as it is; the rest of every key matches in any case.
bool key_matches(const Entry& entry, std::string_view key) {
  if (entry.section != kInput) return same_ignoring_case(key, entry.key);
  constexpr std::string_view kPrefix = "Player";
  // Example: "Player2deadzone" matches the entry "Player2Deadzone", but "player2Deadzone" does
  // not.
  return key.starts_with(kPrefix) && same_ignoring_case(key.substr(kPrefix.size()), entry.key.substr(kPrefix.size()));
}

// A linear scan of the table in which the first entry of the section with a matching key wins.
const Entry* find_entry(Section section, std::string_view key) {
  for (const Entry& entry : entries())
    if (entry.section == section && key_matches(entry, key)) return &entry;
  return nullptr;
}

// A base-10 number followed by nothing (the value is trimmed); numbers beyond long saturate.
bool parse_number(std::string_view text, long& value) {
  const std::string digits(text);
  char* end = nullptr;
  value = std::strtol(digits.c_str(), &end, 10);
  // strtol itself skips leading white space, so the is_space check is what refuses " 5"; end must
  // reach the terminator, so "5x" and "" fail while "+5" and "-0" pass.
  return !digits.empty() && end != digits.c_str() && *end == '\0' && !is_space(digits[0]);
}

// The words match in any case, and any nonzero number means on, so "2" and "-1" both give 1; value
// is written only on success.
bool parse_switch(std::string_view text, u8& value) {
  long number = 0;
  if (same_ignoring_case(text, "true") || same_ignoring_case(text, "on"))
    value = 1;
  else if (same_ignoring_case(text, "false") || same_ignoring_case(text, "off"))
    value = 0;
  else if (parse_number(text, number))
    value = number != 0;
  else
    return false;
  return true;
}

// Unlike parse_switch, only the exact numbers "1" and "0" are taken, so "2" and "true" are
// unreadable; an empty value selects the game's default (-1).
bool parse_disk_choice(std::string_view text, i8& value) {
  if (same_ignoring_case(text, "on") || text == "1")
    value = 1;
  else if (same_ignoring_case(text, "off") || text == "0")
    value = 0;
  else if (text.empty() || same_ignoring_case(text, "default"))
    value = -1;
  else
    return false;
  return true;
}

// Writes the parsed value straight into the record's field, so a field keeps its earlier value
// whenever parsing fails before the write, and a later line for the same key overrides an earlier
// one. The value arrives already trimmed.
ValueFault apply_value(Settings& record, const Entry& entry, std::string_view value) {
  if (has_control_character(value)) return ValueFault::control_character;
  long number = 0;
  switch (entry.kind) {
    case Kind::number:
      if (!parse_number(value, number)) return ValueFault::unreadable;
      *field<int>(record, entry) = int(std::clamp(number, long(entry.min), long(entry.max)));
      return *field<int>(record, entry) == number ? ValueFault::none : ValueFault::clamped;
    case Kind::flag:
      if (!parse_number(value, number)) return ValueFault::unreadable;
      *field<u8>(record, entry) = number != 0;
      return ValueFault::none;
    case Kind::zapper_switch:
      if (!parse_switch(value, *field<u8>(record, entry))) return ValueFault::unreadable;
      // The bit is set only after a readable value, so an unreadable Mouse line still lets
      // keybinds.ini supply that option.
      record.zapper_flags |= entry.zapper_bit;
      return ValueFault::none;
    case Kind::disk_choice:
      return parse_disk_choice(value, *field<i8>(record, entry)) ? ValueFault::none : ValueFault::unreadable;
    case Kind::text: {
      // The buffer needs room for the terminator: with a size of 32, a value of 31 characters fits
      // and one of 32 is refused.
      if (value.size() >= entry.size) return ValueFault::too_long;
      char* text = field<char>(record, entry);
      // Zeroing the whole buffer first leaves no tail of a longer earlier value.
      std::memset(text, 0, entry.size);
      std::memcpy(text, value.data(), value.size());
      return ValueFault::none;
    }
    // The name lookups get a NUL-terminated copy, because the view points into the middle of a
    // line.
    case Kind::key:
      return key_code_from_name(std::string(value).c_str(), *field<i32>(record, entry)) ? ValueFault::none
                                                                                        : ValueFault::unreadable;
    case Kind::pad:
      return pad_code_from_name(std::string(value).c_str(), *field<i32>(record, entry)) ? ValueFault::none
                                                                                        : ValueFault::unreadable;
  }
  return ValueFault::unreadable;
}

// Declared ahead because report_fault prints a clamped value through it.
std::string value_text(const Settings& record, const Entry& entry);

// `record` holds the value as it was taken.
void report_fault(std::FILE* warnings, const char* path, size_t line_number, const Settings& record, const Entry& entry,
                  std::string_view key, std::string_view value, ValueFault fault) {
  // A null stream silences every report; take_zapper_fallback reads keybinds.ini this way.
  if (!warnings || fault == ValueFault::none) return;
  const int key_length = int(key.size());
  // The clamped message shows the value actually stored, read back through value_text, such as
  // "WindowScale = 12 is outside 1..8 (took 8)"; the too_long message gives size - 1, the
  // characters that fit.
  if (fault == ValueFault::control_character)
    std::fprintf(warnings, "%s:%zu: cannot read %.*s: control character in the value (kept the default)\n", path,
                 line_number, key_length, key.data());
  else if (fault == ValueFault::clamped)
    std::fprintf(warnings, "%s:%zu: %.*s = %.*s is outside %d..%d (took %s)\n", path, line_number, key_length,
                 key.data(), int(value.size()), value.data(), entry.min, entry.max, value_text(record, entry).c_str());
  else if (fault == ValueFault::too_long)
    std::fprintf(warnings, "%s:%zu: cannot read %.*s: longer than %zu characters (kept the default)\n", path,
                 line_number, key_length, key.data(), entry.size - 1);
  else
    std::fprintf(warnings, "%s:%zu: cannot read %.*s = %.*s (kept the default)\n", path, line_number, key_length,
                 key.data(), int(value.size()), value.data());
}

// Both the text the writers put after " = " and what settings_differ compares; flags and switches
// print as 0 or 1, not as words, and text stops at the first NUL or at the buffer size.
std::string value_text(const Settings& record, const Entry& entry) {
  switch (entry.kind) {
    case Kind::number: return std::to_string(*field<int>(record, entry));
    case Kind::flag:
    case Kind::zapper_switch: return std::to_string(*field<u8>(record, entry));
    case Kind::disk_choice: {
      const i8 choice = *field<i8>(record, entry);
      // Any positive choice prints "on" and any negative one "default"; parse_disk_choice reads
      // all three back.
      return choice > 0 ? "on" : choice == 0 ? "off" : "default";
    }
    case Kind::text: {
      const char* text = field<char>(record, entry);
      return std::string(text, strnlen(text, entry.size));
    }
    case Kind::key: return key_name(*field<i32>(record, entry));
    case Kind::pad: return pad_name(*field<i32>(record, entry));
  }
  return "";
}

// The key is written as the table spells it, after the entry's comment line when there is one.
void append_entry(std::string& out, const Settings& record, const Entry& entry) {
  if (entry.comment) out.append(entry.comment).append("\n");
  out.append(entry.key).append(" = ").append(value_text(record, entry)).append("\n");
}

// Each known key appears once, in table order; section starts at -1, which no entry has, so the
// first entry always gets a header.
std::string standard_text(const Settings& record) {
  std::string out = kFileHeader;
  int section = -1;
  for (const Entry& entry : entries()) {
    if (entry.section != section) {
      section = entry.section;
      out.append("[").append(kSectionNames[section]).append("]\n");
    }
    append_entry(out, record, entry);
  }
  return out;
}

// A line of an existing file, as the reader sees it.
struct LineMeaning {
  enum Kind : u8 { other, header, content } kind;  // content: any line inside a section but blanks and comments
  Section section;                                 // header: the section it opens
  const Entry* entry;                              // content: the known key it sets, if any
  std::string_view key;                            // as written
};

// An over-long line counts as other, so the writer keeps it verbatim and key_place never points at
// it, matching read_settings_text, which skips it. A line without '=' inside a section is still
// content: it extends the section's first block but sets nothing.
LineMeaning line_meaning(std::string_view raw, Section current) {
  if (raw.size() > kMaxSettingsLine) return {LineMeaning::other, current, nullptr, {}};
  const std::string_view line = trim(raw);
  // '#' and ';' start a comment only at the start of the line; a ';' later on is part of the
  // value.
  if (line.empty() || line[0] == '#' || line[0] == ';') return {LineMeaning::other, current, nullptr, {}};
  if (line[0] == '[') return {LineMeaning::header, section_of_header(line), nullptr, {}};
  const size_t equals = line.find('=');
  if (equals == std::string_view::npos) return {LineMeaning::content, current, nullptr, {}};
  const std::string_view key = trim(line.substr(0, equals));
  // A key in an unknown section, or not in the table, gets a null entry, and its line is left as
  // written.
  return {LineMeaning::content, current, find_entry(current, key), key};
}

// The old file with the known keys' values replaced; keys it lacks go at the end of the first block of
// their section, or into a new section at the end of the file.
std::string merged_text(const Settings& record, std::string_view original) {
  const std::vector<std::string_view> lines = split_lines(original);
  const std::vector<Entry>& table = entries();
  // present marks the table entries found anywhere in the file, by index; replaced and replaces
  // hold the new text of each line that sets a known key.
  std::vector<bool> present(table.size());
  std::vector<std::string> replaced(lines.size());
  std::vector<bool> replaces(lines.size());
  int block_end[kSectionCount];  // the last line of the first block of each section, or -1
  std::fill(std::begin(block_end), std::end(block_end), -1);
  // Lines before the first header belong to no section, so nothing among them is replaced and
  // nothing is inserted there.
  Section current = kUnknownSection;
  bool first_block = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    const LineMeaning meaning = line_meaning(lines[i], current);
    if (meaning.kind == LineMeaning::header) {
      current = meaning.section;
      // Only the first header of a known section starts a block; a second "[Audio]" later leaves
      // first_block false, so keys under it are still replaced, but missing keys go after the
      // first block.
      first_block = current != kUnknownSection && block_end[current] < 0;
    }
    if (meaning.kind == LineMeaning::other) continue;
    // Headers and content lines move the block's end, while blanks and comments do not. Example:
    // "[Audio]", "Volume = 50", "", "# x", "[Display]" gives block_end[kAudio] = 1, so Enabled
    // goes right after the Volume line.
    if (first_block) block_end[current] = int(i);
    if (!meaning.entry) continue;
    // Every line that sets the key is replaced, duplicates included, and each gets the same
    // current value.
    present[size_t(meaning.entry - table.data())] = true;
    // The key keeps its spelling from the file, and only what follows it is rebuilt, with " = "
    // around the equals sign.
    replaced[i] = std::string(meaning.key) + " = " + value_text(record, *meaning.entry);
    replaces[i] = true;
  }
  const auto append_missing = [&](std::string& out, int section) {
    for (size_t e = 0; e < table.size(); ++e)
      if (table[e].section == section && !present[e]) append_entry(out, record, table[e]);
  };
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    // Every line, the last included, ends with "\n" here; carriage returns dropped by split_lines
    // are not put back.
    out.append(replaces[i] ? std::string_view(replaced[i]) : lines[i]).append("\n");
    // A header can itself be its section's block end, as in a "[Rewind]" with nothing under it;
    // the missing keys then follow the header directly.
    for (int s = 0; s < kSectionCount; ++s)
      if (block_end[s] == int(i)) append_missing(out, s);
  }
  // A section the file never opens has every key missing, so it is written whole after its own
  // header, in enum order.
  for (int s = 0; s < kSectionCount; ++s) {
    if (block_end[s] >= 0) continue;
    std::string missing;
    append_missing(missing, s);
    if (!missing.empty()) out.append("[").append(kSectionNames[s]).append("]\n").append(missing);
  }
  return out;
}

// The settings file of this run.
struct SettingsFile {
  std::string path;  // empty: no settings file
  bool replaceable;  // false when it exists but could not be read
  // False when the file was missing at open, which makes the next save write even when nothing
  // changed.
  bool exists;
  // Each rewrite merges into this text, not into the file as it is on disk at that moment.
  std::string text;  // as last read or written
  // What save_settings compares the current settings with.
  Settings stored;   // what it holds
};

// One file per process; every function below reads or replaces this state.
SettingsFile settings_file;

// A view over the bytes without copying, valid only while the vector lives and is unchanged.
std::string_view text_of(const std::vector<u8>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// keybinds.ini may still hold the Zapper options the settings file did not set.
void take_zapper_fallback() {
  std::vector<u8> bytes;
  // When keybinds.ini is missing or unreadable, the Zapper options stay as they are.
  if (read_input_file(keybinds_path().c_str(), kMaxSettingsBytes, bytes) != FileError::none) return;
  Settings fallback;
  // Read with no warning stream and into a separate record, so faults in keybinds.ini stay silent
  // and only the two Zapper fields are taken from it.
  read_settings_text(fallback, text_of(bytes), "keybinds.ini", nullptr);
  if (!(settings.zapper_flags & kZapperMouseSet)) settings.zapper_mouse = fallback.zapper_mouse;
  if (!(settings.zapper_flags & kZapperCrosshairSet)) settings.crosshair = fallback.crosshair;
}

// Merges the global settings into the last known text, which gives the standard file when that
// text is empty, and replaces the file through atomic_replace. Only on success are text, stored
// and exists updated; after a failure they still describe the old file, so the next save tries
// again.
bool write_settings_file() {
  const std::string text = settings_text(settings, settings_file.text);
  if (!atomic_replace(settings_file.path.c_str(), text.data(), text.size())) {
    std::fprintf(stderr, "cannot write the settings file %s\n", settings_file.path.c_str());
    return false;
  }
  settings_file.text = text;
  settings_file.stored = settings;
  settings_file.exists = true;
  return true;
}

}  // namespace

void read_settings_text(Settings& record, std::string_view text, const char* path, std::FILE* warnings) {
  Section section = kUnknownSection;
  size_t line_number = 0;
  for (const std::string_view raw : split_lines(text)) {
    ++line_number;
    if (raw.size() > kMaxSettingsLine) {
      if (warnings)
        std::fprintf(warnings, "%s:%zu: line longer than %zu characters, skipped\n", path, line_number,
                     kMaxSettingsLine);
      continue;
    }
    const LineMeaning meaning = line_meaning(raw, section);
    // A header of an unknown section makes the keys under it set nothing until the next known
    // header.
    if (meaning.kind == LineMeaning::header) section = meaning.section;
    if (!meaning.entry) continue;
    const std::string_view line = trim(raw);
    // The key and value are split at the first '=', so the value may itself contain '='; "Volume =
    // " gives an empty value, which parse_number refuses.
    const std::string_view value = trim(line.substr(line.find('=') + 1));
    const ValueFault fault = apply_value(record, *meaning.entry, value);
    report_fault(warnings, path, line_number, record, *meaning.entry, meaning.key, value, fault);
  }
}

// An empty original, whether the file was missing or empty, gives the standard file.
std::string settings_text(const Settings& record, std::string_view original) {
  return original.empty() ? standard_text(record) : merged_text(record, original);
}

// Uses the same line_meaning as the reader, so an over-long line never counts as a setting, and a
// section or key the table lacks gives -1 for both.
KeyPlace key_place(std::string_view text, std::string_view section, std::string_view key) {
  KeyPlace place;
  const Entry* wanted = find_entry(section_named(section), key);
  if (!wanted) return place;
  const std::vector<std::string_view> lines = split_lines(text);
  Section current = kUnknownSection;
  for (size_t i = 0; i < lines.size(); ++i) {
    const LineMeaning meaning = line_meaning(lines[i], current);
    if (meaning.kind == LineMeaning::header) current = meaning.section;
    if (meaning.kind == LineMeaning::header && current == wanted->section && place.first_header < 0)
      place.first_header = int(i);
    if (meaning.entry == wanted) place.last_setting = int(i);
  }
  return place;
}

// Compares the printed value of every table entry, so fields outside the table, such as
// zapper_flags, never make two records differ.
bool settings_differ(const Settings& a, const Settings& b) {
  for (const Entry& entry : entries())
    if (value_text(a, entry) != value_text(b, entry)) return true;
  return false;
}

std::string default_config_path() { return file_places().settings + "/config.ini"; }

bool open_settings_file(const std::string& path) {
  reset_settings();
  // Clearing the state first leaves replaceable false until a read succeeds, so after the early
  // return no save writes the file.
  settings_file = {};
  settings_file.path = path;
  std::vector<u8> bytes;
  const FileError error = read_input_file(path.c_str(), kMaxSettingsBytes, bytes);
  if (error != FileError::none && error != FileError::missing) {
    std::fprintf(stderr,
                 "cannot read the settings file %s: %s (running with the defaults; the file is left as it is)\n",
                 path.c_str(), file_error_text(error));
    take_zapper_fallback();
    return false;
  }
  // A missing file is read as an empty text: nothing is applied, and the write at the end creates
  // the file.
  settings_file.exists = error == FileError::none;
  settings_file.text.assign(text_of(bytes));
  read_settings_text(settings, settings_file.text, path.c_str(), stderr);
  take_zapper_fallback();
  settings_file.stored = settings;
  settings_file.replaceable = true;
  // The result of this write is not returned; if it fails, exists stays false and the next
  // save_settings writes regardless of changes.
  if (!settings_file.exists) write_settings_file();
  return true;
}

// With path, text and replaceable cleared, save_settings returns true without writing until the
// next open.
void close_settings_file() { settings_file = {}; }

bool settings_file_known() { return !settings_file.path.empty(); }

// Also true when nothing needed writing or when the file may not be replaced.
bool save_settings() {
  if (!settings_file.replaceable) return true;
  if (settings_file.exists && !settings_differ(settings, settings_file.stored)) return true;
  return write_settings_file();
}

}  // namespace tw
