// Disk saves and IPS patches: the BIOS of our test disk writes a block back while it boots, which
// the disk save keeps across runs and an exported patch carries to a later import.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/hashes.h"
#include "fds/ips_patch.h"
#include "tests/test_support.h"

namespace tw {
namespace {

using namespace tw::test;

// Runs the command line for 120 frames on a test disk whose BIOS writes a block back while it
// boots, and checks the disk save round trip. The first run writes a save; a second run puts the
// changed side back and writes nothing. Damaged or mismatched saves are refused and left byte for
// byte, and a run killed mid-write leaves no save at all. The IPS tests check an exported patch
// against the image and call ips_build and ips_apply directly, with patch_of wrapping raw records
// between the PATCH and EOF markers.
std::string rom(const std::string& name) { return std::string(TARNOWICK_ROM_DIR) + "/" + name; }
const std::string kBios = rom("fds_test_bios.rom");
const std::string kDisk = rom("fds_test_disk.fds");

// A missing file reads as an empty vector.
std::vector<u8> read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A file_size_limit of -1 is the default and is passed to run_cli like any other value. Every run
// writes the same ring file, so a test reads it right after the run it checks.
CliResult run_disk(const std::string& image, std::vector<std::string> extra, long file_size_limit = -1) {
  std::vector<std::string> args = {
      image, "--fds-bios", kBios, "--frames", "120", "--ring-out", temp_path("save_ring.txt")};
  args.insert(args.end(), extra.begin(), extra.end());
  return run_cli(args, file_size_limit);
}

bool has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

TEST(FdsSave, AWrittenDiskComesBackFromItsSave) {
  for (const char* name : {"fds_test_disk.fds", "fds_test_disk.qd"}) {
    const std::string save = temp_path(std::string(name) + ".fdssave");
    // Removing the save first makes the first run start with no save.
    std::filesystem::remove(save);
    const CliResult first = run_disk(rom(name), {"--save-file", save});
    ASSERT_EQ(first.code, 0) << name << first.err;
    EXPECT_TRUE(has(first.out, "fds: no disk save yet at " + save + "; writes will be saved there\n")) << first.out;
    EXPECT_TRUE(has(first.out, "saved 1 changed side to " + save + "\n")) << first.out;
    EXPECT_TRUE(has(first.out, "1 disk save written to " + save + ",")) << first.out;
    EXPECT_TRUE(has(read_text_file(temp_path("save_ring.txt")), "fds.save saved (idle) sides=1"));

    // The BIOS writes the same bytes again: nothing changes, nothing is saved.
    const CliResult second = run_disk(rom(name), {"--save-file", save});
    ASSERT_EQ(second.code, 0) << name << second.err;
    EXPECT_TRUE(has(second.out, "fds: disk save " + save + ": 1 changed side put back\n")) << second.out;
    EXPECT_TRUE(has(second.out, "0 disk saves written to " + save)) << second.out;
    const std::string ring = read_text_file(temp_path("save_ring.txt"));
    EXPECT_TRUE(has(ring, "fds.load save-file sides=1")) << name;
    EXPECT_TRUE(has(ring, "changed=0")) << name;
  }
}

TEST(FdsSave, SavesThatDoNotFitAreRefusedAndLeftAlone) {
  const std::string good = temp_path("good.fdssave");
  ASSERT_EQ(run_disk(kDisk, {"--save-file", good}).code, 0);
  const std::vector<u8> bytes = read_bytes(good);
  ASSERT_GT(bytes.size(), 100u);
  // Recomputes the CRC-32 over all but the last four bytes and stores it low byte first. The
  // edited field then passes the CRC check and reaches the check that names it.
  const auto with_crc = [](std::vector<u8> file) {
    const u32 crc = crc32(file.data(), file.size() - 4);
    for (int k = 0; k < 4; ++k) file[file.size() - 4 + k] = u8(crc >> (8 * k));
    return file;
  };
  struct Case {
    std::string name;
    std::vector<u8> file;
    std::vector<std::string> args;
    std::string why;
  };
  std::vector<u8> flipped = bytes;
  // Without a new CRC, one flipped bit reads as corruption, and so does cutting 9 bytes off the
  // end.
  flipped[70] ^= 0x10;
  std::vector<u8> newer = bytes;
  // The test expects 2 in byte 8 to read as a newer version, and a flipped bit in byte 12 to read
  // as another image.
  newer[8] = 2;
  std::vector<u8> other_image = bytes;
  other_image[12] ^= 1;
  const Case cases[] = {
      {"flipped", flipped, {}, "corrupt or truncated"},
      {"cut", std::vector<u8>(bytes.begin(), bytes.end() - 9), {}, "corrupt or truncated"},
      {"newer", with_crc(newer), {}, "written by a newer version"},
      {"other_image", with_crc(other_image), {}, "made for a different disk image"},
      {"other_profile", bytes, {"--fds-profile", "hardware"}, "made under another --fds-profile or --fds-crc"},
  };
  for (const Case& c : cases) {
    const std::string path = temp_path(c.name + ".fdssave");
    write_file(path, c.file);
    std::vector<std::string> args = {"--save-file", path};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CliResult result = run_disk(kDisk, args);
    // Every refusal exits 2 and must leave the file unchanged on disk.
    EXPECT_EQ(result.code, 2) << c.name;
    EXPECT_EQ(result.err, "disk save " + path + " is " + c.why +
                              "; not applied, left as it is (move it away to start from the image)\n")
        << c.name;
    EXPECT_EQ(read_bytes(path), c.file) << c.name;
  }
}

TEST(FdsSave, AProcessKilledWhileSavingLeavesNoHalfWrittenSave) {
  const std::string save = temp_path("killed.fdssave");
  std::filesystem::remove(save);
  // A 4096-byte limit kills the process with SIGXFSZ while it writes the save, and no file may
  // remain at the save path. The two later runs show the disk starts over from the image and saves
  // normally.
  EXPECT_EQ(run_disk(kDisk, {"--save-file", save}, 4096).signal, SIGXFSZ);
  EXPECT_FALSE(std::filesystem::exists(save));
  const CliResult next = run_disk(kDisk, {"--save-file", save});
  ASSERT_EQ(next.code, 0) << next.err;
  EXPECT_TRUE(has(next.out, "fds: no disk save yet at " + save)) << next.out;
  const CliResult after = run_disk(kDisk, {"--save-file", save});
  EXPECT_TRUE(has(after.out, ": 1 changed side put back\n")) << after.out << after.err;
}

TEST(FdsSave, AnExportedPatchImportsAsTheSameDisk) {
  const std::string patch = temp_path("disk.ips");
  const CliResult exported = run_disk(kDisk, {"--fds-export-ips", patch});
  ASSERT_EQ(exported.code, 0) << exported.err;
  // Applied to the image by itself, the patch holds the 16 bytes the BIOS wrote over file 1's data.
  const std::vector<u8> image = read_bytes(kDisk);
  std::vector<u8> patched;
  ASSERT_TRUE(ips_apply(read_bytes(patch), image, patched));
  ASSERT_EQ(patched.size(), image.size());
  size_t differing = 0;
  for (size_t k = 0; k < image.size(); ++k) differing += patched[k] != image[k];
  EXPECT_EQ(differing, 16u);

  const CliResult imported = run_disk(kDisk, {"--fds-import-ips", patch});
  ASSERT_EQ(imported.code, 0) << imported.err;
  EXPECT_TRUE(has(imported.out, "fds: Mesen save " + patch + ": 1 side from it\n")) << imported.out;
  // The imported disk already holds the bytes the BIOS writes, so the run records no change.
  EXPECT_TRUE(has(read_text_file(temp_path("save_ring.txt")), "changed=0"));

  // A PATCH header with a truncated record and no EOF is refused with exit code 2.
  write_file(temp_path("not.ips"), {'P', 'A', 'T', 'C', 'H', 0, 0});
  const CliResult refused = run_disk(kDisk, {"--fds-import-ips", temp_path("not.ips")});
  EXPECT_EQ(refused.code, 2);
  EXPECT_EQ(refused.err, temp_path("not.ips") + " is not a Mesen disk save for this image\n");
}

std::vector<u8> patch_of(std::initializer_list<std::vector<u8>> parts) {
  // Records are joined between "PATCH" and "EOF", with no truncation length after them.
  std::vector<u8> out = {'P', 'A', 'T', 'C', 'H'};
  for (const std::vector<u8>& part : parts) out.insert(out.end(), part.begin(), part.end());
  out.insert(out.end(), {'E', 'O', 'F'});
  return out;
}

TEST(IpsPatch, RunsOfOneByteBecomeFillRecords) {
  std::vector<u8> original(1000, 0);
  std::vector<u8> changed = original;
  std::fill(changed.begin() + 100, changed.begin() + 400, 0x77);
  // A record is a 3-byte big-endian offset and a 2-byte size. Size 0 marks a fill with a 2-byte
  // count and one byte: here 300 (0x012C) bytes of 0x77 at offset 100.
  EXPECT_EQ(ips_build(original, changed), patch_of({{0, 0, 100, 0, 0, 0x01, 0x2C, 0x77}}));

  // A mixed run ends where 14 equal bytes begin; they fill on their own.
  changed = original;
  for (int k = 0; k < 3; ++k) changed[10 + k] = u8(k + 1);
  std::fill(changed.begin() + 13, changed.begin() + 33, 0x55);
  // Bytes 10 to 12 go in as a plain 3-byte record. The 20 bytes of 0x55 from 13 to 32 become a
  // fill.
  EXPECT_EQ(ips_build(original, changed), patch_of({{0, 0, 10, 0, 3, 1, 2, 3}, {0, 0, 13, 0, 0, 0, 20, 0x55}}));
}

TEST(IpsPatch, NoRecordStartsAtTheOffsetThatReadsAsEof) {
  std::vector<u8> original(0x454F50, 0);
  std::vector<u8> changed = original;
  changed[0x454F46] = 9;
  // The three offset bytes 45 4F 46 would read as the EOF marker. So the record starts one byte
  // earlier, at 0x454F45, and carries the unchanged 0 before the 9.
  EXPECT_EQ(ips_build(original, changed), patch_of({{0x45, 0x4F, 0x45, 0, 2, 0, 9}}));
  std::vector<u8> back;
  ASSERT_TRUE(ips_apply(ips_build(original, changed), original, back));
  EXPECT_EQ(back, changed);
}

TEST(IpsPatch, ApplyingStaysInsideItsBuffer) {
  const std::vector<u8> original(8, 1);
  std::vector<u8> out;
  // A record past the end grows the file; a truncation length then cuts it.
  ASSERT_TRUE(ips_apply(patch_of({{0, 0, 10, 0, 2, 7, 8}}), original, out));
  // Bytes 8 and 9, between the old end and the record, come out as zeros.
  EXPECT_EQ(out, (std::vector<u8>{1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 7, 8}));
  std::vector<u8> truncating = patch_of({{0, 0, 10, 0, 2, 7, 8}});
  // Three bytes after EOF give the length to cut to, here 4.
  truncating.insert(truncating.end(), {0, 0, 4});
  ASSERT_TRUE(ips_apply(truncating, original, out));
  EXPECT_EQ(out, (std::vector<u8>{1, 1, 1, 1}));
  // A fill of no bytes writes nothing, even where there is no file to write into.
  std::vector<u8> nothing;
  ASSERT_TRUE(ips_apply(patch_of({{0, 0, 0, 0, 0, 0, 0, 0x55}}), {}, nothing));
  EXPECT_TRUE(nothing.empty());
  // The record claims 5 bytes but carries only one, so the patch is refused.
  EXPECT_FALSE(ips_apply(std::vector<u8>{'P', 'A', 'T', 'C', 'H', 0, 0, 1, 0, 5, 1}, original, out)) << "cut short";
  EXPECT_FALSE(ips_apply(std::vector<u8>{'P', 'A', 'T', 'C', 'X'}, original, out));
}

}  // namespace
}  // namespace tw
