// Save states in one process: what a state restores, every refusal with its message, and that a
// refused state leaves the running machine exactly as it was.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "apu/apu.h"
#include "base/event_ring.h"
#include "base/hashes.h"
#include "cart/boards/datach_barcode.h"
#include "cart/cart_image.h"
#include "cart/cartridge.h"
#include "machine/machine.h"
#include "machine/trace.h"
#include "persist/cyc_state.h"
#include "ppu/ppu.h"
#include "run/frame_loop.h"
#include "run/memory_hash.h"
#include "run/state_host.h"
#include "tests/test_support.h"

namespace tw::test {
namespace {

using State = std::vector<u8>;

// Turns on NMI and rendering, then counts in RAM; every NMI starts it over.
const std::vector<u8> kBusyCode = {0xA9, 0x80, 0x8D, 0x00, 0x20, 0xA9, 0x1E, 0x8D,
                                   0x01, 0x20, 0xE6, 0x10, 0x4C, 0x0A, 0xC0};

u32 tag_of(const char* name) {
  return u32(u8(name[0])) | u32(u8(name[1])) << 8 | u32(u8(name[2])) << 16 | u32(u8(name[3])) << 24;
}
u32 get32(const State& s, size_t at) {
  return u32(s[at]) | u32(s[at + 1]) << 8 | u32(s[at + 2]) << 16 | u32(s[at + 3]) << 24;
}
void put32(State& s, size_t at, u32 v) {
  for (int k = 0; k < 4; ++k) s[at + k] = u8(v >> (8 * k));
}

struct SectionPlace {
  size_t header;  // offset of the tag
  u32 length;
};

// Where each section of a state sits, END included.
std::vector<SectionPlace> sections_of(const State& s) {
  std::vector<SectionPlace> places;
  for (size_t at = 32; at + 8 <= s.size();) {
    const u32 length = get32(s, at + 4);
    places.push_back({at, length});
    if (get32(s, at) == tag_of("END ")) break;
    at += 8 + length;
  }
  return places;
}

size_t data_of(const State& s, const char* tag) {
  for (const SectionPlace& p : sections_of(s))
    if (get32(s, p.header) == tag_of(tag)) return p.header + 8;
  ADD_FAILURE() << "no section " << tag;
  return 0;
}

void remove_section(State& s, const char* tag) {
  const size_t data = data_of(s, tag);
  s.erase(s.begin() + long(data - 8), s.begin() + long(data + get32(s, data - 4)));
}

// Inserted in front of the checksum, which a test reseals after changing what it covers.
void add_section(State& s, const char* tag, const std::vector<u8>& bytes) {
  State section(8);
  put32(section, 0, tag_of(tag));
  put32(section, 4, u32(bytes.size()));
  section.insert(section.end(), bytes.begin(), bytes.end());
  s.insert(s.begin() + long(data_of(s, "SUM ") - 8), section.begin(), section.end());
}

// A state damaged on purpose gets a checksum that fits, so that the check under test is reached.
void reseal(State& s) {
  for (const SectionPlace& p : sections_of(s))
    if (get32(s, p.header) == tag_of("SUM ") && p.length == 8) {
      const u64 sum = save_state_checksum(s.data(), p.header);
      put32(s, p.header + 8, u32(sum));
      put32(s, p.header + 12, u32(sum >> 32));
    }
}

void resize_section(State& s, const char* tag, size_t length) {
  const size_t data = data_of(s, tag);
  const u32 old_length = get32(s, data - 4);
  if (length < old_length)
    s.erase(s.begin() + long(data + length), s.begin() + long(data + old_length));
  else
    s.insert(s.begin() + long(data + old_length), length - old_length, 0);
  put32(s, data - 4, u32(length));
}

State save() {
  State state;
  char error[160] = "";
  EXPECT_TRUE(save_state_to_memory(state, error)) << error;
  return state;
}

// "" when loaded, else the refusal.
std::string load_as_is(const State& state) {
  char error[160] = "";
  return load_state_from_memory(state.data(), state.size(), error) ? "" : error;
}

// A state changed on purpose is resealed first, so that the check under test is the one reached.
std::string load(State state) {
  reseal(state);
  return load_as_is(state);
}

class SaveState : public ::testing::Test {
 protected:
  void SetUp() override {
    unregister_state_host();
    set_zapper_port(0);
    ASSERT_TRUE(set_region(kNtsc));
  }
  void TearDown() override {
    unregister_state_host();
    set_zapper_port(0);
    set_region(kNtsc);
  }

  // A powered-on machine a few frames into the busy program.
  void start(u8 mapper, u8 chr_8k, int pal_alignment = -1, int frames = 3) {
    const std::vector<u8> image = make_ines_image(mapper, 2, chr_8k, kBusyCode);
    ASSERT_TRUE(load_cartridge(image.data(), image.size()));
    ASSERT_TRUE(set_region(pal_alignment >= 0 ? kPal : kNtsc));
    power_on(pal_alignment >= 0 ? pal_alignment : 0);
    prepare_frames();
    for (int i = 0; i < frames; ++i) run_frame();
  }
};

std::string hash_lines(int frames) {
  return capture_text([&](std::FILE* out) {
    for (int i = 0; i < frames; ++i) {
      run_frame();
      write_hash_line(out, long(frame.frames));
    }
  });
}

TEST_F(SaveState, ALoadedStateRunsOnAsTheMachineDidAfterTheSave) {
  set_trace_switch(true);
  for (const int pal_alignment : {-1, 3}) {
    start(1, 0, pal_alignment);  // MMC1 with CHR RAM: the "CHRR" section too
    const State state = save();
    const std::string after_save = hash_lines(8);
    EXPECT_EQ(load(state), "");
    EXPECT_EQ(save(), state);
    EXPECT_EQ(hash_lines(8), after_save);
  }
  set_trace_switch(false);
}

TEST_F(SaveState, TheHeaderNamesVersionProgramAndFrame) {
  start(0, 1, -1, 5);
  State state = save();
  ASSERT_EQ(std::string(state.begin(), state.begin() + 8), "CYCSTATE");
  EXPECT_EQ(get32(state, 8), 2u);
  EXPECT_EQ(get32(state, 12), prg_rom_hash());
  EXPECT_EQ(get32(state, 28), 5u);
  std::vector<std::string> tags;
  for (const SectionPlace& p : sections_of(state))
    tags.push_back(std::string(state.begin() + long(p.header), state.begin() + long(p.header) + 4));
  EXPECT_EQ(tags, (std::vector<std::string>{"CPU ", "HW  ", "TIME", "CART", "PPU ", "PICI", "PICL", "PICB", "APU ",
                                            "TRAC", "SUM ", "END "}));
  EXPECT_EQ(get32(state, data_of(state, "CART") - 4), 133720u);
  EXPECT_EQ(get32(state, data_of(state, "PPU ") - 4), 4656u);

  set_zapper_port(2);
  EXPECT_EQ(get32(save(), 8), 3u);
  start(0, 1, 4);
  state = save();
  EXPECT_EQ(get32(state, 8), 4u);
  const size_t regn = data_of(state, "REGN");
  EXPECT_EQ(state[regn], 1);
  EXPECT_EQ(state[regn + 1], region.phase);
}

struct Refusal {
  const char* what;
  std::function<void(State&)> damage;
  std::string message;
};

void expect_refusals(const State& good, const std::vector<Refusal>& cases) {
  const State before = save();
  for (const Refusal& c : cases) {
    State bad = good;
    c.damage(bad);
    reseal(bad);
    char error[160] = "";
    EXPECT_FALSE(load_state_from_memory(bad.data(), bad.size(), error)) << c.what;
    EXPECT_EQ(std::string(error), c.message) << c.what;
    EXPECT_EQ(save(), before) << c.what << ": the refused state changed the machine";
  }
}

TEST_F(SaveState, FramingRefusals) {
  start(0, 1);
  const State good = save();
  run_frame();  // the running machine has moved on from the state
  const std::string program = "save state of another program";
  const std::string mismatch = "save state sections do not match this machine";
  expect_refusals(good, {
                            {"31 bytes", [](State& s) { s.resize(31); }, "not a save state"},
                            {"magic", [](State& s) { s[3] = 'Z'; }, "not a save state"},
                            {"version 0", [](State& s) { put32(s, 8, 0); }, "save state of another version"},
                            {"version 5", [](State& s) { put32(s, 8, 5); }, "save state of another version"},
                            {"PRG hash", [](State& s) { s[12] ^= 1; }, program},
                            {"metadata", [](State& s) { s[17] ^= 0x80; }, program},
                            {"ROM name", [](State& s) { s[27] ^= 2; }, program},
                            {"layout", [](State& s) { s[20] ^= 1; }, "save state of another build"},
                            {"header only", [](State& s) { s.resize(32); }, "truncated save state"},
                            {"cut short", [](State& s) { s.resize(s.size() - 100); }, "truncated save state"},
                            {"no END", [](State& s) { s.resize(s.size() - 8); }, "truncated save state"},
                            {"section past the end", [](State& s) { put32(s, data_of(s, "APU ") - 4, 1u << 30); },
                             "truncated save state"},
                            {"257 sections",
                             [](State& s) {
                               for (int i = 0; i < 250; ++i) add_section(s, "XTRA", {});
                             },
                             "truncated save state"},
                            {"trailing byte", [](State& s) { s.push_back(0); }, "trailing bytes after the save state"},
                            {"END with a length",
                             [](State& s) {
                               put32(s, s.size() - 4, 1);
                               s.push_back(0);
                             },
                             "trailing bytes after the save state"},
                            {"CPU short", [](State& s) { resize_section(s, "CPU ", 19); }, mismatch},
                            {"APU long", [](State& s) { resize_section(s, "APU ", 133); }, mismatch},
                            {"no PPU", [](State& s) { remove_section(s, "PPU "); }, mismatch},
                            {"CHR RAM on a CHR ROM board",
                             [](State& s) { add_section(s, "CHRR", std::vector<u8>(8192)); }, mismatch},
                            {"disk",
                             [](State& s) {
                               add_section(s, "FDSM", {1, 2, 3});
                             },
                             "save state of a disk program"},
                            {"disk HLE", [](State& s) { add_section(s, "FDSH", {}); }, "save state of a disk program"},
                        });
  // Sections this build does not know are passed over, and the first of a tag counts.
  State extra = good;
  add_section(extra, "MOD ", std::vector<u8>(70));
  add_section(extra, "CPU ", std::vector<u8>(3));
  EXPECT_EQ(load(extra), "");
}

TEST_F(SaveState, WritableChrMustComeWithItsState) {
  start(1, 0);
  const State good = save();
  expect_refusals(good, {
                            {"no CHR RAM", [](State& s) { remove_section(s, "CHRR"); },
                             "save state sections do not match this machine"},
                            {"CHR RAM short", [](State& s) { resize_section(s, "CHRR", 4096); },
                             "save state sections do not match this machine"},
                        });
}

TEST_F(SaveState, ExtraScanlineRefusals) {
  start(1, 0);
  ASSERT_TRUE(set_extra_scanlines(20));
  const State good = save();
  const std::string bad = "invalid CPU budget enhancement state";
  auto time = [](const State& s) { return data_of(s, "TIME"); };
  expect_refusals(good, {
                            {"version 1 with TIME", [](State& s) { put32(s, 8, 1); }, bad},
                            {"version 2 without", [](State& s) { remove_section(s, "TIME"); }, bad},
                            {"length 9", [](State& s) { resize_section(s, "TIME", 9); }, bad},
                            {"263 lines",
                             [&](State& s) {
                               s[time(s)] = 0x07;
                               s[time(s) + 1] = 0x01;
                             },
                             bad},
                            {"line without active", [&](State& s) { s[time(s) + 2] = 1; }, bad},
                            {"active at line 0", [&](State& s) { s[time(s) + 4] = 1; }, bad},
                            {"active 2",
                             [&](State& s) {
                               s[time(s) + 2] = 1;
                               s[time(s) + 4] = 2;
                             },
                             bad},
                            {"spare byte", [&](State& s) { s[time(s) + 7] = 1; }, bad},
                        });
  // Version 1 had no TIME section: such a state runs without extra lines.
  State old = good;
  remove_section(old, "TIME");
  put32(old, 8, 1);
  EXPECT_EQ(load(old), "");
  EXPECT_EQ(extra.scanlines, 0);
  EXPECT_EQ(load(good), "");
  EXPECT_EQ(extra.scanlines, 20);

  start(0, 1);  // NROM takes no extra lines
  State nrom = save();
  nrom[data_of(nrom, "TIME")] = 5;
  EXPECT_EQ(load(nrom), bad);
}

TEST_F(SaveState, ZapperRefusals) {
  start(0, 1);
  const State without = save();
  ASSERT_TRUE(set_zapper_port(1));
  zapper.x = 100;
  zapper.y = 50;
  zapper.dot_clock = 1000;
  zapper.light_until = 1000 + 6820;
  const State good = save();
  const std::string bad = "invalid Zapper state";
  auto zapp = [](const State& s) { return data_of(s, "ZAPP"); };
  expect_refusals(good, {
                            {"version 3 without ZAPP", [](State& s) { remove_section(s, "ZAPP"); }, bad},
                            {"length 25", [](State& s) { resize_section(s, "ZAPP", 25); }, bad},
                            {"port 3", [&](State& s) { s[zapp(s) + 20] = 3; }, bad},
                            {"port 0", [&](State& s) { s[zapp(s) + 20] = 0; }, bad},
                            {"trigger 2", [&](State& s) { s[zapp(s) + 21] = 2; }, bad},
                            {"aim x 256",
                             [&](State& s) {
                               s[zapp(s) + 16] = 0;
                               s[zapp(s) + 17] = 1;
                             },
                             bad},
                            {"aim y 240", [&](State& s) { s[zapp(s) + 18] = 240; }, bad},
                            {"aim half off",
                             [&](State& s) {
                               s[zapp(s) + 16] = 0xFF;
                               s[zapp(s) + 17] = 0xFF;
                             },
                             bad},
                            {"light too long", [&](State& s) { s[zapp(s) + 8] += 1; }, bad},
                            {"spare byte", [&](State& s) { s[zapp(s) + 23] = 1; }, bad},
                        });
  State v2 = without;
  add_section(v2, "ZAPP", std::vector<u8>(good.begin() + long(zapp(good)), good.begin() + long(zapp(good)) + 24));
  EXPECT_EQ(load(v2), bad);

  // A run without a Zapper takes one from the state, at its port.
  set_zapper_port(0);
  EXPECT_EQ(load(good), "");
  EXPECT_EQ(zapper.port, 1);
  EXPECT_EQ(zapper.x, 100);
}

TEST_F(SaveState, RegionAndClockRefusals) {
  const std::string bad = "save state has incompatible region or invalid clock phase";
  start(0, 1);
  const State ntsc = save();
  expect_refusals(ntsc, {
                            {"version 4 in NTSC",
                             [](State& s) {
                               put32(s, 8, 4);
                               add_section(s, "REGN", {1, 0, 0, 0, 0, 0, 0, 0});
                             },
                             bad},
                            {"REGN in version 2",
                             [](State& s) {
                               add_section(s, "REGN", {0, 0, 0, 0, 0, 0, 0, 0});
                             },
                             bad},
                            {"tick 12", [](State& s) { s[data_of(s, "HW  ")] = 12; }, bad},
                            {"align 4", [](State& s) { s[data_of(s, "HW  ") + 1] = 4; }, bad},
                            {"scanline 262",
                             [](State& s) {
                               s[data_of(s, "PPU ")] = 6;
                               s[data_of(s, "PPU ") + 1] = 1;
                             },
                             bad},
                            {"dot 341",
                             [](State& s) {
                               s[data_of(s, "PPU ") + 2] = 0x55;
                               s[data_of(s, "PPU ") + 3] = 1;
                             },
                             bad},
                        });

  start(0, 1, 2);
  const State pal = save();
  expect_refusals(pal, {
                           {"no REGN", [](State& s) { remove_section(s, "REGN"); }, bad},
                           {"NTSC in REGN", [](State& s) { s[data_of(s, "REGN")] = 0; }, bad},
                           {"phase 5", [](State& s) { s[data_of(s, "REGN") + 1] = 5; }, bad},
                           {"REGN spare byte", [](State& s) { s[data_of(s, "REGN") + 5] = 1; }, bad},
                           {"version 2 in PAL",
                            [](State& s) {
                              put32(s, 8, 2);
                              remove_section(s, "REGN");
                            },
                            bad},
                           {"tick 16", [](State& s) { s[data_of(s, "HW  ")] = 16; }, bad},
                           {"scanline 312",
                            [](State& s) {
                              s[data_of(s, "PPU ")] = 0x38;
                              s[data_of(s, "PPU ") + 1] = 1;
                            },
                            bad},
                       });
  // An NTSC state never runs on a PAL machine, nor the reverse.
  EXPECT_EQ(load(ntsc), bad);
  start(0, 1);
  EXPECT_EQ(load(pal), bad);
}

// Nothing in a state may say where memory is: windows, work-RAM offset and sprite indexes that
// point outside what the machine has are refused, and so is a DMA phase that would never end.
TEST_F(SaveState, ValuesTheMachineCannotRunFromAreRefused) {
  start(1, 1);  // MMC1: 32 KiB PRG, 8 KiB CHR ROM, work RAM
  ASSERT_GT(cart.wram_size, 0u);
  const State good = save();
  const std::string bad = "save state sections do not match this machine";
  auto cart_at = [](const State& s, size_t offset) { return data_of(s, "CART") + offset; };
  auto ppu_at = [](const State& s, size_t offset) { return data_of(s, "PPU ") + offset; };
  expect_refusals(
      good, {
                {"PRG window past the ROM", [&](State& s) { put32(s, cart_at(s, 0x38 + 4 * 7), 0x8000); }, bad},
                {"PRG window across the end", [&](State& s) { put32(s, cart_at(s, 0x38), 0x7001); }, bad},
                {"CHR window past the CHR", [&](State& s) { put32(s, cart_at(s, 0x58 + 4 * 2), 0x2000); }, bad},
                {"work RAM offset", [&](State& s) { put32(s, cart_at(s, 0x7BC), cart.wram_size); }, bad},
                {"secondary OAM address", [&](State& s) { s[ppu_at(s, offsetof(PpuState, oam2_addr))] = 32; }, bad},
                {"OAM corruption row", [&](State& s) { s[ppu_at(s, offsetof(PpuState, oamc_index))] = 200; }, bad},
                {"put/get phase", [&](State& s) { s[data_of(s, "APU ")] = 5; }, bad},
            });
  // Windows on work RAM or open bus read no ROM, and colour codes are cut to the colour table.
  State fitting = good;
  put32(fitting, cart_at(fitting, 0x38), 0x80000000u | 0x1F000);
  put32(fitting, cart_at(fitting, 0x38 + 4), 0x40000000u);
  fitting[data_of(fitting, "PICI")] = 0xFF;
  fitting[data_of(fitting, "PICI") + 1] = 0xFF;
  EXPECT_EQ(load(fitting), "");
  EXPECT_EQ(frame_pixels[0], 0x1FF);
}

TEST_F(SaveState, TheHostSectionTravelsWithTheState) {
  start(0, 1, -1, 4);
  const State plain = save();
  register_run_state_host();
  const State good = save();
  const size_t host = data_of(good, "HOST");
  EXPECT_EQ(get32(good, host - 4), 40u);
  EXPECT_EQ(get32(good, host), 1u);
  EXPECT_EQ(get32(good, host + 8), 4u);
  const std::string bad = "save state's host section does not match this host";
  expect_refusals(good, {
                            {"missing", [](State& s) { remove_section(s, "HOST"); }, bad},
                            {"version 2", [](State& s) { s[data_of(s, "HOST")] = 2; }, bad},
                            {"negative frame", [](State& s) { s[data_of(s, "HOST") + 15] = 0x80; }, bad},
                            {"39 bytes", [](State& s) { resize_section(s, "HOST", 39); }, bad},
                        });
  EXPECT_EQ(load(plain), bad);
  run_frame();
  EXPECT_EQ(load(good), "");
  EXPECT_EQ(state_continue_frame(), 4);
  EXPECT_EQ(frame.frames, 4u);
  unregister_state_host();
  EXPECT_EQ(load(good), bad);
}

// A flip anywhere is refused: in the header's identity, in a section's tag or length, and inside a
// section's contents, where it could otherwise describe another machine that passes every check.
TEST_F(SaveState, FlippedBitsAnywhereAreRefused) {
  start(1, 0);
  const State good = save();
  std::vector<size_t> places;
  for (size_t at = 0; at < 28; ++at) places.push_back(at);
  for (const SectionPlace& p : sections_of(good))
    for (size_t k = 0; k < 8; ++k) places.push_back(p.header + k);
  for (size_t at = 28; at < good.size(); at += 997) places.push_back(at);
  const State before = save();
  for (const size_t at : places)
    for (int bit = 0; bit < 8; ++bit) {
      State flipped = good;
      flipped[at] ^= u8(1 << bit);
      EXPECT_NE(load_as_is(flipped), "") << "byte " << at << " bit " << bit;
    }
  EXPECT_EQ(save(), before);
  State inside = good;
  inside[good.size() / 2] ^= 0x10;
  EXPECT_EQ(load_as_is(inside), "save state is damaged");
}

void fill(void* record, size_t size, u8 seed) {
  u8* bytes = static_cast<u8*>(record);
  for (size_t i = 0; i < size; ++i) bytes[i] = u8(i * 7 + seed);
}

// A state of another layout must be refused as another build's, so every change of a record's image
// has to raise the layout revision. The images of records filled with a pattern show such a change.
TEST_F(SaveState, RecordImagesKeepTheLayoutOfThisRevision) {
  start(1, 0);
  ASSERT_TRUE(set_zapper_port(2));
  fill(&hw, sizeof hw, 1);
  fill(&cpu, sizeof cpu, 2);
  fill(&extra, sizeof extra, 3);
  fill(&zapper, sizeof zapper, 4);
  fill(&ppu, sizeof ppu, 5);
  fill(oam, sizeof oam, 6);
  fill(palette_ram, sizeof palette_ram, 7);
  fill(nametable_ram, sizeof nametable_ram, 8);
  fill(frame_pixels, sizeof frame_pixels, 9);
  fill(line_log, sizeof line_log, 10);
  fill(opacity_map, sizeof opacity_map, 11);
  fill(&apu, sizeof apu, 12);
  fill(&trace.hash, sizeof trace.hash, 13);
  fill(&trace.counter, sizeof trace.counter, 14);
  fill(&cart.regs, sizeof cart.regs, 15);
  fill(cart.wram, sizeof cart.wram, 16);
  fill(cart.internal_ram, sizeof cart.internal_ram, 17);
  fill(&cart.eeprom_main, sizeof cart.eeprom_main, 18);
  fill(&cart.eeprom_second, sizeof cart.eeprom_second, 19);
  fill(&barcode, sizeof barcode, 0x2E);
  fill(cart.prg_off, sizeof cart.prg_off, 20);
  fill(cart.chr_off, sizeof cart.chr_off, 21);
  fill(cart.chr_writable, sizeof cart.chr_writable, 22);
  fill(cart.chr.data() + cart.chr_writable_offset, cart.chr_writable_length, 23);
  cart.chr_ciram = 0x24;
  cart.wram_offset = 0x25262728;
  cart.mirroring = 0x29;
  cart.wram_enabled = 0x2A;
  cart.wram_readable = 0x2B;
  cart.wram_writable = 0x2C;
  frame.frames = 0x2D;
  const State state = save();
  EXPECT_EQ(crc32(state.data() + 20, state.size() - 20), 0x71295FA7u)
      << "a save-state image changed: raise kLayoutRevision in persist/cyc_state.cpp, then this value";
}

TEST_F(SaveState, TheEventRingRecordsSavesLoadsAndRefusals) {
  start(0, 1, -1, 2);
  const State state = save();
  EXPECT_EQ(load(state), "");
  EXPECT_NE(load(State(31)), "");
  const std::string text = capture_text([](std::FILE* out) { ring_dump(out, 0, -1); });
  EXPECT_NE(text.find(" state save frame=2 bytes=" + std::to_string(state.size()) + "\n"), std::string::npos) << text;
  EXPECT_NE(text.find(" state load frame=2 bytes=" + std::to_string(state.size()) + "\n"), std::string::npos);
  EXPECT_NE(text.find(" state refused frame=2 bytes=0\n"), std::string::npos);
}

TEST_F(SaveState, FilesAreReplacedWholeAndReadOnlyWhenPlain) {
  start(0, 1);
  const std::string path = temp_path("file.state");
  char error[160] = "";
  ASSERT_TRUE(save_state_file(path.c_str(), error)) << error;
  const State saved = save();
  EXPECT_EQ(read_text_file(path).size(), saved.size());
  EXPECT_TRUE(load_state_file(path.c_str(), error)) << error;

  const std::string empty = temp_path("empty.state");
  write_file(empty, {});
  const std::string large = temp_path("large.state");
  write_file(large, std::vector<u8>(saved.size() + 100000));
  const struct {
    std::string path;
    std::string message;
  } cases[] = {
      {temp_path("absent.state"), "no save state there"},
      {temp_path(""), "no save state there"},
      {"/dev/zero", "no save state there"},
      {empty, "cannot read the save state file"},
      {large, "save state too large for this machine"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(load_state_file(c.path.c_str(), error)) << c.path;
    EXPECT_EQ(std::string(error), c.message) << c.path;
  }
  EXPECT_FALSE(save_state_file(temp_path("no-folder/x.state").c_str(), error));
  EXPECT_EQ(std::string(error), "cannot write the save state file");
  EXPECT_FALSE(save_state_file((temp_path("") + std::string(1090, 'n')).c_str(), error));
  EXPECT_EQ(std::string(error), "cannot write the save state file");
}

}  // namespace
}  // namespace tw::test
