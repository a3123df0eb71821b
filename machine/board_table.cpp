/*
 * Builds the static table of supported mapper numbers and resolves a number to its row. Each
 * BoardFamily bundles the hook functions that a set of boards shares, such as power-on, register
 * writes and reads, per-CPU-cycle work, PPU bus watching, nametable access, hashing, state listing
 * and audio. Each row names one board and points at a family, then adds flags and, for some
 * boards, internal RAM, a save region or a PPU PRG rule. kRowOf turns a mapper number into a row
 * index at compile time. board_row falls back to an empty row for any number that is not listed.
 * find_current copies the row and hooks for cart.board into board_detail::current, so cart.board
 * must already hold the mapper number when it is called.
 */
#include "cart/board_table.h"

#include <array>

#include "cart/boards/action53.h"
#include "cart/boards/active_enterprises.h"
#include "cart/boards/bandai.h"
#include "cart/boards/bandai_discrete.h"
#include "cart/boards/bandai_oeka_kids.h"
#include "cart/boards/camerica.h"
#include "cart/boards/cnrom_protect.h"
#include "cart/boards/discrete.h"
#include "cart/boards/discrete_unlicensed.h"
#include "cart/boards/flash_chip.h"
#include "cart/boards/gtrom.h"
#include "cart/boards/irem.h"
#include "cart/boards/irem_g101.h"
#include "cart/boards/jaleco.h"
#include "cart/boards/jaleco_ss88006.h"
#include "cart/boards/mmc1.h"
#include "cart/boards/mmc2_mmc4.h"
#include "cart/boards/mmc3.h"
#include "cart/boards/mmc5.h"
#include "cart/boards/mmc5_audio.h"
#include "cart/boards/namco108.h"
#include "cart/boards/namco163.h"
#include "cart/boards/namco163_audio.h"
#include "cart/boards/nsf_cartridge.h"
#include "cart/boards/ntdec2722.h"
#include "cart/boards/single_chip.h"
#include "cart/boards/sunsoft3.h"
#include "cart/boards/sunsoft4.h"
#include "cart/boards/sunsoft5b_audio.h"
#include "cart/boards/sunsoft_fme7.h"
#include "cart/boards/sunsoft_latch.h"
#include "cart/boards/taito_tc0190.h"
#include "cart/boards/taito_x1.h"
#include "cart/boards/tengen_rambo1.h"
#include "cart/boards/unrom512.h"
#include "cart/boards/vrc1.h"
#include "cart/boards/vrc2_vrc4.h"
#include "cart/boards/vrc3.h"
#include "cart/boards/vrc6.h"
#include "cart/boards/vrc6_audio.h"
#include "cart/boards/vrc7.h"
#include "cart/boards/vrc7_audio.h"
#include "cart/mapper.h"
#include "fds/ram_adapter.h"

namespace tw {

namespace {

// Hooks of each family. A board's wiring differences inside a family stay in the family's file.

template <void (*Write)(u16, u8)>
bool prg_space_write(u16 address, u8 value) {
  // Only writes to $8000-$FFFF reach Write. For lower addresses the wrapper returns false without
  // calling it, and it returns true once Write has run. This lets write functions that only decode
  // PRG-space registers fill the same slot as families whose write functions, used unwrapped, see
  // every address they are given.
  if (address < 0x8000) return false;
  Write(address, value);
  return true;
}

// Every hook is left at its default. board_detail::current starts with this set, and find_current
// uses it when a row has no family.
constexpr BoardFamily kNoHooks{};

// NROM has no registers, so it sets only the shared discrete power-on and no write hook.
constexpr BoardFamily kNrom{.power_on = discrete_power_on};

// Unwrapped, like every family's write that is not passed through prg_space_write, so
// action53_write chooses for itself which addresses it answers.
constexpr BoardFamily kAction53{.power_on = action53_power_on, .write = action53_write};

// This family and GTROM's both use flash_id_read for PRG reads and flash_hash_step and
// flash_state_lines for hashing and state text. Both rows also use SaveRegions::flash_prg. Only
// UNROM 512 decides through unrom512_nametables_in_chr_ram whether its nametables are hooked.
constexpr BoardFamily kUnrom512{
    .power_on = unrom512_power_on,
    .write = unrom512_write,
    .prg_open_read = flash_id_read,
    .nametable_read = unrom512_nametable_read,
    .nametable_write = unrom512_nametable_write,
    .nametables_hooked = unrom512_nametables_in_chr_ram,
    .hash_step = flash_hash_step,
    .state_lines = flash_state_lines,
};

// GTROM also reads through gtrom_read, and its row sets no flags at all, unlike UNROM 512's
// kDrivesCiramA10.
constexpr BoardFamily kGtrom{
    .power_on = gtrom_power_on,
    .write = gtrom_write,
    .read = gtrom_read,
    .prg_open_read = flash_id_read,
    .nametable_read = gtrom_nametable_read,
    .nametable_write = gtrom_nametable_write,
    .hash_step = flash_hash_step,
    .state_lines = flash_state_lines,
};

// Only the nametable page is hooked. Row 218 pairs this with kDrivesCiramA10.
constexpr BoardFamily kSingleChip{.power_on = single_chip_power_on, .nametable_page = single_chip_nametable_page};

// Shared by mappers 2, 3, 7, 13, 66 and 94. One discrete_write, filtered to $8000 and up, serves
// all of them.
constexpr BoardFamily kDiscrete{
    .power_on = discrete_power_on,
    .write = prg_space_write<discrete_write>,
};

// The write is unwrapped, so board34_write also sees writes below $8000. board34_is_nina001 at the
// end of this file tells the two boards listed for mapper 34 apart.
constexpr BoardFamily kBoard34{
    .power_on = board34_power_on,
    .write = board34_write,
};

// Shared by mappers 11, 79, 87, 113, 144, 146, 148 and 180, all with an unwrapped write.
constexpr BoardFamily kUnlicensedLatch{
    .power_on = unlicensed_latch_power_on,
    .write = unlicensed_latch_write,
};

constexpr BoardFamily kCaltron{
    .power_on = caltron_power_on,
    .write = caltron_write,
};

constexpr BoardFamily kCamerica{
    .power_on = camerica_power_on,
    .write = prg_space_write<camerica_write>,
};

constexpr BoardFamily kQuattro{
    .power_on = quattro_power_on,
    .write = prg_space_write<quattro_write>,
};

constexpr BoardFamily kNsfCartridge{
    .power_on = nsf_cartridge_power_on,
    .write = nsf_cartridge_write,
};

// The only discrete-style family with read and per-cycle hooks. Its row (40) sets kCpuCycleHook
// and the VRC register flags to go with them.
constexpr BoardFamily kNtdec2722{
    .power_on = ntdec2722_power_on,
    .write = prg_space_write<ntdec2722_write>,
    .read = ntdec2722_read,
    .cpu_cycle = ntdec2722_cpu_cycle,
};

// Adds a pattern-fetch hook and a PPU data read hook to an otherwise CNROM-like write (mapper
// 185).
constexpr BoardFamily kCnromProtect{
    .power_on = cnrom_protect_power_on,
    .write = prg_space_write<cnrom_protect_write>,
    .pattern_fetch = cnrom_protect_pattern_fetch,
    .ppu_data_read = cnrom_protect_ppu_data_read,
};

constexpr BoardFamily kActiveEnterprises{
    .power_on = active_enterprises_power_on,
    .write = prg_space_write<active_enterprises_write>,
};

// Used by MMC1 (1) and MMC1A (155). Both rows set kWatchesPpuBus for the two PPU bus hooks and
// choose PpuPrgRule::mmc1_chr_a18.
constexpr BoardFamily kMmc1{
    .power_on = mmc1_power_on,
    .write = prg_space_write<mmc1_write>,
    .ppu_bus = mmc1_ppu_bus,
    .ppu_bus_unseen = mmc1_ppu_bus_unseen,
};

// Rows 4 and 119 use this family. kTxsrom below differs only by its nametable_page hook, and its
// row (118) adds kDrivesCiramA10.
constexpr BoardFamily kMmc3{
    .power_on = mmc3_power_on,
    .write = prg_space_write<mmc3_write>,
    .ppu_bus = a12_counter_watch,
};

constexpr BoardFamily kTxsrom{
    .power_on = mmc3_power_on,
    .write = prg_space_write<mmc3_write>,
    .ppu_bus = a12_counter_watch,
    .nametable_page = txsrom_nametable_page,
};

// The family with the most hooks. Its write is unwrapped, and because row 5 sets
// kHearsLowRegisters, dma_write in bus.cpp also passes it writes to $2000-$401F. Row 5 also gives
// it 1024 bytes of internal RAM.
constexpr BoardFamily kMmc5{
    .power_on = mmc5_power_on,
    .write = mmc5_write,
    .read = mmc5_read,
    .read_notify = mmc5_read_notify,
    .cpu_cycle = mmc5_cpu_cycle,
    .irq = mmc5_irq,
    .pattern_fetch = mmc5_pattern_fetch,
    .fetch_done = mmc5_fetch_done,
    .nametable_read = mmc5_nametable_read,
    .nametable_write = mmc5_nametable_write,
    .nametable_page = mmc5_nametable_page,
    .hash_step = mmc5_hash_step,
    .audio_sample = mmc5_audio_sample,
};

// Shared by MMC2 (9) and MMC4 (10). Both rows set kHashPatternLatch alongside the fetch hooks.
constexpr BoardFamily kMmc2Mmc4{
    .power_on = mmc2_mmc4_power_on,
    .write = prg_space_write<mmc2_mmc4_write>,
    .note_fetch = mmc2_mmc4_note_fetch,
    .fetch_done = mmc2_mmc4_fetch_done,
    .state_lines = mmc2_mmc4_state_lines,
};

constexpr BoardFamily kVrc1{
    .power_on = vrc1_power_on,
    .write = prg_space_write<vrc1_write>,
};

// Shared by mappers 21, 22, 23 and 25. Row 22 leaves kCpuCycleHook off, and rows 23 and 25 add
// kNoCycleHookOnSubmapper3, so vrc_irq_cpu_cycle is present even for rows whose flags may not
// enable it.
constexpr BoardFamily kVrc2Vrc4{
    .power_on = vrc2_vrc4_power_on,
    .write = vrc2_vrc4_write,
    .read = vrc2_vrc4_read,
    .cpu_cycle = vrc_irq_cpu_cycle,
    .wram_decodes = vrc2_vrc4_wram_decodes,
};

constexpr BoardFamily kVrc3{
    .power_on = vrc3_power_on,
    .write = prg_space_write<vrc3_write>,
    .cpu_cycle = vrc3_cpu_cycle,
};

// VRC6a (24) and VRC6b (26) share these hooks. Both rows set kDrivesCiramA10 and
// kFamicomAudioStage, and the audio state is hashed and listed through the vrc6_audio hooks.
constexpr BoardFamily kVrc6{
    .power_on = vrc6_power_on,
    .write = prg_space_write<vrc6_write>,
    .cpu_cycle = vrc6_cpu_cycle,
    .nametable_read = vrc6_nametable_read,
    .nametable_write = vrc6_nametable_write,
    .nametable_page = vrc6_nametable_page,
    .hash_step = vrc6_audio_hash_step,
    .state_lines = vrc6_audio_state_lines,
    .audio_sample = vrc6_audio_sample,
};

// Row 85 adds kFmSoundCore to the audio flags.
constexpr BoardFamily kVrc7{
    .power_on = vrc7_power_on,
    .write = prg_space_write<vrc7_write>,
    .cpu_cycle = vrc7_cpu_cycle,
    .hash_step = vrc7_audio_hash_step,
    .state_lines = vrc7_audio_state_lines,
    .audio_sample = vrc7_audio_sample,
};

// Shared by mappers 76, 88, 154 and 206. kNamco118CiramA10 adds only nametable_page for mapper 95.
constexpr BoardFamily kNamco108{
    .power_on = namco108_power_on,
    .write = prg_space_write<namco108_write>,
};

constexpr BoardFamily kNamco118CiramA10{
    .power_on = namco108_power_on,
    .write = prg_space_write<namco108_write>,
    .nametable_page = namco118_nametable_page,
};

constexpr BoardFamily kNamco163{
    .power_on = namco163_power_on,
    .write = namco163_write,
    .read = namco163_read,
    .cpu_cycle = namco163_cpu_cycle,
    .nametable_read = namco163_nametable_read,
    .nametable_write = namco163_nametable_write,
    .nametable_page = namco163_nametable_page,
    .hash_step = namco163_hash_step,
    .audio_sample = namco163_audio_sample,
};

// Reuses Namco 163's power-on, write and hash but has no read, cycle, nametable or audio hooks
// (mapper 210).
constexpr BoardFamily kNamco175{
    .power_on = namco163_power_on,
    .write = namco163_write,
    .hash_step = namco163_hash_step,
};

constexpr BoardFamily kSunsoftLatch{
    .power_on = sunsoft_latch_power_on,
    .write = sunsoft_latch_write,
};

// Identical to kSunsoftLatch except for the pattern-fetch hook. It is used by mapper 93, while 89
// and 184 use the plain latch.
constexpr BoardFamily kSunsoft2ChrRamEnable{
    .power_on = sunsoft_latch_power_on,
    .write = sunsoft_latch_write,
    .pattern_fetch = sunsoft2_pattern_fetch,
};

constexpr BoardFamily kSunsoft3{
    .power_on = sunsoft3_power_on,
    .write = prg_space_write<sunsoft3_write>,
    .cpu_cycle = sunsoft3_cpu_cycle,
};

constexpr BoardFamily kSunsoft4{
    .power_on = sunsoft4_power_on,
    .write = sunsoft4_write,
    .nametable_read = sunsoft4_nametable_read,
    .nametable_write = sunsoft4_nametable_write,
};

// The 5B sound comes from sunsoft5b_sample, not an FME-7-named hook.
constexpr BoardFamily kFme7{
    .power_on = fme7_power_on,
    .write = fme7_write,
    .read = fme7_read,
    .cpu_cycle = fme7_cpu_cycle,
    .hash_step = fme7_hash_step,
    .state_lines = fme7_state_lines,
    .audio_sample = sunsoft5b_sample,
};

// Used by mappers 16, 153 and 159. kDatach (mapper 157) keeps the same write, read, cycle and bus
// hooks but has its own power-on and adds datach_hash_step.
constexpr BoardFamily kBandaiFcg{
    .power_on = bandai_power_on,
    .write = bandai_write,
    .read = bandai_read,
    .cpu_cycle = bandai_cpu_cycle,
    .ppu_bus = bandai_ppu_bus,
};

constexpr BoardFamily kDatach{
    .power_on = datach_power_on,
    .write = bandai_write,
    .read = bandai_read,
    .cpu_cycle = bandai_cpu_cycle,
    .ppu_bus = bandai_ppu_bus,
    .hash_step = datach_hash_step,
};

// Used by mappers 70 and 152.
constexpr BoardFamily kBandaiLatch{
    .power_on = bandai_latch_power_on,
    .write = prg_space_write<bandai_latch_write>,
};

constexpr BoardFamily kOekaKids{
    .power_on = oeka_kids_power_on,
    .write = prg_space_write<oeka_kids_write>,
    .ppu_bus = oeka_kids_ppu_bus,
};

constexpr BoardFamily kJalecoSs88006{
    .power_on = ss88006_power_on,
    .write = prg_space_write<ss88006_write>,
    .cpu_cycle = ss88006_cpu_cycle,
    .hash_step = ss88006_hash_step,
};

// Shared by mappers 72, 78, 86, 92, 101 and 140, with an unwrapped write.
constexpr BoardFamily kJalecoLatch{
    .power_on = jaleco_power_on,
    .write = jaleco_write,
};

// Shared by Irem G-101 (32) and H3001 (65). Only row 65 sets kCpuCycleHook for
// irem_h3001_cpu_cycle.
constexpr BoardFamily kIremG101{
    .power_on = irem_g101_power_on,
    .write = prg_space_write<irem_g101_write>,
    .cpu_cycle = irem_h3001_cpu_cycle,
};

constexpr BoardFamily kIremLatch{
    .power_on = irem_latch_power_on,
    .write = prg_space_write<irem_latch_write>,
};

// Shared by TC0190 (33) and TC0690 (48). Only row 48 sets kWatchesPpuBus, kCpuCycleHook and
// kMmc3A12Counter, and row 33 sets no flags.
constexpr BoardFamily kTaitoTc0190{
    .power_on = tc0190_power_on,
    .write = prg_space_write<tc0190_write>,
    .cpu_cycle = tc0690_cpu_cycle,
    .ppu_bus = tc0690_ppu_bus,
};

// Used by mappers 80, 82 and 552. kTaitoX1CiramA10 adds only a nametable page for mapper 207.
constexpr BoardFamily kTaitoX1{
    .power_on = taito_x1_power_on,
    .write = taito_x1_write,
    .read = taito_x1_read,
    .wram_decodes = taito_x1_wram_answers,
};

constexpr BoardFamily kTaitoX1CiramA10{
    .power_on = taito_x1_power_on,
    .write = taito_x1_write,
    .read = taito_x1_read,
    .nametable_page = taito_x1_005_nametable_page,
    .wram_decodes = taito_x1_wram_answers,
};

// RAMBO-1 (64). kTengen800037 adds a nametable page for mapper 158, whose row also sets
// kDrivesCiramA10.
constexpr BoardFamily kRambo1{
    .power_on = rambo1_power_on,
    .write = prg_space_write<rambo1_write>,
    .cpu_cycle = rambo1_cpu_cycle,
    .ppu_bus = rambo1_ppu_bus,
    .hash_step = rambo1_hash_step,
};

constexpr BoardFamily kTengen800037{
    .power_on = rambo1_power_on,
    .write = prg_space_write<rambo1_write>,
    .cpu_cycle = rambo1_cpu_cycle,
    .ppu_bus = rambo1_ppu_bus,
    .nametable_page = tengen_800037_nametable_page,
    .hash_step = rambo1_hash_step,
};

// Hashed and listed in the state text.
constexpr u32 kVrcRegisters = kHashVrcFields | kDumpVrcFields;

// clang-format off
constexpr BoardEntry kBoards[] = {
    {0, "NROM", &kNrom},
    {.mapper = 1, .name = "MMC1", .family = &kMmc1,
     .flags = kWatchesPpuBus | kExtraScanlines, .prg_rule = PpuPrgRule::mmc1_chr_a18},
    {2, "UxROM", &kDiscrete},
    {3, "CNROM", &kDiscrete},
    {4, "MMC3", &kMmc3, kWatchesPpuBus | kMmc3A12Counter | kExtraScanlines},
    {.mapper = 5, .name = "MMC5", .family = &kMmc5,
     .flags = kCpuCycleHook | kDrivesCiramA10 | kHearsLowRegisters, .internal_ram = 1024,
     .internal_ram_battery = InternalRamBattery::battery_or_nvram},
    {7, "AxROM", &kDiscrete},
    {9, "MMC2", &kMmc2Mmc4, kHashPatternLatch},
    {10, "MMC4", &kMmc2Mmc4, kHashPatternLatch},
    {11, "Color Dreams", &kUnlicensedLatch},
    {13, "CPROM", &kDiscrete},
    {.mapper = 16, .name = "Bandai FCG / LZ93D50", .family = &kBandaiFcg,
     .flags = kCpuCycleHook | kVrcRegisters | kEepromForWorkRam | kHashEeproms,
     .save = SaveRegions::eeprom},
    {18, "Jaleco SS88006", &kJalecoSs88006, kCpuCycleHook},
    {.mapper = 19, .name = "Namco 163", .family = &kNamco163,
     .flags = kCpuCycleHook | kDrivesCiramA10 | kFamicomAudioStage, .internal_ram = 128,
     .internal_ram_battery = InternalRamBattery::battery_or_submapper1},
    {20, "FDS RAM Adapter", &kRamAdapterFamily, kFamicomAudioStage | kFlatWorkRam},
    {21, "VRC4a/c", &kVrc2Vrc4, kCpuCycleHook | kVrcRegisters},
    {22, "VRC2a", &kVrc2Vrc4, kVrcRegisters},
    {23, "VRC2b / VRC4e/f", &kVrc2Vrc4,
     kCpuCycleHook | kNoCycleHookOnSubmapper3 | kVrcRegisters},
    {24, "VRC6a", &kVrc6,
     kCpuCycleHook | kVrcRegisters | kDrivesCiramA10 | kFamicomAudioStage},
    {25, "VRC2c / VRC4b/d", &kVrc2Vrc4,
     kCpuCycleHook | kNoCycleHookOnSubmapper3 | kVrcRegisters},
    {26, "VRC6b", &kVrc6,
     kCpuCycleHook | kVrcRegisters | kDrivesCiramA10 | kFamicomAudioStage},
    {28, "Action 53 (multicart)", &kAction53},
    {30, "UNROM 512", &kUnrom512, kDrivesCiramA10, SaveRegions::flash_prg},
    {31, "NSF cartridge", &kNsfCartridge},
    {32, "Irem G-101", &kIremG101},
    {33, "Taito TC0190", &kTaitoTc0190},
    {34, "BNROM / NINA-001", &kBoard34},
    {40, "NTDEC 2722", &kNtdec2722, kCpuCycleHook | kVrcRegisters},
    {41, "Caltron 6-in-1", &kCaltron},
    {48, "Taito TC0690", &kTaitoTc0190,
     kWatchesPpuBus | kCpuCycleHook | kMmc3A12Counter},
    {64, "Tengen RAMBO-1", &kRambo1, kWatchesPpuBus | kCpuCycleHook},
    {65, "Irem H3001", &kIremG101, kCpuCycleHook | kVrcRegisters},
    {66, "GxROM", &kDiscrete},
    {67, "Sunsoft-3", &kSunsoft3, kCpuCycleHook | kVrcRegisters},
    {68, "Sunsoft-4", &kSunsoft4},
    {69, "Sunsoft FME-7 / 5B", &kFme7, kCpuCycleHook},
    {70, "Bandai 74161/7432", &kBandaiLatch},
    {71, "Camerica", &kCamerica},
    {72, "Jaleco JF-17", &kJalecoLatch},
    {73, "VRC3", &kVrc3, kCpuCycleHook | kVrcRegisters},
    {75, "VRC1", &kVrc1},
    {76, "Namco 109", &kNamco108},
    {77, "Irem LROG017", &kIremLatch},
    {78, "Irem 74HC161 / Jaleco JF-16", &kJalecoLatch},
    {79, "NINA-003/006", &kUnlicensedLatch},
    {80, "Taito X1-005", &kTaitoX1, kHashVrcFields},
    {82, "Taito X1-017", &kTaitoX1, kHashVrcFields},
    {85, "VRC7", &kVrc7, kCpuCycleHook | kVrcRegisters | kFamicomAudioStage | kFmSoundCore},
    {86, "Jaleco JF-13", &kJalecoLatch},
    {87, "J87", &kUnlicensedLatch},
    {88, "Namco 118 (CHR A16 = PPU A12)", &kNamco108},
    {89, "Sunsoft-2 (Sunsoft-3 board)", &kSunsoftLatch},
    {92, "Jaleco JF-19", &kJalecoLatch},
    {93, "Sunsoft-2 (Sunsoft-3R board)", &kSunsoft2ChrRamEnable},
    {94, "UN1ROM", &kDiscrete},
    {95, "Namco 118 (CHR A15 = CIRAM A10)", &kNamco118CiramA10, kDrivesCiramA10},
    {96, "Bandai Oeka Kids", &kOekaKids, kWatchesPpuBus | kHashPatternLatch},
    {97, "Irem TAM-S1", &kIremLatch},
    {101, "Jaleco JF-10 (mapper 101)", &kJalecoLatch},
    {111, "GTROM", &kGtrom, 0, SaveRegions::flash_prg},
    {113, "HES", &kUnlicensedLatch},
    {118, "TxSROM", &kTxsrom,
     kWatchesPpuBus | kMmc3A12Counter | kExtraScanlines | kDrivesCiramA10},
    {119, "TQROM", &kMmc3, kWatchesPpuBus | kMmc3A12Counter | kExtraScanlines},
    {140, "Jaleco JF-11/14", &kJalecoLatch},
    {144, "Color Dreams (Death Race)", &kUnlicensedLatch},
    {146, "Sachen 3015 / SA-016", &kUnlicensedLatch},
    {148, "Sachen SA-008-A / Tengen 800008", &kUnlicensedLatch},
    {152, "Bandai 74161/7432 (one-screen)", &kBandaiLatch},
    {.mapper = 153, .name = "Bandai BA-JUMP2", .family = &kBandaiFcg,
     .flags = kWatchesPpuBus | kCpuCycleHook | kVrcRegisters | kHashEeproms,
     .prg_rule = PpuPrgRule::chr_low_bit_a18},
    {154, "Namco 118 (CHR A16 = PPU A12, one-screen)", &kNamco108},
    {.mapper = 155, .name = "MMC1A", .family = &kMmc1,
     .flags = kWatchesPpuBus | kExtraScanlines, .prg_rule = PpuPrgRule::mmc1_chr_a18},
    {.mapper = 157, .name = "Bandai Datach", .family = &kDatach,
     .flags = kWatchesPpuBus | kCpuCycleHook | kVrcRegisters | kEepromForWorkRam | kHashEeproms,
     .save = SaveRegions::datach},
    {158, "Tengen 800037 (RAMBO-1, CHR A17 mirroring)", &kTengen800037,
     kWatchesPpuBus | kCpuCycleHook | kDrivesCiramA10},
    {.mapper = 159, .name = "Bandai LZ93D50 / X24C01", .family = &kBandaiFcg,
     .flags = kCpuCycleHook | kVrcRegisters | kEepromForWorkRam | kHashEeproms,
     .save = SaveRegions::eeprom},
    {180, "Crazy Climber", &kUnlicensedLatch},
    {184, "Sunsoft-1", &kSunsoftLatch},
    {185, "CNROM + copy protection", &kCnromProtect},
    {206, "DxROM", &kNamco108},
    {207, "Taito X1-005 (CHR mirroring)", &kTaitoX1CiramA10,
     kHashVrcFields | kDrivesCiramA10},
    {210, "Namco 175 / 340", &kNamco175},
    {218, "Single chip (nametable RAM as pattern memory)", &kSingleChip, kDrivesCiramA10},
    {228, "Active Enterprises", &kActiveEnterprises},
    {232, "Camerica Quattro", &kQuattro},
    {552, "Taito X1-017 (NES 2.0)", &kTaitoX1, kHashVrcFields},
};
// clang-format on
static_assert(sizeof kBoards / sizeof kBoards[0] == 84);

// A 12-bit number gives 4096 slots, so every NES 2.0 mapper number, 552 included, indexes the
// array directly.
constexpr u16 kMapperCount = 4096;  // NES 2.0 mapper numbers are 12 bits
// Safe as a marker because the table has 84 rows, so real indices stay within 0..83.
constexpr u8 kUnlisted = 0xFF;

// Row index per mapper number, so the per-dot and per-cycle hooks find their board at once.
constexpr auto kRowOf = [] {
  // Every slot starts unlisted, and only numbers that have a row are overwritten.
  std::array<u8, kMapperCount> rows{};
  rows.fill(kUnlisted);
  // Worked example: mapper 4 is the fifth row, so rows[4] = 4, and mapper 552 gets 83. A u8
  // counter suffices for 84 rows. If two rows shared a number the later one would win, but each
  // number in the table appears once. A row number of 4096 or more would fail constant evaluation.
  for (u8 i = 0; i < sizeof kBoards / sizeof kBoards[0]; ++i) rows[kBoards[i].mapper] = i;
  return rows;
}();

// A null name marks the number as unlisted for board_listed, and a null family makes find_current
// fall back to kNoHooks.
constexpr BoardEntry kUnlistedRow{0, nullptr, nullptr};

}  // namespace

// All 84 rows in table order, which is ascending by mapper number.
std::span<const BoardEntry> board_table() { return kBoards; }

const BoardEntry& board_row(u16 mapper) {
  // Numbers of 4096 or more never index kRowOf. Worked examples: mapper 4 gives row 4 (MMC3),
  // mapper 6 gives 0xFF and the unlisted row, and mapper 5000 goes straight to the unlisted row.
  const u8 row = mapper < kMapperCount ? kRowOf[mapper] : kUnlisted;
  return row == kUnlisted ? kUnlistedRow : kBoards[row];
}

namespace board_detail {

// 0xFFFF is no mapper number, and its row is the unlisted one.
Current current{0xFFFF, 0, &kUnlistedRow, kNoHooks};

void find_current() {
  const BoardEntry& row = board_row(cart.board);
  // The family is copied by value into current together with the row's flags. An unlisted board
  // therefore gets flags 0 and kNoHooks.
  current = {cart.board, row.flags, &row, row.family ? *row.family : kNoHooks};
}

}  // namespace board_detail

// Returns nullptr for any unlisted number.
const char* board_name(u16 mapper) { return board_row(mapper).name; }

// Listed exactly when the row has a name, which every entry of kBoards has.
bool board_listed(u16 mapper) { return board_name(mapper) != nullptr; }

bool board34_is_nina001(const CartridgeHeader& header) {
  // Worked examples: submapper 1 gives true; submapper 0 with 16 KiB of CHR ROM gives true;
  // submapper 0 with 8 KiB or none gives false; submapper 2 gives false.
  return header.submapper == 1 || (header.submapper == 0 && header.chr_rom_size > 8 * 1024);
}

}  // namespace tw
