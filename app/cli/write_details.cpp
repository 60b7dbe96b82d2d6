#include "app/cli/write_details.h"

namespace zelkor::cli {

namespace {

void PatchLine(std::ostream& out, int patched, const Words& words) {
  out << words.FormatPlural("--patch: {count} byte programmed; the others held the image already",
                            "--patch: {count} bytes programmed; the others held the image already",
                            static_cast<unsigned long>(patched), fmt::arg("count", patched))
      << '\n';
}

}  // namespace

void WriteDetailLines(std::ostream& out, const CommandReport& r, const Words& words) {
  if (r.patched) PatchLine(out, *r.patched, words);
}

}  // namespace zelkor::cli
