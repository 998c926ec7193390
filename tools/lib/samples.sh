# Sourced by the scripts that use the sample 3DS files: sets orbis_samples to
# their folder, ORBIS_SAMPLES if that is set, else shared/samples/3ds beside
# the checkout. (The C++ tests take the same default from CMake's
# ORBIS_SAMPLES_DIR, which reads ORBIS_SAMPLES too.)
orbis_samples=${ORBIS_SAMPLES:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/../shared/samples/3ds}
