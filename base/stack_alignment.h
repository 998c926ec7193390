#pragma once
// The code keeps the stack 16-byte aligned (and realigns it where a function
// keeps 32-byte values), but 32-bit Windows guarantees only 4 bytes: a
// function the system calls (a window procedure, a thread's entry) realigns
// the stack on entry. (Realigning in every function, -mstackrealign, costs up
// to 1.6 times in the frame.) The C runtime does the same for main and
// WinMain.
#if defined(_WIN32) && defined(__i386__)
#define ORBIS_ALIGN_STACK_ON_ENTRY __attribute__((force_align_arg_pointer))
#else
#define ORBIS_ALIGN_STACK_ON_ENTRY
#endif
