#pragma once
// The three entry points of libvelmora.so. C linkage; on 32-bit x86 the arguments travel in
// EAX, EDX, ECX (regparm(3)), as the host calls them.
#include <cstdint>

#if defined(__i386__)
#define VELMORA_CALL __attribute__((regparm(3)))
#else
#define VELMORA_CALL
#endif
#define VELMORA_EXPORT extern "C" __attribute__((visibility("default")))

struct VelmoraHostHandle;

VELMORA_EXPORT void VELMORA_CALL DBSync(std::uintptr_t ignored1, VelmoraHostHandle *handle, std::uintptr_t ignored3);
VELMORA_EXPORT void VELMORA_CALL Ex_F_RComissoesFaturamentoLiquidacao(std::uintptr_t ignored, unsigned char modal);
VELMORA_EXPORT void VELMORA_CALL LibExit();

// Function types the host resolves with dlsym.
using DBSyncProc = void(VELMORA_CALL *)(std::uintptr_t, VelmoraHostHandle *, std::uintptr_t);
using ExReportProc = void(VELMORA_CALL *)(std::uintptr_t, unsigned char);
using LibExitProc = void(VELMORA_CALL *)();
