// Disk images: the probe of the three layouts, the side streams under each profile and CRC mode,
// and the disk state the drive works on (sides, insert and eject, replacing a side, the save-state
// section).
#include <gtest/gtest.h>

#include <cstring>

#include "base/event_ring.h"
#include "fds/disk_image.h"
#include "fds/disk_sides.h"
#include "fds/fds_drive.h"
#include "fds_test_disk.h"

namespace tw {
namespace {

using namespace tw::test;

// Builds disk images in memory with the test helpers and checks three things: how fds_probe_image
// classifies a layout, the stream build_side_stream produces for a side, and the global disk and
// drive state the loaders set up. In a side stream, kLeadIn zero bytes come first. Each block
// follows as a 0x80 start mark, its bytes, two CRC bytes low byte first, and kGap zero bytes, and
// every offset computed below follows that layout. The FdsDiskState fixture loads a two-side
// headered image before each test, resets the drive and clears the ring, and unloads afterwards,
// because the disk is shared global state.
constexpr size_t kLeadIn = 3537;
constexpr size_t kGap = 122;

// Fields other than profile and CRC mode are value-initialised.
FdsOptions options_for(int profile, int crc_mode = kCrcComputed) {
  FdsOptions o{};
  o.profile = profile;
  o.crc_mode = crc_mode;
  return o;
}

// Always builds side 0. The checks use EXPECT because ASSERT cannot be used in a function that
// returns a value, so a failed probe still goes on to attempt the build.
std::vector<u8> stream_of(const std::vector<u8>& image, int profile, int crc_mode = kCrcComputed, bool qd = false) {
  const FdsImageInfo info = fds_probe_image(image.data(), image.size(), qd);
  EXPECT_EQ(info.result, kProbeOk);
  std::vector<u8> stream;
  FdsOptions o = options_for(profile, crc_mode);
  EXPECT_TRUE(build_side_stream(image.data(), image.size(), info, 0, o, stream));
  return stream;
}

TEST(FdsProbe, Layouts) {
  const std::vector<u8> side = one_file_side({1, 2, 3});
  const std::vector<u8> qd_side = one_file_side({1, 2, 3}, true);
  std::vector<u8> half_side(side.begin(), side.begin() + kFdsSideSize / 2);
  struct Case {
    const char* name;
    std::vector<u8> bytes;
    bool force_qd;
    FdsImageInfo expected;
  };
  // Expected fields in order: format, data offset, side size, side count, size fit, result. A
  // headered image starts its data after the 16-byte header. The count comes from the header even
  // when the file is short, and a headerless count is the number of whole sides that fit. The last
  // case holds 256 sides, one more than a disk save can name.
  const Case cases[] = {
      {"headered",
       joined({fds_header(2), side, side}),
       false,
       {kFdsHeadered, 16, kFdsSideSize, 2, kFitExact, kProbeOk}},
      {"header claims more than the file holds",
       joined({fds_header(2), side, half_side}),
       false,
       {kFdsHeadered, 16, kFdsSideSize, 2, kFitShort, kProbeOk}},
      {"header claims no side", fds_header(0), false, {kFdsHeadered, 16, kFdsSideSize, 0, kFitExact, kProbeNoSide}},
      {"headerless, two whole sides",
       joined({side, side}),
       false,
       {kFdsHeaderless, 0, kFdsSideSize, 2, kFitExact, kProbeOk}},
      {"headerless, one byte more",
       joined({side, side, {0}}),
       false,
       {kFdsHeaderless, 0, kFdsSideSize, 2, kFitLong, kProbeOk}},
      {"headerless, less than a side", half_side, false, {kFdsHeaderless, 0, kFdsSideSize, 0, kFitLong, kProbeNoSide}},
      {".qd by its name", joined({qd_side, qd_side}), true, {kFdsQd, 0, kQdSideSize, 2, kFitExact, kProbeOk}},
      {".qd under another name, by its first CRC", qd_side, false, {kFdsQd, 0, kQdSideSize, 1, kFitExact, kProbeOk}},
      {".qd name forces the layout on anything", {9, 9, 9}, true, {kFdsQd, 0, kQdSideSize, 0, kFitLong, kProbeNoSide}},
      {"neither", {'N', 'E', 'S', 0x1A, 1, 1}, false, {kFdsNone, 0, 0, 0, kFitExact, kProbeNoSide}},
      {"empty", {}, false, {kFdsNone, 0, 0, 0, kFitExact, kProbeNoSide}},
      {"more sides than a disk save can name",
       joined({side, std::vector<u8>(255 * kFdsSideSize, 0)}),
       false,
       {kFdsHeaderless, 0, kFdsSideSize, 0, kFitExact, kProbeTooManySides}},
  };
  for (const Case& c : cases) {
    const FdsImageInfo info = fds_probe_image(c.bytes.data(), c.bytes.size(), c.force_qd);
    EXPECT_EQ(info.format, c.expected.format) << c.name;
    EXPECT_EQ(info.data_offset, c.expected.data_offset) << c.name;
    EXPECT_EQ(info.side_size, c.expected.side_size) << c.name;
    EXPECT_EQ(info.side_count, c.expected.side_count) << c.name;
    EXPECT_EQ(info.size_fit, c.expected.size_fit) << c.name;
    EXPECT_EQ(info.result, c.expected.result) << c.name;
  }
}

TEST(FdsProbe, QdNamesAndTheDiskCrc) {
  // Only an all-lower or all-upper ".qd" forces the layout; mixed case does not.
  EXPECT_TRUE(fds_name_forces_qd("game.qd"));
  EXPECT_TRUE(fds_name_forces_qd("GAME.QD"));
  EXPECT_FALSE(fds_name_forces_qd("game.Qd"));
  EXPECT_FALSE(fds_name_forces_qd("game.fds"));
  // The start mark alone leaves the polynomial in the register.
  EXPECT_EQ(disk_crc(nullptr, 0), 0x8408);
}

TEST(FdsStream, BlocksBehindMarksWithCrcAndGaps) {
  const std::vector<u8> info = disk_info_block();
  const std::vector<u8> stream = stream_of(one_file_side({0xAA, 0xBB}), kProfileMesen2);
  for (size_t i = 0; i < kLeadIn; ++i) ASSERT_EQ(stream[i], 0) << i;
  // The info block is 56 bytes, so its CRC sits at +57 and +58. The next block starts at 1 + 56 +
  // 2 + kGap. Skipping the 2-byte file-amount block and the 16-byte file header lands on block 4,
  // the file data, whose id is followed by the data.
  size_t at = kLeadIn;
  EXPECT_EQ(stream[at], 0x80);
  EXPECT_EQ(std::memcmp(&stream[at + 1], info.data(), info.size()), 0);
  const u16 crc = disk_crc(info.data(), info.size());
  EXPECT_EQ(stream[at + 57], u8(crc));
  EXPECT_EQ(stream[at + 58], u8(crc >> 8));
  at += 1 + 56 + 2 + kGap;
  EXPECT_EQ(stream[at], 0x80);
  EXPECT_EQ(stream[at + 1], 2);
  at += 1 + 2 + 2 + kGap + 1 + 16 + 2 + kGap;
  EXPECT_EQ(stream[at], 0x80);
  EXPECT_EQ(stream[at + 1], 4);
  EXPECT_EQ(stream[at + 2], 0xAA);
  EXPECT_EQ(stream[at + 3], 0xBB);
  EXPECT_GE(stream.size(), size_t(kFdsSideSize));
}

TEST(FdsStream, MesenCrcModeWritesTheConstantPair) {
  // In this CRC mode the two bytes after a block are a fixed pair, not the block's CRC.
  const std::vector<u8> stream = stream_of(one_file_side({1}), kProfileMesen, kCrcMesen);
  EXPECT_EQ(stream[kLeadIn + 57], 0x4D);
  EXPECT_EQ(stream[kLeadIn + 58], 0x62);
}

TEST(FdsStream, QdBlocksCarryTheirStoredCrc) {
  const std::vector<u8> qd = one_file_side({7, 8}, true);
  const std::vector<u8> stream = stream_of(qd, kProfileMesen2, kCrcComputed, true);
  // The mark, the block and its two stored bytes, then the gap: the same bytes as a computed CRC.
  const std::vector<u8> fds = stream_of(one_file_side({7, 8}), kProfileMesen2);
  // The first 4000 bytes cover the lead-in (to 3536), the info block at 3537, the amount block at
  // 3718, the header at 3845, and the data block at 3986 with its CRC at 3990 and 3991. So every
  // stored CRC is compared with a computed one.
  EXPECT_EQ(std::vector<u8>(stream.begin(), stream.begin() + 4000), std::vector<u8>(fds.begin(), fds.begin() + 4000));
}

// Whatever follows the last block stays on the disk under the later profiles, behind a start mark;
// the first profile drops it.
TEST(FdsStream, TrailingBytesByProfile) {
  // The file-amount block declares zero files, so 55 AA 55 and the side's padding follow the last
  // block. tail is the offset just after the amount block's gap.
  const std::vector<u8> side = disk_side({disk_info_block(), {2, 0}, {0x55, 0xAA, 0x55}});
  const size_t tail = kLeadIn + (1 + 56 + 2 + kGap) + (1 + 2 + 2 + kGap);
  const std::vector<u8> mesen = stream_of(side, kProfileMesen);
  const std::vector<u8> later = stream_of(side, kProfileHardware);
  EXPECT_EQ(mesen[tail], 0);
  EXPECT_EQ(mesen.size(), size_t(kFdsSideSize));
  EXPECT_EQ(later[tail], 0x80);
  EXPECT_EQ(later[tail + 1], 0x55);
  EXPECT_EQ(later[tail + 2], 0xAA);
  // The later profiles keep every raw byte after the 56 + 2 bytes of the two blocks, behind one
  // start mark.
  EXPECT_EQ(later.size(), tail + 1 + (kFdsSideSize - (56 + 2)));
}

TEST(FdsStream, WalkEndsWhereABlockCannotBeRead) {
  struct Case {
    const char* name;
    std::vector<u8> side;
    size_t blocks;  // start marks expected in the stream under mesen
  };
  // Data with no header stops the walk after the info block. A header claiming 0xFFFF bytes keeps
  // its own block, but the data that cannot fit is dropped, which gives 3 marks. Both streams are
  // still padded to a full side.
  const Case cases[] = {
      {"file data without its header", disk_side({disk_info_block(), file_data_block({1, 2, 3})}), 1},
      {"file larger than the disk",
       disk_side({disk_info_block(), {2, 1}, file_header_block(0xFFFF), file_data_block({1})}), 3},
  };
  for (const Case& c : cases) {
    const std::vector<u8> stream = stream_of(c.side, kProfileMesen);
    size_t marks = 0;
    // A 0x80 counts as a mark only at the start or after a zero byte; the byte after it is skipped
    // so a block's first byte is not counted again.
    for (size_t i = 0; i < stream.size(); ++i)
      if (stream[i] == 0x80 && (i == 0 || stream[i - 1] == 0)) ++marks, i += 1;
    EXPECT_EQ(marks, c.blocks) << c.name;
    EXPECT_EQ(stream.size(), size_t(kFdsSideSize)) << c.name;
  }
}

// The first profile reads on past the side's end into the next side's bytes; the later ones drop a
// block that does not end inside its side.
TEST(FdsStream, MesenWalksPastTheSide) {
  // The header claims kFdsSideSize - 60 bytes, which cannot end inside the side, so the data
  // block's length runs into the second side's bytes.
  const std::vector<u8> crossing = disk_side(
      {disk_info_block(), {2, 1}, file_header_block(kFdsSideSize - 60), file_data_block(std::vector<u8>(100, 0x22))});
  const std::vector<u8> two = joined({crossing, one_file_side({1})});
  const FdsImageInfo info = fds_probe_image(two.data(), two.size(), false);
  std::vector<u8> mesen, later;
  ASSERT_TRUE(build_side_stream(two.data(), two.size(), info, 0, options_for(kProfileMesen), mesen));
  ASSERT_TRUE(build_side_stream(two.data(), two.size(), info, 0, options_for(kProfileMesen2), later));
  EXPECT_GT(mesen.size(), size_t(kFdsSideSize) + 1000);
  EXPECT_EQ(later.size(), size_t(kFdsSideSize));
}

// Tiny blocks back to back would grow every side sixtyfold; the stream stops at what a disk save holds.
TEST(FdsStream, StreamsStayWithinADiskSave) {
  // After the info block, the side is filled with 2-byte file-amount blocks. Each grows to 1 + 2 +
  // 2 + 122 = 127 stream bytes.
  std::vector<u8> side = disk_info_block();
  while (side.size() + 2 <= kFdsSideSize) side.insert(side.end(), {2, 1});
  side.resize(kFdsSideSize, 0);
  for (int profile : {kProfileMesen, kProfileMesen2}) {
    const std::vector<u8> stream = stream_of(side, profile);
    EXPECT_LE(stream.size(), kMaxStreamBytes) << profile;
    // The lower bound shows the walk fills the stream up to the cap instead of stopping early.
    EXPECT_GT(stream.size(), kMaxStreamBytes - 200) << profile;
  }
}

class FdsDiskState : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::vector<u8> image = joined({fds_header(2), one_file_side({1, 2, 3}), one_file_side({4, 5})});
    // The last argument picks side 0 as the boot side. The ring is cleared after the load, so the
    // load's own records are not counted by the tests.
    ASSERT_TRUE(fds_load_image(image.data(), image.size(), options_for(kProfileMesen2), 0));
    fds_drive = {};
    ring_clear();
  }
  void TearDown() override { fds_unload(); }
};

TEST_F(FdsDiskState, LoadsEverySideAndBootsTheChosenOne) {
  EXPECT_EQ(fds_side_count(), 2u);
  EXPECT_EQ(fds_current_side(), 0);
  // fds_loaded_stream is the as-loaded copy and fds_side_stream the working one; until a write
  // they must be equal. An index past the last side gives null bytes.
  const StreamView loaded = fds_loaded_stream(1);
  const StreamView current = fds_side_stream(1);
  ASSERT_EQ(loaded.length, current.length);
  EXPECT_EQ(std::memcmp(loaded.bytes, current.bytes, loaded.length), 0);
  EXPECT_EQ(fds_side_stream(2).bytes, nullptr);
  // A failed load keeps the table.
  const std::vector<u8> junk = {1, 2, 3};
  EXPECT_FALSE(fds_load_image(junk.data(), junk.size(), options_for(kProfileMesen2), 0));
  EXPECT_EQ(fds_side_count(), 2u);
  // A boot side that does not exist leaves the drive empty.
  const std::vector<u8> image = one_file_side({1});
  ASSERT_TRUE(fds_load_image(image.data(), image.size(), options_for(kProfileMesen2), 3));
  EXPECT_EQ(fds_current_side(), -1);
}

TEST_F(FdsDiskState, InsertAndEjectAreRefusedWhereTheyCannotHappen) {
  EXPECT_FALSE(fds_insert(1, kSideByUser));  // a side is in
  EXPECT_TRUE(fds_eject(kSideByUser));
  EXPECT_FALSE(fds_eject(kSideByUser));
  // Only sides 0 and 1 exist, so side 2 is refused even with the drive empty.
  EXPECT_FALSE(fds_insert(2, kSideByUser));
  EXPECT_TRUE(fds_insert(1, kSideByHle));
  EXPECT_EQ(fds_current_side(), 1);
  // Two records: the one eject and the one insert that succeeded. The refused calls add none.
  EXPECT_EQ(ring_total(kRingFdsSide), 2u);
}

TEST_F(FdsDiskState, ReplacingASideIsFingerprinted) {
  const std::vector<u8> bytes(70000, 0x5A);
  // Side 5 does not exist and a zero length is refused; neither changes anything.
  EXPECT_FALSE(fds_replace_side(5, bytes.data(), bytes.size()));
  EXPECT_FALSE(fds_replace_side(1, bytes.data(), 0));
  fds_drive.ctrl = kCtrlMotor;
  EXPECT_FALSE(fds_replace_side(0, bytes.data(), bytes.size()));  // in a running drive
  fds_drive.ctrl = 0;
  // The head sits past the new stream's end. The replace clamps it to the last byte, 69999 for
  // 70000 bytes, then changes the content hash and counts the change.
  fds_drive.position = 69999 + 100;
  const u64 before = fds_disk.content_hash;
  ASSERT_TRUE(fds_replace_side(0, bytes.data(), bytes.size()));
  EXPECT_EQ(fds_side_stream(0).length, bytes.size());
  EXPECT_EQ(fds_drive.position, 69999u);
  EXPECT_NE(fds_disk.content_hash, before);
  EXPECT_EQ(fds_disk.change_counter, 1u);
}

TEST_F(FdsDiskState, SaveStateSectionRoundTripsAndRefusesOtherDisks) {
  std::vector<u8> section(fds_state_size());
  // The byte is flipped in the working stream only, so after the read a difference from the loaded
  // copy shows it came from the section.
  fds_disk.sides[1].stream[5000] ^= 0xFF;
  fds_disk.disk_writes = 1;
  fds_state_write(section.data());
  fds_disk.sides[1].stream[5000] ^= 0xFF;
  fds_disk.disk_writes = 0;
  ASSERT_TRUE(fds_state_read(section.data(), section.size(), true));
  EXPECT_EQ(fds_disk.disk_writes, 1u);
  EXPECT_NE(fds_disk.sides[1].stream[5000], fds_disk.sides[1].loaded[5000]);

  struct Damage {
    const char* name;
    size_t offset;
  };
  // Flipping bit 0x40 in any of these named fields makes the read refuse the section.
  const Damage damages[] = {{"options", 0},        {"boot side", 16},     {"side count", 20},
                            {"inserted side", 24}, {"loaded length", 96}, {"loaded CRC", 100}};
  for (const Damage& d : damages) {
    std::vector<u8> bad = section;
    bad[d.offset] ^= 0x40;
    EXPECT_FALSE(fds_state_read(bad.data(), bad.size(), false)) << d.name;
  }
  // The length must match exactly: one extra byte is refused, and so are 95 bytes, which stop
  // short of the loaded-length field at 96.
  std::vector<u8> longer = section;
  longer.push_back(0);
  EXPECT_FALSE(fds_state_read(longer.data(), longer.size(), false));
  EXPECT_FALSE(fds_state_read(section.data(), 95, false));
}

}  // namespace
}  // namespace tw
