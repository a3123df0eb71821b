// The runtime menu's behaviour with this program's rows, driven by navigation codes as keys,
// controller buttons and the debug server send them; no window is needed. The disk rows act on a
// small disk loaded into the drive.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "cart/cartridge.h"
#include "fds/disk_actions.h"
#include "fds/disk_save.h"
#include "fds/disk_sides.h"
#include "fds/fds_drive.h"
#include "fds/fds_hle.h"
#include "fds_test_disk.h"
#include "frontend/menu.h"
#include "frontend/menu_items.h"
#include "frontend/settings.h"
#include "frontend/state_slot.h"
#include "frontend/toast.h"
#include "frontend/window_disk.h"
#include "frontend/window_rewind.h"
#include "input/bindings.h"
#include "input/shortcut_keys.h"
#include "present/presentation.h"

namespace tw::test {
namespace {

struct FakeHost {
  u32 now_ms;
  int quits, saves, loads, resets, applied, written, rewinds, inputs, pauses;
  int state_slot;  // of the last save or load
  bool state_result;
};
FakeHost fake;

MenuHost menu_host(bool zapper) {
  return {[] { ++fake.applied; },
          [] { return ++fake.written > 0; },
          [] { ++fake.quits; },
          [] { return fake.now_ms; },
          [](int slot) { return fake.state_slot = slot, ++fake.saves, fake.state_result; },
          [](int slot) { return fake.state_slot = slot, ++fake.loads, fake.state_result; },
          [](int slot) {
            pick_state_slot(slot, 0, fake.now_ms);
            refresh_menu_slots();
          },
          [] { ++fake.resets; },
          zapper,
          [] { return ++fake.rewinds, fake.state_result; },
          [] { return ++fake.inputs, fake.state_result; },
          false,
          [] { ++fake.pauses; }};
}

class RuntimeMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_settings();
    fake = {};
    open_state_slots("runtime-menu-test.nes");
    set_menu_layout(runtime_menu_layout(menu_host(false)));
  }
  void TearDown() override { reset_settings(); }

  static void nav(int code, int times = 1) {
    for (int i = 0; i < times; ++i) menu_navigate(code, false);
  }
  // Opens the menu on a tab and selects a row by its id.
  static void go_to(const std::string& tab, const std::string& id) {
    if (!menu_is_open()) nav(kNavToggle);
    while (menu_state().on_page) nav(kNavBack);
    const auto tabs = menu_tabs();
    const int index = int(std::find(tabs.begin(), tabs.end(), tab) - tabs.begin());
    ASSERT_LT(index, int(tabs.size())) << tab;
    for (int guard = 0; guard < 16 && menu_state().tab != index; ++guard) nav(kNavDown);
    nav(kNavAccept);
    for (int guard = 0; guard < 64 && selected_id() != id; ++guard) nav(kNavDown);
    ASSERT_EQ(selected_id(), id);
  }
  static std::string selected_id() {
    const auto rows = menu_tab_rows(menu_state().tab);
    return menu_state().on_page ? menu_layout().items[size_t(rows[size_t(menu_state().row)])].id : "";
  }
};

TEST_F(RuntimeMenu, TabsRowsAndOpening) {
  EXPECT_EQ(menu_tabs(), (std::vector<std::string>{"Display", "Graphics", "Audio", "System", "Controls"}));
  EXPECT_EQ(menu_layout().title, "NES");
  nav(kNavAccept);  // closed: only the toggle opens
  EXPECT_FALSE(menu_is_open());
  menu_navigate(kNavToggle, true);
  EXPECT_FALSE(menu_is_open());
  nav(kNavToggle);
  EXPECT_TRUE(menu_is_open());
  nav(kNavUp);  // the tab list wraps
  EXPECT_EQ(menu_state().tab, 4);
  nav(kNavBack);  // back from the tab list closes
  EXPECT_FALSE(menu_is_open());
  set_menu_layout(runtime_menu_layout(menu_host(true)));
  EXPECT_EQ(menu_tabs().back(), "Zapper");
}

TEST_F(RuntimeMenu, ValuesStepClampWrapAndSave) {
  go_to("Audio", "audio.volume");
  nav(kNavRight);  // 100 stays 100: nothing saved
  EXPECT_EQ(settings.volume, 100);
  EXPECT_EQ(fake.written, 0);
  nav(kNavLeft);
  EXPECT_EQ(settings.volume, 95);
  EXPECT_STREQ(menu_state().notice, "Saved");
  EXPECT_EQ(fake.written, 1);
  EXPECT_EQ(fake.applied, 1);
  go_to("Display", "display.fullscreen");
  nav(kNavLeft);  // Windowed steps back to Exclusive, then wraps forward to Windowed
  EXPECT_EQ(settings.fullscreen, 2);
  nav(kNavRight);
  EXPECT_EQ(settings.fullscreen, 0);
  go_to("Audio", "audio.enabled");
  nav(kNavAccept);
  EXPECT_EQ(settings.audio_enabled, 0);
  menu_navigate(kNavAccept, true);  // a toggle ignores key repeats
  EXPECT_EQ(settings.audio_enabled, 0);
}

// The view mode, wide world and run-ahead rows take effect at once and are saved with the other settings.
TEST_F(RuntimeMenu, ViewModeWideWorldAndRunAheadRows) {
  go_to("Display", "display.view_mode");
  nav(kNavRight);
  EXPECT_EQ(settings.view_mode, 1);
  EXPECT_EQ(view_mode(), kView16x9);
  nav(kNavLeft, 2);  // Stock steps back to Fit
  EXPECT_EQ(settings.view_mode, 4);
  EXPECT_EQ(view_mode(), kViewFit);
  go_to("Display", "display.wide_compose");
  nav(kNavAccept);
  EXPECT_EQ(settings.wide_compose, 0);
  EXPECT_FALSE(wide_compose());
  go_to("Display", "display.run_ahead");
  nav(kNavRight, 6);
  EXPECT_EQ(settings.run_ahead, 4);
  EXPECT_EQ(window_rewind.ahead.frames, 4);
  EXPECT_EQ(fake.written, 3 + 1 + 4);
  settings.wide_compose = 1;
  set_wide_compose(true);
  set_view_mode(kViewStock);
  set_window_run_ahead(0);
}

TEST_F(RuntimeMenu, WindowScaleCannotBeSelectedInFullscreen) {
  settings.fullscreen = 1;
  nav(kNavToggle);
  nav(kNavAccept);  // Display: the scale row is skipped
  EXPECT_EQ(selected_id(), "display.fullscreen");
  nav(kNavDown);
  EXPECT_EQ(selected_id(), "display.view_mode");
  nav(kNavUp);
  EXPECT_EQ(selected_id(), "display.fullscreen");
  // The Controls rows show their bindings: both players' buttons, then the shortcuts.
  EXPECT_EQ(find_menu_item("cyc.bind.0")->label, "Player 1 A: Z / A");
  EXPECT_EQ(find_menu_item("cyc.bind.16")->label, "Menu: ESCAPE / RB");
  settings.bindings.shortcuts[kShortcutScreenshot] = {0, 0};
  nav(kNavToggle);
  nav(kNavToggle);  // opening again refreshes the labels
  EXPECT_EQ(find_menu_item("cyc.bind.18")->label, "Screenshot: unbound");
}

// Enter on a Controls row waits for the next input, which the window hands over; while it waits the
// menu's navigation does nothing.
TEST_F(RuntimeMenu, ControlsRowsBindTheNextInput) {
  go_to("Controls", "cyc.bind.0");
  nav(kNavAccept);
  EXPECT_TRUE(menu_is_waiting());
  EXPECT_STREQ(menu_state().prompt, "Press a key or controller button for Player 1 A (Escape cancels)");
  nav(kNavDown);
  nav(kNavBack);
  EXPECT_EQ(selected_id(), "cyc.bind.0");
  menu_take_binding_input({false, SDL_SCANCODE_ESCAPE});
  EXPECT_FALSE(menu_is_waiting());
  EXPECT_STREQ(menu_state().notice, "Cancelled");
  EXPECT_EQ(settings.bindings.buttons[0][0].key, SDL_SCANCODE_Z);
  EXPECT_EQ(fake.written, 0);

  nav(kNavAccept);
  menu_take_binding_input({false, SDL_SCANCODE_X});  // player 1 B's key
  EXPECT_EQ(settings.bindings.buttons[0][0].key, SDL_SCANCODE_X);
  EXPECT_EQ(settings.bindings.buttons[0][1].key, 0);
  EXPECT_EQ(fake.written, 1);
  EXPECT_EQ(find_menu_item("cyc.bind.1")->label, "Player 1 B: X") << "the controller input stays";
  EXPECT_STREQ(update_toast(fake.now_ms, nullptr).body, "Player 1 A: X, taken from Player 1 B");

  // A conflict the settings file brought is shown on both rows.
  settings.bindings.shortcuts[kShortcutMenu].key = SDL_SCANCODE_X;
  nav(kNavToggle);
  nav(kNavToggle);
  EXPECT_TRUE(find_menu_item("cyc.bind.0")->warning);
  EXPECT_EQ(find_menu_item("cyc.bind.16")->label, "Menu: X / RB  (also Player 1 A)");

  go_to("Controls", "cyc.bind.defaults");
  nav(kNavAccept);
  EXPECT_EQ(settings.bindings.buttons[0][1], default_bindings().buttons[0][1]);
  EXPECT_FALSE(find_menu_item("cyc.bind.0")->warning);
  EXPECT_EQ(fake.written, 2);
  go_to("Controls", "cyc.bind.0");
  nav(kNavAccept);
  nav(kNavToggle);
  EXPECT_TRUE(menu_is_waiting()) << "the next input is the binding's, the menu's own too";
  toggle_menu();  // as the debug server closes it
  nav(kNavToggle);
  EXPECT_FALSE(menu_is_waiting());
  menu_take_binding_input({false, SDL_SCANCODE_Q});
  EXPECT_EQ(settings.bindings.buttons[0][0].key, SDL_SCANCODE_Z) << "a dropped wait binds nothing";
}

TEST_F(RuntimeMenu, QuitNeedsTwoPressesWithinThreeSeconds) {
  go_to("System", "cyc.quit");
  fake.now_ms = 1000;
  nav(kNavAccept);
  EXPECT_STREQ(menu_state().notice, "Press again to quit");
  fake.now_ms = 4000;
  nav(kNavAccept);  // 3 seconds later: only the notice again
  EXPECT_EQ(fake.quits, 0);
  fake.now_ms = 6999;
  nav(kNavAccept);
  EXPECT_EQ(fake.quits, 1);
}

TEST_F(RuntimeMenu, StateActionsResetAndNotices) {
  fake.state_result = false;
  go_to("System", "system.save_state");
  nav(kNavAccept);
  EXPECT_STREQ(menu_state().notice, "The state was not saved");
  go_to("System", "system.load_state");
  nav(kNavAccept);
  EXPECT_STREQ(menu_state().notice, "No state to load in this slot");
  EXPECT_TRUE(menu_is_open());
  fake.state_result = true;
  nav(kNavAccept);  // a successful load closes the menu
  EXPECT_STREQ(menu_state().notice, "State loaded");
  EXPECT_FALSE(menu_is_open());
  go_to("System", "cyc.reset");
  nav(kNavAccept);
  EXPECT_EQ(fake.resets, 1);
  EXPECT_FALSE(menu_is_open());
  go_to("System", "system.pause");
  nav(kNavAccept);  // the menu closes on a game that stays stopped
  EXPECT_EQ(fake.pauses, 1);
  EXPECT_FALSE(menu_is_open());
  fake.state_result = false;
  go_to("System", "system.rewind");
  nav(kNavAccept);
  EXPECT_STREQ(menu_state().notice, "Nothing to rewind");
  go_to("System", "system.write_input");
  nav(kNavAccept);
  EXPECT_STREQ(menu_state().notice, "The input was not saved");
  fake.state_result = true;
  nav(kNavAccept);
  EXPECT_STREQ(menu_state().notice, "Input saved");
  go_to("System", "system.rewind");
  nav(kNavAccept);  // a rewind closes the menu, so the game shows where it went back to
  EXPECT_EQ(fake.rewinds, 2);
  EXPECT_EQ(fake.inputs, 2);
  EXPECT_FALSE(menu_is_open());
  // Notices run down only while the menu is open: 180 sixtieths are 3 seconds.
  go_to("System", "system.save_state");
  nav(kNavAccept);
  menu_tick(2.9);
  EXPECT_STREQ(menu_state().notice, "State saved");
  toggle_menu();
  menu_tick(5);
  toggle_menu();
  EXPECT_STREQ(menu_state().notice, "State saved");
  menu_tick(0.2);
  EXPECT_STREQ(menu_state().notice, "");
}

// The slot row picks the slot that saving and loading use; the System tab shows the ten slots, the
// current one marked.
TEST_F(RuntimeMenu, TheSlotRowPicksTheSlotTheStateRowsUse) {
  go_to("System", "system.state_slot");
  EXPECT_EQ(menu_layout().tiles_tab, "System");
  ASSERT_EQ(menu_layout().tiles.size(), size_t(kStateSlots));
  EXPECT_TRUE(menu_layout().tiles[0].marked);
  EXPECT_EQ(menu_layout().tiles[9].caption, "Slot 10\nempty");
  const u32 tiles_before = menu_state().tiles_set;
  nav(kNavLeft);  // 1 wraps to 10
  EXPECT_EQ(current_state_slot(), 10);
  nav(kNavRight, 3);
  EXPECT_EQ(current_state_slot(), 3);
  EXPECT_STREQ(menu_state().notice, "Slot 3 picked");
  EXPECT_GT(menu_state().tiles_set, tiles_before);
  EXPECT_TRUE(menu_layout().tiles[2].marked);
  EXPECT_FALSE(menu_layout().tiles[0].marked);
  for (const char* row : {"system.save_state", "system.load_state"}) {
    fake.state_slot = 0;
    go_to("System", row);
    nav(kNavAccept);
    EXPECT_EQ(fake.state_slot, 3) << row;
  }
}

TEST(BindingLabel, KeysControllersAndNothing) {
  EXPECT_EQ(binding_label({7, 10}), "D / LB");
  EXPECT_EQ(binding_label({0, 111}), "RT");
  EXPECT_EQ(binding_label({41, 0}), "ESCAPE");
  EXPECT_EQ(binding_label({0, 1000 + (1 << 0) + (1 << 6)}), "A+START");
  EXPECT_EQ(binding_label({0, 0}), "DISK");
}

}  // namespace
}  // namespace tw::test

namespace tw::test {
namespace {

// A two-sided disk in the drive of a disk program: the Disk Drive rows act on it through the menu.
class DiskMenu : public RuntimeMenu {
 protected:
  void SetUp() override {
    RuntimeMenu::SetUp();
    disk_saves_close();
    fds_hle_set_anchor({});
    load_sides(2);
    MenuHost host = menu_host(false);
    host.disk_system = true;
    set_menu_layout(runtime_menu_layout(host));
  }
  void TearDown() override {
    cart.is_disk = false;
    fds_unload();
    disk_actions_reset();
    for (int s = 0; s < kHleSourceCount; ++s) fds_hle_set_source(HleSource(s), {});
    fds_hle_configure(false);
    RuntimeMenu::TearDown();
  }
  static void load_sides(u8 count) {
    std::vector<std::vector<u8>> parts = {fds_header(count)};
    for (u8 s = 0; s < count; ++s) parts.push_back(one_file_side({s}));
    const std::vector<u8> image = joined(parts);
    ASSERT_TRUE(fds_load_image(image.data(), image.size(), FdsOptions{}, 0));
    fds_reset();  // the motor stops
    cart.is_disk = true;
    disk_actions_reset();
  }
  static int value_of(const std::string& id) {
    int value = -2;
    EXPECT_TRUE(menu_layout().callbacks.get_value(id, value)) << id;
    return value;
  }
  static const MenuItem& item(const std::string& id) { return *find_menu_item(id); }
  static void reopen() {
    if (menu_is_open()) nav(kNavToggle);
    nav(kNavToggle);
  }
};

TEST_F(DiskMenu, DiskRowsAndTheDiskShortcutAreListedForDiskImagesOnly) {
  EXPECT_EQ(menu_layout().title, "FAMICOM DISK SYSTEM");
  EXPECT_EQ(menu_tabs(),
            (std::vector<std::string>{"Display", "Graphics", "Audio", "System", "Disk Drive", "Controls"}));
  EXPECT_EQ(item("cyc.disk.side").options, (std::vector<std::string>{"Empty", "Disk 1 Side A", "Disk 1 Side B"}));
  EXPECT_EQ(item("cyc.hle.0").label, "Auto disk swap");
  EXPECT_EQ(item("cyc.hle.1").options, (std::vector<std::string>{"Game default", "On", "Off"}));
  EXPECT_EQ(item("cyc.bind.16").label, "Disk (show / swap side): D / LB");
  EXPECT_EQ(item("cyc.disk.eject").label, "Eject the disk");
  set_menu_layout(runtime_menu_layout(menu_host(false)));
  EXPECT_EQ(menu_layout().title, "NES");
  for (const char* id : {"cyc.disk.side", "cyc.disk.next", "cyc.disk.eject", "cyc.hle.0"})
    EXPECT_EQ(find_menu_item(id), nullptr) << id;
  EXPECT_EQ(item("cyc.bind.16").label, "Menu: ESCAPE / RB");
}

// Choosing side B swaps towards it; the eject row then drops the swap and leaves the drive empty,
// and a second activation puts back the side that was in.
TEST_F(DiskMenu, TheSideChoiceSwapsAndTheEjectRowCancelsThenReinserts) {
  EXPECT_EQ(value_of("cyc.disk.side"), 0);
  go_to("Disk Drive", "cyc.disk.side");
  nav(kNavRight);
  EXPECT_EQ(fds_current_side(), -1);
  EXPECT_EQ(value_of("cyc.disk.side"), 1);  // the target while the swap runs
  reopen();
  EXPECT_EQ(item("cyc.disk.side").help, "Swapping: the drive is empty for a moment.");
  EXPECT_EQ(item("cyc.disk.eject").label, "Eject the disk");
  go_to("Disk Drive", "cyc.disk.eject");
  nav(kNavAccept);
  EXPECT_FALSE(disk_action_status(0).target_set);
  EXPECT_EQ(fds_current_side(), -1);
  reopen();
  EXPECT_EQ(item("cyc.disk.side").help, "The drive is empty.");
  EXPECT_EQ(item("cyc.disk.eject").label, "Insert DISK 1 SIDE A");
  go_to("Disk Drive", "cyc.disk.eject");
  nav(kNavAccept);
  EXPECT_EQ(fds_current_side(), 0);
  go_to("Disk Drive", "cyc.disk.side");
  nav(kNavLeft);  // "Empty": out it comes
  EXPECT_EQ(fds_current_side(), -1);
}

TEST_F(DiskMenu, SwapToTheNextSideSwapsOnTheFirstActivation) {
  go_to("Disk Drive", "cyc.disk.next");
  nav(kNavAccept);
  const DiskActionStatus s = disk_action_status(0);
  EXPECT_EQ(fds_current_side(), -1);
  EXPECT_EQ(s.target, 1);
}

TEST_F(DiskMenu, OptionRowsStoreTheSettingAndStepAsideForStrongerSources) {
  go_to("Disk Drive", "cyc.hle.1");
  nav(kNavRight);  // "Game default" to "On"
  EXPECT_EQ(settings.fast_load, 1);
  EXPECT_EQ(fds_hle_source(kHleSettings).fast_load, 1);
  EXPECT_TRUE(fds_hle_stats().fast_load);
  EXPECT_GT(fake.written, 0);
  reopen();
  EXPECT_EQ(item("cyc.hle.1").help, "Run disk loads at full speed. Now on (your setting).");
  // No anchor is known for a BIOS this test never installed: automatic swapping cannot run.
  EXPECT_EQ(item("cyc.hle.0").help, "Unavailable: no disk-ID check anchor is known for this BIOS.");
  const auto enabled = menu_layout().callbacks.is_enabled;
  EXPECT_FALSE(enabled("cyc.hle.0"));
  settings.auto_swap = 1;  // one that is on can still be turned off
  EXPECT_TRUE(enabled("cyc.hle.0"));
  fds_hle_set_source(kHleCli, {-1, 0});
  fds_hle_configure(false);
  EXPECT_FALSE(enabled("cyc.hle.1"));
}

// The toast of a single-sided disk with the disk shortcut unbound offers to put the side back.
TEST_F(DiskMenu, TheDiskToastOfASingleSidedDisk) {
  fds_unload();
  load_sides(1);
  settings.bindings.shortcuts[kShortcutDisk] = {};
  EXPECT_FALSE(disk_toast_text().visible);
  press_disk_shortcut();
  const DiskToastText toast = disk_toast_text();
  EXPECT_TRUE(toast.visible);
  EXPECT_EQ(toast.title, "DISK 1 SIDE A");
  EXPECT_EQ(toast.body, "MOTOR OFF\nSAVE: SAVING OFF\nDISK AGAIN: REINSERT DISK 1 SIDE A");
}

}  // namespace
}  // namespace tw::test
