#include "persist/cyc_state.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <new>

#include "apu/apu.h"
#include "base/atomic_file.h"
#include "base/event_ring.h"
#include "base/field_table.h"
#include "base/hashes.h"
#include "base/plain_file.h"
#include "cart/board_table.h"
#include "cart/boards/flash_chip.h"
#include "cart/boards/vrc7_fm.h"
#include "cart/cart_image.h"
#include "cart/cartridge.h"
#include "cart/cartridge_fields.h"
#include "cart/mapper.h"
#include "fds/disk_sides.h"
#include "fds/fds_drive.h"
#include "fds/fds_hle.h"
#include "machine/machine.h"
#include "machine/trace.h"
#include "mods/hook_sites.h"
#include "mods/mod_state.h"
#include "native/build_record.h"
#include "native/ram_views.h"
#include "ppu/ppu.h"
#include "present/presentation.h"

namespace tw {

namespace {

constexpr u32 tag_of(const char (&name)[5]) {
  return u32(u8(name[0])) | u32(u8(name[1])) << 8 | u32(u8(name[2])) << 16 | u32(u8(name[3])) << 24;
}

constexpr char kMagic[8] = {'C', 'Y', 'C', 'S', 'T', 'A', 'T', 'E'};
constexpr size_t kHeaderSize = 32;
constexpr size_t kSectionHeaderSize = 8;
constexpr u32 kMaxSections = 256;
constexpr size_t kInitialCapacity = size_t(1) << 20;
constexpr u32 kTagEnd = tag_of("END ");
// The checksum of every byte before it, so that a state damaged anywhere is refused, not run: a flip
// inside a section can still describe a machine that passes every other check.
constexpr u32 kTagSum = tag_of("SUM ");
constexpr size_t kSumSize = 8;
constexpr u32 kTagMod = tag_of("MOD ");

enum StateVersion : u32 { kVersionWithoutTime = 1, kVersionNtsc = 2, kVersionNtscZapper = 3, kVersionPal = 4 };
enum RingStateEvent : u16 { kRingSaved = 0, kRingLoaded = 1, kRingRefused = 2 };

// Raised whenever a record's save-state image changes, so that states of the older layout are
// refused instead of being read wrongly.
constexpr u16 kLayoutRevision = 5;
constexpr u64 kDiskHleStateSize = kHleStateImageSize;

constexpr u8 kMaxAlign = 3;
constexpr u16 kLastDot = 340;
constexpr u16 kMaxExtraScanlines = 262;
constexpr u32 kPrgWindowSize = 0x1000;
constexpr u32 kChrWindowSize = 0x400;
constexpr u16 kColourCodeMask = 0x1FF;  // the colour table has 512 entries

constexpr const char* kNotAState = "not a save state";
constexpr const char* kOtherVersion = "save state of another version";
constexpr const char* kOtherProgram = "save state of another program";
constexpr const char* kOtherBuild = "save state of another build";
constexpr const char* kTruncated = "truncated save state";
constexpr const char* kTrailing = "trailing bytes after the save state";
constexpr const char* kDamaged = "save state is damaged";
constexpr const char* kMismatch = "save state sections do not match this machine";
constexpr const char* kBadExtraScanlines = "invalid CPU budget enhancement state";
constexpr const char* kBadZapper = "invalid Zapper state";
constexpr const char* kBadRegion = "save state has incompatible region or invalid clock phase";
constexpr const char* kDiskProgram = "save state of a disk program";
constexpr const char* kOtherDisk = "save state of another disk image or FDS options";
constexpr const char* kHostMismatch = "save state's host section does not match this host";
constexpr const char* kOutOfMemory = "out of memory";
constexpr const char* kHostFailed = "host section failed";
constexpr const char* kCannotWrite = "cannot write the save state file";
constexpr const char* kNoState = "no save state there";
constexpr const char* kCannotRead = "cannot read the save state file";
constexpr const char* kTooLarge = "save state too large for this machine";

struct StateHost {
  HostSectionWriter write = nullptr;
  HostSectionReader read = nullptr;
};
StateHost host;

u16 le16(const u8* p) { return u16(p[0] | p[1] << 8); }
u32 le32(const u8* p) { return u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24; }
u64 le64(const u8* p) { return u64(le32(p)) | u64(le32(p + 4)) << 32; }

void put_le(u8* p, u64 value, size_t width) {
  for (size_t k = 0; k < width; ++k) p[k] = u8(value >> (8 * k));
}

bool fail(std::span<char> error, const char* text) {
  if (!error.empty()) std::snprintf(error.data(), error.size(), "%s", text);
  return false;
}

// --- The machine's sections ------------------------------------------------------------------------

u8* writable_chr() { return cart.chr.data() + cart.chr_writable_offset; }

void store_picture(u8* image) { std::memcpy(image, frame_pixels, sizeof frame_pixels); }

void load_picture(const u8* image) {
  std::memcpy(frame_pixels, image, sizeof frame_pixels);
  for (u16& code : frame_pixels) code &= kColourCodeMask;
}

// The RAM adapter's drive and sound state has its place inside the cartridge record's image.
constexpr size_t kAdapterImageOffset = 0x20890;
static_assert(kAdapterImageOffset + kFdsAdapterImageSize <= kCartImageSize);

void store_cart_section(u8* image) {
  store_cart_image(image);
  if (cart.is_disk) store_fds_adapter_image(image + kAdapterImageOffset);
}

void load_cart_section(const u8* image) {
  load_cart_image(image);
  if (cart.is_disk) load_fds_adapter_image(image + kAdapterImageOffset);
}

struct SectionKind {
  u32 tag;
  bool checked_apart;  // its presence and contents have their own check and message
  bool (*present)();   // written when true
  size_t (*length)();
  void (*store)(u8* image);
  void (*apply)(const u8* image);
};

bool always() { return true; }

// What a flash PRG holds now is state like any RAM.
void store_flash_prg(u8* image) { std::memcpy(image, cart.prg.data(), cart.prg_size); }

void load_flash_prg(const u8* image) {
  std::memcpy(cart.prg.data(), image, cart.prg_size);
  refresh_all_rewritten_prg_pages();
}

// The VRC7's FM core: its envelopes, phases and interpolator cannot be rebuilt from the register
// file, so a state carries them to resume the sound exactly.
bool has_vrc7_core() { return board_has(kFmSoundCore); }

// In the order they are written and applied.
constexpr SectionKind kSections[] = {
    {tag_of("CPU "), false, always, [] { return kCpuImageSize; }, store_cpu_image, load_cpu_image},
    {tag_of("HW  "), false, always, [] { return kHwImageSize; }, store_hw_image, load_hw_image},
    {tag_of("TIME"), true, always, [] { return kExtraImageSize; }, [](u8* p) { store_extra_image(extra, p); },
     [](const u8* p) { extra = extra_from_image(p); }},
    {tag_of("REGN"), true, [] { return region.region == kPal; }, [] { return kRegionImageSize; },
     [](u8* p) { store_region_image(region, p); }, [](const u8* p) { region = region_from_image(p); }},
    {tag_of("ZAPP"), true, [] { return zapper.port != 0; }, [] { return kZapperImageSize; },
     [](u8* p) { store_zapper_image(zapper, p); }, [](const u8* p) { zapper = zapper_from_image(p); }},
    {tag_of("CART"), false, always, [] { return kCartImageSize; }, store_cart_section, load_cart_section},
    {tag_of("CHRR"), false, [] { return cart.chr_writable_length != 0; },
     [] { return size_t(cart.chr_writable_length); },
     [](u8* p) { std::memcpy(p, writable_chr(), cart.chr_writable_length); },
     [](const u8* p) { std::memcpy(writable_chr(), p, cart.chr_writable_length); }},
    {tag_of("PPU "), false, always, [] { return kPpuImageSize; }, store_ppu_image, load_ppu_image},
    {tag_of("PICI"), false, always, [] { return sizeof frame_pixels; }, store_picture, load_picture},
    {tag_of("PICL"), false, always, [] { return sizeof line_log; },
     [](u8* p) { std::memcpy(p, line_log, sizeof line_log); },
     [](const u8* p) { std::memcpy(line_log, p, sizeof line_log); }},
    {tag_of("PICB"), false, always, [] { return sizeof opacity_map; },
     [](u8* p) { std::memcpy(p, opacity_map, sizeof opacity_map); },
     [](const u8* p) { std::memcpy(opacity_map, p, sizeof opacity_map); }},
    {tag_of("APU "), false, always, [] { return kApuImageSize; }, store_apu_image, load_apu_image},
    {tag_of("TRAC"), false, always, [] { return kTraceImageSize; }, store_trace_image, load_trace_image},
    {tag_of("VRC7"), false, has_vrc7_core, [] { return kVrc7CoreImageSize; }, store_vrc7_core_image,
     load_vrc7_core_image},
    {tag_of("FLSH"), false, prg_is_flash, [] { return size_t(cart.prg_size); }, store_flash_prg, load_flash_prg},
};
constexpr size_t kSectionCount = std::size(kSections);
// The sections the checks look into.
enum SectionIndex : size_t { kHw = 1, kTime = 2, kRegn = 3, kZapp = 4, kCart = 5, kPpu = 7 };
static_assert(kSections[kHw].tag == tag_of("HW  ") && kSections[kTime].tag == tag_of("TIME") &&
              kSections[kRegn].tag == tag_of("REGN") && kSections[kZapp].tag == tag_of("ZAPP") &&
              kSections[kCart].tag == tag_of("CART") && kSections[kPpu].tag == tag_of("PPU "));

// --- Identity ------------------------------------------------------------------------------------

struct StateIdentity {
  u32 prg_hash;
  u32 metadata;
  u32 layout;
  u32 rom_name;
};

u32 expected_metadata(const BuildRecord* program) {
  if (program) return program->expected_metadata_fingerprint;
  // A build without a program runs any image, so its states name the image's own metadata.
  return metadata_fingerprint(cart.header, cart.header.nes2, cart.header.timing);
}

// Continues from a start of this system's own over the sizes of the sections whose size may differ
// between builds, and the layout revision of the rest.
u32 layout_fingerprint() {
  u8 bytes[18];
  put_le(bytes, kApuImageSize, 8);
  put_le(bytes + 8, kDiskHleStateSize, 8);
  put_le(bytes + 16, kLayoutRevision, 2);
  return fnv1a32(bytes, sizeof bytes, fnv1a32(kMagic, sizeof kMagic));
}

// Hashing a large PRG ROM byte by byte would cost more than the rest of a save, so the hash is
// kept with a copy of the bytes it covers and computed again only when they differ.
u32 running_prg_hash() {
  static std::vector<u8> hashed;
  static u32 hash = 0;
  static bool known = false;
  const std::span<const u8> prg = prg_as_loaded();
  if (!known || hashed.size() != prg.size() ||
      (!prg.empty() && std::memcmp(hashed.data(), prg.data(), prg.size()) != 0)) {
    hashed.assign(prg.begin(), prg.end());
    hash = prg_rom_hash();
    known = true;
  }
  return hash;
}

StateIdentity running_identity() {
  const BuildRecord* program = compiled_program();
  const char* name = program && program->program_name ? program->program_name : "";
  return {running_prg_hash(), expected_metadata(program), layout_fingerprint(), crc32(name, std::strlen(name))};
}

// --- Saving --------------------------------------------------------------------------------------

u32 saved_version() {
  if (region.region == kPal) return kVersionPal;
  return zapper.port != 0 ? kVersionNtscZapper : kVersionNtsc;
}

}  // namespace

// Four interleaved lanes of the mixing step keep it cheap next to the copying a save does.
u64 save_state_checksum(const u8* bytes, size_t length) {
  u64 lanes[4] = {length, 1, 2, 3};
  size_t at = 0;
  for (; at + 32 <= length; at += 32)
    for (size_t lane = 0; lane < 4; ++lane) {
      u64 word;
      std::memcpy(&word, bytes + at + 8 * lane, 8);
      lanes[lane] = combine(lanes[lane], word);
    }
  for (; at < length; ++at) lanes[0] = combine(lanes[0], bytes[at]);
  return combine(combine(combine(lanes[0], lanes[1]), lanes[2]), lanes[3]);
}

namespace {

u8* append_section(std::vector<u8>& out, u32 tag, size_t length) {
  const size_t at = out.size();
  out.resize(at + kSectionHeaderSize + length);
  put_le(&out[at], tag, 4);
  put_le(&out[at + 4], length, 4);
  return out.data() + at + kSectionHeaderSize;
}

void append_header(std::vector<u8>& out) {
  out.resize(kHeaderSize);
  u8* header = out.data();
  std::memcpy(header, kMagic, sizeof kMagic);
  const StateIdentity id = running_identity();
  put_le(header + 8, saved_version(), 4);
  put_le(header + 12, id.prg_hash, 4);
  put_le(header + 16, id.metadata, 4);
  put_le(header + 20, id.layout, 4);
  put_le(header + 24, id.rom_name, 4);
  put_le(header + 28, frame.frames, 4);
}

void append_machine_sections(std::vector<u8>& out) {
  for (const SectionKind& kind : kSections)
    if (kind.present()) kind.store(append_section(out, kind.tag, kind.length()));
}

// The sides as changed, then the high-level layer's state.
void append_disk_sections(std::vector<u8>& out) {
  fds_state_write(append_section(out, tag_of("FDSM"), fds_state_size()));
  store_fds_hle_image(append_section(out, tag_of("FDSH"), kDiskHleStateSize));
}

bool append_host_section(std::vector<u8>& out) {
  const size_t length = host.write(nullptr);
  return host.write(append_section(out, tag_of("HOST"), length)) == length;
}

bool append_mod_sections(std::vector<u8>& out, std::span<char> error) {
  static std::vector<u8> payload;
  for (const ModStateProvider& mod : mod_state_providers()) {
    if (!mod.name || !mod.save) continue;
    if (!mod_state_section(mod, payload, error)) return false;
    std::memcpy(append_section(out, kTagMod, u32(payload.size())), payload.data(), payload.size());
  }
  return true;
}

// --- Reading -------------------------------------------------------------------------------------

struct Section {
  const u8* data = nullptr;
  u32 length = 0;
  bool found = false;
};

struct StateView {
  u32 version = 0;
  u32 frame_number = 0;
  Section sections[kSectionCount];
  Section host, disk, disk_hle;
  Section sum;
  std::vector<std::span<const u8>> mods;  // every "MOD " section, each found by the name it begins with
  size_t sum_at = 0;                      // where the checksum's section begins: it covers every byte before
};

Section* slot_for(StateView& view, u32 tag) {
  for (size_t i = 0; i < kSectionCount; ++i)
    if (kSections[i].tag == tag) return &view.sections[i];
  if (tag == tag_of("HOST")) return &view.host;
  if (tag == tag_of("FDSM")) return &view.disk;
  if (tag == tag_of("FDSH")) return &view.disk_hle;
  return nullptr;  // another build's mod sections: nothing here takes them
}

const char* check_header(const u8* bytes, size_t length, StateView& view) {
  if (length < kHeaderSize || std::memcmp(bytes, kMagic, sizeof kMagic) != 0) return kNotAState;
  view.version = le32(bytes + 8);
  if (view.version < kVersionWithoutTime || view.version > kVersionPal) return kOtherVersion;
  const StateIdentity id = running_identity();
  if (le32(bytes + 12) != id.prg_hash || le32(bytes + 16) != id.metadata || le32(bytes + 24) != id.rom_name)
    return kOtherProgram;
  if (le32(bytes + 20) != id.layout) return kOtherBuild;
  view.frame_number = le32(bytes + 28);
  return nullptr;
}

// Sections are found by tag, the first of each counting.
const char* walk_sections(const u8* bytes, size_t length, size_t at, StateView& view) {
  for (u32 count = 0;; ++count) {
    if (length - at < kSectionHeaderSize || count == kMaxSections) return kTruncated;
    const u32 tag = le32(bytes + at);
    const u32 size = le32(bytes + at + 4);
    at += kSectionHeaderSize;
    if (size > length - at) return kTruncated;
    if (tag == kTagEnd) return at == length ? nullptr : kTrailing;
    if (tag == kTagSum && !view.sum.found) view.sum_at = at - kSectionHeaderSize;
    if (tag == kTagMod) view.mods.push_back({bytes + at, size});
    Section* slot = tag == kTagSum ? &view.sum : slot_for(view, tag);
    if (slot && !slot->found) *slot = {bytes + at, size, true};
    at += size;
  }
}

const char* check_sum(const u8* bytes, const StateView& view) {
  const Section& s = view.sum;
  return s.found && s.length == kSumSize && le64(s.data) == save_state_checksum(bytes, view.sum_at) ? nullptr
                                                                                                    : kDamaged;
}

const char* check_sections(const StateView& view) {
  for (size_t i = 0; i < kSectionCount; ++i) {
    const SectionKind& kind = kSections[i];
    const Section& s = view.sections[i];
    if (kind.checked_apart) continue;
    if (s.found != kind.present() || (s.found && s.length != kind.length())) return kMismatch;
  }
  return nullptr;
}

// The small images have no spare bits: whatever does not decode into the record must be zero.
template <class Record>
bool round_trips(const Record& decoded, const Section& s, void (*store)(const Record&, u8*)) {
  u8 again[kZapperImageSize];
  static_assert(kExtraImageSize <= sizeof again && kRegionImageSize <= sizeof again);
  store(decoded, again);
  return std::memcmp(again, s.data, s.length) == 0;
}

const char* check_extra_scanlines(const StateView& view) {
  const Section& s = view.sections[kTime];
  if (view.version == kVersionWithoutTime) return s.found ? kBadExtraScanlines : nullptr;
  if (!s.found || s.length != kExtraImageSize) return kBadExtraScanlines;
  const ExtraScanlineRecord e = extra_from_image(s.data);
  const bool fits = e.scanlines <= kMaxExtraScanlines && e.line <= kMaxExtraScanlines && e.active <= 1 &&
                    (e.scanlines == 0 || board_takes_extra_scanlines()) && (e.line != 0) == (e.active != 0) &&
                    round_trips(e, s, store_extra_image);
  return fits ? nullptr : kBadExtraScanlines;
}

bool aim_fits(const ZapperRecord& z) {
  if (z.x == -1 && z.y == -1) return true;
  return z.x >= 0 && z.x <= 255 && z.y >= 0 && z.y <= 239;
}

const char* check_zapper(const StateView& view) {
  const Section& s = view.sections[kZapp];
  const bool allowed = view.version == kVersionNtscZapper || view.version == kVersionPal;
  if (!s.found) return view.version == kVersionNtscZapper ? kBadZapper : nullptr;
  if (!allowed || s.length != kZapperImageSize) return kBadZapper;
  const ZapperRecord z = zapper_from_image(s.data);
  const bool light_fits = z.light_until <= z.dot_clock || z.light_until - z.dot_clock <= kZapperLightDots;
  const bool fits = (z.port == 1 || z.port == 2) && z.trigger <= 1 && aim_fits(z) && light_fits &&
                    round_trips(z, s, store_zapper_image);
  return fits ? nullptr : kBadZapper;
}

// The hardware image begins with the master-clock tick and the alignment, the picture unit's
// with its scanline and dot: each must be a place this region's clock can be at.
bool clock_position_fits(const StateView& view) {
  const u8* hw_image = view.sections[kHw].data;
  const u8* ppu_image = view.sections[kPpu].data;
  const RegionConstants& constants = region_constants();
  return hw_image[0] < constants.ticks_per_cycle && hw_image[1] <= kMaxAlign &&
         le16(ppu_image) <= constants.last_scanline && le16(ppu_image + 2) <= kLastDot;
}

// An NTSC state runs only in an NTSC run and a PAL state only in a PAL run.
const char* check_region(const StateView& view) {
  const Section& s = view.sections[kRegn];
  const bool pal_state = view.version == kVersionPal;
  if (s.found != pal_state || pal_state != (region.region == kPal)) return kBadRegion;
  if (pal_state) {
    if (s.length != kRegionImageSize) return kBadRegion;
    const RegionRecord r = region_from_image(s.data);
    if (r.region != kPal || r.phase >= 5 || !round_trips(r, s, store_region_image)) return kBadRegion;
  }
  return clock_position_fits(view) ? nullptr : kBadRegion;
}

// A disk program's state must be of the same disk and options; a cartridge's has no disk sections.
const char* check_disk(const StateView& view) {
  if (!cart.is_disk) return view.disk.found || view.disk_hle.found ? kDiskProgram : nullptr;
  const bool fits = view.disk.found && fds_state_read(view.disk.data, view.disk.length, false) && view.disk_hle.found &&
                    view.disk_hle.length == kDiskHleStateSize;
  return fits ? nullptr : kOtherDisk;
}

const char* check_host(const StateView& view) {
  const bool fits = host.read ? view.host.found && host.read(view.host.data, view.host.length, HostSectionMode::check)
                              : !view.host.found;
  return fits ? nullptr : kHostMismatch;
}

const char* check_mods(const StateView& view) {
  static char refusal[128];
  for (const ModStateProvider& mod : mod_state_providers()) {
    const std::span<const u8> data = find_mod_state(mod, view.mods);
    if (mod.check && !mod.check(data.data(), data.size())) {
      std::snprintf(refusal, sizeof refusal, "mod state '%s' is incompatible; nothing loaded", mod.name);
      return refusal;
    }
  }
  return nullptr;
}

void apply_mods(const StateView& view) {
  for (const ModStateProvider& mod : mod_state_providers()) {
    const std::span<const u8> data = find_mod_state(mod, view.mods);
    if (mod.load && !mod.load(data.data(), data.size()))
      std::fprintf(stderr, "[cyc state] mod '%s' did not take its state\n", mod.name);
  }
}

const char* check_state(const u8* bytes, size_t length, StateView& view) {
  const char* refusal = check_header(bytes, length, view);
  if (!refusal) refusal = walk_sections(bytes, length, kHeaderSize, view);
  if (!refusal) refusal = check_sum(bytes, view);
  for (const auto check :
       {check_sections, check_extra_scanlines, check_zapper, check_region, check_disk, check_host, check_mods})
    if (!refusal) refusal = check(view);
  return refusal;
}

// --- Applying ------------------------------------------------------------------------------------

u64 image_value(const Field& f, const u8* image, u32 i) {
  const u8* p = image + f.image_offset + size_t(i) * f.width;
  u64 v = 0;
  for (int k = f.width - 1; k >= 0; --k) v = v << 8 | p[k];
  return v;
}

// Work-RAM windows are masked to the work RAM, and open-bus windows read nothing.
bool prg_window_fits(u32 entry) {
  return (entry & (kPrgWram | kPrgOpen)) != 0 || size_t(entry) + kPrgWindowSize <= cart.prg.size();
}

// Without CHR memory no window reads through its offset.
bool chr_window_fits(u32 offset) {
  return cart.chr.empty() || (size_t(offset) | (kChrWindowSize - 1)) < cart.chr.size();
}

// The cartridge keeps a window that points past its memory inside it; a state must not name one.
bool windows_fit(const u8* cart_image) {
  for (const Field& f : kCartWindowFields) {
    bool (*fits)(u32) = std::strcmp(f.name, "prg_off") == 0   ? prg_window_fits
                        : std::strcmp(f.name, "chr_off") == 0 ? chr_window_fits
                                                              : nullptr;
    for (u32 i = 0; fits && i < f.count; ++i)
      if (!fits(u32(image_value(f, cart_image, i)))) return false;
  }
  return true;
}

// Values the machine cannot run from, checked in the records that hold them once applied: indexes
// into memory, and the audio unit's put/get phase, which DMA waits on for a get cycle that another
// value never gives.
bool live_records_fit() {
  const bool work_ram_fits = cart.wram_size == 0 ? cart.wram_offset == 0 : cart.wram_offset < cart.wram_size;
  return work_ram_fits && ppu.oam2_addr < sizeof ppu.oam2 && ppu.oamc_index < sizeof ppu.oam2 && apu.put <= 1;
}

void apply_machine_sections(const StateView& view) {
  for (size_t i = 0; i < kSectionCount; ++i)
    if (view.sections[i].found) kSections[i].apply(view.sections[i].data);
  if (!view.sections[kTime].found) extra = {};
}

// Applies the state over a snapshot of the running machine, which goes back when a value does not fit.
const char* apply_if_fits(const StateView& view) {
  if (!windows_fit(view.sections[kCart].data)) return kMismatch;
  static std::vector<u8> snapshot;
  try {
    snapshot.clear();
    append_machine_sections(snapshot);
    append_section(snapshot, kTagEnd, 0);
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
  const ZapperRecord zapper_before = zapper;
  apply_machine_sections(view);
  if (live_records_fit()) return nullptr;
  StateView previous;
  walk_sections(snapshot.data(), snapshot.size(), 0, previous);
  apply_machine_sections(previous);
  zapper = zapper_before;
  return kMismatch;
}

void restart_frame_control(u32 frame_number) {
  frame.frame_end = frame.boundary = frame.stop = 0;
  frame.halt_cycles = 0;
  frame.frames = frame_number;
  presentation_frame_ended();
}

bool refuse_load(std::span<char> error, const char* refusal) {
  ring_event_with_detail(kRingState, kRingRefused, frame.frames, 0);
  return fail(error, refusal);
}

size_t largest_state_size() {
  size_t size = kHeaderSize + 2 * kSectionHeaderSize + kSumSize;  // the header, "SUM " and "END "
  for (const SectionKind& kind : kSections) size += kSectionHeaderSize + kind.length();
  if (host.write) size += kSectionHeaderSize + host.write(nullptr);
  if (cart.is_disk) size += 2 * kSectionHeaderSize + fds_state_size() + kDiskHleStateSize;
  size += mod_state_providers().size() * (kSectionHeaderSize + kModNameField + kModStateLimit);
  return size;
}

const char* read_refusal(FileError error, size_t length) {
  switch (error) {
    case FileError::none: return length == 0 ? kCannotRead : nullptr;
    case FileError::too_large: return kTooLarge;
    case FileError::no_memory: return kOutOfMemory;
    case FileError::missing:
    case FileError::not_regular:
    case FileError::unreadable: break;
  }
  return kNoState;
}

}  // namespace

void register_state_host(HostSectionWriter write, HostSectionReader read) { host = {write, read}; }

void unregister_state_host() { host = {}; }

bool save_state_to_memory(std::vector<u8>& state, std::span<char> error) {
  try {
    state.clear();
    state.reserve(kInitialCapacity);
    append_header(state);
    append_machine_sections(state);
    if (cart.is_disk) append_disk_sections(state);
    if (host.write && !append_host_section(state)) return fail(error, kHostFailed);
    if (!append_mod_sections(state, error)) return false;
    const u64 sum = save_state_checksum(state.data(), state.size());
    put_le(append_section(state, kTagSum, kSumSize), sum, kSumSize);
    append_section(state, kTagEnd, 0);
  } catch (const std::bad_alloc&) {
    return fail(error, kOutOfMemory);
  }
  ring_event_with_detail(kRingState, kRingSaved, frame.frames, u32(state.size()));
  return true;
}

bool save_state_file(const char* path, std::span<char> error) {
  static std::vector<u8> state;  // its capacity serves the next save
  if (!save_state_to_memory(state, error)) return false;
  return atomic_replace(path, state.data(), state.size()) || fail(error, kCannotWrite);
}

bool load_state_from_memory(const u8* bytes, size_t length, std::span<char> error) {
  StateView view;
  const char* refusal = check_state(bytes, length, view);
  if (!refusal) refusal = apply_if_fits(view);
  if (!refusal && cart.is_disk && !fds_state_read(view.disk.data, view.disk.length, true)) refusal = kOutOfMemory;
  if (!refusal && cart.is_disk) load_fds_hle_image(view.disk_hle.data);
  if (refusal) return refuse_load(error, refusal);
  restart_frame_control(view.frame_number);
  invalidate_views();  // RAM changed without passing the write dispatch
  if (host.read) host.read(view.host.data, view.host.length, HostSectionMode::apply);
  apply_mods(view);
  left_hook_site();
  ring_event_with_detail(kRingState, kRingLoaded, view.frame_number, u32(length));
  return true;
}

bool load_state_file(const char* path, std::span<char> error) {
  std::vector<u8> bytes;
  const FileError read = read_input_file(path, largest_state_size(), bytes);
  if (const char* refusal = read_refusal(read, bytes.size())) return refuse_load(error, refusal);
  return load_state_from_memory(bytes.data(), bytes.size(), error);
}

}  // namespace tw
