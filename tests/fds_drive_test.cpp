// The RAM adapter's timer and drive under the three profiles: the registers a BIOS drives, the head
// over the side stream, reads, writes and the interrupts they raise.
#include <gtest/gtest.h>

#include "base/event_ring.h"
#include "cart/cartridge.h"
#include "fds/disk_sides.h"
#include "fds/fds_drive.h"
#include "fds/ram_adapter.h"
#include "fds_test_disk.h"

namespace tw {
namespace {

using namespace tw::test;

constexpr size_t kLeadIn = 3537;

class DiskDrive : public ::testing::Test {
 protected:
  void load(int profile, u8 crc_check = 0, int write_at = kWriteAtHead, bool insert = true) {
    FdsOptions o{};
    o.profile = profile;
    o.crc_check = crc_check;
    o.write_at = write_at;
    const std::vector<u8> image = joined({fds_header(1), one_file_side({0x11, 0x22, 0x33})});
    ASSERT_TRUE(fds_load_image(image.data(), image.size(), o, insert ? 0 : -1));
    const std::vector<u8> bios(kFdsBiosSize, 0);
    ASSERT_TRUE(install_ram_adapter(bios.data()));
    fds_drive_clock();  // the motor is off: the head goes to its end, to rewind when it starts
    ring_clear();
  }
  void TearDown() override { fds_unload(); }

  static u8 reg(u16 address, u8 open_bus = 0) {
    u8 value = open_bus;
    EXPECT_TRUE(fds_read(address, open_bus, value)) << std::hex << address;
    return value;
  }
  static void clock(u32 n) {
    for (u32 i = 0; i < n; ++i) fds_drive_clock();
  }
  // Clocks until the drive has a byte for the program; the byte.
  static u8 next_transfer() {
    for (u32 i = 0; i < 2000000 && !fds_drive.transfer; ++i) fds_drive_clock();
    EXPECT_TRUE(fds_drive.transfer);
    return reg(0x4031);
  }
  // Motor on, read mode, the given extra control bits; runs through the rewind to the first byte.
  static void spin_up(u8 control) {
    fds_write(0x4025, u8(kCtrlMotor | kCtrlReadMode | control));
    clock(1 + kRewindDelay + 1);
  }
};

TEST_F(DiskDrive, TimerInterruptCases) {
  struct Case {
    const char* name;
    u16 reload;
    u8 control;  // $4022
    u32 first;   // clocks until the first interrupt
    u32 again;   // clocks from an acknowledge to the next, 0 for never
  };
  const Case cases[] = {
      {"reload 0, once", 0, 0x02, 1, 0},      {"reload 5, once", 5, 0x02, 6, 0},
      {"reload 5, repeating", 5, 0x03, 6, 6}, {"reload $1234, repeating", 0x1234, 0x03, 0x1235, 0x1235},
      {"not started", 100, 0x01, 0, 0},
  };
  for (const Case& c : cases) {
    load(kProfileMesen2);
    fds_write(0x4020, u8(c.reload));
    fds_write(0x4021, u8(c.reload >> 8));
    fds_write(0x4022, c.control);
    u32 n = 0;
    while (!fds_irq() && n < 0x20000) ++n, fds_drive_clock();
    EXPECT_EQ(c.first ? n : 0, c.first) << c.name;
    if (!c.first) {
      EXPECT_FALSE(fds_irq()) << c.name;
      continue;
    }
    EXPECT_EQ(reg(0x4030) & 1, 1) << c.name;  // reported, then acknowledged
    EXPECT_FALSE(fds_irq()) << c.name;
    n = 0;
    while (!fds_irq() && n < 0x20000) ++n, fds_drive_clock();
    EXPECT_EQ(c.again ? n : 0, c.again) << c.name;
    EXPECT_EQ(fds_drive.irq_enabled, c.again ? 1 : 0) << c.name;
  }
}

TEST_F(DiskDrive, TimerNeedsTheDiskRegistersAndStopsWithThem) {
  load(kProfileMesen2);
  fds_write(0x4023, 0);
  fds_write(0x4022, 0x02);
  clock(10);
  EXPECT_FALSE(fds_irq());
  fds_write(0x4023, 0x83);
  fds_write(0x4022, 0x03);
  clock(1);
  EXPECT_TRUE(fds_irq());
  fds_write(0x4023, 0x00);  // disk registers off: timer stopped, flags cleared
  EXPECT_FALSE(fds_irq());
  EXPECT_EQ(fds_drive.irq_enabled, 0);
  u8 value = 0x5A;
  EXPECT_FALSE(fds_read(0x4030, 0x5A, value));  // open bus
  EXPECT_EQ(ring_total(kRingFdsAck), 1u);
}

TEST_F(DiskDrive, EmptyDriveReportsItselfAndHoldsTheHead) {
  load(kProfileHardware, 0, kWriteAtHead, false);
  EXPECT_EQ(reg(0x4032, 0xF8), 0xFF);
  fds_write(0x4025, kCtrlMotor | kCtrlReadMode);
  clock(100000);
  EXPECT_EQ(fds_drive.end_of_head, 1);
  EXPECT_EQ(fds_drive.position, 0u);
  EXPECT_EQ(ring_total(kRingFdsRewind), 0u);
}

TEST_F(DiskDrive, MotorOnRewindsThenStepsEveryHundredFiftyCycles) {
  load(kProfileMesen2);
  EXPECT_EQ(reg(0x4032) & 7, 2);  // a disk, not scanning, writable
  fds_write(0x4025, kCtrlMotor | kCtrlReadMode);
  clock(1);
  EXPECT_EQ(fds_drive.delay, kRewindDelay);
  clock(kRewindDelay);
  EXPECT_EQ(fds_drive.position, 0u);
  clock(1);
  EXPECT_EQ(fds_drive.position, 1u);
  EXPECT_EQ(reg(0x4032) & 2, 0);  // scanning
  clock(149);
  EXPECT_EQ(fds_drive.position, 1u);
  clock(1);
  EXPECT_EQ(fds_drive.position, 2u);
  // Transfer reset holds a drive that is not scanning yet.
  fds_write(0x4025, 0);
  clock(1);
  fds_write(0x4025, kCtrlMotor | kCtrlReadMode | kCtrlTransferReset);
  clock(kRewindDelay * 2);
  EXPECT_EQ(fds_drive.scanning, 0);
}

// The start mark ends the gap without an interrupt; every byte after it raises one.
TEST_F(DiskDrive, ReadingABlockByInterrupt) {
  load(kProfileMesen2);
  spin_up(kCtrlBlockStart | kCtrlDiskIrq);
  while (!fds_drive.transfer) fds_drive_clock();
  EXPECT_FALSE(fds_irq());
  EXPECT_EQ(fds_drive.position, kLeadIn + 1);
  EXPECT_EQ(reg(0x4031), 0x80);
  clock(150);
  EXPECT_TRUE(fds_irq());
  EXPECT_EQ(reg(0x4031), 1);  // the disk information block's code
  EXPECT_FALSE(fds_irq());
  EXPECT_EQ(next_transfer(), '*');
}

struct CrcCase {
  const char* name;
  int profile;
  u8 crc_check;
  bool corrupt;
  u8 expected_bit;
};

TEST_F(DiskDrive, CrcCheckOfABlockByProfile) {
  const CrcCase cases[] = {
      {"hardware, good block", kProfileHardware, 0, false, 0},
      {"hardware, bad block", kProfileHardware, 0, true, 0x10},
      {"mesen2, bad block, no check", kProfileMesen2, 0, true, 0},
      {"mesen2, bad block, checked", kProfileMesen2, 1, true, 0x10},
      {"mesen, bad block, no check", kProfileMesen, 0, true, 0},
      {"mesen, bad block, checked", kProfileMesen, 1, true, 0x10},
  };
  for (const CrcCase& c : cases) {
    load(c.profile, c.crc_check);
    if (c.corrupt) fds_disk.sides[0].stream[kLeadIn + 20] ^= 1;
    spin_up(kCtrlBlockStart);
    EXPECT_EQ(next_transfer(), 0x80) << c.name;
    for (int i = 0; i < 56; ++i) next_transfer();
    next_transfer();  // first CRC byte
    fds_write(0x4025, kCtrlMotor | kCtrlReadMode | kCtrlBlockStart | kCtrlCrc);
    while (!fds_drive.transfer) fds_drive_clock();
    EXPECT_EQ(reg(0x4030) & 0x10, c.expected_bit) << c.name;
    EXPECT_EQ(ring_total(kRingFdsCrc), 1u) << c.name;
  }
}

TEST_F(DiskDrive, WritesLandAtTheHeadOrTwoBytesBehind) {
  for (int write_at : {kWriteAtHead, kWriteAtMesen}) {
    load(kProfileMesen2, 0, write_at);
    fds_write(0x4024, 0x77);
    fds_write(0x4025, kCtrlMotor | kCtrlBlockStart);  // write mode
    clock(1 + kRewindDelay + 1);
    clock(150 * 9);  // ten bytes written: positions 0..9
    const std::vector<u8>& stream = fds_disk.sides[0].stream;
    if (write_at == kWriteAtHead) {
      EXPECT_EQ(stream[0], 0x77);
      EXPECT_EQ(stream[9], 0x77);
      EXPECT_EQ(fds_disk.disk_writes, 10u);
    } else {
      EXPECT_EQ(stream[7], 0x77);
      EXPECT_EQ(stream[8], 0);
      EXPECT_EQ(fds_disk.disk_writes, 8u);
    }
  }
}

TEST_F(DiskDrive, WriteProtectionDropsEveryStore) {
  FdsOptions o{};
  o.write_protect = 1;
  const std::vector<u8> image = one_file_side({1});
  ASSERT_TRUE(fds_load_image(image.data(), image.size(), o, 0));
  const std::vector<u8> bios(kFdsBiosSize, 0);
  ASSERT_TRUE(install_ram_adapter(bios.data()));
  EXPECT_EQ(reg(0x4032) & 4, 4);
  fds_write(0x4024, 0x77);
  fds_write(0x4025, kCtrlMotor | kCtrlBlockStart);
  clock(kRewindDelay + 150 * 10);
  EXPECT_EQ(fds_disk.disk_writes, 0u);
  EXPECT_EQ(fds_disk.sides[0].stream[0], 0);
}

// The end of the side turns the motor off; the later profiles also interrupt, the console reports it.
TEST_F(DiskDrive, EndOfSideByProfile) {
  struct Case {
    int profile;
    bool irq;
    u8 end_bit;
  };
  for (const Case& c :
       {Case{kProfileMesen, false, 0}, Case{kProfileMesen2, true, 0}, Case{kProfileHardware, true, 0x40}}) {
    load(c.profile);
    fds_write(0x4025, kCtrlMotor | kCtrlReadMode | kCtrlDiskIrq);
    const u32 length = u32(fds_disk.sides[0].stream.size());
    clock(1 + kRewindDelay + 150 * length);
    EXPECT_EQ(fds_drive.ctrl & kCtrlMotor, 0) << c.profile;
    EXPECT_EQ(fds_drive.at_end, 1) << c.profile;
    EXPECT_EQ(fds_irq(), c.irq) << c.profile;
    EXPECT_EQ(reg(0x4030) & 0x40, c.end_bit) << c.profile;
    EXPECT_EQ(ring_total(kRingFdsEnd), 1u) << c.profile;
  }
}

TEST_F(DiskDrive, StatusAndExternalPortByProfile) {
  struct Case {
    int profile;
    u8 status;    // $4030 with open bus $FF and horizontal mirroring
    u8 external;  // $4033 with $4026 = $12, transfer reset off
  };
  for (const Case& c :
       {Case{kProfileMesen, 0x2C, 0x12}, Case{kProfileMesen2, 0x2C, 0x12}, Case{kProfileHardware, 0x6B, 0x92}}) {
    load(c.profile);
    fds_write(0x4025, kCtrlHorizontal | kCtrlReadMode);
    EXPECT_EQ(cart.mirroring, 0);
    fds_write(0x4026, 0x12);
    fds_drive.at_end = 1;
    EXPECT_EQ(reg(0x4030, 0xFF), c.status) << c.profile;
    EXPECT_EQ(reg(0x4033, 0xFF), c.external) << c.profile;
  }
}

TEST_F(DiskDrive, ResetKeepsTheSideAndOptions) {
  load(kProfileHardware);
  fds_write(0x4025, kCtrlMotor | kCtrlHorizontal);
  fds_reset();
  EXPECT_EQ(fds_current_side(), 0);
  EXPECT_EQ(fds_disk.options.profile, kProfileHardware);
  EXPECT_EQ(fds_drive.ctrl, 0);
  EXPECT_EQ(fds_drive.disk_regs, 1);
  EXPECT_EQ(fds_drive.sound_regs, 1);
  EXPECT_EQ(cart.mirroring, 1);
}

}  // namespace
}  // namespace tw
