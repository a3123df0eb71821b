#pragma once
// The RAM adapter as board 20: 32 KiB of RAM at $6000-$DFFF, the BIOS at $E000-$FFFF, 8 KiB of
// pattern RAM, and the disk and sound registers at $4020-$4092.
#include <cstddef>
#include <span>

#include "base/types.h"
#include "cart/board_table.h"

namespace tw {

extern const BoardFamily kRamAdapterFamily;

constexpr size_t kFdsBiosSize = 8192;

// Loads the adapter into the cartridge record with the given 8 KiB BIOS; the disk itself comes from
// fds_load_image. A refusal leaves the record as it was and says why in `error`.
bool install_ram_adapter(const u8* bios, std::span<char> error = {});

}  // namespace tw
