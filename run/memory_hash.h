#pragma once
// The per-frame evidence of a headless run: memory hash, hash line and memory dump.
#include <cstdio>

#include "base/types.h"

namespace tw {

u64 memory_hash();
void write_hash_line(std::FILE* out, long frame_number);
void write_mem_dump(std::FILE* out);

}  // namespace tw
