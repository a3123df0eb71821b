#pragma once
// Mod hooks: plug-ins register callbacks at subroutines of the program, the build declares which
// subroutines may be hooked, and the frame loop fires the callbacks when the CPU reaches a site.
// This program registers no plug-in, so the tables stay empty and nothing is ever armed; the
// machinery is the same for a build that has them.
#include <cstdio>
#include <span>

#include "base/types.h"
#include "native/build_record.h"

namespace tw {

// Returns non-zero when it handled the call: the CPU then returns from the subroutine at once.
using HookCallback = int (*)(u16 site_address);

struct ModPlugin {
  const char* name;  // null: matched by address
  u16 address;
  u32 active;
  HookCallback callback;
};

constexpr int kMaxPluginsPerSite = 8;
constexpr u8 kMaxSiteBytes = 16;

struct HookTotals {
  u64 fired, handled, mismatched;
};

struct HookCallTotals {
  u64 scopes, calls, call_cycles, call_failures;  // isolated calls; no plug-in here makes any
};

// The plug-ins to check at the next check_hook_sites, in registration order.
void register_mod_plugins(std::span<const ModPlugin> plugins);
// The sites the running program declares (its build record's table).
std::span<const HookSite> declared_hook_sites();

// Matches the registered plug-ins to the sites; every failure is reported on `err` before the
// result is given. Arms the hooks when all passed, a site exists and a plug-in is active.
bool check_hook_sites(std::span<const HookSite> sites, std::FILE* err);

extern bool hooks_armed;
// Whether hooks fire at this instruction: a site that was not fired last, with no reset or
// interrupt about to be taken.
bool hook_site_hit(u16 address);
void fire_hooks(u16 address);
// After a step: the CPU has left any site that fired.
void left_hook_site();
// Reports the frame's firing per site to the event ring and clears it.
void end_frame_hooks();

HookTotals hook_stats();
HookCallTotals hook_call_stats();
u32 hook_site_count();

}  // namespace tw
