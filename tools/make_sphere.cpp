// Writes a UV sphere of radius 20.25 about the file's z axis, RINGS bands of
// QUADS quads (default 1000 x 500: 1,000,000 faces; 250 x 100 makes 50,000),
// in objects of at most 65,535 vertices and faces, for timing big models
// with orbis-render --mesh and beside llvmpipe (bench/run_yardstick.sh).
// Every frame of a turning sphere has about the same work.
//
//   make-sphere <output.3ds> [RINGS QUADS]
#include <cstdio>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "scene/state.h"
#include "tools/lib/model_3ds.h"
#include "base/output_files.h"
#include "app/console.h"

namespace {

constexpr float kSphereRadius = 20.25f;

std::string Usage() {
  char text[512];
  std::snprintf(text, sizeof text,
                "usage: make-sphere OUTPUT.3ds [RINGS QUADS]\n"
                "  a UV sphere of radius %g, RINGS bands from pole to pole of QUADS quads each\n"
                "  (two faces a quad; default 1000 500, a million faces; the most is %u faces)\n"
                "  --help     this text\n"
                "  --version  the version and the commit it was built from\n",
                double{kSphereRadius}, kMaxUserFaces);
  return text;
}

// A whole number from 1 to `most`, or 0.
int ParseCount(std::string_view text, int most) {
  const std::optional<uint64_t> value = ParseWholeNumber(text, false);
  return value && *value >= 1 && *value <= static_cast<uint64_t>(most) ? static_cast<int>(*value) : 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> words;
  const CommandLineOutcome outcome = ReadToolWords(argc, argv, words);
  if (int status = 0; AnswerCommandLine("make-sphere", Usage().c_str(), outcome, status)) return status;
  if (words.size() != 1 && words.size() != 3) {
    std::fprintf(stderr, "make-sphere: give OUTPUT.3ds and optionally RINGS QUADS (see make-sphere --help)\n");
    return 2;
  }
  const int rings = words.size() == 3 ? ParseCount(words[1], 1000000) : 1000;
  // One band's two rows of vertices and its faces fit one 3DS list.
  const int quads = words.size() == 3 ? ParseCount(words[2], 32767) : 500;
  if (rings < 2 || quads < 3 || 2ull * rings * quads > kMaxUserFaces) {
    std::fprintf(stderr, "make-sphere: RINGS from 2 and QUADS from 3 to 32767, with 2 x RINGS x QUADS at most %u\n",
                 kMaxUserFaces);
    return 2;
  }
  const std::vector<uint8_t> bytes = MakeSphereModel3ds(rings, quads, kSphereRadius);
  RemoveTemporaryWhenStopped();
  if (std::string error; !WriteWholeFile(words[0].c_str(), bytes, error)) {
    std::fprintf(stderr, "make-sphere: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
