#pragma once
// State that mods keep in save states: one "MOD " section per provider, found again by name.
#include <cstddef>
#include <span>
#include <vector>

#include "base/types.h"

namespace tw {

constexpr size_t kModNameField = 64;
constexpr size_t kModStateLimit = 1024 * 1024;

struct ModStateProvider {
  const char* name;  // at most 63 characters
  // Returns the length of its state, writing it when it fits in `capacity` (a larger length means
  // it does not fit).
  size_t (*save)(u8* buffer, size_t capacity);
  bool (*check)(const u8* data, size_t length);  // null: accepts anything
  bool (*load)(const u8* data, size_t length);   // given nothing (length 0) when the state has no section
};

void register_mod_state_providers(std::span<const ModStateProvider> providers);
std::span<const ModStateProvider> mod_state_providers();

// The payload of a "MOD " section: the name field, then the provider's bytes. False with the
// refusal text in `error` when the provider's state does not fit.
bool mod_state_section(const ModStateProvider& provider, std::vector<u8>& payload, std::span<char> error);
// The provider's bytes in a state's "MOD " sections (payloads), or an empty span.
std::span<const u8> find_mod_state(const ModStateProvider& provider, std::span<const std::span<const u8>> sections);

}  // namespace tw
