#pragma once
// The disk drive and the RAM adapter's registers: the timer interrupt, the disk interface and the
// head moving over the side stream one byte every 150 CPU cycles, under one of three timing
// profiles (two versions of an outside emulator, and the console).
#include <cstdio>

#include "base/types.h"

namespace tw {

struct FdsDrive {
  u16 irq_reload;
  u16 irq_counter;
  u8 irq_enabled;
  u8 irq_repeat;
  u8 disk_regs;
  u8 sound_regs;
  u8 write_data;
  u8 ctrl;
  u8 ext_out;
  u8 timer_irq;
  u8 disk_irq;
  u8 transfer;
  u8 read_data;
  u8 bad_crc;
  u8 end_of_head;
  u8 gap_ended;
  u8 scanning;
  u8 prev_crc_control;
  u8 at_end;
  u16 crc;
  u32 delay;
  u32 position;
};

extern FdsDrive fds_drive;

// $4025 bits.
enum FdsControl : u8 {
  kCtrlMotor = 0x01,
  kCtrlTransferReset = 0x02,
  kCtrlReadMode = 0x04,
  kCtrlHorizontal = 0x08,
  kCtrlCrc = 0x10,
  kCtrlBlockStart = 0x40,
  kCtrlDiskIrq = 0x80,
};

constexpr u32 kRewindDelay = 50000;
constexpr u32 kByteDelay = 149;  // the byte itself takes one more clock

// The adapter's power-on: drive and sound zeroed, both register groups enabled, vertical
// mirroring; the inserted side and the options stay.
void fds_reset();
// One CPU cycle: timer, sound unit, then the drive.
void fds_drive_clock();
// $4020-$4092; false when nothing answers (the CPU sees open bus).
bool fds_read(u16 address, u8 open_bus, u8& value);
void fds_write(u16 address, u8 value);
bool fds_irq();
// A side is in the drive and the motor runs.
bool fds_drive_active();

// The adapter's block inside the cartridge record's save-state image: drive then sound, 220 bytes.
constexpr size_t kFdsAdapterImageSize = 220;
void store_fds_adapter_image(u8* image);
void load_fds_adapter_image(const u8* image);
u64 fds_adapter_hash_step(u64 h);
void fds_state_lines(std::FILE* out);

}  // namespace tw
