#pragma once
// The build's identity: one version, set in CMake, and the commit the build
// was made from (written at build time, so a new commit shows without a new
// configure).

// "1.0.0"
extern const char kOrbisVersion[];
// The commit's short hash, "-dirty" after it when the tree had changes;
// empty where the build knew no commit (a tree without git).
extern const char kOrbisCommit[];
