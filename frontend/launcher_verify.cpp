/*
 * Verifies a picked image by hashing its contents without any iNES or copier header and comparing
 * the SHA-256 with the build's expected digest. It then turns the outcome into a status line,
 * advice and a details block for the launcher. Reading the file, checking it and judging whether
 * play may start are separate steps. start_refusal also asks the disk and cartridge code whether
 * the program could start with the file at all.
 */
#include "frontend/launcher_verify.h"

#include <cstdio>
#include <cstring>

#include "base/hashes.h"
#include "cart/cart_image.h"
#include "fds/disk_image.h"
#include "run/image_file.h"

namespace tw {

namespace {

constexpr size_t kInesHeaderBytes = 16;
constexpr size_t kCopierHeaderBytes = 512;

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// An archive picked instead of the file inside it, by its magic number.
const char* archive_kind(const std::vector<u8>& bytes) {
  struct Magic {
    const char* kind;
    const char* bytes;
    size_t length;
  };
  static const Magic kMagics[] = {
      {"ZIP", "PK\x03\x04", 4}, {"ZIP", "PK\x05\x06", 4},  // an empty archive
      {"gzip", "\x1F\x8B", 2},  {"7-Zip", "7z\xBC\xAF\x27\x1C", 6}, {"RAR", "Rar!\x1A\x07", 6},
  };
  // Each signature is compared with the file's first bytes only when the file is at least that
  // long; the first match names the kind.
  for (const Magic& magic : kMagics)
    if (bytes.size() >= magic.length && std::memcmp(bytes.data(), magic.bytes, magic.length) == 0) return magic.kind;
  return nullptr;
}

std::string with_word(const char* format, const std::string& word) {
  // Texts longer than 127 characters are cut by snprintf.
  char text[128];
  std::snprintf(text, sizeof text, format, word.c_str());
  return text;
}

std::string requirement(const VerifyItem& item) {
  return "the " + item.word + " it was built from (SHA-256 " + lower_hex(item.expected.data(), item.expected.size()) +
         ")";
}

// Used for files that were never read: hashed is false and the three hash texts stay empty.
ImageVerification without_hashes(VerifyStatus status, const char* format, const VerifyItem& item) {
  return {status, with_word(format, item.word), "", false, "", "", ""};
}

}  // namespace

bool parse_sha256_hex(const char* text, Sha256Digest& digest) {
  // Exactly 64 characters are required, and the digest is written only after every pair parses, so
  // a bad digit leaves it untouched. Each pair gives one byte, high digit first: "a0" becomes
  // 0xA0.
  if (!text || std::strlen(text) != 2 * digest.size()) return false;
  Sha256Digest parsed;
  for (size_t i = 0; i < parsed.size(); ++i) {
    const int high = hex_digit(text[2 * i]), low = hex_digit(text[2 * i + 1]);
    if (high < 0 || low < 0) return false;
    parsed[i] = u8(high << 4 | low);
  }
  digest = parsed;
  return true;
}

size_t verified_header_bytes(const u8* bytes, size_t size) {
  // The iNES test runs first, so a file with that header whose size is 512 past a whole KiB still
  // skips only 16 bytes. Without that header, a 512-byte remainder alone marks a copier header:
  // 262656 bytes is 256 KiB plus 512, so 512 bytes are skipped.
  if (size > kInesHeaderBytes && std::memcmp(bytes, "NES\x1A", 4) == 0) return kInesHeaderBytes;
  if (size % 1024 == kCopierHeaderBytes) return kCopierHeaderBytes;
  return 0;
}

ImageVerification verify_image(const std::vector<u8>& bytes, const VerifyItem& item) {
  const size_t skip = verified_header_bytes(bytes.data(), bytes.size());
  const u8* body = bytes.data() + skip;
  const size_t length = bytes.size() - skip;
  // All three hashes are computed whether or not the build names a digest, so the details can show
  // them for any file that was read.
  const Sha256Digest digest = sha256(body, length);
  const Sha1Digest digest1 = sha1(body, length);
  char crc[9];
  std::snprintf(crc, sizeof crc, "%08X", crc32(body, length));
  ImageVerification v{VerifyStatus::not_verified,
                      "",
                      "",
                      true,
                      lower_hex(digest.data(), digest.size()),
                      lower_hex(digest1.data(), digest1.size()),
                      crc};
  if (!item.has_expected) {
    v.status_text = with_word("%s not verified", item.word);
    return v;
  }
  if (digest == item.expected) {
    v.status = VerifyStatus::verified;
    v.status_text = with_word("%s verified", item.word);
    return v;
  }
  // Only a file whose digest does not match is tested for an archive signature, so a matching
  // digest always wins.
  if (const char* kind = archive_kind(bytes)) {
    v.status = VerifyStatus::archive;
    v.status_text = with_word("Archive, not a %s", item.word);
    v.advice = std::string("This is a ") + kind + " archive, not a " + item.word +
               ". Extract it first, then select the " + item.word + " file that was inside.";
    return v;
  }
  v.status = VerifyStatus::not_recognized;
  v.status_text = with_word("%s not recognized", item.word);
  v.advice =
      "This file matches no known dump: it may be another revision or region, a hack, a translation or a bad "
      "dump. " +
      (item.title.empty() ? std::string("This game") : item.title) + " needs " + requirement(item) + ".";
  return v;
}

ImageVerification verify_image_file(const std::string& path, const VerifyItem& item) {
  if (path.empty()) return without_hashes(VerifyStatus::no_file, "No %s loaded", item);
  std::vector<u8> bytes;
  if (read_image_file(path.c_str(), bytes) != FileError::none)
    return without_hashes(VerifyStatus::unreadable, "%s unreadable", item);
  return verify_image(bytes, item);
}

bool verification_allows_play(const ImageVerification& verification) {
  // not_verified also allows play: a build without an expected digest accepts any file that was
  // read.
  return verification.status == VerifyStatus::verified || verification.status == VerifyStatus::not_verified;
}

std::string start_refusal(const std::string& path) {
  std::vector<u8> bytes;
  if (const FileError read = read_image_file(path.c_str(), bytes); read != FileError::none)
    return std::string(kImageRefusedLine) + "\n" + path + ": " + file_error_text(read);
  // Any disk format the probe recognises is left to the disk system and gets an empty result here.
  if (fds_probe_image(bytes.data(), bytes.size(), fds_name_forces_qd(path.c_str())).format != kFdsNone) return "";
  char reason[160] = "";
  // The reason buffer starts empty, so the second line holds only what cartridge_acceptable writes
  // into it.
  if (cartridge_acceptable(bytes.data(), bytes.size(), reason)) return "";
  return std::string(kImageRefusedLine) + "\n" + reason;
}

ShownStatus shown_status(const ImageVerification& verification) {
  switch (verification.status) {
    case VerifyStatus::verified: return {verification.status_text, StatusTone::good};
    case VerifyStatus::not_verified: return {"Any image can be played by this build", StatusTone::neutral};
    default: return {verification.status_text, StatusTone::bad};
  }
}

std::string verification_details(const ImageVerification& verification, const VerifyItem& item,
                                 const std::string& path) {
  const std::string title = item.title.empty() ? "This game" : item.title;
  std::string text = title + ": " + shown_status(verification).text + "\n";
  text += "File: " + (path.empty() ? std::string("(none)") : path) + "\n";
  if (verification.hashed) {
    text += "SHA-256: " + verification.sha256 + "\n";
    text += "SHA-1: " + verification.sha1 + "\n";
    text += "CRC32: " + verification.crc32 + "\n";
    // A file is identified by the title only when verified; every other hashed outcome reads as no
    // known dump.
    text += "Identified as: " + (verification.status == VerifyStatus::verified ? title : std::string("no known dump")) +
            "\n";
  }
  text +=
      "Required: " + (item.has_expected ? requirement(item) : "any " + item.word + " (this build names none)") + "\n";
  if (!verification.advice.empty()) text += verification.advice + "\n";
  return text;
}

}  // namespace tw
