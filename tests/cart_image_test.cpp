// Image headers, identification with the cartridge database, the support check, loading and
// the build fingerprints.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "base/hashes.h"
#include "cart/board_table.h"
#include "cart/cart_image.h"
#include "cart/cartridge.h"
#include "tools/fuzz/board_image.h"

namespace tw {
namespace {

constexpr u32 KiB = 1024;

// The header fields of a test image. The defaults give NROM with 32 KiB of PRG ROM (units of 16
// KiB) and 8 KiB of CHR ROM (units of 8 KiB).
struct Rom {
  u16 mapper = 0;
  u8 prg = 2;     // byte 4
  u8 chr = 1;     // byte 5
  u8 flags6 = 0;  // low nibble: mirroring, battery, trainer, four-screen
  u8 byte8 = 0;   // iNES 1.0 PRG RAM count
  bool nes2 = false;
  u8 submapper = 0;
  u8 byte9 = 0, byte10 = 0, byte11 = 0, byte12 = 0;
  u8 console = 0;
  // An explicit body length lets a test give a file shorter or longer than its header says. It is
  // also needed for the exponent-form sizes, which claimed_body does not compute.
  long body = -1;  // bytes after header and trainer; -1: what the header claims
  // Added to every body byte, so images of the same shape differ in content, CRC and PRG hash.
  u8 salt = 0;
};

long claimed_body(const Rom& r) {
  // In NES 2.0 the nibbles of byte 9 are the high bits of the PRG count (low nibble) and the CHR
  // count (high nibble). For example, byte9 0x01 with prg 0 gives 256 × 16 KiB = 4 MiB. A nibble
  // of 0xF is not treated as the exponent form here.
  if (r.nes2) return long((r.byte9 & 0x0F) << 8 | r.prg) * 16 * KiB + long((r.byte9 >> 4) << 8 | r.chr) * 8 * KiB;
  return long(r.prg) * 16 * KiB + long(r.chr) * 8 * KiB;
}

std::vector<u8> build(const Rom& r) {
  std::vector<u8> out(16, 0);
  std::memcpy(out.data(), "NES\x1A", 4);
  out[4] = r.prg;
  out[5] = r.chr;
  // Byte 6 holds the low mapper nibble above the flag nibble. Byte 7 holds mapper bits 4-7, the
  // NES 2.0 mark 0x08 and the console type.
  out[6] = u8((r.mapper & 0x0F) << 4 | (r.flags6 & 0x0F));
  out[7] = u8((r.mapper & 0xF0) | (r.nes2 ? 0x08 : 0) | (r.console & 3));
  if (r.nes2) {
    // In NES 2.0, byte 8 holds mapper bits 8-11 in its low nibble and the submapper in its high
    // nibble. In iNES it is the PRG RAM count.
    out[8] = u8((r.mapper >> 8) | r.submapper << 4);
    out[9] = r.byte9;
    out[10] = r.byte10;
    out[11] = r.byte11;
    out[12] = r.byte12;
  } else {
    out[8] = r.byte8;
  }
  // Flags6 bit 2 adds a 512-byte trainer between the header and the body.
  if (r.flags6 & 4) out.resize(out.size() + 512, 0x55);
  const long body = r.body >= 0 ? r.body : claimed_body(r);
  // i*31 repeats every 256 bytes. Adding i >> 9 makes every 512-byte block differ, so compared
  // copies of banks cannot match by accident.
  for (long i = 0; i < body; ++i) out.push_back(u8(i * 31 + (i >> 9) + r.salt));
  return out;
}

// The default offset skips only the 16-byte header. These CRCs are what the database rows in these
// tests are keyed on.
u32 body_crc(const std::vector<u8>& image, size_t offset = 16) {
  return crc32(image.data() + offset, image.size() - offset);
}

// Loads through the framework whether or not the board is built: identification without a
// database, then the loader's last step.
void install(const std::vector<u8>& image) {
  CartridgeHeader h;
  ASSERT_TRUE(identify_cartridge(image.data(), image.size(), h, {}));
  ASSERT_TRUE(cartridge_supported(h));
  ASSERT_TRUE(install_cartridge(image.data(), h));
}

// Every field not set here stays zero.
CartDbRow row(u32 crc, u16 mapper, u16 alt, u32 prg, u32 chr) {
  CartDbRow r{};
  r.crc = crc;
  r.mapper = mapper;
  r.alt_mapper = alt;
  r.prg_rom = prg;
  r.chr_rom = chr;
  return r;
}

// ---- Header parsing ----------------------------------------------------------------------------

struct HeaderCase {
  const char* name;
  Rom rom;
  u32 prg, chr, prg_ram, prg_nvram, chr_ram;
  u8 four_screen;
};

TEST(ParseHeader, SizesAndBoardOverrides) {
  // An iNES byte-8 count is in 8 KiB units, so 2 gives 16 KiB. A zero count gives no PRG RAM
  // except on boards with a default: MMC1 32 KiB (battery-backed with flags6 bit 1), MMC3 8 KiB,
  // MMC5 64 KiB. NES 2.0 RAM nibbles are shift counts of 64: byte10 0x75 gives 64<<5 = 2 KiB
  // volatile and 64<<7 = 8 KiB battery-backed. Exponent form: 0x36 gives 2^13 × 5 = 40 KiB, 0x0D
  // gives 2^3 × 3 = 24 bytes, and 0x68 gives 2^26 = 64 MiB.
  const HeaderCase cases[] = {
      {"ines sizes", {.prg = 2, .chr = 1}, 32 * KiB, 8 * KiB, 0, 0, 0, 0},
      {"ines chr ram default", {.chr = 0}, 32 * KiB, 0, 0, 0, 8 * KiB, 0},
      {"ines stated prg ram", {.byte8 = 2}, 32 * KiB, 8 * KiB, 16 * KiB, 0, 0, 0},
      {"mmc1 byte8 0", {.mapper = 1, .chr = 0}, 32 * KiB, 0, 32 * KiB, 0, 8 * KiB, 0},
      {"mmc1 byte8 0 battery", {.mapper = 1, .chr = 0, .flags6 = 2}, 32 * KiB, 0, 0, 32 * KiB, 8 * KiB, 0},
      {"mmc1 byte8 1", {.mapper = 1, .byte8 = 1}, 32 * KiB, 8 * KiB, 8 * KiB, 0, 0, 0},
      {"mmc3 byte8 0", {.mapper = 4}, 32 * KiB, 8 * KiB, 8 * KiB, 0, 0, 0},
      {"mmc5 byte8 0", {.mapper = 5}, 32 * KiB, 8 * KiB, 64 * KiB, 0, 0, 0},
      {"ss88006 without battery", {.mapper = 18}, 32 * KiB, 8 * KiB, 0, 0, 0, 0},
      {"ss88006 with battery", {.mapper = 18, .flags6 = 2}, 32 * KiB, 8 * KiB, 0, 8 * KiB, 0, 0},
      {"bnrom small chr", {.mapper = 34, .chr = 1}, 32 * KiB, 8 * KiB, 0, 0, 0, 0},
      {"nina-001 large chr", {.mapper = 34, .chr = 2}, 32 * KiB, 16 * KiB, 8 * KiB, 0, 0, 0},
      {"datach battery", {.mapper = 157, .chr = 0, .flags6 = 2}, 32 * KiB, 0, 0, 128, 8 * KiB, 0},
      {"datach", {.mapper = 157, .chr = 0}, 32 * KiB, 0, 0, 0, 8 * KiB, 0},
      {"ba-jump2", {.mapper = 153, .chr = 0, .byte8 = 3}, 32 * KiB, 0, 0, 8 * KiB, 8 * KiB, 0},
      {"x24c01", {.mapper = 159}, 32 * KiB, 8 * KiB, 0, 128, 0, 0},
      {"fcg battery", {.mapper = 16, .flags6 = 2}, 32 * KiB, 8 * KiB, 0, 256, 0, 0},
      {"fcg", {.mapper = 16, .byte8 = 1}, 32 * KiB, 8 * KiB, 0, 0, 0, 0},
      {"x1-005", {.mapper = 80}, 32 * KiB, 8 * KiB, 128, 0, 0, 0},
      {"x1-017 battery", {.mapper = 82, .flags6 = 2}, 32 * KiB, 8 * KiB, 0, 5120, 0, 0},
      {"cprom", {.mapper = 13, .chr = 0}, 32 * KiB, 0, 0, 0, 16 * KiB, 0},
      {"oeka kids", {.mapper = 96, .chr = 0}, 32 * KiB, 0, 0, 0, 32 * KiB, 0},
      {"tqrom", {.mapper = 119, .chr = 4}, 32 * KiB, 32 * KiB, 0, 0, 8 * KiB, 0},
      {"lrog017", {.mapper = 77, .chr = 2}, 32 * KiB, 16 * KiB, 0, 0, 8 * KiB, 1},
      {"namco 340 without battery", {.mapper = 210, .byte8 = 1}, 32 * KiB, 8 * KiB, 0, 0, 0, 0},
      {"nes2 nibbles", {.prg = 0, .chr = 0, .nes2 = true, .byte9 = 0x01}, 4096 * KiB, 0, 0, 0, 0, 0},
      {"nes2 ram nibbles",
       {.chr = 0, .nes2 = true, .byte10 = 0x75, .byte11 = 0x07},
       32 * KiB,
       0,
       2 * KiB,
       8 * KiB,
       8 * KiB,
       0},
      {"nes2 exponent 40 KiB",
       {.prg = 0x36, .chr = 0x0D, .nes2 = true, .byte9 = 0xFF, .body = 40 * KiB + 24},
       40 * KiB,
       24,
       0,
       0,
       0,
       0},
      {"nes2 exponent 64 MiB",
       {.prg = 0x68, .chr = 0, .nes2 = true, .byte9 = 0x0F, .body = 0},
       64 * 1024 * KiB,
       0,
       0,
       0,
       0,
       0},
  };
  for (const HeaderCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<u8> image = build(c.rom);
    CartridgeHeader h;
    ASSERT_TRUE(parse_header(image.data(), image.size(), h));
    EXPECT_EQ(h.prg_rom_size, c.prg);
    EXPECT_EQ(h.chr_rom_size, c.chr);
    EXPECT_EQ(h.prg_ram_size, c.prg_ram);
    EXPECT_EQ(h.prg_nvram_size, c.prg_nvram);
    EXPECT_EQ(h.chr_ram_size, c.chr_ram);
    EXPECT_EQ(h.four_screen, c.four_screen);
  }
}

TEST(ParseHeader, FlagsMapperAndTrainer) {
  // Flags6 0x0F sets vertical mirroring, battery, trainer and four-screen. Mapper 0x2A5 is split
  // over bytes 6, 7 and 8.
  const std::vector<u8> image =
      build({.mapper = 0x2A5, .flags6 = 0x0F, .nes2 = true, .submapper = 3, .byte12 = 0x03, .console = 1});
  CartridgeHeader h;
  ASSERT_TRUE(parse_header(image.data(), image.size(), h));
  EXPECT_EQ(h.mapper, 0x2A5);
  EXPECT_EQ(h.submapper, 3);
  EXPECT_EQ(h.nes2, 1);
  EXPECT_EQ(h.vertical_mirroring, 1);
  EXPECT_EQ(h.battery, 1);
  EXPECT_EQ(h.trainer, 1);
  EXPECT_EQ(h.four_screen, 1);
  EXPECT_EQ(h.timing, 3);
  EXPECT_EQ(h.console_type, 1);
  // 16 header bytes plus the 512-byte trainer.
  EXPECT_EQ(h.data_offset, 528u);

  // iNES 1.0 ignores the upper mapper nibble and the submapper byte.
  const std::vector<u8> ines = build({.mapper = 0x12, .byte8 = 0xF3});
  ASSERT_TRUE(parse_header(ines.data(), ines.size(), h));
  EXPECT_EQ(h.mapper, 0x12);
  EXPECT_EQ(h.submapper, 0);
  EXPECT_EQ(h.nes2, 0);
}

TEST(ParseHeader, Refusals) {
  std::vector<u8> short_file = build({});
  short_file.resize(15);
  std::vector<u8> bad_magic = build({});
  bad_magic[3] = 0x1B;
  const struct {
    const char* name;
    std::vector<u8> image;
  } cases[] = {
      {"shorter than a header", short_file},
      {"bad magic", bad_magic},
      {"no PRG", build({.prg = 0, .chr = 0})},
      {"PRG below 4 KiB", build({.prg = 0x0A, .chr = 0, .nes2 = true, .byte9 = 0x0F, .body = 0})},
      {"exponent above 107", build({.prg = 108, .nes2 = true, .byte9 = 0x0F, .body = 0})},
      {"above 64 MiB", build({.prg = 0x69, .nes2 = true, .byte9 = 0x0F, .body = 0})},
      {"CHR above 64 MiB", build({.chr = 0x69, .nes2 = true, .byte9 = 0xF0, .body = 0})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CartridgeHeader h;
    EXPECT_FALSE(parse_header(c.image.data(), c.image.size(), h));
  }
  CartridgeHeader h;
  EXPECT_FALSE(parse_header(nullptr, 0, h));
}

// ---- Identification ----------------------------------------------------------------------------

TEST(IdentifyCartridge, FileMustHoldWhatTheHeaderClaims) {
  CartridgeHeader h;
  // One byte short of the 32 KiB + 8 KiB the header claims.
  const std::vector<u8> short_body = build({.body = 40 * KiB - 1});
  EXPECT_FALSE(identify_cartridge(short_body.data(), short_body.size(), h, {}));
  std::vector<u8> trainer_cut = build({.flags6 = 4, .body = 0});
  // The trainer flag claims 512 bytes after the header, but the file ends at 100 bytes.
  trainer_cut.resize(100);
  EXPECT_FALSE(identify_cartridge(trainer_cut.data(), trainer_cut.size(), h, {}));
  // 8 KiB past the claimed size is accepted, and the sizes still come from the header.
  const std::vector<u8> longer = build({.body = 48 * KiB});
  EXPECT_TRUE(identify_cartridge(longer.data(), longer.size(), h, {}));
  EXPECT_EQ(h.chr_rom_size, 8 * KiB);
}

TEST(IdentifyCartridge, DatabaseCorrection) {
  const std::vector<u8> namco = build({.mapper = 19, .byte8 = 1});
  const u32 crc = body_crc(namco);
  // This row names the header's mapper 19 as its alternate and moves the image to 210. Mirroring 2
  // means vertical.
  CartDbRow n340 = row(crc, 210, 19, 32 * KiB, 8 * KiB);
  n340.submapper = 2;
  n340.mirroring = 2;
  // Same CRC, but its mappers are not 19, so it is passed over even though it comes first.
  CartDbRow other_board = row(crc, 4, 4, 32 * KiB, 8 * KiB);
  other_board.submapper = 1;

  CartridgeHeader h;
  const CartDbRow rows[] = {other_board, n340};
  ASSERT_TRUE(identify_cartridge(namco.data(), namco.size(), h, rows));
  EXPECT_EQ(h.mapper, 210);
  EXPECT_EQ(h.submapper, 2);
  EXPECT_EQ(h.vertical_mirroring, 1);

  // The first matching row wins.
  CartDbRow n175 = n340;
  n175.submapper = 1;
  n175.mirroring = 0;
  const CartDbRow both[] = {n175, n340};
  ASSERT_TRUE(identify_cartridge(namco.data(), namco.size(), h, both));
  EXPECT_EQ(h.submapper, 1);
  EXPECT_EQ(h.vertical_mirroring, 0);

  // A CRC without a row for the named mapper changes nothing.
  const CartDbRow unrelated[] = {other_board};
  ASSERT_TRUE(identify_cartridge(namco.data(), namco.size(), h, unrelated));
  EXPECT_EQ(h.mapper, 19);
}

TEST(IdentifyCartridge, DatabaseOverridesMirroringFourScreenAndRam) {
  const std::vector<u8> image = build({.mapper = 4, .flags6 = 1});
  const u32 crc = body_crc(image);
  struct Case {
    const char* name;
    u8 mirroring, four_screen, ram_valid;
    u16 prg_ram, prg_nvram;
    u8 want_vertical, want_four_screen;
    u32 want_ram, want_nvram;
    u8 want_battery;
  };
  // Mirroring 0 keeps the header's vertical mirroring, 1 forces horizontal and 2 vertical. RAM
  // sizes apply only with ram_valid, and then replace MMC3's 8 KiB default. A battery-backed size
  // sets the battery flag.
  const Case cases[] = {
      {"keep", 0, 0, 0, 0, 0, 1, 0, 8 * KiB, 0, 0},
      {"horizontal", 1, 0, 0, 0, 0, 0, 0, 8 * KiB, 0, 0},
      {"vertical four-screen", 2, 1, 0, 0, 0, 1, 1, 8 * KiB, 0, 0},
      {"ram sizes", 0, 0, 1, 0, 8 * KiB, 1, 0, 0, 8 * KiB, 1},
      {"volatile only", 0, 0, 1, 2 * KiB, 0, 1, 0, 2 * KiB, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CartDbRow r = row(crc, 4, 4, 32 * KiB, 8 * KiB);
    r.mirroring = c.mirroring;
    r.four_screen = c.four_screen;
    r.ram_valid = c.ram_valid;
    r.prg_ram = c.prg_ram;
    r.prg_nvram = c.prg_nvram;
    CartridgeHeader h;
    ASSERT_TRUE(identify_cartridge(image.data(), image.size(), h, std::span(&r, 1)));
    EXPECT_EQ(h.vertical_mirroring, c.want_vertical);
    EXPECT_EQ(h.four_screen, c.want_four_screen);
    EXPECT_EQ(h.prg_ram_size, c.want_ram);
    EXPECT_EQ(h.prg_nvram_size, c.want_nvram);
    EXPECT_EQ(h.battery, c.want_battery);
  }
}

TEST(IdentifyCartridge, StatedPrgRamBeatsTheDatabaseOnMmc1) {
  // Byte 8 = 1 states 8 KiB of PRG RAM, which stands against the row's 32 KiB battery-backed RAM.
  const std::vector<u8> image = build({.mapper = 1, .byte8 = 1});
  CartDbRow r = row(body_crc(image), 1, 1, 32 * KiB, 8 * KiB);
  r.ram_valid = 1;
  r.prg_nvram = 32 * KiB;
  CartridgeHeader h;
  ASSERT_TRUE(identify_cartridge(image.data(), image.size(), h, std::span(&r, 1)));
  EXPECT_EQ(h.prg_ram_size, 8 * KiB);
  EXPECT_EQ(h.prg_nvram_size, 0u);
  EXPECT_EQ(h.battery, 0);

  // Without a count in byte 8 the database decides.
  const std::vector<u8> unstated = build({.mapper = 1});
  r.crc = body_crc(unstated);
  ASSERT_TRUE(identify_cartridge(unstated.data(), unstated.size(), h, std::span(&r, 1)));
  EXPECT_EQ(h.prg_nvram_size, 32 * KiB);
  EXPECT_EQ(h.battery, 1);
}

TEST(IdentifyCartridge, Nes2HeadersAreCorrectedOnlyOnAmbiguousBoards) {
  // Only the NES 2.0 header on mapper 185 with submapper 0 takes the row's submapper. MMC3 and a
  // header naming submapper 4 keep theirs.
  const Rom roms[] = {
      {.mapper = 4, .nes2 = true}, {.mapper = 185, .nes2 = true}, {.mapper = 185, .nes2 = true, .submapper = 4}};
  const bool corrected[] = {false, true, false};
  for (size_t i = 0; i < std::size(roms); ++i) {
    SCOPED_TRACE(i);
    const std::vector<u8> image = build(roms[i]);
    CartDbRow r = row(body_crc(image), roms[i].mapper, roms[i].mapper, 32 * KiB, 8 * KiB);
    r.submapper = 5;
    CartridgeHeader h;
    ASSERT_TRUE(identify_cartridge(image.data(), image.size(), h, std::span(&r, 1)));
    EXPECT_EQ(h.submapper == 5, corrected[i]);
  }
}

TEST(IdentifyCartridge, SizeRepairFromTheDatabase) {
  // The header claims 16 KiB of CHR; the file holds only 8 KiB.
  const std::vector<u8> image = build({.mapper = 2, .chr = 2, .body = 40 * KiB});
  const u32 crc = body_crc(image);
  CartridgeHeader h;
  EXPECT_FALSE(identify_cartridge(image.data(), image.size(), h, {}));

  // Different mapper: no repair.
  const CartDbRow wrong_mapper[] = {row(crc, 3, 3, 32 * KiB, 8 * KiB)};
  EXPECT_FALSE(identify_cartridge(image.data(), image.size(), h, wrong_mapper));
  // The sizes add up to the 40 KiB body, but the PRG size differs from the header's 32 KiB.
  const CartDbRow wrong_prg[] = {row(crc, 2, 2, 16 * KiB, 24 * KiB)};
  EXPECT_FALSE(identify_cartridge(image.data(), image.size(), h, wrong_prg));
  // The right PRG size, but 48 KiB in total does not fit the 40 KiB body.
  const CartDbRow wrong_total[] = {row(crc, 2, 2, 32 * KiB, 16 * KiB)};
  EXPECT_FALSE(identify_cartridge(image.data(), image.size(), h, wrong_total));

  // The CRC, mapper and PRG size match, and PRG plus CHR equals the body, so the CHR size becomes
  // the row's 8 KiB.
  const CartDbRow repair[] = {row(crc, 2, 2, 32 * KiB, 8 * KiB)};
  ASSERT_TRUE(identify_cartridge(image.data(), image.size(), h, repair));
  EXPECT_EQ(h.prg_rom_size, 32 * KiB);
  EXPECT_EQ(h.chr_rom_size, 8 * KiB);

  // A header without CHR ROM is never given CHR ROM by a repair.
  const std::vector<u8> chr_ram = build({.mapper = 2, .chr = 0, .body = 40 * KiB});
  // The body is 8 KiB longer than the header claims, which is accepted. The row's 8 KiB CHR is
  // still not applied.
  const CartDbRow chr_row[] = {row(body_crc(chr_ram), 2, 2, 32 * KiB, 8 * KiB)};
  ASSERT_TRUE(identify_cartridge(chr_ram.data(), chr_ram.size(), h, chr_row));
  EXPECT_EQ(h.chr_rom_size, 0u);
}

TEST(IdentifyCartridge, DefaultsWithoutADatabaseRow) {
  struct Case {
    const char* name;
    Rom rom;
    u16 submapper;
    u8 four_screen;
    u32 prg_ram;
  };
  const Case cases[] = {
      {"jf-16 four-screen", {.mapper = 78, .flags6 = 8}, 3, 0, 0},
      {"x1-005 nes2 without ram", {.mapper = 80, .nes2 = true}, 0, 0, 128},
      {"x1-005 (207) nes2 without ram", {.mapper = 207, .nes2 = true}, 0, 0, 128},
      {"x1-017 nes2 without ram", {.mapper = 82, .nes2 = true}, 0, 0, 5120},
      {"x1-017 552", {.mapper = 552, .nes2 = true}, 0, 0, 5120},
      {"x1-017 with ram", {.mapper = 552, .nes2 = true, .byte10 = 0x07}, 0, 0, 8 * KiB},
      {"namco 340", {.mapper = 210}, 2, 0, 0},
      {"namco 175 battery", {.mapper = 210, .flags6 = 2}, 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<u8> image = build(c.rom);
    CartridgeHeader h;
    ASSERT_TRUE(identify_cartridge(image.data(), image.size(), h, {}));
    EXPECT_EQ(h.submapper, c.submapper);
    EXPECT_EQ(h.four_screen, c.four_screen);
    EXPECT_EQ(h.prg_ram_size, c.prg_ram);
  }
}

TEST(CartridgeDatabase, CompiledRowsAreWellFormed) {
  // Every row names a listed board, a mirroring value of at most 2 (the three codes used above),
  // and at least the 4 KiB of PRG that parsing accepts.
  for (const CartDbRow& r : cartridge_database()) {
    SCOPED_TRACE(r.crc);
    EXPECT_TRUE(board_listed(r.mapper));
    EXPECT_LE(r.mirroring, 2);
    EXPECT_GE(r.prg_rom, 4 * KiB);
  }
}

// ---- Support check -----------------------------------------------------------------------------

TEST(CartridgeSupported, Table) {
  struct Case {
    const char* name;
    Rom rom;
    bool supported;
  };
  // byte10 0xBB is 128 KiB volatile plus 128 KiB battery-backed, over the limit. byte11 0x07
  // beside CHR ROM gives both CHR ROM and CHR RAM. For MMC5, 0x77 is 8 KiB + 8 KiB and 0x87 is 16
  // KiB + 8 KiB. Mapper 30 and 111 self-flashing depends on the PRG size.
  const Case cases[] = {
      {"nrom", {}, true},
      {"vs system", {.nes2 = true, .console = 1}, false},
      {"dendy timing", {.nes2 = true, .byte12 = 3}, false},
      {"multi-region timing", {.nes2 = true, .byte12 = 2}, true},
      {"disk adapter", {.mapper = 20}, false},
      {"unlisted mapper", {.mapper = 6}, false},
      {"nrom submapper", {.nes2 = true, .submapper = 1}, false},
      {"chr rom and chr ram", {.nes2 = true, .byte11 = 0x07}, false},
      {"no chr at all", {.chr = 0, .nes2 = true}, false},
      {"prg ram above 128 KiB", {.nes2 = true, .byte10 = 0xBB}, false},
      {"mmc1 512 KiB chr ram", {.mapper = 1, .prg = 32, .chr = 0}, true},
      {"mmc1 512 KiB chr rom", {.mapper = 1, .prg = 32, .chr = 2}, false},
      {"mmc1 submapper 6", {.mapper = 1, .nes2 = true, .submapper = 6, .byte10 = 0x07}, false},
      {"mmc1 submapper 5 32 KiB", {.mapper = 1, .nes2 = true, .submapper = 5}, true},
      {"mmc1 submapper 5 64 KiB", {.mapper = 1, .prg = 4, .nes2 = true, .submapper = 5}, false},
      {"mmc1 nes2 16 KiB ram big chr", {.mapper = 1, .chr = 16, .nes2 = true, .byte10 = 0x08}, false},
      {"mmc1 nes2 16 KiB ram 64 KiB chr", {.mapper = 1, .chr = 8, .nes2 = true, .byte10 = 0x08}, true},
      {"mmc1 four-screen", {.mapper = 1, .flags6 = 8}, false},
      {"uxrom submapper 2", {.mapper = 2, .nes2 = true, .submapper = 2}, true},
      {"uxrom submapper 3", {.mapper = 2, .nes2 = true, .submapper = 3}, false},
      {"mmc5 ram mix", {.mapper = 5, .nes2 = true, .byte10 = 0x77}, true},
      {"single chip", {.mapper = 218, .chr = 0, .nes2 = true}, true},
      {"single chip with chr ram", {.mapper = 218, .chr = 0, .nes2 = true, .byte11 = 0x07}, false},
      {"multicart", {.mapper = 28, .chr = 0}, true},
      {"unrom 512", {.mapper = 30, .prg = 32, .chr = 0}, true},
      {"unrom 512 self-flashing", {.mapper = 30, .prg = 32, .chr = 0, .flags6 = 2}, true},
      {"unrom 512 self-flashing on no flash chip's size", {.mapper = 30, .chr = 0, .flags6 = 2}, false},
      {"unrom 512 submapper 2 has no flash",
       {.mapper = 30, .prg = 8, .chr = 0, .flags6 = 2, .nes2 = true, .submapper = 2, .byte11 = 0x09},
       false},
      {"unrom 512 four screens in 8 KiB", {.mapper = 30, .chr = 0, .flags6 = 9, .nes2 = true, .byte11 = 0x07}, false},
      {"unrom 512 submapper 3", {.mapper = 30, .chr = 0, .nes2 = true, .submapper = 3, .byte11 = 0x09}, false},
      {"gtrom", {.mapper = 111, .prg = 32, .chr = 0}, true},
      {"gtrom self-flashing", {.mapper = 111, .prg = 8, .chr = 0, .flags6 = 2}, true},
      {"gtrom self-flashing on no flash chip's size", {.mapper = 111, .chr = 0, .flags6 = 2}, false},
      {"gtrom stated as 16 KiB gets all 32 KiB", {.mapper = 111, .chr = 0, .nes2 = true, .byte11 = 0x08}, true},
      {"mmc3a", {.mapper = 4, .nes2 = true, .submapper = 4, .byte10 = 0x07}, true},
      {"mmc5 ram mix 16 KiB", {.mapper = 5, .nes2 = true, .byte10 = 0x87}, false},
      {"mmc5 no ram", {.mapper = 5, .nes2 = true}, true},
      {"mmc5 volatile 16 KiB", {.mapper = 5, .nes2 = true, .byte10 = 0x08}, true},
      {"mmc5 32 KiB and 8 KiB battery", {.mapper = 5, .nes2 = true, .byte10 = 0x79}, true},
      {"mmc5 32 KiB and 16 KiB battery", {.mapper = 5, .nes2 = true, .byte10 = 0x89}, false},
      {"fcg submapper 4 with eeprom", {.mapper = 16, .nes2 = true, .submapper = 4, .byte10 = 0x20}, false},
      {"fcg submapper 5 with eeprom", {.mapper = 16, .nes2 = true, .submapper = 5, .byte10 = 0x20}, true},
      {"namco 163 submapper 1 with ram", {.mapper = 19, .nes2 = true, .submapper = 1, .byte10 = 0x07}, false},
      {"ntdec 2722", {.mapper = 40, .prg = 4}, true},
      {"ntdec 2722 wrong prg", {.mapper = 40}, false},
      {"lrog017", {.mapper = 77, .chr = 2}, true},
      {"tqrom", {.mapper = 119, .chr = 8}, true},
      {"tqrom chr too big", {.mapper = 119, .chr = 16}, false},
      {"oeka kids", {.mapper = 96, .chr = 0}, true},
      {"ba-jump2", {.mapper = 153, .chr = 0}, true},
      {"datach", {.mapper = 157, .chr = 0, .flags6 = 2}, true},
      {"x24c01", {.mapper = 159}, true},
      {"cnrom protection submapper 4", {.mapper = 185, .nes2 = true, .submapper = 4}, true},
      {"cnrom protection 64 KiB", {.mapper = 185, .prg = 4}, false},
      {"namco 340", {.mapper = 210}, true},
      {"namco 175 battery", {.mapper = 210, .flags6 = 2}, true},
      {"jf-16 submapper 2", {.mapper = 78, .nes2 = true, .submapper = 2}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<u8> image = build(c.rom);
    CartridgeHeader h;
    ASSERT_TRUE(identify_cartridge(image.data(), image.size(), h, {}));
    EXPECT_EQ(cartridge_supported(h), c.supported);
  }
}

// ---- Loading -----------------------------------------------------------------------------------

TEST(LoadCartridge, PowerOfTwoBuffers) {
  // 5 × 16 = 80 KiB of PRG, kept in a 128 KiB buffer. prg_pages counts 4 KiB pages of the buffer:
  // 128 / 4 = 32.
  const std::vector<u8> image = build({.mapper = 1, .prg = 5, .chr = 0});
  ASSERT_TRUE(load_cartridge(image.data(), image.size(), {}));
  EXPECT_EQ(cart.prg.size(), 128 * KiB);
  EXPECT_EQ(cart.prg_size, 80 * KiB);
  EXPECT_EQ(cart.prg_pages, 32u);
  EXPECT_EQ(0, std::memcmp(cart.prg.data(), image.data() + 16, 80 * KiB));
  EXPECT_EQ(cart.chr_is_ram, 1);
  // MMC1 with no CHR ROM gets 8 KiB of CHR RAM. chr_pages counts 1 KiB pages.
  EXPECT_EQ(cart.chr_length, 8 * KiB);
  EXPECT_EQ(cart.chr_pages, 8u);
  EXPECT_EQ(cart.chr_writable_offset, 0u);
  EXPECT_EQ(cart.chr_writable_length, 8 * KiB);
  EXPECT_EQ(cart.board, 1);
  // MMC1's default PRG RAM when byte 8 is zero.
  EXPECT_EQ(cart.wram_size, 32 * KiB);
}

// Past its end the buffer repeats the ROM's part above its largest power of two, as the chips'
// address decoding does; bank numbers masked into the padding read that.
TEST(LoadCartridge, PaddingRepeatsThePartAboveTheLargestPowerOfTwo) {
  struct Copy {
    u32 at, from, length;
  };
  struct Case {
    const char* name;
    Rom rom;
    std::vector<Copy> copies;
  };
  const Case cases[] = {
      {"48 KiB", {.mapper = 2, .prg = 3, .chr = 0}, {{48 * KiB, 32 * KiB, 16 * KiB}}},
      {"80 KiB",
       {.mapper = 1, .prg = 5, .chr = 0},
       {{80 * KiB, 64 * KiB, 16 * KiB}, {96 * KiB, 64 * KiB, 16 * KiB}, {112 * KiB, 64 * KiB, 16 * KiB}}},
      {"112 KiB", {.mapper = 2, .prg = 7, .chr = 0}, {{112 * KiB, 96 * KiB, 16 * KiB}}},
      {"40 KiB",
       {.prg = 0x36, .chr = 1, .nes2 = true, .byte9 = 0x0F, .body = 48 * KiB},
       {{40 * KiB, 32 * KiB, 8 * KiB}, {48 * KiB, 32 * KiB, 8 * KiB}, {56 * KiB, 32 * KiB, 8 * KiB}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<u8> image = build(c.rom);
    ASSERT_TRUE(load_cartridge(image.data(), image.size(), {}));
    for (const Copy& copy : c.copies) {
      ASSERT_LE(copy.at + copy.length, cart.prg.size());
      EXPECT_EQ(0, std::memcmp(cart.prg.data() + copy.at, image.data() + 16 + copy.from, copy.length)) << copy.at;
    }
  }
}

// A refusal says what is wrong with the image; a load says nothing.
TEST(LoadCartridge, RefusalsSayWhy) {
  struct Case {
    const char* name;
    Rom rom;
    bool loads;
    const char* text;
  };
  const Case cases[] = {
      {"built board", {.mapper = 2}, true, ""},
      {"bnrom", {.mapper = 34}, true, ""},
      {"invalid image", {.prg = 0}, false, "the header names no valid ROM sizes"},
      {"unlisted board", {.mapper = 6}, false, "board 6 (submapper 0) is not supported by this build"},
      {"nina-001", {.mapper = 34, .chr = 2}, true, ""},
      {"twelve-bit board", {.mapper = 552, .nes2 = true}, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<u8> image = build(c.rom);
    char text[96];
    // Filled with 'x' so a call that leaves the text alone fails. A load must write an empty
    // string.
    std::memset(text, 'x', sizeof text);
    EXPECT_EQ(load_cartridge(image.data(), image.size(), {}, text), c.loads);
    EXPECT_STREQ(text, c.text);
  }
}

// Memory that cannot be had is a refusal with its reason, and the loaded cartridge stays.
TEST(LoadCartridge, AllocationFailureIsARefusal) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer's own mappings do not survive a tight address-space limit";
#endif
  const std::vector<u8> small = build({.mapper = 2, .chr = 0, .salt = 3});
  ASSERT_TRUE(load_cartridge(small.data(), small.size(), {}));
  const u32 hash = prg_rom_hash();
  // 64 MiB of PRG ROM, through the exponent form of the size.
  const std::vector<u8> large =
      build({.mapper = 2, .prg = 104, .chr = 0, .nes2 = true, .byte9 = 0x0F, .byte11 = 0x07, .body = 64 * 1024 * KiB});
  CartridgeHeader h;
  ASSERT_TRUE(identify_cartridge(large.data(), large.size(), h, {}));
  ASSERT_TRUE(cartridge_supported(h));

  // Leave the process 32 MiB of address space above what it has mapped now.
  long pages = 0;
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  ASSERT_NE(statm, nullptr);
  // The first field of statm is the process's total mapped size in pages.
  ASSERT_EQ(std::fscanf(statm, "%ld", &pages), 1);
  std::fclose(statm);
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_AS, &saved), 0);
  rlimit tight = saved;
  tight.rlim_cur = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + 32 * 1024 * KiB;
  ASSERT_EQ(setrlimit(RLIMIT_AS, &tight), 0);
  char text[96] = "";
  const bool loaded = load_cartridge(large.data(), large.size(), {}, text);
  // The limit is lifted again before any expectation runs.
  setrlimit(RLIMIT_AS, &saved);

  EXPECT_FALSE(loaded);
  EXPECT_STREQ(text, "not enough memory to load the cartridge");
  // The earlier UxROM cartridge stays loaded and unchanged.
  EXPECT_EQ(cart.board, 2);
  EXPECT_EQ(prg_rom_hash(), hash);
}

TEST(LoadCartridge, ChrRomBesideChrRam) {
  // TQROM with 40 KiB of CHR ROM: the ROM part is padded to 64 KiB (64 one-KiB pages), and 8 KiB
  // of CHR RAM follows at 64 KiB.
  const std::vector<u8> image = build({.mapper = 119, .chr = 5});
  ASSERT_TRUE(load_cartridge(image.data(), image.size(), {}));
  EXPECT_EQ(cart.chr_length, 40 * KiB);
  EXPECT_EQ(cart.chr_pages, 64u);
  EXPECT_EQ(cart.chr.size(), 72 * KiB);
  EXPECT_EQ(cart.chr_is_ram, 0);
  EXPECT_EQ(cart.chr_writable_offset, 64 * KiB);
  EXPECT_EQ(cart.chr_writable_length, 8 * KiB);
  EXPECT_EQ(0, std::memcmp(cart.chr.data(), image.data() + 16 + 32 * KiB, 40 * KiB));
}

TEST(LoadCartridge, SmallChrRamGetsAFullPage) {
  // byte11 0x05 is 64<<5 = 2 KiB of CHR RAM, given a 4 KiB buffer of four 1 KiB pages.
  const std::vector<u8> image = build({.chr = 0, .nes2 = true, .byte11 = 0x05});
  ASSERT_TRUE(load_cartridge(image.data(), image.size(), {}));
  EXPECT_EQ(cart.chr_length, 2 * KiB);
  EXPECT_EQ(cart.chr.size(), 4 * KiB);
  EXPECT_EQ(cart.chr_pages, 4u);
}

TEST(LoadCartridge, RefusedImageKeepsTheLoadedCartridge) {
  const std::vector<u8> good = build({.mapper = 2, .prg = 8, .chr = 0, .salt = 9});
  ASSERT_TRUE(load_cartridge(good.data(), good.size(), {}));
  cart.wram[0] = 0x5A;
  const u32 hash = prg_rom_hash();
  // In order: disk adapter, no PRG, VS System, a short body, and an unlisted mapper.
  const std::vector<u8> refused[] = {build({.mapper = 20}), build({.prg = 0}), build({.nes2 = true, .console = 1}),
                                     build({.body = 100}), build({.mapper = 6})};
  for (const std::vector<u8>& image : refused) {
    EXPECT_FALSE(load_cartridge(image.data(), image.size(), {}));
    EXPECT_EQ(cart.board, 2);
    EXPECT_EQ(prg_rom_hash(), hash);
    EXPECT_EQ(cart.wram[0], 0x5A);
  }
}

TEST(LoadCartridge, WorkRamEepromsAndMirroring) {
  const std::vector<u8> jump2 = build({.mapper = 153, .chr = 0, .flags6 = 1});
  install(jump2);
  EXPECT_EQ(cart.wram_size, 8 * KiB);
  // Work RAM starts filled with 0xFF.
  EXPECT_EQ(cart.wram[0], 0xFF);
  EXPECT_EQ(cart.wram[8 * KiB - 1], 0xFF);
  EXPECT_EQ(cart.mirroring, 1);
  EXPECT_EQ(cart.eeprom_main.size, 0);

  const std::vector<u8> datach = build({.mapper = 157, .chr = 0, .flags6 = 2});
  install(datach);
  EXPECT_EQ(cart.eeprom_main.size, 256);
  EXPECT_EQ(cart.eeprom_second.size, 128);
  EXPECT_EQ(cart.eeprom_main.data[0], 0xFF);
  EXPECT_EQ(cart.eeprom_second.data[127], 0xFF);
  // The Datach battery image has a 256-byte and a 128-byte EEPROM, and its work RAM starts
  // disabled.
  EXPECT_EQ(cart.wram_enabled, 0);

  const std::vector<u8> fcg = build({.mapper = 16, .flags6 = 2});
  install(fcg);
  EXPECT_EQ(cart.eeprom_main.size, 256);
  EXPECT_EQ(cart.eeprom_second.size, 0);
  EXPECT_EQ(cart.mirroring, 0);
}

// ---- Build check -------------------------------------------------------------------------------

TEST(PrgRomHash, CoversOnlyThePrgRom) {
  const std::vector<u8> a = build({.prg = 1, .chr = 1});
  std::vector<u8> b = build({.mapper = 3, .prg = 1, .chr = 1, .flags6 = 1});
  // Inverts every byte after the first 16 KiB of the body, that is, all of the CHR.
  for (size_t i = 16 + 16 * KiB; i < b.size(); ++i) b[i] ^= 0xFF;
  ASSERT_TRUE(load_cartridge(a.data(), a.size(), {}));
  const u32 hash_a = prg_rom_hash();
  // The hash is FNV-1a over the 16 KiB of PRG alone. The mapper, mirroring and CHR of b leave it
  // unchanged.
  EXPECT_EQ(hash_a, fnv1a32(a.data() + 16, 16 * KiB));
  ASSERT_TRUE(load_cartridge(b.data(), b.size(), {}));
  EXPECT_EQ(prg_rom_hash(), hash_a);
}

TEST(MetadataFingerprint, Candidates) {
  struct Case {
    const char* name;
    Rom rom;
    u8 build_nes2, build_timing;
    bool ntsc, pal;
  };
  // An iNES build matches on both regions. A NES 2.0 build's timing picks: 0 NTSC, 1 PAL, 2 both,
  // 3 neither. Mapper 71 headers only match a build of the same header form, and a NES 2.0 one
  // only on NTSC.
  const Case cases[] = {
      {"ines build", {}, 0, 0, true, true},
      {"nes2 ntsc build", {}, 1, 0, true, false},
      {"nes2 multi-region build", {}, 1, 2, true, true},
      {"nes2 pal build", {}, 1, 1, false, true},
      {"nes2 dendy build", {}, 1, 3, false, false},
      {"pal header", {.nes2 = true, .byte12 = 1}, 1, 1, false, true},
      {"ntsc nes2 header on pal", {.nes2 = true, .byte12 = 0}, 0, 0, true, false},
      {"multi-region header", {.nes2 = true, .byte12 = 2}, 0, 0, true, true},
      {"camerica ines header", {.mapper = 71}, 1, 0, false, false},
      {"camerica ines header ines build", {.mapper = 71}, 0, 0, true, true},
      {"camerica nes2 header", {.mapper = 71, .nes2 = true}, 0, 0, false, false},
      {"camerica nes2 header nes2 build", {.mapper = 71, .nes2 = true}, 1, 2, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    install(build(c.rom));
    const u32 expected = metadata_fingerprint(cart.header, c.build_nes2, c.build_timing);
    EXPECT_EQ(metadata_fingerprint_matches(expected, false), c.ntsc);
    EXPECT_EQ(metadata_fingerprint_matches(expected, true), c.pal);
  }
}

TEST(MetadataFingerprint, FeedsFifteenLittleEndianValues) {
  CartridgeHeader h{};
  h.prg_rom_size = 0x8000;
  h.mapper = 4;
  // Fifteen 32-bit values: the PRG size 0x8000 is the first (byte 1 = 0x80) and the mapper is the
  // seventh (byte 24).
  u8 bytes[60] = {};
  bytes[1] = 0x80;
  bytes[24] = 4;
  EXPECT_EQ(metadata_fingerprint(h, 0, 0), fnv1a32(bytes, sizeof bytes));
  // The build's NES 2.0 flag is the ninth value and its timing the fourteenth.
  bytes[32] = 1;
  bytes[52] = 2;
  EXPECT_EQ(metadata_fingerprint(h, 1, 2), fnv1a32(bytes, sizeof bytes));
}

// ---- Battery save layout -----------------------------------------------------------------------

TEST(SaveRegionLayout, PiecesPerBoard) {
  struct Case {
    const char* name;
    Rom rom;
    size_t region0, region1;
  };
  // Datach's 256-byte region 1 is there even without a battery. byte11 0x70 is 64<<7 = 8 KiB of
  // battery-backed CHR RAM.
  const Case cases[] = {
      {"no battery", {}, 0, 0},
      {"mmc1 battery", {.mapper = 1, .chr = 0, .flags6 = 2}, 32 * KiB, 0},
      {"mmc5 battery", {.mapper = 5, .flags6 = 2, .byte8 = 1}, 8 * KiB + 1024, 0},
      {"mmc5 without battery", {.mapper = 5}, 0, 0},
      {"namco 163 battery", {.mapper = 19, .flags6 = 2}, 8 * KiB + 128, 0},
      {"fcg eeprom", {.mapper = 16, .flags6 = 2}, 256, 0},
      {"x24c01", {.mapper = 159}, 128, 0},
      {"datach without battery", {.mapper = 157, .chr = 0}, 0, 256},
      {"datach battery", {.mapper = 157, .chr = 0, .flags6 = 2}, 128, 256},
      {"chr nvram", {.chr = 0, .nes2 = true, .byte11 = 0x70}, 8 * KiB, 0},
      {"unrom 512 flash", {.mapper = 30, .prg = 8, .chr = 0, .flags6 = 2}, 128 * KiB, 0},
      {"unrom 512 without battery", {.mapper = 30, .prg = 8, .chr = 0}, 0, 0},
      {"gtrom flash", {.mapper = 111, .prg = 32, .chr = 0, .flags6 = 2}, 512 * KiB, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    install(build(c.rom));
    EXPECT_EQ(save_region_layout(0).size(), c.region0);
    EXPECT_EQ(save_region_layout(1).size(), c.region1);
  }
}

TEST(SaveRegionLayout, BatteryPartFollowsVolatileRam) {
  const std::vector<u8> image = build({.mapper = 5, .nes2 = true, .byte10 = 0x77});
  ASSERT_TRUE(load_cartridge(image.data(), image.size(), {}));
  const SaveRegionLayout layout = save_region_layout(0);
  // With byte10 0x77 the battery piece starts 8 KiB into work RAM, after the volatile part.
  EXPECT_EQ(layout.pieces[0].memory, cart.wram + 8 * KiB);
  EXPECT_EQ(layout.pieces[0].length, 8 * KiB);
  EXPECT_EQ(layout.pieces[2].memory, cart.internal_ram);
}

// ---- Board table -------------------------------------------------------------------------------

TEST(BoardTable, NamesAndWirings) {
  EXPECT_STREQ(board_name(0), "NROM");
  EXPECT_STREQ(board_name(88), "Namco 118 (CHR A16 = PPU A12)");
  EXPECT_STREQ(board_name(552), "Taito X1-017 (NES 2.0)");
  EXPECT_EQ(board_name(6), nullptr);
  EXPECT_TRUE(board_listed(20));
  int listed = 0;
  // All 4096 twelve-bit mapper numbers are checked: the listed ones match the table's 84 entries.
  // Board 20 is listed though the support check refuses it.
  for (u32 m = 0; m < 4096; ++m) listed += board_listed(u16(m));
  EXPECT_EQ(listed, 84);
  EXPECT_EQ(board_table().size(), 84u);

  // The fuzz targets reach a board only through an image of one of their shapes.
  const std::vector<u8> bank(8192, 0xEA);
  for (const BoardEntry& row : board_table()) {
    if (!fuzz::loads_from_cartridge_image(row)) continue;
    char reason[128] = "";
    // Each board that loads from a cartridge image must get a non-empty image from one 8 KiB bank
    // of NOPs. Otherwise the reason is printed.
    EXPECT_FALSE(fuzz::loadable_board_image(row.mapper, std::span<const u8, 8192>(bank.data(), 8192), reason).empty())
        << row.mapper << " " << row.name << ": " << reason;
  }

  // Board 34 is two boards: the header tells which one is wired.
  struct Case {
    const char* name;
    Rom rom;
    bool nina001;
  };
  // 16 KiB of CHR ROM or submapper 1 selects NINA-001. Submapper 2 keeps BNROM even with that CHR.
  const Case cases[] = {
      {"bnrom", {.mapper = 34}, false},
      {"nina-001 by its chr rom", {.mapper = 34, .chr = 2}, true},
      {"nina-001 by submapper", {.mapper = 34, .nes2 = true, .submapper = 1}, true},
      {"bnrom by submapper 2", {.mapper = 34, .chr = 2, .nes2 = true, .submapper = 2}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<u8> image = build(c.rom);
    CartridgeHeader h;
    ASSERT_TRUE(identify_cartridge(image.data(), image.size(), h, {}));
    EXPECT_EQ(board34_is_nina001(h), c.nina001);
  }
}

}  // namespace
}  // namespace tw
