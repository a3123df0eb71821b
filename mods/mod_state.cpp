/*
 * Builds and finds save-state sections for mod providers. Each section starts with a 64-byte
 * zero-padded name field, and lookup compares that whole field.
 */
#include "mods/mod_state.h"

#include <cstdio>
#include <cstring>

namespace tw {

namespace {

std::vector<ModStateProvider> providers;

// snprintf cuts a name to 63 characters plus a terminator, so two names that share their first 63
// characters find each other's section.
void name_field(const char* name, u8* field) {
  std::memset(field, 0, kModNameField);
  std::snprintf(reinterpret_cast<char*>(field), kModNameField, "%s", name);
}

}  // namespace

void register_mod_state_providers(std::span<const ModStateProvider> list) {
  providers.assign(list.begin(), list.end());
}

std::span<const ModStateProvider> mod_state_providers() { return providers; }

bool mod_state_section(const ModStateProvider& provider, std::vector<u8>& payload, std::span<char> error) {
  // The payload is sized to the full limit first, so save can write up to kModStateLimit bytes. It
  // is then shrunk to the length save returned.
  payload.assign(kModNameField + kModStateLimit, 0);
  name_field(provider.name, payload.data());
  const size_t length = provider.save(payload.data() + kModNameField, kModStateLimit);
  if (length > kModStateLimit) {
    std::snprintf(error.data(), error.size(), "mod state '%s' does not fit; nothing saved", provider.name);
    return false;
  }
  payload.resize(kModNameField + length);
  return true;
}

std::span<const u8> find_mod_state(const ModStateProvider& provider, std::span<const std::span<const u8>> sections) {
  // A provider without a name finds nothing.
  if (!provider.name) return {};
  u8 wanted[kModNameField];
  name_field(provider.name, wanted);
  for (std::span<const u8> section : sections)
    if (section.size() >= kModNameField && std::memcmp(section.data(), wanted, kModNameField) == 0)
      return section.subspan(kModNameField);
  return {};
}

}  // namespace tw
