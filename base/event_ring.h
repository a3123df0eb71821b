#pragma once
// A bounded, always-on history of notable events, stamped with cycle and frame, with folding of
// repeats so that busy polling loops do not flush the history.
#include <cstdio>

#include "base/types.h"

namespace tw {

enum RingKind : u16 {
  kRingNone = 0,
  kRingFdsRead = 1,
  kRingFdsWrite,
  kRingFdsIrq,
  kRingFdsAck,
  kRingFdsByte,
  kRingFdsMotor,
  kRingFdsRewind,
  kRingFdsReady,
  kRingFdsEnd,
  kRingFdsSide,
  kRingFdsCrc,
  kRingFdsWrun,
  kRingFdsWblock,
  kRingFdsSave,
  kRingFdsLoad,
  kRingViewValid,
  kRingViewReject,
  kRingViewInvalid,
  kRingViewExit,
  kRingRamInterp,
  kRingViewFrame,
  kRingFdsEnv,
  kRingFdsAudio,
  kRingFdsIdreq,
  kRingFdsIdbytes,
  kRingFdsSpan,
  kRingFdsHle,
  kRingModHook,
  kRingModCall,
  kRingModFail,
  kRingState,
  kRingVideo,
  kRingKindCount,
};

struct RingRecord {
  u64 cycle;
  u32 frame;
  u16 kind;
  u16 a;
  u32 b;
  u32 c;  // repeat count, or a third detail for kinds 12-15 and 24-32
};

constexpr u32 kRingCapacity = 0x100000;

void ring_event(u16 kind, u16 a, u32 b);
void ring_event_with_detail(u16 kind, u16 a, u32 b, u32 c);
void ring_clear();
// While muted nothing is recorded: frames run off the timeline (run-ahead, a rewind's replay) leave no
// trace in the history of what happened.
void ring_mute(bool muted);
u64 ring_count();
u64 ring_total(u16 kind);
// Frames first..last inclusive; last -1 means no limit.
void ring_dump(std::FILE* out, long first, long last);
// Reads TARNOWICK_CYC_RING_DUMP and, when set, dumps the whole ring to that path at exit.
void ring_dump_setup();

}  // namespace tw
