// Mod hooks and mod state over tables of our own: this program declares no site and registers no
// plug-in, so the machinery is proved here with a program whose subroutine a test plug-in hooks.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/event_ring.h"
#include "base/hashes.h"
#include "cart/cart_image.h"
#include "machine/machine.h"
#include "mods/hook_sites.h"
#include "mods/mod_state.h"
#include "persist/cyc_state.h"
#include "run/frame_loop.h"
#include "tests/test_support.h"

namespace tw::test {
namespace {

// The address every test site and plug-in names; per the comment below, the calling code's
// subroutine sits here.
constexpr u16 kSite = 0xC010;
// Calls the subroutine at $C010 (INC $10, RTS) for ever, counting the calls in $11.
const std::vector<u8> kCallingCode = {0xA2, 0xFF, 0x9A, 0x20, 0x10, 0xC0, 0xE6, 0x11, 0x4C, 0x03,
                                      0xC0, 0xEA, 0xEA, 0xEA, 0xEA, 0xEA, 0xE6, 0x10, 0x60};
// The bytes a declared site expects at its address. site_at stores their crc32, so a site whose
// checksum or byte count disagrees with the cartridge is counted as mismatched and skipped.
const u8 kSiteCode[] = {0xE6, 0x10, 0x60};

// Each address the callback was called with, in order. Tests compare its size with the program's
// own counters.
std::vector<u16> calls;
// What record_call returns. With 1, the hook counts as handled and the subroutine body is skipped.
// With 0, the body runs after the callback.
int answer = 0;
int record_call(u16 address) {
  calls.push_back(address);
  return answer;
}

// The byte count defaults to 3, the length of kSiteCode. The skip test passes 17 to make the
// checked span disagree with the checksum.
HookSite site_at(u16 address, const char* name = nullptr, u8 bytes = 3) {
  return {name, address, bytes, crc32(kSiteCode, sizeof kSiteCode)};
}

// The 1 makes the plug-in active. The inactive case shows that 0 arms nothing.
ModPlugin plugin_at(u16 address, const char* name = nullptr) { return {name, address, 1, record_call}; }

// Registers the plug-ins, checks the sites against them, and returns whatever check_hook_sites
// printed to its stream. passed receives the check's result.
std::string check(const std::vector<HookSite>& sites, const std::vector<ModPlugin>& plugins, bool& passed) {
  register_mod_plugins(plugins);
  // The sites are copied into storage that outlives this call, so the hooks armed from them still
  // have their sites when run_frame fires them later.
  static std::vector<HookSite> kept;
  kept = sites;
  return capture_text([&](std::FILE* err) { passed = check_hook_sites(kept, err); });
}

class ModHooks : public ::testing::Test {
 protected:
  // An empty check leaves hooks unarmed, as the first case shows. Clearing the providers as well
  // keeps one test's hooks and providers out of the next.
  void TearDown() override {
    bool passed = false;
    check({}, {}, passed);
    register_mod_state_providers({});
  }
  // Builds an iNES image of kCallingCode, powers on and prepares frames. It then drops callbacks
  // left from earlier tests and notes the counters' starting values.
  void start_program() {
    const std::vector<u8> image = make_ines_image(0, 1, 1, kCallingCode);
    ASSERT_TRUE(load_cartridge(image.data(), image.size()));
    power_on(0);
    prepare_frames();
    calls.clear();
    // The program leaves RAM as power-on filled it: its counters start there.
    calls_before = hw.ram[0x10];
    returns_before = hw.ram[0x11];
  }
  // How often the subroutine's body ran, and how often a call came back to the caller.
  u8 body_runs() const { return u8(hw.ram[0x10] - calls_before); }
  // Both counts are u8 differences, so they wrap. A counter that starts at 0xF0 and reaches 0x05
  // reads as 0x15 runs.
  u8 returns() const { return u8(hw.ram[0x11] - returns_before); }
  // The frame may end between a call and the caller's count of it.
  void expect_returns_counted() const {
    const u8 counted = returns();
    // calls.size() is cut to u8 to match the wrapping counter. The counted value may also be one
    // short, when the frame stopped after the last callback.
    EXPECT_TRUE(counted == u8(calls.size()) || counted == u8(calls.size() - 1)) << int(counted);
  }
  u8 calls_before = 0, returns_before = 0;
  // Sets the callback's answer, then registers one plug-in at the site's own address. It expects a
  // silent, passing check that leaves the hooks armed.
  void arm(const HookSite& site, int callback_answer) {
    answer = callback_answer;
    bool passed = false;
    EXPECT_EQ(check({site}, {plugin_at(site.address)}, passed), "");
    EXPECT_TRUE(passed);
    EXPECT_TRUE(hooks_armed);
  }
};

TEST_F(ModHooks, RegistrationIsCheckedAgainstTheDeclaredSites) {
  const std::string kMoved =
      "[cyc hooks] plugin speed registered at $C011, but game.toml declares that site at $C010\n";
  const std::string kNoSite =
      "[cyc hooks] plugin ? registered at $9000: this program declares no such [[mod_function_hook]] site (game.toml)\n";
  // Nine active plug-ins at one site, one more than the limit of 8 that the message names.
  const std::vector<ModPlugin> nine(9, plugin_at(kSite, "speed"));
  struct Case {
    const char* what;
    std::vector<HookSite> sites;
    std::vector<ModPlugin> plugins;
    std::string messages;
    bool passes, armed;
  } cases[] = {
      {"nothing declared or registered", {}, {}, "", true, false},
      {"matched by address", {site_at(kSite)}, {plugin_at(kSite)}, "", true, true},
      {"matched by name", {site_at(kSite, "speed")}, {plugin_at(kSite, "speed")}, "", true, true},
      {"an inactive plug-in arms nothing", {site_at(kSite)}, {{nullptr, kSite, 0, record_call}}, "", true, false},
      {"a named site at another address",
       {site_at(kSite, "speed")},
       {plugin_at(0xC011, "speed")},
       kMoved,
       false,
       false},
      {"no such site, every failure reported",
       {site_at(kSite, "speed")},
       {plugin_at(0x9000), plugin_at(0xC011, "speed")},
       kNoSite + kMoved,
       false,
       false},
      {"a ninth plug-in at one site",
       {site_at(kSite, "speed")},
       nine,
       "[cyc hooks] more than 8 plugins at site speed $C010\n",
       false,
       false},
  };
  // Each check replaces the whole registration. Failures print one line per plug-in in
  // registration order, which is why one case expects kNoSite followed by kMoved.
  for (const Case& c : cases) {
    bool passed = false;
    EXPECT_EQ(check(c.sites, c.plugins, passed), c.messages) << c.what;
    EXPECT_EQ(passed, c.passes) << c.what;
    EXPECT_EQ(hooks_armed, c.armed) << c.what;
  }
}

// With answer 1 the plug-in takes every call. The body never increments $10, yet the caller still
// counts returns, and fired and handled both equal the callback count.
TEST_F(ModHooks, AHandlingPluginReplacesTheSubroutine) {
  start_program();
  arm(site_at(kSite), 1);
  const u64 before = ring_total(kRingModHook);
  run_frame();
  ASSERT_FALSE(calls.empty());
  for (u16 address : calls) EXPECT_EQ(address, kSite);
  EXPECT_EQ(body_runs(), 0) << "the subroutine never ran";
  expect_returns_counted();
  const HookTotals totals = hook_stats();
  EXPECT_EQ(totals.fired, calls.size());
  EXPECT_EQ(totals.handled, calls.size());
  EXPECT_EQ(ring_total(kRingModHook), before + 1) << "one event per site and frame";
}

// With answer 0 the body runs once after each callback, so body runs equal callbacks and handled
// does not move.
TEST_F(ModHooks, AnObservingPluginFiresOncePerCall) {
  start_program();
  arm(site_at(kSite), 0);
  const u64 handled_before = hook_stats().handled;
  run_frame();
  EXPECT_EQ(body_runs(), u8(calls.size())) << "fired once per entry, not again while the CPU stays at the site";
  expect_returns_counted();
  EXPECT_EQ(hook_stats().handled, handled_before);
}

TEST_F(ModHooks, ASiteWhoseCodeDiffersIsSkipped) {
  // Two ways to mismatch: a wrong checksum over the right length, and the right checksum over 17
  // bytes instead of 3.
  for (const HookSite& site : {HookSite{nullptr, kSite, 3, 0x12345678}, site_at(kSite, nullptr, 17)}) {
    start_program();
    arm(site, 1);
    const u64 mismatched = hook_stats().mismatched;
    run_frame();
    EXPECT_TRUE(calls.empty());
    EXPECT_GT(hook_stats().mismatched, mismatched);
    EXPECT_NE(body_runs(), 0) << "the program's own subroutine ran";
  }
}

// Mod state rides in save states, found by name.
std::vector<u8> saved_bytes = {1, 2, 3};
std::vector<u8> loaded_bytes;
size_t big_size = 0;
// Copies only when the buffer is large enough, but returns the full size either way.
size_t save_small(u8* buffer, size_t capacity) {
  if (saved_bytes.size() <= capacity) std::copy(saved_bytes.begin(), saved_bytes.end(), buffer);
  return saved_bytes.size();
}
// Writes nothing and reports big_size, so only the size limit is exercised.
size_t save_big(u8*, size_t) { return big_size; }
bool take(const u8* data, size_t length) {
  loaded_bytes.assign(data, data + length);
  return true;
}
bool refuse(const u8*, size_t) { return false; }

TEST_F(ModHooks, ModStateTravelsWithSaveStates) {
  start_program();
  run_frame();
  // The same saved state is loaded four times under different providers. A refusing third callback
  // rejects the whole load, while a refusing fourth only warns.
  const ModStateProvider keeper{"keeper", save_small, nullptr, take};
  register_mod_state_providers(std::vector{keeper});
  std::vector<u8> state;
  char error[160] = "";
  ASSERT_TRUE(save_state_to_memory(state, error)) << error;
  loaded_bytes.clear();
  EXPECT_TRUE(load_state_from_memory(state.data(), state.size(), error)) << error;
  EXPECT_EQ(loaded_bytes, saved_bytes);

  register_mod_state_providers(std::vector{ModStateProvider{"keeper", nullptr, refuse, take}});
  EXPECT_FALSE(load_state_from_memory(state.data(), state.size(), error));
  EXPECT_STREQ(error, "mod state 'keeper' is incompatible; nothing loaded");

  // A loader that refuses is told, and the rest of the state still loads.
  register_mod_state_providers(std::vector{ModStateProvider{"keeper", nullptr, nullptr, refuse}});
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(load_state_from_memory(state.data(), state.size(), error)) << error;
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[cyc state] mod 'keeper' did not take its state\n");

  // A mod the state does not name gets nothing.
  register_mod_state_providers(std::vector{ModStateProvider{"other", nullptr, nullptr, take}});
  // Seeded non-empty, so the empty result below shows take ran with zero bytes rather than not at
  // all.
  loaded_bytes = {9};
  EXPECT_TRUE(load_state_from_memory(state.data(), state.size(), error)) << error;
  EXPECT_TRUE(loaded_bytes.empty());
}

TEST_F(ModHooks, ModStateOverOneMebibyteFailsTheWholeSave) {
  start_program();
  register_mod_state_providers(std::vector{ModStateProvider{"big", save_big, nullptr, nullptr}});
  std::vector<u8> state;
  char error[160] = "";
  // Exactly kModStateLimit bytes saves, and one byte more fails the save.
  big_size = kModStateLimit;
  EXPECT_TRUE(save_state_to_memory(state, error)) << error;
  big_size = kModStateLimit + 1;
  EXPECT_FALSE(save_state_to_memory(state, error));
  EXPECT_STREQ(error, "mod state 'big' does not fit; nothing saved");
}

}  // namespace
}  // namespace tw::test
