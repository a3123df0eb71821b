/*
 * Validates the build record's console kind and its FDS HLE word list at start-up, and turns the
 * record into the default console kind.
 */
#include "run/build_options.h"

#include "fds/hle_words.h"

namespace tw {

bool check_build_options(const BuildRecord* program, std::FILE* err) {
  if (!program) return true;
  if (program->default_console_kind > kConsoleFamicom) {
    std::fprintf(err, "game.toml: the build's default console kind %u is not 0, 1 or 2\n",
                 program->default_console_kind);
    return false;
  }
  // The parsed axes are not kept here; the parse only serves to find an unknown word.
  HleAxes axes;
  if (!program->fds_hle_words) return true;
  if (const char* rest = fds_hle_words(program->fds_hle_words, axes)) {
    std::fprintf(err, "game.toml [fds] hle: unknown word at '%s'\n", rest);
    return false;
  }
  return true;
}

ConsoleKind build_console_kind(const BuildRecord* program) {
  return program ? ConsoleKind(program->default_console_kind) : kConsoleDefault;
}

}  // namespace tw
