// The runtime menu's behaviour with this program's rows, driven by navigation codes as keys,
// controller buttons and the debug server send them; no window is needed.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "frontend/bindings.h"
#include "frontend/menu.h"
#include "frontend/menu_items.h"
#include "frontend/settings.h"

namespace tw::test {
namespace {

struct FakeHost {
  u32 now_ms;
  int quits, saves, loads, resets, applied, written, rewinds, inputs;
  bool state_result;
};
FakeHost fake;

MenuHost menu_host(bool zapper) {
  return {[] { ++fake.applied; },
          [] { return ++fake.written > 0; },
          [] { ++fake.quits; },
          [] { return fake.now_ms; },
          [] { return ++fake.saves, fake.state_result; },
          [] { return ++fake.loads, fake.state_result; },
          [] { ++fake.resets; },
          zapper,
          [] { return ++fake.rewinds, fake.state_result; },
          [] { return ++fake.inputs, fake.state_result; }};
}

class RuntimeMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_settings();
    fake = {};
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
    for (int guard = 0; guard < 32 && selected_id() != id; ++guard) nav(kNavDown);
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

TEST_F(RuntimeMenu, WindowScaleCannotBeSelectedInFullscreen) {
  settings.fullscreen = 1;
  nav(kNavToggle);
  nav(kNavAccept);  // Display: the scale row is skipped
  EXPECT_EQ(selected_id(), "display.fullscreen");
  nav(kNavDown);
  EXPECT_EQ(selected_id(), "display.fullscreen");
  // The shortcut rows show their bindings and are never enabled.
  EXPECT_EQ(find_menu_item("cyc.shortcut.1")->label, "Menu: ESCAPE / RB");
  settings.bindings.shortcuts[kShortcutScreenshot] = {0, 0};
  nav(kNavToggle);
  nav(kNavToggle);  // opening again refreshes the labels
  EXPECT_EQ(find_menu_item("cyc.shortcut.3")->label, "Screenshot: unbound");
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
  EXPECT_STREQ(menu_state().notice, "No state to load for this game");
  EXPECT_TRUE(menu_is_open());
  fake.state_result = true;
  nav(kNavAccept);  // a successful load closes the menu
  EXPECT_STREQ(menu_state().notice, "State loaded");
  EXPECT_FALSE(menu_is_open());
  go_to("System", "cyc.reset");
  nav(kNavAccept);
  EXPECT_EQ(fake.resets, 1);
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

TEST(BindingLabel, KeysControllersAndNothing) {
  EXPECT_EQ(binding_label({7, 10}), "D / LB");
  EXPECT_EQ(binding_label({0, 111}), "RT");
  EXPECT_EQ(binding_label({41, 0}), "ESCAPE");
  EXPECT_EQ(binding_label({0, 1000 + (1 << 0) + (1 << 6)}), "A+START");
  EXPECT_EQ(binding_label({0, 0}), "DISK");
}

}  // namespace
}  // namespace tw::test
