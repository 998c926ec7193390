#pragma once
// Windows starts a thread with the x87 unit rounding to a 53-bit significand,
// and not every C runtime resets it. Every long double step must carry 64 bits
// as on Linux, or the light maps and the projection round differently from
// the other builds. Every program that draws on Windows calls this first (on
// Linux it changes nothing: 64 bits is the default there).
inline void UseExtendedPrecision() {
#if defined(__i386__) || defined(__x86_64__)
  unsigned short control;
  __asm__ volatile("fnstcw %0" : "=m"(control));
  control = static_cast<unsigned short>(control | 0x0300);  // precision control 11: 64 bits
  __asm__ volatile("fldcw %0" : : "m"(control));
#endif
}
