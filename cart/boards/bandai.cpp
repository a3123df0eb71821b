/*
 * Emulates the Bandai FCG and LZ93D50 register set for board 16, BA-JUMP2 and the Datach. CPU
 * writes are routed by address range to write_register, which rebuilds the PRG and CHR banks, the
 * mirroring, the IRQ counter or the control byte. The control byte in turn drives BA-JUMP2's work
 * RAM enable or the serial EEPROM lines. The PPU-bus hook tracks the pattern quadrant so that
 * BA-JUMP2's outer PRG bit and the Datach's second EEPROM clock follow it. The per-cycle hook
 * counts the IRQ down and lands pending EEPROM writes.
 */
#include "cart/boards/bandai.h"

#include "base/console.h"
#include "base/hashes.h"
#include "cart/boards/datach_barcode.h"
#include "cart/boards/serial_eeprom.h"
#include "cart/cartridge.h"
#include "cart/mapper.h"

namespace tw {

namespace {

constexpr u32 k16KiB = 16 * 1024;

constexpr u16 kBaJump2 = 153;
constexpr u16 kDatach = 157;

constexpr u8 kCtrlScl = 0x20;
constexpr u8 kCtrlSdaOut = 0x40;
constexpr u8 kCtrlReadEnable = 0x80;
constexpr u8 kSdaBit = 0x10;
constexpr u8 kBarcodeBit = 0x08;
// Same value as kBarcodeBit, but it sits in a CHR register written at offsets 0-7, not in the byte
// read back.
constexpr u8 kSecondSclBit = 0x08;  // Datach: bit 3 of the quadrant's register

// Submapper 5 drops the $6000 decode and submapper 4 the $8000 one; other board-16 variants answer
// at both.
bool registers_at_6000() { return cart.board == 16 && cart.header.submapper != 5; }
bool registers_at_8000() { return cart.board != 16 || cart.header.submapper != 4; }
// BA-JUMP2 spends the control byte on its RAM enable, so only the other boards with $8000
// registers read EEPROM data back.
bool has_eeprom_port() { return cart.board != kBaJump2 && registers_at_8000(); }

u8 quadrant() { return cart.regs.bank_select & 3; }

// BA-JUMP2: PRG A18 is bit 0 of the CHR register of the quadrant the PPU last addressed.
u32 outer_prg_bank() { return cart.board == kBaJump2 ? u32(cart.regs.reg[quadrant()] & 1) << 4 : 0; }

void update_banks() {
  const auto& r = cart.regs;
  // With BA-JUMP2's outer bit set, outer is 16, so slot 0 spans banks 16-31 and the fixed half is
  // bank 31; with it clear, 0-15 and 15.
  const u32 outer = outer_prg_bank();
  set_prg_16k(0, outer | (r.prg & 0x0F));
  set_prg_16k(1, cart.board == kBaJump2 ? outer | 0x0F : last_prg_bank(k16KiB));
  // These two map one fixed 8 KiB CHR bank; their eight registers' bits feed the outer PRG bit or
  // the second EEPROM's clock instead.
  if (cart.board == kBaJump2 || cart.board == kDatach) {
    set_chr_8k(0);
  } else {
    for (u32 i = 0; i < 8; ++i) set_chr_1k(i, r.reg[i]);
  }
}

void update_mirroring() {
  // Register value 0 gives vertical, 1 horizontal, 2 and 3 the two one-screen pages.
  static constexpr u8 kMirroring[4] = {1, 0, 2, 3};
  cart.mirroring = kMirroring[cart.regs.mirror_reg & 3];
}

void update_ba_jump2_ram() {
  // BA-JUMP2 reuses the EEPROM clock bit as the work RAM enable, for reads and writes alike.
  const u8 enabled = (cart.regs.ctrl & kCtrlScl) ? 1 : 0;
  cart.wram_readable = cart.wram_writable = enabled;
}

// The Datach's two devices share SDA: each sees the other's pull, so they are looked at until
// both have settled.
void update_datach_eeproms() {
  const auto& r = cart.regs;
  EepromRecord& main = cart.eeprom_main;
  EepromRecord& second = cart.eeprom_second;
  const u8 main_scl = (r.ctrl & kCtrlScl) ? 1 : 0;
  const u8 second_scl = (r.reg[quadrant()] & kSecondSclBit) ? 1 : 0;
  const bool driven_high = (r.ctrl & (kCtrlSdaOut | kCtrlReadEnable)) != 0;
  // SDA is high only while the control byte drives it high and neither device holds it low;
  // repeated rounds let one device's new pull reach the other.
  for (int round = 0; round < 3; ++round) {
    const u8 sda = driven_high && !eeprom_pulls_sda(main) && !eeprom_pulls_sda(second);
    eeprom_update(main, main_scl, sda, hw.cycles);
    eeprom_update(second, second_scl, sda, hw.cycles);
  }
}

void update_main_eeprom() {
  const u8 ctrl = cart.regs.ctrl;
  // Either the SDA-out or the read-enable bit leaves SDA high for the single device.
  eeprom_update(cart.eeprom_main, (ctrl & kCtrlScl) ? 1 : 0, (ctrl & (kCtrlSdaOut | kCtrlReadEnable)) ? 1 : 0,
                hw.cycles);
}

void write_ctrl(u8 value) {
  cart.regs.ctrl = value;
  switch (cart.board) {
    case kBaJump2:
      update_ba_jump2_ram();
      update_banks();
      break;
    case kDatach: update_datach_eeproms(); break;
    default: update_main_eeprom(); break;
  }
}

void write_register(u16 address, u8 value, bool high_range) {
  auto& r = cart.regs;
  const u8 offset = address & 0x0F;
  switch (offset) {
    case 0x0:
    case 0x1:
    case 0x2:
    case 0x3:
    case 0x4:
    case 0x5:
    case 0x6:
    case 0x7:
      r.reg[offset] = value;
      update_banks();
      // On the Datach these registers also hold the second EEPROM's clock in bit 3, so a write
      // here may clock it.
      if (cart.board == kDatach) update_datach_eeproms();
      break;
    case 0x8:
      r.prg = value;
      update_banks();
      break;
    case 0x9:
      r.mirror_reg = value;
      update_mirroring();
      break;
    case 0xA:
      r.irq_out = 0;
      r.irq_enable = value & 1;
      // The cycle hook does not count on the cycle numbered one past this write.
      r.last_write_cycle = hw.cycles + 1;
      if (high_range) r.irq_counter16 = r.irq_latch16;
      break;
    case 0xB:
    case 0xC: {
      // The FCG loads the counter itself; the LZ93D50 a latch it copies on the enabling write.
      u16& target = high_range ? r.irq_latch16 : r.irq_counter16;
      // Offset B sets the low byte and C the high byte: $34 then $12 gives $1234.
      target = offset == 0xB ? u16((target & 0xFF00) | value) : u16((target & 0x00FF) | (value << 8));
      break;
    }
    case 0xD:
      // Only the $8000 registers have the control byte; a write to $600D is dropped.
      if (high_range) write_ctrl(value);
      break;
    default: break;
  }
}

}  // namespace

// The mirroring stays the header's until the game writes the register.
void bandai_power_on() {
  // BA-JUMP2's RAM enable starts from the control byte as it stands.
  if (cart.board == kBaJump2) update_ba_jump2_ram();
  update_banks();
}

void datach_power_on() {
  // A console just switched on has no card in the reader.
  barcode = {};
  bandai_power_on();
}

bool bandai_write(u16 address, u8 value) {
  if (address >= 0x8000) {
    // Submapper 4 still claims $8000 writes so none falls through, but changes nothing.
    if (!registers_at_8000()) return true;
    write_register(address, value, true);
    return true;
  }
  // Writes of $6000-$7FFF that no register takes return false and reach work RAM.
  if (address >= 0x6000 && registers_at_6000()) {
    write_register(address, value, false);
    return true;
  }
  return false;
}

bool bandai_read(u16 address, u8& value) {
  if (address < 0x6000) return false;
  const u8 ctrl = cart.regs.ctrl;
  if (cart.board == kBaJump2) {
    if (!(ctrl & kCtrlReadEnable)) return false;  // the work RAM window answers alone
    // The board drives the bus here: the work RAM byte when enabled, otherwise the value given in,
    // with the SDA bit always 0.
    if (cart.wram_readable && cart.wram_size) value = cart.wram[(address & 0x1FFFu) % cart.wram_size];
    value = u8(value & ~kSdaBit);
    return true;
  }
  if (!has_eeprom_port() || !(ctrl & kCtrlReadEnable)) return false;
  // SDA reads 1 unless either device holds it low; the other bits, bar bit 3 on the Datach, keep
  // the value given in.
  const bool pulled = eeprom_pulls_sda(cart.eeprom_main) || eeprom_pulls_sda(cart.eeprom_second);
  value = u8((value & ~kSdaBit) | (pulled ? 0 : kSdaBit));
  if (cart.board == kDatach) value = u8((value & ~kBarcodeBit) | (barcode_module_at(hw.cycles) ? kBarcodeBit : 0));
  return true;
}

void bandai_cpu_cycle() {
  auto& r = cart.regs;
  // The IRQ rises when a counting cycle finds 0, then the counter wraps to $FFFF: a counter of 2
  // raises it on the third counting cycle.
  if (r.irq_enable && hw.cycles != r.last_write_cycle) {
    if (r.irq_counter16 == 0) r.irq_out = 1;
    --r.irq_counter16;
  }
  // Pending EEPROM writes complete on their due cycle whether or not the counter runs.
  eeprom_land_due_write(cart.eeprom_main, hw.cycles);
  eeprom_land_due_write(cart.eeprom_second, hw.cycles);
}

void bandai_ppu_bus(u16 address) {
  // Bits 10-11 of the PPU address pick the register; nothing is redone unless the quadrant
  // changes.
  const u8 q = (address >> 10) & 3;
  if (q == cart.regs.bank_select) return;
  cart.regs.bank_select = q;
  // Every board other than BA-JUMP2 takes the Datach's path here.
  if (cart.board == kBaJump2)
    update_banks();
  else
    update_datach_eeproms();
}

// Folds every byte of the barcode record into the hash.
u64 datach_hash_step(u64 b) { return horner_bytes(&barcode, sizeof barcode, b); }

}  // namespace tw
