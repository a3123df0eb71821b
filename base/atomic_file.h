#pragma once
// Replaces a file so that readers see either the old or the new contents, never a mix.
#include <cstddef>

namespace tw {

// Writes the bytes to "<path>.tmp-<pid>-<i>" (created exclusively), flushes them to disk and renames the
// temporary over the target, then syncs the folder. On failure the temporary file is removed and the target
// is untouched. A link is followed: the file it names is replaced and the link stays.
bool atomic_replace(const char* path, const void* bytes, size_t length);

}  // namespace tw
