// The window's save-state slots without a window: their file names, a state kept from before there
// were slots, empty slots, saving over a slot, and the small record each slot keeps beside its state.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "cart/cart_image.h"
#include "frontend/state_slot.h"
#include "frontend/toast.h"
#include "machine/machine.h"
#include "persist/battery_save.h"
#include "persist/cyc_state.h"
#include "persist/slot_record.h"
#include "run/frame_loop.h"
#include "run/output_paths.h"
#include "tests/test_support.h"

namespace tw::test {
namespace {

// Counts in RAM $10 forever.
const std::vector<u8> kCounter = {0xE6, 0x10, 0x4C, 0x00, 0xC0};
// A game of its own for each test, so that tests run side by side never share a slot file.
std::string game() {
  // The slot file names come from this game name without ".nes", which is how
  // SlotOneKeepsTheSingleSlotName... builds the stem it expects.
  return std::string("slot-test-") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".nes";
}

// Each test starts from a fresh counter cartridge that has run one frame, with the slots opened
// for its own game, no slot files on disk and no toast showing.
class StateSlots : public ::testing::Test {
 protected:
  void SetUp() override {
    unregister_state_host();
    const std::vector<u8> image = make_ines_image(0, 1, 1, kCounter);
    ASSERT_TRUE(load_cartridge(image.data(), image.size()));
    power_on(0);
    prepare_frames();
    run_frame();
    // slot_paths takes no game name, so the slots must be opened before remove_slot_files can name
    // their files.
    open_state_slots(game());
    // Removing after opening also clears files left by an earlier run of the same test that
    // stopped early, so a slot thought empty is empty.
    remove_slot_files();
    clear_toast();
  }
  void TearDown() override { remove_slot_files(); }

  static void remove_slot_files() {
    // Both files of every slot 1..kStateSlots are removed; std::filesystem::remove returns false
    // for a file that is not there, so slots never saved pass.
    for (int slot = 1; slot <= kStateSlots; ++slot) {
      std::string state, record;
      ASSERT_TRUE(slot_paths(slot, state, record));
      std::filesystem::remove(state);
      std::filesystem::remove(record);
    }
  }
  // Each check reads the toast showing now through update_toast with a zero and a null argument.
  static Toast toast() { return update_toast(0, nullptr); }
};

// Slot 1 keeps the plain ".cycstate" and ".cycslot" names, while slots from 2 on put their number
// before the extension, e.g. slot 10 gives "<stem>.10.cycstate".
TEST_F(StateSlots, SlotOneKeepsTheSingleSlotNameAndTheOthersAreNumbered) {
  std::string folder_path;
  ASSERT_TRUE(default_save_path(game(), "x", folder_path));
  // The folder is taken from the program's own default save path, so the expected names follow
  // wherever saves are kept.
  const std::string folder = std::filesystem::path(folder_path).parent_path().string() + "/";
  struct Case {
    int slot;
    const char* state;
    const char* record;
  };
  const std::string stem = folder + "slot-test-SlotOneKeepsTheSingleSlotNameAndTheOthersAreNumbered";
  for (const Case& c : {Case{1, ".cycstate", ".cycslot"}, Case{2, ".2.cycstate", ".2.cycslot"},
                        Case{10, ".10.cycstate", ".10.cycslot"}}) {
    std::string state, record;
    ASSERT_TRUE(slot_paths(c.slot, state, record)) << c.slot;
    EXPECT_EQ(state, stem + c.state);
    EXPECT_EQ(record, stem + c.record);
  }
  std::string state, record;
  // Slot 0 and kStateSlots + 1 get no paths; since slot 10 gets paths, kStateSlots is at least 10.
  EXPECT_FALSE(slot_paths(0, state, record));
  EXPECT_FALSE(slot_paths(kStateSlots + 1, state, record));
}

// A state saved by save_state_file under the game's default "cycstate" name has slot 1's state
// name but no record beside it, so the slot reads as saved yet undescribed.
TEST_F(StateSlots, AStateFromBeforeSlotsLoadsAsSlotOne) {
  std::string old_file;
  ASSERT_TRUE(default_save_path(game(), "cycstate", old_file));
  char error[160] = "";
  ASSERT_TRUE(save_state_file(old_file.c_str(), error)) << error;
  const u8 counted = hw.ram[0x10];
  // The counter must move after the save, so that a matching value after the load proves the state
  // came back.
  run_frame();
  ASSERT_NE(hw.ram[0x10], counted);
  const SlotSummary summary = read_slot_summary(1);
  EXPECT_TRUE(summary.saved);
  EXPECT_FALSE(summary.described);
  EXPECT_EQ(slot_contents(summary), "A state without a picture");
  // The second argument is the frame number the log line reports, as f=7 shows in the empty-slot
  // test.
  EXPECT_TRUE(load_state_slot(1, 2, 0));
  EXPECT_EQ(hw.ram[0x10], counted);
  EXPECT_STREQ(toast().body, "Slot 1");
}

TEST_F(StateSlots, AnEmptySlotIsRefusedAndSaysSo) {
  const u8 counted = hw.ram[0x10];
  // Stdout is captured so the exact log line, with its frame and reason, can be compared.
  testing::internal::CaptureStdout();
  EXPECT_FALSE(load_state_slot(4, 7, 0));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "[cyc state] f=7 STATE NOT LOADED: Slot 4 is empty\n");
  EXPECT_STREQ(toast().title, "STATE NOT LOADED");
  EXPECT_STREQ(toast().body, "Slot 4 is empty");
  // A refused load leaves the running machine as it was.
  EXPECT_EQ(hw.ram[0x10], counted);
  EXPECT_EQ(slot_contents(read_slot_summary(4)), "Empty");
}

TEST_F(StateSlots, SavingKeepsTheFrameTimeAndPictureAndSavingOverSaysSo) {
  // The save's time must fall between this and a later reading; both bounds are inclusive, so a
  // second that ticks over between them still passes.
  const i64 before = i64(std::time(nullptr));
  ASSERT_TRUE(save_state_slot(3, 77, 0));
  EXPECT_STREQ(toast().title, "STATE SAVED");
  EXPECT_STREQ(toast().body, "Slot 3");
  const SlotSummary summary = read_slot_summary(3);
  ASSERT_TRUE(summary.described);
  EXPECT_EQ(summary.record.frame, 77);
  EXPECT_GE(summary.record.made_at, before);
  EXPECT_LE(summary.record.made_at, i64(std::time(nullptr)));
  // The record keeps the picture at kSlotPictureWidth by kSlotPictureHeight pixels, one u32 each.
  EXPECT_EQ(summary.record.picture.size(), size_t(kSlotPictureWidth) * kSlotPictureHeight);
  // rfind with position 0 tests that the description starts with "Frame 77, "; the rest of the
  // text is not checked.
  EXPECT_EQ(slot_contents(summary).rfind("Frame 77, ", 0), 0u) << slot_contents(summary);
  // Saving again over slot 3 names the replaced state's frame, 77, in the toast, and the record
  // then holds frame 90.
  ASSERT_TRUE(save_state_slot(3, 90, 0));
  EXPECT_STREQ(toast().body, "Slot 3, over the state of frame 77");
  EXPECT_EQ(read_slot_summary(3).record.frame, 90);
  EXPECT_FALSE(read_slot_summary(2).saved);  // the other slots are untouched
}

// Neither file of a slot may replace a file the run keeps: the save is refused whole, and the kept
// file stays as it was.
TEST_F(StateSlots, ASlotNamingAKeptFileIsNotSaved) {
  // The loop runs once with the state file guarded and once with the record file; in both rounds
  // the save is refused, the toast names the path, and the kept bytes 01 02 03 stay unchanged.
  std::string state, record;
  ASSERT_TRUE(slot_paths(2, state, record));
  for (const std::string& kept : {state, record}) {
    write_file(kept, {1, 2, 3});
    guard_file("the save", kept);
    EXPECT_FALSE(save_state_slot(2, 8, 0)) << kept;
    EXPECT_STREQ(toast().title, "STATE NOT SAVED");
    EXPECT_EQ(std::string(toast().body), "Slot 2: " + kept + " is the same file as the save");
    EXPECT_EQ(read_text_file(kept), std::string("\x01\x02\x03"));
    // The guard and the file are cleared before the next round, so that round sees only its own
    // kept file.
    clear_guarded_files();
    std::filesystem::remove(kept);
  }
}

// A slot in range becomes current and its toast tells what it holds; slot 11 changes nothing, so
// slot 6 stays current and its toast stays; reopening the slots makes slot 1 current again.
TEST_F(StateSlots, PickingMakesTheSlotCurrentAndTellsWhatItHolds) {
  ASSERT_TRUE(save_state_slot(5, 12, 0));
  struct Case {
    int slot;
    int current;
    const char* title;
    const char* body_start;
  };
  for (const Case& c : {Case{5, 5, "SLOT 5", "Frame 12, "}, Case{6, 6, "SLOT 6", "Empty"},
                        Case{11, 6, "SLOT 6", "Empty"}}) {  // no slot 11: nothing changes
    pick_state_slot(c.slot, 0, 0);
    EXPECT_EQ(current_state_slot(), c.current) << c.slot;
    EXPECT_STREQ(toast().title, c.title) << c.slot;
    EXPECT_EQ(std::string(toast().body).rfind(c.body_start, 0), 0u) << toast().body;
  }
  open_state_slots(game());
  EXPECT_EQ(current_state_slot(), 1);
}

// A written record reads back whole, including a negative frame; a changed first byte, byte 20 set
// to 32, a file one byte short, or a missing file are all refused, and so is writing a picture one
// pixel short.
TEST(SlotRecord, RoundTripAndRefusals) {
  const std::string path = temp_path("record.cycslot");
  SlotRecord written{-5, 1700000000, std::vector<u32>(size_t(kSlotPictureWidth) * kSlotPictureHeight)};
  // Pixels get values that differ from their neighbours, with the product wrapping in 32 bits, so
  // a shifted or swapped pixel would fail the comparison.
  for (size_t i = 0; i < written.picture.size(); ++i) written.picture[i] = u32(i * 2654435761u);
  ASSERT_TRUE(write_slot_record(path.c_str(), written));
  SlotRecord read{};
  ASSERT_TRUE(read_slot_record(path.c_str(), read));
  EXPECT_EQ(read.frame, -5);
  EXPECT_EQ(read.made_at, 1700000000);
  EXPECT_EQ(read.picture, written.picture);

  // The raw bytes of the good file are read back so that each damaged copy differs from it in one
  // way only.
  std::vector<u8> bytes(std::filesystem::file_size(path));
  std::FILE* file = std::fopen(path.c_str(), "rb");
  ASSERT_TRUE(file && std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size());
  std::fclose(file);
  struct Case {
    const char* name;
    std::vector<u8> bytes;
  };
  std::vector<u8> other_magic = bytes, other_size = bytes, short_file(bytes.begin(), bytes.end() - 1);
  other_magic[0] = 'X';
  other_size[20] = 32;  // a picture 32 wide
  for (const Case& c : {Case{"another kind of file", other_magic}, Case{"another picture size", other_size},
                        Case{"cut short", short_file}}) {
    write_file(path, c.bytes);
    EXPECT_FALSE(read_slot_record(path.c_str(), read)) << c.name;
  }
  EXPECT_FALSE(read_slot_record(temp_path("no-such.cycslot").c_str(), read));
  written.picture.pop_back();
  EXPECT_FALSE(write_slot_record(path.c_str(), written));
}

// Each small pixel is the mean of its 4 x 4 block of the console's picture, which may stand inside a
// wider one.
TEST(SlotRecord, PictureIsTheQuarterOfTheConsolePicture) {
  struct Case {
    const char* name;
    int width, x0;
    u32 even, odd;  // pixels of even and odd columns inside the console's picture
    u32 expected;
  };
  for (const Case& c : {Case{"one colour", 256, 0, 0xFF2050A0u, 0xFF2050A0u, 0xFF2050A0u},
                        Case{"thin lines blend", 256, 0, 0xFF000000u, 0xFFFFFFFFu, 0xFF7F7F7Fu},
                        Case{"inside a wide picture", 426, 85, 0xFF102030u, 0xFF304050u, 0xFF203040u}}) {
    std::vector<u32> pixels(size_t(c.width) * 240, 0xFFFF0000u);  // red outside the console's picture
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < 256; ++x) pixels[size_t(y) * c.width + c.x0 + x] = x % 2 ? c.odd : c.even;
    // The row width and x0 tell slot_picture where the console's picture lies inside the wider
    // one, here 426 wide from x 85.
    const std::vector<u32> small = slot_picture(pixels.data(), c.width, c.x0);
    ASSERT_EQ(small.size(), size_t(kSlotPictureWidth) * kSlotPictureHeight);
    EXPECT_EQ(small.front(), c.expected) << c.name;
    EXPECT_EQ(small.back(), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace tw::test
