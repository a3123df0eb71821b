/*
 * Ties registered mod plug-ins to the hook sites a build declares, and fires them from the CPU
 * loop. check_hook_sites must follow register_mod_plugins: it makes one SiteRecord per site, marks
 * site addresses in a 64K bitmap, attaches each plug-in, and arms hooks only when all attach. At
 * run time hook_site_hit screens an address through the bitmap and last_fired. fire_hooks then
 * checks the site's code by CRC before calling plug-ins, and a handled call returns from the
 * subroutine directly. Per-frame counts go to the event ring, and run totals accumulate.
 */
#include "mods/hook_sites.h"

#include <array>
#include <bitset>
#include <string_view>
#include <vector>

#include "base/event_ring.h"
#include "base/hashes.h"
#include "cart/mapper.h"
#include "machine/cpu.h"
#include "machine/machine.h"

namespace tw {

bool hooks_armed = false;

namespace {

// Indices into registered, at most kMaxPluginsPerSite of them, plus counts for the current frame
// and for the run.
struct SiteRecord {
  std::array<u8, kMaxPluginsPerSite> plugins;
  u8 plugin_count;
  u32 frame_fired, frame_handled;
  HookTotals totals;
};

std::vector<ModPlugin> registered;
std::span<const HookSite> sites;
std::vector<SiteRecord> records;
std::bitset<0x10000> site_map;
// The site fired while the CPU still sits on it, or -1. It keeps the same site from firing again
// until left_hook_site clears it.
i32 last_fired = -1;
HookTotals totals;

const char* name_or_unknown(const char* name) { return name ? name : "?"; }

// A named site matches by name alone. attach compares the address afterwards, so a name match at
// the wrong address is reported, not skipped.
bool site_matches(const HookSite& site, const ModPlugin& plugin) {
  if (site.name) return plugin.name && std::string_view(site.name) == plugin.name;
  return site.address == plugin.address;
}

// Appends the plug-in to the first site it matches; false after reporting why it cannot be.
bool attach(u8 index, std::FILE* err) {
  const ModPlugin& plugin = registered[index];
  for (size_t s = 0; s < sites.size(); ++s) {
    if (!site_matches(sites[s], plugin)) continue;
    if (sites[s].address != plugin.address) {
      std::fprintf(err, "[cyc hooks] plugin %s registered at $%04X, but game.toml declares that site at $%04X\n",
                   name_or_unknown(plugin.name), plugin.address, sites[s].address);
      return false;
    }
    SiteRecord& record = records[s];
    // A full site refuses the plug-in rather than dropping an earlier one.
    if (record.plugin_count == kMaxPluginsPerSite) {
      std::fprintf(err, "[cyc hooks] more than %d plugins at site %s $%04X\n", kMaxPluginsPerSite,
                   name_or_unknown(sites[s].name), sites[s].address);
      return false;
    }
    record.plugins[record.plugin_count++] = index;
    return true;
  }
  std::fprintf(err,
               "[cyc hooks] plugin %s registered at $%04X: this program declares no such [[mod_function_hook]] "
               "site (game.toml)\n",
               name_or_unknown(plugin.name), plugin.address);
  return false;
}

// The site's code as the CPU would read it, without touching any register; a byte nothing
// drives reads as 0.
bool site_code_matches(const HookSite& site) {
  // A site longer than the buffer never matches, so its plug-ins never fire.
  if (site.byte_count > kMaxSiteBytes) return false;
  u8 code[kMaxSiteBytes];
  for (u8 i = 0; i < site.byte_count; ++i) {
    const int value = cart_peek(u16(site.address + i));
    code[i] = value < 0 ? 0 : u8(value);
  }
  return crc32(code, site.byte_count) == site.crc;
}

// A 6502 RTS without bus cycles: the return address comes straight from the stack page.
void return_from_subroutine() {
  // The u8 casts keep the reads in the stack page. For example, S = 0xFF reads 0x100 and 0x101,
  // and pc becomes the pulled address plus 1.
  const u8 low = hw.ram[0x100 + u8(cpu.s + 1)];
  const u8 high = hw.ram[0x100 + u8(cpu.s + 2)];
  cpu.s = u8(cpu.s + 2);
  cpu.pc = u16((high << 8 | low) + 1);
}

// Runs the site's plug-ins in order; true when one of them moved the program counter.
bool fire_site(SiteRecord& record, u16 address) {
  for (u8 i = 0; i < record.plugin_count; ++i) {
    const ModPlugin& plugin = registered[record.plugins[i]];
    if (!plugin.active || !plugin.callback) continue;
    ++record.totals.fired;
    ++totals.fired;
    ++record.frame_fired;
    if (plugin.callback(address) != 0) {
      ++record.totals.handled;
      ++totals.handled;
      ++record.frame_handled;
      return_from_subroutine();
      return true;
    }
    // A plug-in that returns 0 but moves pc still ends the run, so later plug-ins are not called
    // for a place the CPU has left.
    if (cpu.pc != address) return true;
  }
  return false;
}

}  // namespace

void register_mod_plugins(std::span<const ModPlugin> plugins) { registered.assign(plugins.begin(), plugins.end()); }

std::span<const HookSite> declared_hook_sites() {
  const BuildRecord* program = compiled_program();
  if (!program || !program->hook_sites) return {};
  return {program->hook_sites, program->hook_site_count};
}

bool check_hook_sites(std::span<const HookSite> declared, std::FILE* err) {
  sites = declared;
  records.assign(sites.size(), SiteRecord{});
  site_map.reset();
  for (const HookSite& site : sites) site_map.set(site.address);
  bool passed = true;
  bool any_active = false;
  for (size_t i = 0; i < registered.size(); ++i) {
    // attach runs for every plug-in even after a failure, so all errors are reported; passed sits
    // on the right so && cannot skip the call.
    passed = attach(u8(i), err) && passed;
    any_active = any_active || registered[i].active;
  }
  hooks_armed = passed && !sites.empty() && any_active;
  if (!hooks_armed) last_fired = -1;
  return passed;
}

// Returns false while an interrupt is pending, or at the site that just fired.
bool hook_site_hit(u16 address) { return site_map.test(address) && i32(address) != last_fired && !interrupt_pending(); }

void fire_hooks(u16 address) {
  for (size_t s = 0; s < sites.size(); ++s) {
    // Several entries may share an address. Each one with plug-ins is tried in turn until one of
    // them moves the CPU.
    if (sites[s].address != address || records[s].plugin_count == 0) continue;
    if (!site_code_matches(sites[s])) {
      ++records[s].totals.mismatched;
      ++totals.mismatched;
      continue;
    }
    if (fire_site(records[s], address)) break;
  }
  // last_fired is set only while the CPU is still at the site, so a handled call or a moved pc
  // lets the site fire again on its next arrival.
  if (cpu.pc == address) last_fired = address;
}

void left_hook_site() { last_fired = -1; }

void end_frame_hooks() {
  for (size_t s = 0; s < records.size(); ++s) {
    SiteRecord& record = records[s];
    if (record.frame_fired == 0) continue;
    // handled is capped at 0xFFFF because it shares a word with the site index. For example, 70000
    // handled calls at site 3 give 0xFFFF0003.
    const u32 handled = record.frame_handled > 0xFFFF ? 0xFFFF : record.frame_handled;
    ring_event_with_detail(kRingModHook, sites[s].address, handled << 16 | u32(s), record.frame_fired);
    record.frame_fired = record.frame_handled = 0;
  }
}

HookTotals hook_stats() { return totals; }

HookCallTotals hook_call_stats() { return {}; }

u32 hook_site_count() { return u32(sites.size()); }

}  // namespace tw
