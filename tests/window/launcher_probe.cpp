// The program as a build made from one image: the first argument names that image, and the build
// record is filled from it as a code generator would, with the image's SHA-256 for the launcher. The
// other arguments go to the program as usual. No native code: every instruction is interpreted.
#include <cstdio>
#include <string>
#include <vector>

#include "app/startup.h"
#include "base/sha_digests.h"
#include "cart/cart_image.h"
#include "cart/cartridge.h"
#include "frontend/launcher_verify.h"
#include "native/build_record.h"
#include "run/image_file.h"

namespace tw {

namespace {
BuildRecord record;
NativeSlot no_native_code[kNativeSlots];
std::string image_digest;
}  // namespace

const BuildRecord* compiled_program() { return &record; }

}  // namespace tw

int main(int argc, char** argv) {
  using namespace tw;
  std::vector<u8> image;
  if (argc < 2 || read_image_file(argv[1], image) != FileError::none || !load_cartridge(image.data(), image.size())) {
    std::fputs("usage: launcher_probe <the image the build is made from> <program arguments>\n", stderr);
    return 2;
  }
  const size_t header = verified_header_bytes(image.data(), image.size());
  const Sha256Digest digest = sha256(image.data() + header, image.size() - header);
  image_digest = lower_hex(digest.data(), digest.size());
  record.expected_prg_hash = prg_rom_hash();
  record.expected_metadata_fingerprint = metadata_fingerprint(cart.header, cart.header.nes2, cart.header.timing);
  record.native_slots = no_native_code;
  record.program_name = "launcher_probe";
  record.expected_image_sha256 = image_digest.c_str();
  std::vector<char*> args(argv, argv + argc);
  args.erase(args.begin() + 1);
  return run_program(int(args.size()), args.data());
}
