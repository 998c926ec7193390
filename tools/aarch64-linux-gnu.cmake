# Cross-compiles for 64-bit ARM Linux. Debian's g++-aarch64-linux-gnu is
# used where it is installed; it cannot be beside g++-multilib (which the
# 32-bit builds need), so elsewhere clang builds for the same target with
# Debian's arm64 cross libraries (libstdc++-12-dev-arm64-cross).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

find_program(ORBIS_AARCH64_GXX aarch64-linux-gnu-g++)
if(ORBIS_AARCH64_GXX)
  set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
  set(CMAKE_CXX_COMPILER ${ORBIS_AARCH64_GXX})
else()
  find_program(CMAKE_C_COMPILER NAMES clang-14 clang REQUIRED)
  find_program(CMAKE_CXX_COMPILER NAMES clang++-14 clang++ REQUIRED)
  set(CMAKE_C_COMPILER_TARGET aarch64-linux-gnu)
  set(CMAKE_CXX_COMPILER_TARGET aarch64-linux-gnu)
endif()

# The libraries (SDL2, libpng, GoogleTest) are Debian's arm64 packages,
# installed beside the native ones (dpkg --add-architecture arm64).
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)

# Tests and tools started by CMake or CTest run under qemu, with the arm64
# C library of those packages (/lib/ld-linux-aarch64.so.1). Not the one of
# libc6-arm64-cross (qemu-aarch64 -L /usr/aarch64-linux-gnu): its loader
# with the other's libc.so.6 hangs in the first pthread_create.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64)
