// Writes a generated model of any size: a rippled torus about the file's z
// axis, RINGS x SIDES quads (default 250 x 100: 25,000 vertices, 50,000
// faces), for timing big models with orbis-render --mesh.
//
//   make-torus <output.3ds> [RINGS SIDES]
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/lib/model_3ds.h"
#include "tools/lib/output_files.h"

int main(int argc, char** argv) {
  if (argc != 2 && argc != 4) {
    std::fprintf(stderr, "usage: make-torus OUTPUT.3ds [RINGS SIDES]\n");
    return 2;
  }
  const int rings = argc == 4 ? std::atoi(argv[2]) : 250;
  const int sides = argc == 4 ? std::atoi(argv[3]) : 100;
  // One 3DS list holds at most 65,535 vertices or faces.
  if (rings < 3 || sides < 3 || 2L * rings * sides > 65535) {
    std::fprintf(stderr, "make-torus: RINGS and SIDES from 3 up, with 2 x RINGS x SIDES at most 65535\n");
    return 2;
  }
  const std::vector<uint8_t> bytes = MakeTorusModel3ds(rings, sides);
  RemoveTemporaryWhenStopped();
  if (std::string error; !WriteWholeFile(argv[1], bytes, error)) {
    std::fprintf(stderr, "make-torus: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
