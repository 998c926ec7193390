// Long-running proof that the fast light-map builders give the texels of the
// literal extended-precision ones for every light table the program can
// hold: the default table and the tables of all 65,536 TAB seeds. Not part
// of the unit tests (about a minute per thousand seeds on one core); split
// the range over several processes:
//   light-map-check 0 16384 & light-map-check 16384 16384 & ...
// Prints one line per differing map and a summary; exits 1 on any difference.
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "lighting/light_maps.h"
#include "lighting/light_maps_reference.h"
#include "lighting/lights.h"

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

}  // namespace

int main(int argc, char** argv) {
  const long first = argc > 1 ? std::strtol(argv[1], nullptr, 0) : 0;
  const long count = argc > 2 ? std::strtol(argv[2], nullptr, 0) : 65536 - first;
  if (first < 0 || count < 0 || first + count > 65536) {
    std::fprintf(stderr, "usage: light-map-check [first-seed] [count]  (seeds 0..65535)\n");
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
  std::printf("%d tables checked (seeds %ld..%ld and the defaults), %d differ\n", tables, first,
              first + count - 1, differing);
  return differing == 0 ? 0 : 1;
}
