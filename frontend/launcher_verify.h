#pragma once
// Image verification: whether the file a user picks is the dump the build was made from, judged by
// the SHA-256 of its contents without the iNES or 512-byte copier header, with the texts that say
// why a file is refused.
#include <string>
#include <vector>

#include "base/sha_digests.h"
#include "base/types.h"

namespace tw {

enum class VerifyStatus : u8 {
  no_file,         // "No %s loaded"
  unreadable,      // "%s unreadable"
  verified,        // "%s verified"
  not_verified,    // "%s not verified": the build names no image to compare with
  not_recognized,  // "%s not recognized"
  archive,         // "Archive, not a %s"
};

// What the file is checked against.
struct VerifyItem {
  std::string word;   // "ROM", or "Disk" for disk images
  std::string title;  // the game's title; empty for "This game"
  bool has_expected;
  Sha256Digest expected;
};

struct ImageVerification {
  VerifyStatus status;
  std::string status_text;
  std::string advice;  // why a file is refused and what to pick instead; empty otherwise
  bool hashed;         // the hashes below exist
  std::string sha256, sha1, crc32;
};

// 64 hexadecimal digits (either case) to a digest; false for anything else.
bool parse_sha256_hex(const char* text, Sha256Digest& digest);
// The header bytes left out of the hashes: 16 after "NES" 0x1A in a file longer than 16 bytes, else
// 512 when the size is 512 past a whole KiB, else none.
size_t verified_header_bytes(const u8* bytes, size_t size);

ImageVerification verify_image(const std::vector<u8>& bytes, const VerifyItem& item);
// Reads the file first: an empty path is "No %s loaded", one that cannot be read "%s unreadable".
ImageVerification verify_image_file(const std::string& path, const VerifyItem& item);
// Whether the launcher may start the game with this file.
bool verification_allows_play(const ImageVerification& verification);

// Empty when the program would start with the image at `path` (a disk image is the disk system's to
// judge); else the two lines a refused cartridge image gets at start, so that Play can stay on the
// page and say them.
std::string start_refusal(const std::string& path);

// The status line as the launcher shows it. A build that names no image plays any: that is said
// plainly and in a neutral colour, not as a check that passed.
enum class StatusTone : u8 { good, bad, neutral };
struct ShownStatus {
  std::string text;
  StatusTone tone;
};
ShownStatus shown_status(const ImageVerification& verification);

// The block the launcher shows under the status line: the status, the file, the hashes, what the
// file was identified as, what the build requires and the advice, one item a line.
std::string verification_details(const ImageVerification& verification, const VerifyItem& item,
                                 const std::string& path);

}  // namespace tw
