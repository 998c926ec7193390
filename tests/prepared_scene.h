#pragma once
// One scene prepared as at start-up, made on first use and kept for the
// whole run (tests and benchmarks that only read it, or put back what they
// change, share it rather than each preparing their own).
#include "app/startup.h"
#include "scene/state.h"

inline Scene& PreparedScene() {
  static Scene* const scene = [] {
    auto* s = new Scene;  // kept: too large for the stack, never freed before exit
    PrepareScene(*s);
    return s;
  }();
  return *scene;
}
