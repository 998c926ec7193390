// make-knot, which writes through the chunk writer the tests share, still
// makes the embedded file byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "assets/embedded_mesh.h"
#include "render_runs.h"

namespace {

TEST(MakeKnotTest, RebuildsTheEmbeddedFile) {
  const std::filesystem::path dir = FreshScratchDir("orbis_make_knot_");
  const std::filesystem::path out = dir / "knot.3ds";
  const std::string command = ProgramCommand("make-knot") + " " + Quote(out.string());
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const std::vector<uint8_t> bytes = ReadBytes(out);
  std::filesystem::remove_all(dir);
  ASSERT_EQ(bytes.size(), kTorusKnot3dsSize);
  const auto differ = std::mismatch(bytes.begin(), bytes.end(), kTorusKnot3ds);
  EXPECT_EQ(differ.first, bytes.end()) << "first difference at byte " << (differ.first - bytes.begin());
}

}  // namespace
