// The launcher handoff without its window: digests, image verification, the model copied back into
// the settings, and the small files the launcher keeps.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/sha_digests.h"
#include "frontend/launcher_files.h"
#include "frontend/launcher_model.h"
#include "frontend/launcher_stage.h"
#include "frontend/launcher_verify.h"
#include "frontend/settings_file.h"
#include "tests/test_support.h"

namespace tw::test {
namespace {

// Lowercase hex of the SHA-1 of the text's bytes, 40 digits.
std::string sha1_hex(const std::string& text) {
  const Sha1Digest d = sha1(text.data(), text.size());
  return lower_hex(d.data(), d.size());
}

// Lowercase hex of the SHA-256 of the text's bytes, 64 digits.
std::string sha256_hex(const std::string& text) {
  const Sha256Digest d = sha256(text.data(), text.size());
  return lower_hex(d.data(), d.size());
}

// The FIPS 180 examples; they cover one block, the padding that spills into a second block, and many.
TEST(Digests, MatchThePublishedTestVectors) {
  const struct {
    std::string message;
    const char* sha1;
    const char* sha256;
  } cases[] = {
      {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709",
       "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d",
       "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopq"
       "rstu",
       "a49b2446a02c645bf419f995b67091253a04a259", "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f",
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  // Failures print the message length rather than the message, because one message is a million
  // characters long.
  for (const auto& c : cases) {
    EXPECT_EQ(sha1_hex(c.message), c.sha1) << c.message.size();
    EXPECT_EQ(sha256_hex(c.message), c.sha256) << c.message.size();
  }
}

// Parsing round-trips lowercase hex and also accepts uppercase.
TEST(Digests, ParseOnlySixtyFourHexDigits) {
  Sha256Digest digest{};
  const std::string abc = sha256_hex("abc");
  ASSERT_TRUE(parse_sha256_hex(abc.c_str(), digest));
  EXPECT_EQ(lower_hex(digest.data(), digest.size()), abc);
  std::string upper = abc;
  // The char is cast to u8 before toupper, because std::toupper is undefined for negative values
  // other than EOF.
  for (char& c : upper) c = char(std::toupper(u8(c)));
  EXPECT_TRUE(parse_sha256_hex(upper.c_str(), digest));
  // Refused inputs: empty, 63 digits, 65 digits, and 64 characters that include a non-hex letter.
  for (const std::string& bad : {std::string(), abc.substr(1), abc + "0", "g" + abc.substr(1)})
    EXPECT_FALSE(parse_sha256_hex(bad.c_str(), digest)) << bad;
  // A null pointer is refused rather than read.
  EXPECT_FALSE(parse_sha256_hex(nullptr, digest));
}

// The text's characters as bytes, with no terminator.
std::vector<u8> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

// Prefixes the body with a 16-byte iNES header: the magic "NES" 0x1A followed by 2 and 1. The
// remaining ten bytes are zero through aggregate initialisation.
std::vector<u8> with_ines_header(const std::vector<u8>& body) {
  const u8 header[16] = {'N', 'E', 'S', 0x1A, 2, 1};
  std::vector<u8> file(sizeof header + body.size());
  std::copy(std::begin(header), std::end(header), file.begin());
  std::copy(body.begin(), body.end(), file.begin() + sizeof header);
  return file;
}

// Which leading bytes verification ignores. The iNES magic skips 16 bytes only if something
// follows them. A size 512 past a whole KiB skips a 512-byte copier header. Any other size skips
// nothing, for example 32868, which is 100 past a KiB.
TEST(ImageVerification, LeavesOutTheHeaderItRecognises) {
  const struct {
    const char* what;
    size_t size;
    bool ines_magic;
    size_t skipped;
  } cases[] = {
      {"iNES file of any size", 16 + 1000, true, 16},
      {"iNES magic in exactly 16 bytes", 16, true, 0},
      {"copier header: 512 past a whole KiB", 32768 + 512, false, 512},
      {"headerless, whole KiB", 32768, false, 0},
      {"headerless, odd size", 32768 + 100, false, 0},
  };
  for (const auto& c : cases) {
    std::vector<u8> file(c.size, 0xEA);
    // The byte 0xEA fill keeps the body non-zero, and only the first four bytes are replaced with
    // the magic.
    if (c.ines_magic) std::copy_n("NES\x1A", 4, file.begin());
    EXPECT_EQ(verified_header_bytes(file.data(), file.size()), c.skipped) << c.what;
  }
  // A headered file and the same file without its header are the same dump.
  const std::vector<u8> body(40960, 0x42);
  // Judging by the cases below, the fields are the kind of image shown in messages, the title,
  // whether an expected digest exists, and that digest.
  const VerifyItem item{"ROM", "", false, {}};
  // The 40960-byte body is 2 x 16384 + 8192 bytes, matching the header's 2 and 1. The digest
  // covers only the body, so both forms hash alike.
  EXPECT_EQ(verify_image(with_ines_header(body), item).sha256, verify_image(body, item).sha256);
}

TEST(ImageVerification, StatusAndAdviceSayWhyAFileIsRefused) {
  const std::vector<u8> good = with_ines_header(std::vector<u8>(16384, 0xEA));
  Sha256Digest expected{};
  // The expected digest is taken from verify_image on the headered file, so it is the hash of the
  // body after its header.
  ASSERT_TRUE(parse_sha256_hex(verify_image(good, {"ROM", "", false, {}}).sha256.c_str(), expected));
  // Advice names the title, or "This game" when the title is empty, followed by this required
  // text.
  const std::string required = "the ROM it was built from (SHA-256 " + lower_hex(expected.data(), 32) + ")";
  const std::string no_match =
      "This file matches no known dump: it may be another revision or region, a hack, a translation or a bad dump. ";
  const struct {
    const char* what;
    std::vector<u8> file;
    VerifyItem item;
    VerifyStatus status;
    std::string text;
    std::string advice;
  } cases[] = {
      {"the build's image", good, {"ROM", "Quest", true, expected}, VerifyStatus::verified, "ROM verified", ""},
      {"another image",
       with_ines_header(std::vector<u8>(16384, 0x60)),
       {"ROM", "Quest", true, expected},
       VerifyStatus::not_recognized,
       "ROM not recognized",
       no_match + "Quest needs " + required + "."},
      {"another image, no title",
       bytes_of("other"),
       {"ROM", "", true, expected},
       VerifyStatus::not_recognized,
       "ROM not recognized",
       no_match + "This game needs " + required + "."},
      {"a ZIP file",
       bytes_of("PK\x03\x04zipped"),
       {"ROM", "Quest", true, expected},
       VerifyStatus::archive,
       "Archive, not a ROM",
       "This is a ZIP archive, not a ROM. Extract it first, then select the ROM file that was inside."},
      {"a 7-Zip disk",
       bytes_of("7z\xBC\xAF\x27\x1C..."),
       {"Disk", "Quest", true, expected},
       VerifyStatus::archive,
       "Archive, not a Disk",
       "This is a 7-Zip archive, not a Disk. Extract it first, then select the Disk file that was inside."},
      {"no expectation",
       bytes_of("anything"),
       {"Disk", "Quest", false, {}},
       VerifyStatus::not_verified,
       "Disk not verified",
       ""},
  };
  // Play is allowed only for a verified image or for a build that names no digest. Archives and
  // unrecognised dumps are refused.
  for (const auto& c : cases) {
    const ImageVerification v = verify_image(c.file, c.item);
    EXPECT_EQ(v.status, c.status) << c.what;
    EXPECT_EQ(v.status_text, c.text) << c.what;
    EXPECT_EQ(v.advice, c.advice) << c.what;
    EXPECT_EQ(verification_allows_play(v), c.status == VerifyStatus::verified || c.status == VerifyStatus::not_verified)
        << c.what;
    // Only a dump that matched shows as a good mark; a build that names none says it plays any.
    const ShownStatus shown = shown_status(v);
    // Tone: good only for verified, neutral when no digest is named, bad for every refused status.
    const StatusTone tone = c.status == VerifyStatus::verified       ? StatusTone::good
                            : c.status == VerifyStatus::not_verified ? StatusTone::neutral
                                                                     : StatusTone::bad;
    EXPECT_EQ(shown.tone, tone) << c.what;
    EXPECT_EQ(shown.text, c.status == VerifyStatus::not_verified ? "Any image can be played by this build" : c.text)
        << c.what;
  }
}

// An empty path and a missing file both get their own status text, and neither may be played.
TEST(ImageVerification, FileThatIsMissingOrNotGivenIsNotPlayable) {
  const VerifyItem item{"ROM", "", false, {}};
  const ImageVerification none = verify_image_file("", item);
  EXPECT_EQ(none.status_text, "No ROM loaded");
  const ImageVerification missing = verify_image_file(temp_path("no-such.nes"), item);
  EXPECT_EQ(missing.status_text, "ROM unreadable");
  EXPECT_FALSE(verification_allows_play(none) || verification_allows_play(missing));
  // With no file the details print "(none)" for the file, and "any ROM" as the requirement because
  // no digest is named.
  EXPECT_EQ(verification_details(none, item, ""),
            "This game: No ROM loaded\nFile: (none)\nRequired: any ROM (this "
            "build names none)\n");
}

TEST(ImageVerification, DetailsListTheHashesOnceTheyExist) {
  {
    // A build that names no image does not call one "not verified" in its details either.
    const VerifyItem any{"ROM", "", false, {}};
    // rfind with position 0 returning 0 tests that the details start with this prefix.
    const std::string details = verification_details(verify_image(bytes_of("abc"), any), any, "q.nes");
    EXPECT_EQ(details.rfind("This game: Any image can be played by this build\nFile: q.nes\n", 0), 0u) << details;
  }
  const std::vector<u8> file = bytes_of("abc");
  Sha256Digest expected{};
  ASSERT_TRUE(parse_sha256_hex(sha256_hex("abc").c_str(), expected));
  const VerifyItem item{"ROM", "Quest", true, expected};
  // Once the file has been read the details add SHA-256, SHA-1 and CRC32 (CRC in uppercase hex).
  // "Identified as" carries the item's title because the digest matched.
  EXPECT_EQ(verification_details(verify_image(file, item), item, "q.nes"),
            "Quest: ROM verified\nFile: q.nes\n"
            "SHA-256: ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad\n"
            "SHA-1: a9993e364706816aba3e25717850c26c9cd0d89d\nCRC32: 352441C2\nIdentified as: Quest\n"
            "Required: the ROM it was built from (SHA-256 "
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad)\n");
}

// Converting settings to the launcher model and straight back must leave every field, including a
// shortcut's key and pad, as it was.
TEST(LauncherModel, CopiedBackUnchangedGivesTheSameSettings) {
  Settings record;
  record.window_scale = 5;
  record.vsync = 1;
  record.zapper_mouse = 0;
  record.bindings.shortcuts[kShortcutMenu] = {44, 2};
  Settings back = record;
  copy_launcher_model_back(launcher_model_from(record, false), back);
  EXPECT_EQ(back.window_scale, 5);
  EXPECT_EQ(back.vsync, 1);
  EXPECT_EQ(back.zapper_mouse, 0);
  EXPECT_EQ(back.bindings.shortcuts[kShortcutMenu].key, 44);
  EXPECT_EQ(back.bindings.shortcuts[kShortcutMenu].pad, 2);
}

// Every field is given an out-of-range or invalid value to see how copying back repairs it. Some
// values clamp: scale 0 becomes 1, volume 150 becomes 100, and deadzone -4 becomes 0. Others fall
// to fixed values, such as fullscreen 7 becoming 2 and source 9 becoming 2.
TEST(LauncherModel, ValuesComingBackAreCheckedAndConverted) {
  Settings record;
  LauncherModel m = launcher_model_from(record, false);
  m.window_scale = 0;
  m.fullscreen = 7;
  m.volume = 150;
  m.vsync = 3;
  m.integer_scale = 5;
  m.zapper_mouse = kLauncherOff;
  m.crosshair = 7;
  m.players[0].deadzone = -4;
  m.players[1].source = 9;
  // A binding whose key and pad are both unknown is rejected whole, so the earlier binding stays.
  m.players[0].buttons[0] = {600, 950};  // neither is a code this program has
  m.players[0].buttons[1] = {0, 1003};   // unbound key; chord of buttons 0 and 1
  m.shortcuts[0].binding = {-1, 0};
  // The name array has no terminator, so the copy must stop at kPlayerNameSize - 1 characters and
  // end the string itself.
  std::fill(std::begin(m.player_name), std::end(m.player_name), 'x');  // no terminator
  // A copy taken beforehand lets the test check which bindings were kept as they were.
  const Settings before = record;
  copy_launcher_model_back(m, record);
  EXPECT_EQ(record.window_scale, 1);
  EXPECT_EQ(record.fullscreen, 2);
  EXPECT_EQ(record.volume, 100);
  EXPECT_EQ(record.vsync, 1);
  EXPECT_EQ(record.integer_scale, 1);
  EXPECT_EQ(record.zapper_mouse, 0);
  EXPECT_EQ(record.crosshair, 1);
  EXPECT_EQ(record.bindings.deadzone[0], 0);
  EXPECT_EQ(record.bindings.source[1], 2);
  EXPECT_EQ(record.bindings.buttons[0][0].key, before.bindings.buttons[0][0].key);
  EXPECT_EQ(record.bindings.buttons[0][0].pad, before.bindings.buttons[0][0].pad);
  EXPECT_EQ(record.bindings.buttons[0][1].key, 0);
  EXPECT_EQ(record.bindings.buttons[0][1].pad, 1003);
  // The model's shortcut list order differs from the settings index, so the index is read from the
  // entry. The invalid key -1 leaves the stored binding unchanged.
  EXPECT_EQ(record.bindings.shortcuts[m.shortcuts[0].shortcut].key,
            before.bindings.shortcuts[m.shortcuts[0].shortcut].key);
  EXPECT_EQ(std::string(record.player_name), std::string(kPlayerNameSize - 1, 'x'));
  // Only the distinct kLauncherVsyncOff value turns vsync off; the invalid 3 above became 1, not
  // 0.
  m.vsync = kLauncherVsyncOff;
  copy_launcher_model_back(m, record);
  EXPECT_EQ(record.vsync, 0);
}

// A disk adds one shortcut, placed first, ahead of the list a cartridge shows.
TEST(LauncherModel, ListsTheDiskShortcutOnlyForDisks) {
  const Settings record;
  const LauncherModel cartridge = launcher_model_from(record, false);
  const LauncherModel disk = launcher_model_from(record, true);
  ASSERT_EQ(disk.shortcuts.size(), cartridge.shortcuts.size() + 1);
  EXPECT_EQ(std::string(disk.shortcuts[0].label), "Disk (show / swap side)");
  EXPECT_EQ(std::string(cartridge.shortcuts[0].label), "Menu");
  EXPECT_EQ(cartridge.shortcuts[0].default_binding.key, default_bindings().shortcuts[kShortcutMenu].key);
}

// In these cases the setting alone always skips the launcher. The environment value skips it only
// when set, non-empty, and not starting with '0', so "0yes" still shows it.
TEST(LauncherStage, EnvironmentSkipsTheLauncherUnlessItStartsWithZero) {
  const struct {
    const char* value;
    bool setting;
    bool skipped;
  } cases[] = {
      {nullptr, false, false}, {"", false, false},   {"0", false, false},   {"0yes", false, false},
      {"1", false, true},      {"yes", false, true}, {nullptr, true, true}, {"0", true, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(launcher_skipped(c.value, c.setting), c.skipped) << (c.value ? c.value : "(unset)") << c.setting;
}

TEST(LauncherFiles, RomCfgHoldsTheFullPathOfTheVerifiedImage) {
  const std::string folder = temp_path("rom-cfg");
  std::filesystem::create_directories(folder);
  const std::string config = folder + "/config.ini";
  EXPECT_EQ(rom_cfg_path(config), folder + "/rom.cfg");
  EXPECT_EQ(rom_cfg_path("config.ini"), "./rom.cfg");
  EXPECT_EQ(read_rom_cfg(rom_cfg_path(config)), "");
  ASSERT_TRUE(write_rom_cfg(rom_cfg_path(config), "games/quest.nes"));
  // A relative path is stored made absolute against the current directory, with a newline; reading
  // it back drops the newline.
  const std::string full = (std::filesystem::current_path() / "games/quest.nes").string();
  EXPECT_EQ(read_text_file(rom_cfg_path(config)), full + "\n");
  EXPECT_EQ(read_rom_cfg(rom_cfg_path(config)), full);
}

TEST(LauncherFiles, WindowSizeIsKeptOnlyWithinRange) {
  const std::string path = temp_path("launcher-window.ini");
  // Writes the text as the window file and returns the size read from it.
  const auto size_of = [&](const std::string& text) {
    write_file(path, bytes_of(text));
    const LauncherWindowSize size = read_launcher_window_size(path);
    return std::make_pair(size.width, size.height);
  };
  std::filesystem::remove(path);
  // Without a file the size is the default, 1100 wide and 880 high.
  EXPECT_EQ(read_launcher_window_size(path).width, 1100);
  EXPECT_EQ(size_of("logical_width=640\nlogical_height=480\n"), std::make_pair(640, 480));
  // Width 199 and height 16385 both lie outside the accepted range, so the defaults come back.
  EXPECT_EQ(size_of("logical_width=199\nlogical_height=16385\n"), std::make_pair(1100, 880));
  // "640x" is not a clean number, so it is refused rather than read as 640.
  EXPECT_EQ(size_of("logical_width=640x\n"), std::make_pair(1100, 880));
  // An out-of-range size is not written, and the file is left as it was.
  EXPECT_FALSE(write_launcher_window_size(path, {100, 480}));
  EXPECT_EQ(read_text_file(path), "logical_width=640x\n");
  // A valid write replaces the whole file and adds the comment line.
  ASSERT_TRUE(write_launcher_window_size(path, {800, 600}));
  EXPECT_EQ(read_text_file(path),
            "# Launcher dimensions in logical UI units.\nlogical_width=800\nlogical_height=600\n");
}

TEST(LauncherFiles, KeybindsStartWithTheirDefaultTextAndKeepEveryOtherLine) {
  const std::string text = default_keybinds_text();
  EXPECT_EQ(text.rfind("# NES Controller Keybinds\n# Edit key names to customize. Use SDL key names.\n"
                       "# Common keys: Z, X, Tab, Return, Up, Down, Left, Right\n"
                       "# A, B, C, ..., W, S, D, K, L, Space, Left Shift, Right Shift\n\n[player1]\na = Z\nb = X\n"
                       "select = Backslash\nstart = Return\n",
                       0),
            0u);
  EXPECT_NE(text.find("[player2]\na = K\nb = L\nselect = Right Shift\nstart = Backslash\nup = W\n"), std::string::npos);
  EXPECT_NE(text.find("[zapper]\n# Mouse as the Zapper light gun (default on for Zapper games):\n"), std::string::npos);
  const std::string path = temp_path("keybinds.ini");
  std::filesystem::remove(path);
  // With no file present, ensure writes the default text.
  ASSERT_TRUE(ensure_keybinds_file(path));
  EXPECT_EQ(read_text_file(path), text);
  ASSERT_TRUE(write_keybinds_zapper_key(path, "crosshair", false));
  // The second call finds the file and keeps the crosshair change, while mouse stays at its
  // default of on.
  ASSERT_TRUE(ensure_keybinds_file(path));  // an existing file is left as it is
  const ZapperKeys keys = read_keybinds_zapper(path);
  EXPECT_TRUE(keys.mouse);
  EXPECT_FALSE(keys.crosshair);
  // The line changed is the one the file is read by: the last that sets the key, where headers and
  // lines count only as the reader counts them.
  const std::string over_long_header = "[zapper]" + std::string(kMaxSettingsLine, ' ') + "\n";
  // Section and key names match without regard to case, and a replaced line is written as "mouse =
  // false". A missing key goes right after the section header. A missing section is added at the
  // end, after ending an unterminated last line. "[zapper" lacks its bracket, so the later
  // [ZAPPER] section is edited and its CRLF dropped. An over-long header opens no section.
  const struct {
    const char* what;
    std::string before;
    std::string after;
  } cases[] = {
      {"replaced in place", "# mine\n[Zapper]\nMouse = true\ncrosshair = true\n[x]\nmouse = 1\n",
       "# mine\n[Zapper]\nmouse = false\ncrosshair = true\n[x]\nmouse = 1\n"},
      {"added to the section", "[zapper]\ncrosshair = true\n[x]\n", "[zapper]\nmouse = false\ncrosshair = true\n[x]\n"},
      {"section added", "[player1]\na = Z", "[player1]\na = Z\n[zapper]\nmouse = false\n"},
      {"the last of two replaced", "[zapper\nmouse=\r\n[x]\n[ZAPPER]\nmouse = 1\r\n",
       "[zapper\nmouse=\r\n[x]\n[ZAPPER]\nmouse = false\n"},
      {"an over-long header opens nothing", over_long_header + "mouse = true\n",
       over_long_header + "mouse = true\n[zapper]\nmouse = false\n"},
  };
  for (const auto& c : cases) {
    const std::string after = keybinds_with_zapper_key(c.before, "mouse", false);
    EXPECT_EQ(after, c.after) << c.what;
    Settings record;
    // Reading the edited text with the settings reader must find mouse turned off, which proves
    // the changed line is the one the reader uses.
    read_settings_text(record, after, "keybinds.ini", nullptr);
    EXPECT_EQ(record.zapper_mouse, 0) << c.what;
  }
}

}  // namespace
}  // namespace tw::test
