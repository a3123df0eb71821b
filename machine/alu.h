#pragma once
// The register and flag effects of 6502 instructions, written once for any record with the register
// file's field names (a, x, y, s, c, z, i, d, v, n): the interpreter applies them to `cpu`, generated
// code to a local copy its compiler can keep in machine registers. Decimal mode does not exist on this
// CPU: D is only stored and pushed.
#include "base/types.h"

namespace tw::alu {

// The value-to-register operations of read instructions (immediate and memory operands).
// clang-format off
enum class ReadOp : u8 {
  ignore, lda, ldx, ldy, lax, ora, and_a, eor, adc, sbc, cmp, cpx, cpy, bit, anc, alr, arr, ane, axs, las,
};
// The read-modify-write operations; the accumulator forms use the first four.
enum class ModifyOp : u8 { asl, lsr, rol, ror, inc, dec, slo, rla, sre, rra, dcp, isc };
// Single-cycle implied instructions: their effect follows the dummy read.
enum class ImpliedOp : u8 {
  nop, tax, tay, txa, tya, tsx, txs, inx, iny, dex, dey, clc, sec, cli, sei, cld, sed, clv,
};
// clang-format on
// Branch conditions: the flag and the value that takes the branch.
enum class Condition : u8 { n_clear, n_set, v_clear, v_set, c_clear, c_set, z_clear, z_set };
// The register a plain store writes (ax: A AND X, the SAX family).
enum class StoreSource : u8 { a, x, y, ax };

template <class R>
inline void set_zn(R& r, u8 value) {
  r.z = value == 0;
  r.n = value >> 7;
}

template <class R>
inline void adc(R& r, u8 value) {
  const unsigned sum = r.a + value + r.c;
  r.v = (~(r.a ^ value) & (r.a ^ sum) & 0x80) != 0;
  r.c = sum > 0xFF;
  set_zn(r, r.a = u8(sum));
}

template <class R>
inline void compare(R& r, u8 reg, u8 value) {
  r.c = reg >= value;
  set_zn(r, u8(reg - value));
}

template <class R>
inline void apply_read(ReadOp op, R& r, u8 value) {
  switch (op) {
    case ReadOp::ignore: break;
    case ReadOp::lda: set_zn(r, r.a = value); break;
    case ReadOp::ldx: set_zn(r, r.x = value); break;
    case ReadOp::ldy: set_zn(r, r.y = value); break;
    case ReadOp::lax: set_zn(r, r.a = r.x = value); break;
    case ReadOp::ora: set_zn(r, r.a |= value); break;
    case ReadOp::and_a: set_zn(r, r.a &= value); break;
    case ReadOp::eor: set_zn(r, r.a ^= value); break;
    case ReadOp::adc: adc(r, value); break;
    case ReadOp::sbc: adc(r, u8(~value)); break;
    case ReadOp::cmp: compare(r, r.a, value); break;
    case ReadOp::cpx: compare(r, r.x, value); break;
    case ReadOp::cpy: compare(r, r.y, value); break;
    case ReadOp::bit:
      r.z = (r.a & value) == 0;
      r.n = value >> 7;
      r.v = value >> 6 & 1;
      break;
    case ReadOp::anc:
      set_zn(r, r.a &= value);
      r.c = r.n;
      break;
    case ReadOp::alr: {
      const u8 t = r.a & value;
      r.c = t & 1;
      set_zn(r, r.a = t >> 1);
      break;
    }
    case ReadOp::arr: {
      const u8 result = u8((r.a & value) >> 1 | r.c << 7);
      r.c = result >> 6 & 1;
      r.v = (result >> 6 ^ result >> 5) & 1;
      set_zn(r, r.a = result);
      break;
    }
    case ReadOp::ane: set_zn(r, r.a = r.x & value); break;
    case ReadOp::axs: {
      const u8 t = r.a & r.x;
      r.c = t >= value;
      set_zn(r, r.x = u8(t - value));
      break;
    }
    case ReadOp::las: set_zn(r, r.a = r.x = r.s = value & r.s); break;
  }
}

// Returns the value written back; the combined forms also apply their accumulator operation.
template <class R>
inline u8 apply_modify(ModifyOp op, R& r, u8 value) {
  switch (op) {
    case ModifyOp::asl: {
      r.c = value >> 7;
      const u8 result = u8(value << 1);
      set_zn(r, result);
      return result;
    }
    case ModifyOp::lsr: {
      r.c = value & 1;
      const u8 result = value >> 1;
      set_zn(r, result);
      return result;
    }
    case ModifyOp::rol: {
      const u8 result = u8(value << 1 | r.c);
      r.c = value >> 7;
      set_zn(r, result);
      return result;
    }
    case ModifyOp::ror: {
      const u8 result = u8(value >> 1 | r.c << 7);
      r.c = value & 1;
      set_zn(r, result);
      return result;
    }
    case ModifyOp::inc: set_zn(r, ++value); return value;
    case ModifyOp::dec: set_zn(r, --value); return value;
    case ModifyOp::slo: {
      const u8 result = apply_modify(ModifyOp::asl, r, value);
      apply_read(ReadOp::ora, r, result);
      return result;
    }
    case ModifyOp::rla: {
      const u8 result = apply_modify(ModifyOp::rol, r, value);
      apply_read(ReadOp::and_a, r, result);
      return result;
    }
    case ModifyOp::sre: {
      const u8 result = apply_modify(ModifyOp::lsr, r, value);
      apply_read(ReadOp::eor, r, result);
      return result;
    }
    case ModifyOp::rra: {
      const u8 result = apply_modify(ModifyOp::ror, r, value);
      adc(r, result);
      return result;
    }
    case ModifyOp::dcp: {
      const u8 result = u8(value - 1);
      compare(r, r.a, result);
      return result;
    }
    case ModifyOp::isc: {
      const u8 result = u8(value + 1);
      adc(r, u8(~result));
      return result;
    }
  }
  return value;
}

template <class R>
inline void apply_implied(ImpliedOp op, R& r) {
  switch (op) {
    case ImpliedOp::nop: break;
    case ImpliedOp::tax: set_zn(r, r.x = r.a); break;
    case ImpliedOp::tay: set_zn(r, r.y = r.a); break;
    case ImpliedOp::txa: set_zn(r, r.a = r.x); break;
    case ImpliedOp::tya: set_zn(r, r.a = r.y); break;
    case ImpliedOp::tsx: set_zn(r, r.x = r.s); break;
    case ImpliedOp::txs: r.s = r.x; break;
    case ImpliedOp::inx: set_zn(r, ++r.x); break;
    case ImpliedOp::iny: set_zn(r, ++r.y); break;
    case ImpliedOp::dex: set_zn(r, --r.x); break;
    case ImpliedOp::dey: set_zn(r, --r.y); break;
    case ImpliedOp::clc: r.c = 0; break;
    case ImpliedOp::sec: r.c = 1; break;
    case ImpliedOp::cli: r.i = 0; break;
    case ImpliedOp::sei: r.i = 1; break;
    case ImpliedOp::cld: r.d = 0; break;
    case ImpliedOp::sed: r.d = 1; break;
    case ImpliedOp::clv: r.v = 0; break;
  }
}

template <class R>
inline bool branch_taken(Condition condition, const R& r) {
  switch (condition) {
    case Condition::n_clear: return !r.n;
    case Condition::n_set: return r.n;
    case Condition::v_clear: return !r.v;
    case Condition::v_set: return r.v;
    case Condition::c_clear: return !r.c;
    case Condition::c_set: return r.c;
    case Condition::z_clear: return !r.z;
    case Condition::z_set: return r.z;
  }
  return false;
}

template <class R>
inline u8 store_value(StoreSource source, const R& r) {
  switch (source) {
    case StoreSource::a: return r.a;
    case StoreSource::x: return r.x;
    case StoreSource::y: return r.y;
    case StoreSource::ax: return r.a & r.x;
  }
  return 0;
}

// P packed as N V 1 B D I Z C.
template <class R>
inline u8 pack_status(const R& r, u8 b_flag) {
  return u8(r.n << 7 | r.v << 6 | 1 << 5 | b_flag << 4 | r.d << 3 | r.i << 2 | r.z << 1 | r.c);
}

// Bits 4 and 5 are ignored.
template <class R>
inline void unpack_status(R& r, u8 p) {
  r.n = (p >> 7) & 1;
  r.v = (p >> 6) & 1;
  r.d = (p >> 3) & 1;
  r.i = (p >> 2) & 1;
  r.z = (p >> 1) & 1;
  r.c = p & 1;
}

}  // namespace tw::alu
