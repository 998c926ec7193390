# Sourced by the scripts that use the sample 3DS files: sets orbis_samples to
# their folder, ORBIS_SAMPLES if that is set, else the checkout's samples/.
# This is the one definition: CMake takes ORBIS_SAMPLES_DIR from
# here too.
#
# Without the folder, a developer's run passes over what needs it (saying
# so); with ORBIS_REQUIRE_SAMPLES set (the test command sets it) a missing
# folder is an error here and in every test that reads the files.
orbis_samples=${ORBIS_SAMPLES:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/samples}
if [ -n "${ORBIS_REQUIRE_SAMPLES:-}" ] && [ ! -d "$orbis_samples" ]; then
  echo "no sample files at $orbis_samples (set ORBIS_SAMPLES to their folder)" >&2
  exit 1
fi
