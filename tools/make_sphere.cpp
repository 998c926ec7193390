// Writes a UV sphere of radius 20.25 about the file's z axis, RINGS bands of
// QUADS quads (default 1000 x 500: 1,000,000 faces; 250 x 100 makes 50,000),
// in objects of at most 65,535 vertices and faces, for timing big models
// with orbis-render --mesh and beside llvmpipe (bench/run_yardstick.sh).
// Every frame of a turning sphere has about the same work.
//
//   make-sphere <output.3ds> [RINGS QUADS]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "scene/state.h"
#include "tools/lib/model_3ds.h"
#include "base/output_files.h"

namespace {

constexpr float kSphereRadius = 20.25f;

void PrintUsage(FILE* to) {
  std::fprintf(to,
               "usage: make-sphere OUTPUT.3ds [RINGS QUADS]\n"
               "  a UV sphere of radius %g, RINGS bands from pole to pole of QUADS quads each\n"
               "  (two faces a quad; default 1000 500, a million faces; the most is %u faces)\n",
               double{kSphereRadius}, kMaxUserFaces);
}

// A whole number from 1 to `most`, or 0.
int ParseCount(const char* text, int most) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  return *text != '\0' && *end == '\0' && value >= 1 && value <= most ? static_cast<int>(value) : 0;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      PrintUsage(stdout);
      return 0;
    }
    if (argv[i][0] == '-' && argv[i][1] != '\0') {
      std::fprintf(stderr, "make-sphere: unknown option '%s' (see make-sphere --help)\n", argv[i]);
      return 2;
    }
  }
  if (argc != 2 && argc != 4) {
    std::fprintf(stderr, "make-sphere: give OUTPUT.3ds and optionally RINGS QUADS (see make-sphere --help)\n");
    return 2;
  }
  const int rings = argc == 4 ? ParseCount(argv[2], 1000000) : 1000;
  // One band's two rows of vertices and its faces fit one 3DS list.
  const int quads = argc == 4 ? ParseCount(argv[3], 32767) : 500;
  if (rings < 2 || quads < 3 || 2ull * rings * quads > kMaxUserFaces) {
    std::fprintf(stderr, "make-sphere: RINGS from 2 and QUADS from 3 to 32767, with 2 x RINGS x QUADS at most %u\n",
                 kMaxUserFaces);
    return 2;
  }
  const std::vector<uint8_t> bytes = MakeSphereModel3ds(rings, quads, kSphereRadius);
  RemoveTemporaryWhenStopped();
  if (std::string error; !WriteWholeFile(argv[1], bytes, error)) {
    std::fprintf(stderr, "make-sphere: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
