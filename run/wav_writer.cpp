/*
 * Builds the 44-byte RIFF header for 16-bit mono PCM with little-endian fields, then seeks to the
 * file's start and writes it.
 */
#include "run/wav_writer.h"

#include <initializer_list>

namespace tw {

namespace {

void put_le(u8*& p, u32 v, int bytes) {
  for (int i = 0; i < bytes; ++i) *p++ = u8(v >> (8 * i));
}

}  // namespace

bool write_wav_header(std::FILE* file, int rate, u32 samples) {
  u8 header[44];
  u8* p = header;
  const u32 data_bytes = 2 * samples;
  for (char c : {'R', 'I', 'F', 'F'}) *p++ = u8(c);
  // The RIFF size counts everything after this field: 36 header bytes plus the data. 48000 samples
  // give 96000 data bytes and 96036.
  put_le(p, 36 + data_bytes, 4);
  for (char c : {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '}) *p++ = u8(c);
  put_le(p, 16, 4);
  put_le(p, 1, 2);  // PCM
  put_le(p, 1, 2);  // mono
  put_le(p, u32(rate), 4);
  // Byte rate: two bytes per sample.
  put_le(p, 2 * u32(rate), 4);
  put_le(p, 2, 2);   // block align
  put_le(p, 16, 2);  // bits per sample
  for (char c : {'d', 'a', 't', 'a'}) *p++ = u8(c);
  put_le(p, data_bytes, 4);
  return std::fseek(file, 0, SEEK_SET) == 0 && std::fwrite(header, 1, sizeof header, file) == sizeof header;
}

}  // namespace tw
