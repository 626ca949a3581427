#pragma once
// Requests for cache lines ahead of their use, for loops that walk many objects in turn and know
// which they read next. Each asks for 64-byte lines; none reads the memory, so an address past an
// object's end is harmless.

#include <cstddef>
#include <cstdint>

#include "Core/CompilerAttributes.h"

namespace QD {

constexpr std::size_t CacheLineBytes = 64;

#if defined(__GNUC__) || defined(__clang__)
// Locality 3 keeps the line in every cache level; 2 brings it into the second level and below,
// which suits lines asked for a few objects ahead: lines brought into the first level that early
// push out those the current object works on.
QD_FORCEINLINE void PrefetchLine(const void* Line) { __builtin_prefetch(Line, 0, 3); }
QD_FORCEINLINE void PrefetchLineToL2(const void* Line) { __builtin_prefetch(Line, 0, 2); }
QD_FORCEINLINE void PrefetchLineForWrite(const void* Line) { __builtin_prefetch(Line, 1, 3); }
#else
QD_FORCEINLINE void PrefetchLine(const void*) {}
QD_FORCEINLINE void PrefetchLineToL2(const void*) {}
QD_FORCEINLINE void PrefetchLineForWrite(const void*) {}
#endif

// Every line that [Data, Data + Bytes) touches, at most MaxLines of them from the first.
QD_FORCEINLINE void PrefetchSpan(const void* Data, std::size_t Bytes, std::size_t MaxLines = 8) {
  const uintptr_t First = reinterpret_cast<uintptr_t>(Data) & ~uintptr_t{CacheLineBytes - 1};
  const uintptr_t End = reinterpret_cast<uintptr_t>(Data) + (Bytes ? Bytes : 1);
  for (uintptr_t Line = First; Line < End && Line < First + MaxLines * CacheLineBytes; Line += CacheLineBytes) {
    PrefetchLine(reinterpret_cast<const void*>(Line));
  }
}

// The second-level variants, for objects asked for a few steps ahead.
namespace L2 {
// Bytes bytes from a line's start, four lines a step (the loop's own count and test would
// otherwise cost more than the prefetches).
QD_FORCEINLINE void PrefetchBytes(const void* Data, std::size_t Bytes) {
  const char* Bytes0 = static_cast<const char*>(Data);
  std::size_t Offset = 0;
  for (; Offset + 3 * CacheLineBytes < Bytes; Offset += 4 * CacheLineBytes) {
    PrefetchLineToL2(Bytes0 + Offset);
    PrefetchLineToL2(Bytes0 + Offset + CacheLineBytes);
    PrefetchLineToL2(Bytes0 + Offset + 2 * CacheLineBytes);
    PrefetchLineToL2(Bytes0 + Offset + 3 * CacheLineBytes);
  }
  for (; Offset < Bytes; Offset += CacheLineBytes) PrefetchLineToL2(Bytes0 + Offset);
}

// The lines that hold [From, To).
QD_FORCEINLINE void PrefetchRange(const void* From, const void* To) {
  const uintptr_t First = reinterpret_cast<uintptr_t>(From) & ~uintptr_t{CacheLineBytes - 1};
  PrefetchBytes(reinterpret_cast<const void*>(First), reinterpret_cast<uintptr_t>(To) - First);
}

// The lines that hold Bytes bytes from From, for a size the compiler knows (at most 1 KB): one
// prefetch every 64 bytes and one for the last byte cover every line whatever the alignment, and
// the steps past the size fold away, leaving no loop.
QD_FORCEINLINE void PrefetchFixed(const void* From, std::size_t Bytes) {
  const char* First = static_cast<const char*>(From);
#pragma GCC unroll 16
  for (std::size_t Offset = 0; Offset < 1024; Offset += CacheLineBytes) {
    if (Offset < Bytes) PrefetchLineToL2(First + Offset);
  }
  PrefetchLineToL2(First + Bytes - 1);
}

// Lines lines from First (a line's start), without a loop (at most MaxUnrolledLines).
constexpr int MaxUnrolledLines = 16;
QD_FORCEINLINE void PrefetchLines(const char* First, int Lines) {
  switch (Lines) {
#define QD_PREFETCH_CASE(N)                                 \
  case N:                                                   \
    PrefetchLineToL2(First + (N - 1) * CacheLineBytes);     \
    [[fallthrough]];
    QD_PREFETCH_CASE(16) QD_PREFETCH_CASE(15) QD_PREFETCH_CASE(14) QD_PREFETCH_CASE(13)
    QD_PREFETCH_CASE(12) QD_PREFETCH_CASE(11) QD_PREFETCH_CASE(10) QD_PREFETCH_CASE(9)
    QD_PREFETCH_CASE(8) QD_PREFETCH_CASE(7) QD_PREFETCH_CASE(6) QD_PREFETCH_CASE(5)
    QD_PREFETCH_CASE(4) QD_PREFETCH_CASE(3) QD_PREFETCH_CASE(2) QD_PREFETCH_CASE(1)
#undef QD_PREFETCH_CASE
    default:
      break;
  }
}
}  // namespace L2

// Bytes bytes at From, a size known at compile time: one request per line it may touch, without
// a loop (into every cache level).
template <std::size_t Bytes>
QD_FORCEINLINE void PrefetchFixed(const void* From) {
  const char* First = static_cast<const char*>(From);
  for (std::size_t Offset = 0; Offset < Bytes; Offset += CacheLineBytes) PrefetchLine(First + Offset);
  PrefetchLine(First + Bytes - 1);
}

}  // namespace QD
