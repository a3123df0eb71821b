#pragma once
// iNES / NES 2.0 images: header parsing, database correction, support check, loading, and the
// two fingerprints a build uses to recognise the image it was made from.
#include <cstddef>
#include <span>

#include "base/types.h"
#include "cart/cartridge.h"

namespace tw {

// One cartridge database row (28 bytes, the layout of the compiled table).
struct CartDbRow {
  u32 crc;         // CRC-32 of the identifying bytes
  u16 mapper;      // mapper to use
  u16 alt_mapper;  // a header naming this number also matches
  u8 submapper;
  u8 mirroring;  // 0 keep the header's, 1 horizontal, 2 vertical
  u8 ram_valid;  // 1: prg_ram / prg_nvram replace the header's
  u8 reserved0;
  u16 prg_ram;
  u16 prg_nvram;
  u8 four_screen;
  u8 reserved1[3];
  u32 prg_rom;
  u32 chr_rom;
};
static_assert(sizeof(CartDbRow) == 28);

// The compiled cartridge database.
std::span<const CartDbRow> cartridge_database();

// Header only, no database. False refuses the image.
bool parse_header(const u8* data, size_t length, CartridgeHeader& header);
// Header, size repair and database correction.
bool identify_cartridge(const u8* data, size_t length, CartridgeHeader& header,
                        std::span<const CartDbRow> database = cartridge_database());
// Whether the (identified) header names a listed board in a configuration that board accepts;
// whether the board has code in this build is load_cartridge's check (board_table.h).
bool cartridge_supported(const CartridgeHeader& header);
// The first line of every refused image; the refusal's own line follows it.
constexpr const char* kImageRefusedLine = "cannot load selected ROM (invalid or unsupported cartridge)";

// load_cartridge's checks without loading: whether it would accept the image, short of memory.
bool cartridge_acceptable(const u8* data, size_t length, std::span<char> error = {});
// Identify, check support, allocate, copy, reset the board. A refused image leaves the loaded
// cartridge as it was. Where the refusal has more to say than "invalid or unsupported" (a board
// this build has no code for, memory that cannot be had), one line of text without a newline
// goes into `error` (truncated to fit); otherwise `error` is left empty.
bool load_cartridge(const u8* data, size_t length, std::span<const CartDbRow> database = cartridge_database(),
                    std::span<char> error = {});
// load_cartridge's last step: allocate, copy and reset the board for a header that
// identify_cartridge gave and the checks accepted, whether or not the board is built.
bool install_cartridge(const u8* data, const CartridgeHeader& header, std::span<char> error = {});

// The PRG as the image gave it (its true size, no padding): a flash PRG may differ from it since.
std::span<const u8> prg_as_loaded();
// FNV-1a over prg_as_loaded.
u32 prg_rom_hash();
// FNV-1a over the fifteen metadata values with the given NES 2.0 flag and timing.
u32 metadata_fingerprint(const CartridgeHeader& header, u8 nes2, u8 timing);
// The build check of the loaded header against the build's expected fingerprint.
bool metadata_fingerprint_matches(u32 expected, bool pal);

struct SavePiece {
  u8* memory;
  size_t length;
};
struct SaveRegionLayout {
  SavePiece pieces[3];
  size_t size() const { return pieces[0].length + pieces[1].length + pieces[2].length; }
};
// Which memory battery save file region 0 (cartridge) or 1 (Datach shared EEPROM) holds.
SaveRegionLayout save_region_layout(int region);

}  // namespace tw
