#pragma once
// The window procedure without the window: both shells (and the headless
// renderer) hand it their key-down and destroy messages as Win32 codes.
#include <cstdint>

#include "scene/state.h"

constexpr uint32_t kWmDestroy = 0x0002;
constexpr uint32_t kWmKeyDown = 0x0100;
constexpr uint32_t kWmSysKeyDown = 0x0104;  // a key with Alt, or F10: not ours

constexpr uint32_t kVkTab = 0x09;
constexpr uint32_t kVkEscape = 0x1B;
constexpr uint32_t kVkSpace = 0x20;
constexpr uint32_t kVkAdd = 0x6B;       // numeric-keypad plus
constexpr uint32_t kVkSubtract = 0x6D;  // numeric-keypad minus
constexpr uint32_t kVkF4 = 0x73;

enum class MessageResult {
  kPassToDefault,  // not ours: the shell gives it to the default handling
  kHandled,        // result 0
  kQuit,           // result 0, and the shell posts the quit message with code 0
};

// readSeed is called only for TAB; the program passes the time-stamp counter.
MessageResult HandleWindowMessage(Scene& scene, uint32_t message, uintptr_t wParam, uint16_t (*readSeed)());
