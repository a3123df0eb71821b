#pragma once
// Power-on, reset and the whole console's state text and hash; the records themselves are in
// base/console.h.
#include <cstdio>

#include "base/console.h"
#include "base/types.h"

namespace tw {

bool set_region(int value);
bool set_extra_scanlines(int count);
void set_console_kind(ConsoleKind kind);
bool set_zapper_port(int port);

void power_on(int alignment);
void request_reset();
// The console's reset button: the reset line of the CPU, the audio unit inside it and the picture
// unit. The CPU keeps its registers and runs its reset sequence at the start of the next frame;
// RAM and the cartridge keep their contents.
void press_reset_button();

// P packed as N V 1 B D I Z C; the B bit is given by the caller.
u8 packed_status(u8 b_flag);
// P as traces and hash lines show it: N V 0 0 D I Z C.
inline u8 traced_status() { return u8(cpu.n << 7 | cpu.v << 6 | cpu.d << 3 | cpu.i << 2 | cpu.z << 1 | cpu.c); }
void unpack_status(u8 p);

void write_state_text(std::FILE* out);
u64 hardware_hash();

// Save-state images ("HW  " 2072 bytes, "CPU " 20 bytes).
constexpr size_t kHwImageSize = 2072;
constexpr size_t kCpuImageSize = 20;
void store_hw_image(u8* image);
void load_hw_image(const u8* image);
void store_cpu_image(u8* image);
void load_cpu_image(const u8* image);

// Save-state images of the small records ("TIME", "REGN", "ZAPP"). A state is checked before it
// replaces anything, so these decode into a record of the caller's instead of the live one.
constexpr size_t kExtraImageSize = 8;
constexpr size_t kRegionImageSize = 8;
constexpr size_t kZapperImageSize = 24;
void store_extra_image(const ExtraScanlineRecord& record, u8* image);
ExtraScanlineRecord extra_from_image(const u8* image);
void store_region_image(const RegionRecord& record, u8* image);
RegionRecord region_from_image(const u8* image);
void store_zapper_image(const ZapperRecord& record, u8* image);
ZapperRecord zapper_from_image(const u8* image);

// MMC1 and MMC3 boards are the ones that take extra scanlines.
bool board_takes_extra_scanlines();

}  // namespace tw
