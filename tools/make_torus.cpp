// Writes a generated model of any size: a rippled torus about the file's z
// axis, RINGS x SIDES quads (default 250 x 100: 25,000 vertices, 50,000
// faces), for timing big models with orbis-render --mesh.
//
//   make-torus OUTPUT.3ds [RINGS SIDES]
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/lib/model_3ds.h"
#include "base/output_files.h"
#include "app/console.h"

namespace {

const char kUsage[] =
    "usage: make-torus OUTPUT.3ds [RINGS SIDES]\n"
    "Writes a rippled torus of RINGS x SIDES quads as a 3DS file, for timing big models\n"
    "with orbis-render --mesh (default 250 x 100: 25,000 vertices, 50,000 faces).\n"
    "  RINGS SIDES  from 3 up, with 2 x RINGS x SIDES at most 65535\n"
    "  --help       this text\n"
    "  --version    the version and the commit it was built from\n"
    "The file is written whole or not at all. Exit status: 0 written; 2 bad arguments,\n"
    "nothing written; 1 the file could not be written.\n";

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> words;
  const CommandLineOutcome outcome = ReadToolWords(argc, argv, words);
  if (int status = 0; AnswerCommandLine("make-torus", kUsage, outcome, status)) return status;
  if (words.size() != 1 && words.size() != 3) {
    std::fprintf(stderr, "make-torus: give OUTPUT.3ds, or OUTPUT.3ds RINGS SIDES (see --help)\n");
    return 2;
  }
  const int rings = words.size() == 3 ? std::atoi(words[1].c_str()) : 250;
  const int sides = words.size() == 3 ? std::atoi(words[2].c_str()) : 100;
  // One 3DS list holds at most 65,535 vertices or faces.
  if (rings < 3 || sides < 3 || 2L * rings * sides > 65535) {
    std::fprintf(stderr, "make-torus: RINGS and SIDES from 3 up, with 2 x RINGS x SIDES at most 65535\n");
    return 2;
  }
  const std::vector<uint8_t> bytes = MakeTorusModel3ds(rings, sides);
  RemoveTemporaryWhenStopped();
  if (std::string error; !WriteWholeFile(words[0].c_str(), bytes, error)) {
    std::fprintf(stderr, "make-torus: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
