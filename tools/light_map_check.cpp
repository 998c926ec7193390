// Long-running proof that the fast light-map builders give the texels of the
// literal extended-precision ones for every light table the program can
// hold: the default table and the tables of all 65,536 TAB seeds. Not part
// of the unit tests (about a minute per thousand seeds on one core); split
// the range over several processes:
//   light-map-check 0 16384 & light-map-check 16384 16384 & ...
// Prints one line per differing map and a summary; exits 1 on any difference.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "lighting/light_maps.h"
#include "lighting/light_maps_reference.h"
#include "lighting/lights.h"
#include "app/console.h"

namespace {

struct Maps {
  Image32 fast, reference;
};

int CountDifferences(const Image32& a, const Image32& b) {
  int count = 0;
  for (int i = 0; i < kMapTexels; ++i) count += a.texels[i] != b.texels[i];
  return count;
}

// Returns true when both maps agree for the table.
bool CheckTable(const LightTable& table, const char* name, Maps& maps) {
  const ViewSettings view;
  bool same = true;
  BuildSphereLightMap(table, view, maps.fast);
  BuildSphereLightMapReference(table, view, maps.reference);
  if (int n = CountDifferences(maps.fast, maps.reference); n != 0) {
    std::printf("%s: sphere map differs in %d texels\n", name, n);
    same = false;
  }
  BuildSpotLightMap(table, view, maps.fast);
  BuildSpotLightMapReference(table, view, maps.reference);
  if (int n = CountDifferences(maps.fast, maps.reference); n != 0) {
    std::printf("%s: spot map differs in %d texels\n", name, n);
    same = false;
  }
  return same;
}

const char kUsage[] =
    "usage: light-map-check [FIRST [COUNT]]\n"
    "Checks that the fast light-map builders give the texels of the extended-precision\n"
    "ones for the default lights and the lights of TAB seeds FIRST to FIRST + COUNT - 1\n"
    "(default: 0 and all 65,536). About a minute per thousand seeds on one core; split\n"
    "the range over several processes. FIRST and COUNT are decimal or 0x-hex.\n"
    "  --help     this text\n"
    "  --version  the version and the commit it was built from\n"
    "Prints one line per differing map and a summary. Exit status: 0 all agree; 1 a map\n"
    "differs; 2 bad arguments.\n";

// A whole number, decimal or 0x-hex; -1 for anything else.
long ParseSeedNumber(const std::string& text) {
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text.c_str(), &end, 0);
  if (text.empty() || *end != '\0' || errno != 0 || value < 0) return -1;
  return value;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> words;
  const CommandLineOutcome outcome = ReadToolWords(argc, argv, words);
  if (int status = 0; AnswerCommandLine("light-map-check", kUsage, outcome, status)) return status;
  const long first = words.size() > 0 ? ParseSeedNumber(words[0]) : 0;
  const long count = words.size() > 1 ? ParseSeedNumber(words[1]) : 65536 - first;
  if (words.size() > 2 || first < 0 || count < 0 || first + count > 65536) {
    std::fprintf(
        stderr,
        "light-map-check: FIRST and COUNT are seeds from 0 to 65535, FIRST + COUNT at most 65536 (see --help)\n");
    return 2;
  }
  auto maps = std::make_unique<Maps>();
  int tables = 0, differing = 0;

  LightTable defaults;
  NormalizeLights(defaults);
  ++tables;
  differing += !CheckTable(defaults, "default lights", *maps);

  for (long seed = first; seed < first + count; ++seed) {
    LightTable table;
    uint16_t randomState = 0;
    RandomizeLights(table, randomState, static_cast<uint16_t>(seed));
    NormalizeLights(table);
    char name[32];
    std::snprintf(name, sizeof name, "seed 0x%04lX", seed);
    ++tables;
    differing += !CheckTable(table, name, *maps);
    if ((seed - first + 1) % 1024 == 0) {
      std::fprintf(stderr, "seeds %ld..%ld done\n", first, seed);
    }
  }
  std::printf("%d tables checked (seeds %ld..%ld and the defaults), %d differ\n", tables, first, first + count - 1,
              differing);
  if (FinishStandardOutput("light-map-check") != 0) return 1;
  return differing == 0 ? 0 : 1;
}
