/*
 * Builds, at compile time, a 256-entry table that gives each opcode byte a shape, an addressing
 * mode and a one-byte operation code. build starts every slot as a halting opcode, fills the
 * regular column groups with helper functions, then assigns the irregular opcodes one by one. The
 * interpreter's execute_form reads a slot in a constexpr context and branches on its shape, so
 * each opcode's bus cycles are fixed at compile time. form_length derives an instruction's byte
 * count from the same slot.
 */
#pragma once
// The form of every 6502 opcode: the shape of its bus cycles, its addressing mode and the register
// operation it applies. The interpreter dispatches from this table and the stand-in code generator
// emits from it, so the two cannot disagree about what an opcode does.
#include <array>

#include "base/types.h"
#include "machine/alu.h"

namespace tw {

// The mode decides how many operand bytes follow the opcode; relative is used only by branches and
// indirect only by JMP ($xxxx).
enum class AddressMode : u8 {
  implied,
  immediate,
  zero_page,
  zero_page_x,
  zero_page_y,
  absolute,
  absolute_x,
  absolute_y,
  indirect_x,
  indirect_y,
  relative,
  indirect,
};

// Reads make the indexed dummy access only on a page crossing; stores and modifies always make it.
enum class Shape : u8 {
  read,      // op: alu::ReadOp
  store,     // op: alu::StoreSource
  modify,    // op: alu::ModifyOp
  modify_a,  // op: alu::ModifyOp, on the accumulator
  implied,   // op: alu::ImpliedOp
  branch,    // op: alu::Condition
  // From here to tas the shapes carry no operation: other() leaves op at 0, and the interpreter
  // runs a fixed cycle sequence for each one.
  jsr,
  rts,
  rti,
  pha,
  php,
  pla,
  plp,
  jmp,
  jmp_indirect,
  brk,
  jam,
  sha,
  shx,
  shy,
  tas,  // stores whose value is ANDed with the address's high byte plus one
};

// op holds one of the alu enums cast down to a byte; which enum it is depends on shape, so the
// interpreter casts it back according to the shape.
struct InstructionForm {
  Shape shape;
  AddressMode mode;
  u8 op;
};

namespace forms {

// Each helper pairs one shape with its matching alu enum, which keeps shape and op consistent;
// writing InstructionForm by hand could pair them wrongly.
constexpr InstructionForm read_form(AddressMode m, alu::ReadOp op) { return {Shape::read, m, u8(op)}; }
constexpr InstructionForm store_form(AddressMode m, alu::StoreSource s) { return {Shape::store, m, u8(s)}; }
constexpr InstructionForm modify_form(AddressMode m, alu::ModifyOp op) { return {Shape::modify, m, u8(op)}; }
constexpr InstructionForm modify_a_form(alu::ModifyOp op) { return {Shape::modify_a, AddressMode::implied, u8(op)}; }
constexpr InstructionForm implied_form(alu::ImpliedOp op) { return {Shape::implied, AddressMode::implied, u8(op)}; }
constexpr InstructionForm branch_form(alu::Condition c) { return {Shape::branch, AddressMode::relative, u8(c)}; }
// The mode given here matters only where something reads it: form_length, and execute_form, which
// picks between the two SHA variants by mode.
constexpr InstructionForm other(Shape s, AddressMode m = AddressMode::implied) { return {s, m, 0}; }

// The eight column groups of the opcode matrix that share one operation over several modes.
constexpr void read_group(std::array<InstructionForm, 256>& t, u8 base, alu::ReadOp op) {
  using enum AddressMode;
  // Offsets are relative to the start of a 32-opcode block; with base 0x60 and adc, 0x60 + 0x09
  // gives $69, ADC immediate, and 0x60 + 0x1D gives $7D, ADC abs,X. No group is built at base
  // 0x80; the stores there are set one by one further down.
  t[base + 0x01] = read_form(indirect_x, op);
  t[base + 0x05] = read_form(zero_page, op);
  t[base + 0x09] = read_form(immediate, op);
  t[base + 0x0D] = read_form(absolute, op);
  t[base + 0x11] = read_form(indirect_y, op);
  t[base + 0x15] = read_form(zero_page_x, op);
  t[base + 0x19] = read_form(absolute_y, op);
  t[base + 0x1D] = read_form(absolute_x, op);
}

constexpr void modify_group(std::array<InstructionForm, 256>& t, u8 base, alu::ModifyOp op) {
  using enum AddressMode;
  // With base 0xE0 and inc this fills $E6, $EE, $F6 and $FE; the accumulator forms are set
  // separately through modify_a_form.
  t[base + 0x06] = modify_form(zero_page, op);
  t[base + 0x0E] = modify_form(absolute, op);
  t[base + 0x16] = modify_form(zero_page_x, op);
  t[base + 0x1E] = modify_form(absolute_x, op);
}

// The unofficial combined read-modify-write column: the official modes plus (zp,X), (zp),Y and abs,Y.
constexpr void combined_group(std::array<InstructionForm, 256>& t, u8 base, alu::ModifyOp op) {
  using enum AddressMode;
  // The offsets are those of read_group plus 2; base 0xC0 with dcp fills $C3 through $DF. Being
  // modify shapes, the abs,Y and (zp),Y forms always make the indexed dummy read.
  t[base + 0x03] = modify_form(indirect_x, op);
  t[base + 0x07] = modify_form(zero_page, op);
  t[base + 0x0F] = modify_form(absolute, op);
  t[base + 0x13] = modify_form(indirect_y, op);
  t[base + 0x17] = modify_form(zero_page_x, op);
  t[base + 0x1B] = modify_form(absolute_y, op);
  t[base + 0x1F] = modify_form(absolute_x, op);
}

constexpr std::array<InstructionForm, 256> build() {
  using enum AddressMode;
  using alu::ReadOp, alu::ModifyOp, alu::ImpliedOp, alu::Condition, alu::StoreSource;
  // Value-initialised so that every field has a defined value before the jam fill.
  std::array<InstructionForm, 256> t{};
  for (auto& form : t) form = other(Shape::jam);  // $02, $12, ... $F2 remain

  // Only the odd offsets are written, which leaves the even slots of each block free for the
  // individual assignments below.
  read_group(t, 0x00, ReadOp::ora);
  read_group(t, 0x20, ReadOp::and_a);
  read_group(t, 0x40, ReadOp::eor);
  read_group(t, 0x60, ReadOp::adc);
  read_group(t, 0xA0, ReadOp::lda);
  read_group(t, 0xC0, ReadOp::cmp);
  read_group(t, 0xE0, ReadOp::sbc);
  modify_group(t, 0x00, ModifyOp::asl);
  modify_group(t, 0x20, ModifyOp::rol);
  modify_group(t, 0x40, ModifyOp::lsr);
  modify_group(t, 0x60, ModifyOp::ror);
  modify_group(t, 0xC0, ModifyOp::dec);
  modify_group(t, 0xE0, ModifyOp::inc);
  combined_group(t, 0x00, ModifyOp::slo);
  combined_group(t, 0x20, ModifyOp::rla);
  combined_group(t, 0x40, ModifyOp::sre);
  combined_group(t, 0x60, ModifyOp::rra);
  combined_group(t, 0xC0, ModifyOp::dcp);
  combined_group(t, 0xE0, ModifyOp::isc);

  t[0x00] = other(Shape::brk);
  t[0x20] = other(Shape::jsr, absolute);
  t[0x40] = other(Shape::rti);
  t[0x60] = other(Shape::rts);
  t[0x08] = other(Shape::php);
  t[0x28] = other(Shape::plp);
  t[0x48] = other(Shape::pha);
  t[0x68] = other(Shape::pla);
  t[0x4C] = other(Shape::jmp, absolute);
  // The indirect mode is what makes form_length count 3 bytes for this opcode.
  t[0x6C] = other(Shape::jmp_indirect, indirect);
  t[0x0A] = modify_a_form(ModifyOp::asl);
  t[0x2A] = modify_a_form(ModifyOp::rol);
  t[0x4A] = modify_a_form(ModifyOp::lsr);
  t[0x6A] = modify_a_form(ModifyOp::ror);

  // Opcodes $A0, $C0 and $E0 lie inside read_group blocks but at an even offset, so no group
  // helper touches them.
  t[0x24] = read_form(zero_page, ReadOp::bit);
  t[0x2C] = read_form(absolute, ReadOp::bit);
  t[0xA0] = read_form(immediate, ReadOp::ldy);
  t[0xA4] = read_form(zero_page, ReadOp::ldy);
  t[0xAC] = read_form(absolute, ReadOp::ldy);
  t[0xB4] = read_form(zero_page_x, ReadOp::ldy);
  t[0xBC] = read_form(absolute_x, ReadOp::ldy);
  t[0xA2] = read_form(immediate, ReadOp::ldx);
  t[0xA6] = read_form(zero_page, ReadOp::ldx);
  t[0xAE] = read_form(absolute, ReadOp::ldx);
  t[0xB6] = read_form(zero_page_y, ReadOp::ldx);
  t[0xBE] = read_form(absolute_y, ReadOp::ldx);
  t[0xC0] = read_form(immediate, ReadOp::cpy);
  t[0xC4] = read_form(zero_page, ReadOp::cpy);
  t[0xCC] = read_form(absolute, ReadOp::cpy);
  t[0xE0] = read_form(immediate, ReadOp::cpx);
  t[0xE4] = read_form(zero_page, ReadOp::cpx);
  t[0xEC] = read_form(absolute, ReadOp::cpx);
  t[0xA3] = read_form(indirect_x, ReadOp::lax);
  t[0xA7] = read_form(zero_page, ReadOp::lax);
  t[0xAB] = read_form(immediate, ReadOp::lax);
  t[0xAF] = read_form(absolute, ReadOp::lax);
  t[0xB3] = read_form(indirect_y, ReadOp::lax);
  t[0xB7] = read_form(zero_page_y, ReadOp::lax);
  t[0xBF] = read_form(absolute_y, ReadOp::lax);
  t[0x0B] = read_form(immediate, ReadOp::anc);
  t[0x2B] = read_form(immediate, ReadOp::anc);
  t[0x4B] = read_form(immediate, ReadOp::alr);
  t[0x6B] = read_form(immediate, ReadOp::arr);
  t[0x8B] = read_form(immediate, ReadOp::ane);
  t[0xCB] = read_form(immediate, ReadOp::axs);
  t[0xEB] = read_form(immediate, ReadOp::sbc);
  t[0xBB] = read_form(absolute_y, ReadOp::las);
  // As read shapes these make the same bus accesses as a load in the same mode, including the
  // dummy read when abs,X crosses a page.
  for (u8 op : {0x80, 0x82, 0x89, 0xC2, 0xE2}) t[op] = read_form(immediate, ReadOp::ignore);
  for (u8 op : {0x04, 0x44, 0x64}) t[op] = read_form(zero_page, ReadOp::ignore);
  for (u8 op : {0x14, 0x34, 0x54, 0x74, 0xD4, 0xF4}) t[op] = read_form(zero_page_x, ReadOp::ignore);
  t[0x0C] = read_form(absolute, ReadOp::ignore);
  for (u8 op : {0x1C, 0x3C, 0x5C, 0x7C, 0xDC, 0xFC}) t[op] = read_form(absolute_x, ReadOp::ignore);

  // Store shapes build their address with the dummy read always made, so STA abs,X spends that
  // cycle whether or not a page is crossed.
  t[0x81] = store_form(indirect_x, StoreSource::a);
  t[0x85] = store_form(zero_page, StoreSource::a);
  t[0x8D] = store_form(absolute, StoreSource::a);
  t[0x91] = store_form(indirect_y, StoreSource::a);
  t[0x95] = store_form(zero_page_x, StoreSource::a);
  t[0x99] = store_form(absolute_y, StoreSource::a);
  t[0x9D] = store_form(absolute_x, StoreSource::a);
  t[0x86] = store_form(zero_page, StoreSource::x);
  t[0x8E] = store_form(absolute, StoreSource::x);
  t[0x96] = store_form(zero_page_y, StoreSource::x);
  t[0x84] = store_form(zero_page, StoreSource::y);
  t[0x8C] = store_form(absolute, StoreSource::y);
  t[0x94] = store_form(zero_page_x, StoreSource::y);
  t[0x83] = store_form(indirect_x, StoreSource::ax);
  t[0x87] = store_form(zero_page, StoreSource::ax);
  t[0x8F] = store_form(absolute, StoreSource::ax);
  t[0x97] = store_form(zero_page_y, StoreSource::ax);
  // The mode fixes the operand fetch only for SHA; the SHX, SHY and TAS routines fetch an absolute
  // word themselves, and their mode here serves form_length.
  t[0x93] = other(Shape::sha, indirect_y);
  t[0x9F] = other(Shape::sha, absolute_y);
  t[0x9B] = other(Shape::tas, absolute_y);
  t[0x9C] = other(Shape::shy, absolute_x);
  t[0x9E] = other(Shape::shx, absolute_y);

  // The op byte selects the flag test that alu::branch_taken makes; the relative mode gives each
  // branch 2 bytes.
  t[0x10] = branch_form(Condition::n_clear);
  t[0x30] = branch_form(Condition::n_set);
  t[0x50] = branch_form(Condition::v_clear);
  t[0x70] = branch_form(Condition::v_set);
  t[0x90] = branch_form(Condition::c_clear);
  t[0xB0] = branch_form(Condition::c_set);
  t[0xD0] = branch_form(Condition::z_clear);
  t[0xF0] = branch_form(Condition::z_set);

  t[0xAA] = implied_form(ImpliedOp::tax);
  t[0xA8] = implied_form(ImpliedOp::tay);
  t[0x8A] = implied_form(ImpliedOp::txa);
  t[0x98] = implied_form(ImpliedOp::tya);
  t[0xBA] = implied_form(ImpliedOp::tsx);
  t[0x9A] = implied_form(ImpliedOp::txs);
  t[0xE8] = implied_form(ImpliedOp::inx);
  t[0xC8] = implied_form(ImpliedOp::iny);
  t[0xCA] = implied_form(ImpliedOp::dex);
  t[0x88] = implied_form(ImpliedOp::dey);
  t[0x18] = implied_form(ImpliedOp::clc);
  t[0x38] = implied_form(ImpliedOp::sec);
  t[0x58] = implied_form(ImpliedOp::cli);
  t[0x78] = implied_form(ImpliedOp::sei);
  t[0xD8] = implied_form(ImpliedOp::cld);
  t[0xF8] = implied_form(ImpliedOp::sed);
  t[0xB8] = implied_form(ImpliedOp::clv);
  // Only the $EA entry is the official NOP; the other six fill slots that would otherwise halt.
  for (u8 op : {0x1A, 0x3A, 0x5A, 0x7A, 0xDA, 0xEA, 0xFA}) t[op] = implied_form(ImpliedOp::nop);
  return t;
}

}  // namespace forms

// Built once by constant evaluation, so the interpreter's dispatch and any other user of the table
// see exactly the same entries.
inline constexpr std::array<InstructionForm, 256> kInstructionForms = forms::build();

// Bytes of the instruction: opcode plus operands (BRK counts 2, the halting opcodes 1).
constexpr int form_length(const InstructionForm& form) {
  // Only the mode counts, except that BRK reports 2 bytes because interrupt_sequence pushes the
  // opcode address plus 2; so $6C gives 3, $B1 gives 2, and a jam slot gives 1.
  switch (form.mode) {
    case AddressMode::implied: return form.shape == Shape::brk ? 2 : 1;
    case AddressMode::absolute:
    case AddressMode::absolute_x:
    case AddressMode::absolute_y:
    case AddressMode::indirect: return 3;
    default: return 2;
  }
}

}  // namespace tw
