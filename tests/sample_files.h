#pragma once
// The sample 3DS files some tests read (their folder: tools/lib/samples.sh).
// Without the folder a developer's run skips those tests, naming where it
// looked; the test command sets ORBIS_REQUIRE_SAMPLES, and there a missing
// folder fails them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace sample_files {

inline const std::filesystem::path kFolder = ORBIS_SAMPLES_DIR;

inline bool Required() {
  const char* require = std::getenv("ORBIS_REQUIRE_SAMPLES");
  return require != nullptr && *require != '\0';
}

inline std::string Missing() { return "no sample files at " + kFolder.string(); }

}  // namespace sample_files

// First statement of a test that reads the sample files.
#define NEED_SAMPLE_FILES()                                            \
  do {                                                                 \
    if (!std::filesystem::is_directory(sample_files::kFolder)) {       \
      if (sample_files::Required()) FAIL() << sample_files::Missing(); \
      GTEST_SKIP() << sample_files::Missing() << " (skipped)";         \
    }                                                                  \
  } while (false)
