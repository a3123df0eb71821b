/*
 * Looks up and runs generated native code for PRG ROM addresses, supplies the cycle helpers that
 * generated code calls, and checks the loaded image against the compiled program at start-up. A
 * native slot covers one 4 KiB CPU window of one PRG page. Each slot has an entry bitmap with one
 * bit per byte and up to four quarter functions, one per 1 KiB. is_native_entry and run_native
 * both locate the slot through slot_of, and both return false or nothing when no program is
 * compiled.
 */
#include "native/native_code.h"

#include <cstdio>

#include "cart/cart_image.h"
#include "cart/mapper.h"
#include "machine/bus.h"
#include "machine/cpu.h"
#include "machine/machine.h"
#include "machine/trace.h"
#include "native/build_record.h"

namespace tw {

namespace {

// Slots are stored eight per PRG page, one per 4 KiB window; e.g. 0xC123 in page 2 is slot 2 * 8 +
// 4 = 20.
const NativeSlot* slot_of(u16 address) {
  const BuildRecord* program = compiled_program();
  if (!program || address < 0x8000) return nullptr;
  const u32 page = prg_page_of(address);
  if (page >= kNativePages) return nullptr;
  return &program->native_slots[page * 8 + ((address >> 12) & 7)];
}

bool entry_bit(const NativeSlot& slot, u16 address) {
  // One bit per byte of the 4 KiB window: for 0xC123 the bit is bit 3 of byte 0x24.
  return slot.entry_bitmap && (slot.entry_bitmap[(address & 0xFFF) >> 3] >> (address & 7)) & 1;
}

}  // namespace

bool is_native_entry(u16 address) {
  if (!mapped_to_prg_rom(address) || !native_prg_mapping_valid(address)) return false;
  const NativeSlot* slot = slot_of(address);
  return slot && entry_bit(*slot, address);
}

void run_native() {
  while (!frame.stop && !cpu.jammed) {
    if (!is_native_entry(cpu.pc)) return;
    const NativeSlot* slot = slot_of(cpu.pc);
    // (pc >> 10) & 3 picks the 1 KiB quarter inside the window. A slot with entry bits but no
    // quarter function there ends the loop instead of calling null.
    const QuarterFunction quarter = slot->quarters ? slot->quarters[(cpu.pc >> 10) & 3] : nullptr;
    if (!quarter) return;
    quarter();
  }
}

bool fetch_opcode(u16 address, u8 opcode) {
  begin_opcode_fetch(address);
  read_known(address, opcode);
  end_cycle(false);
  // The opcode byte is known to the generator, so the cycle only replays its bus effects. The
  // caller decides from the result whether to run the interrupt sequence.
  return interrupt_pending();
}

void read_known_cycle(u16 address, u8 value, u8 options) {
  begin_cycle(address, kCycleRead);
  if (options & (kPoll | kPollKeep)) interrupt_poll(options);
  read_known(address, value);
  end_cycle(options & kDone);
}

BuildCheck check_build(bool pal) {
  const BuildRecord* program = compiled_program();
  if (!program) return BuildCheck::matches;
  if (!metadata_fingerprint_matches(program->expected_metadata_fingerprint, pal)) {
    std::fputs("Cartridge metadata differs from the compiled program; regenerate native code\n", stderr);
    return BuildCheck::metadata_differs;
  }
  const u32 actual = prg_rom_hash();
  if (actual != program->expected_prg_hash) {
    std::fprintf(stderr, "PRG ROM does not match the ROM '%s' was recompiled from (hash %08X, expected %08X)\n",
                 program->program_name, actual, program->expected_prg_hash);
    return BuildCheck::prg_differs;
  }
  return BuildCheck::matches;
}

}  // namespace tw
