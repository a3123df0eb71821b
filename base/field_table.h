#pragma once
// One declaration per state field drives the state-text lines, the hash step and the
// save-state image of a record, so the three can never disagree on a field.
#include <cstdio>
#include <span>

#include "base/types.h"

namespace tw {

enum class FieldText : u8 {
  hex,      // "name %0NX" per element, N = digits or twice the width
  decimal,  // "name %llu" (or "%lld" when signed)
  bytes,    // "name" then every byte as "%s%02X", a space before each group of 32
  none,     // not part of the state text
};

struct Field {
  const char* name;
  u32 offset;        // byte offset of the first element in the record
  u16 width;         // bytes per element: 1, 2, 4 or 8
  u16 count;         // elements; arrays print as name[i]
  i32 image_offset;  // byte offset in the save-state image, -1 when not saved
  FieldText text;
  u8 digits;  // hex digits; 0 means twice the width
  bool is_signed;
};

// Reads element i of a field as an unsigned value of its width (signed fields sign-extend).
u64 field_value(const Field& f, const void* record, u32 i = 0);

void write_field_lines(std::FILE* out, const char* prefix, std::span<const Field> fields, const void* record);

// Horner sum over every byte of every field, in table order.
u64 horner_field_bytes(std::span<const Field> fields, const void* record, u64 b = 0);
// Horner sum over every element value of every field, in table order.
u64 horner_field_values(std::span<const Field> fields, const void* record, u64 b = 0);

// Little-endian save-state image of the fields that have an image offset.
void store_fields(std::span<const Field> fields, const void* record, u8* image);
void load_fields(std::span<const Field> fields, const u8* image, void* record);

}  // namespace tw

// Field of a record member; arrays give their element count.
#define TW_FIELD(Record, member, image_offset, text)                                                    \
  ::tw::Field {                                                                                         \
#member, static_cast < ::tw::u32>(offsetof(Record, member)),                                        \
        static_cast < ::tw::u16>(sizeof(::tw::field_detail::element_of(&Record::member))),              \
        static_cast < ::tw::u16>(::tw::field_detail::count_of(&Record::member)), image_offset, text, 0, \
        ::tw::field_detail::is_signed_member(&Record::member)                                           \
  }

namespace tw::field_detail {
template <class R, class T>
T element_of(T R::*);
template <class R, class T, size_t N>
T element_of(T (R::*)[N]);
template <class R, class T>
constexpr size_t count_of(T R::*) {
  return 1;
}
template <class R, class T, size_t N>
constexpr size_t count_of(T (R::*)[N]) {
  return N;
}
template <class R, class T>
constexpr bool is_signed_member(T R::*) {
  return T(-1) < T(0);
}
template <class R, class T, size_t N>
constexpr bool is_signed_member(T (R::*)[N]) {
  return T(-1) < T(0);
}
}  // namespace tw::field_detail
