#pragma once
// The replicated properties of a class as the net layer walks them, built once per class from
// reflection (UClass::GetReplicatedProperties, base first), and the per-connection copy of
// what a connection was last sent.

#include <cstring>
#include <memory>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Core/CompilerAttributes.h"
#include "Core/CoreMinimal.h"
#include "Net/NetPropertySerializer.h"
#include "Net/NetSerialization.h"
#include "Object/ObjectMacros.h"
#include "Object/ValueBuffer.h"

class FProperty;
class UClass;
class UFunction;
class UObject;

struct FRepLayoutCmd {
  FProperty* Property = nullptr;
  ELifetimeCondition Condition = COND_None;
  ELifetimeRepNotifyCondition NotifyCondition = REPNOTIFY_OnChanged;
  // The OnRep_ handler, found on the class; none when the property has no notification.
  UFunction* RepNotify = nullptr;
  // Set for struct properties sent as deltas (fast arrays and other NetDeltaSerialize types).
  FNetDeltaSerializeFunc Delta = nullptr;
  // A delta property that is a fast array: its array key tells whether anything changed.
  bool bFastArray = false;
  // The value's bits name no object, so they are the same for every connection.
  bool bSharedBits = false;
  // The value is plain bytes (numbers, whole-byte bools, enums, weak references): compared
  // and copied as bytes; other kinds keep their property's own comparison and copy.
  bool bFlat = false;
  // How a plain-byte value is written without the package map (None for the others, weak
  // references among them).
  FNetFlatEncoding Flat;
  // One plain-byte value with an encoding and a header: it may go with its header as one word.
  bool bSingleFlat = false;
  int32 ShadowOffset = INDEX_NONE;
  // The command's header on the wire (its index + 1, packed) as one word and its bits.
  uint64 HeaderWord = 0;
  int32 HeaderBits = 0;
  // Plain-byte values: where the value lies in the object and its bytes (all elements).
  int32 ObjectOffset = 0;
  int32 FlatBytes = 0;
};

// One eight-byte word of the object that holds plain values, its copy in the shadow, and which
// of its bytes are those values (the others are not replicated, or padding).
struct FRepFlatWord {
  int32 ObjectOffset = 0;
  int32 ShadowOffset = 0;
  uint64 Mask = 0;
};

// Sixteen bytes of the object that hold plain values, their copy in the shadow, and which of
// them are those values (each word's mask, low word first), compared at once. A chunk may
// overlap its neighbour or a word without values, those bytes masked off.
struct alignas(16) FRepFlatChunk {
  uint64 Mask[2] = {0, 0};
  int32 ObjectOffset = 0;
  int32 ShadowOffset = 0;
  // The mask a byte at a time: bit N is set where byte N is a value's.
  uint32 ByteBits = 0;
};

// A plain-byte command as a pass's look for changed values walks it: where its bytes lie in the
// object and the shadow, how many, and the command's index.
struct FRepFlatCmd {
  int32 ObjectOffset = 0;
  int32 ShadowOffset = 0;
  int32 Bytes = 0;
  int32 Index = 0;
  bool bSharedBits = false;
  // Its bytes among the first 128 of the shadow, one bit each (low word first), where the
  // layout's plain words fit there.
  uint64 ShadowBytes[2] = {0, 0};
};

// A stretch of the object that its plain values' words lie in, with no long gap.
struct FRepFlatSpan {
  int32 ObjectOffset = 0;
  int32 Size = 0;
};

class FRepLayout {
 public:
  static const FRepLayout& Get(const UClass* Class);

  TArray<FRepLayoutCmd> Cmds;
  // Some property travels as a delta, whose base is kept per connection.
  bool bAnyDelta = false;
  // The words of the object that hold plain-byte values, in the object's order: the shadow
  // keeps each word's copy at the same place within the word, so a masked compare per word
  // checks them all. The other non-delta commands are compared one by one.
  TArray<FRepFlatWord> FlatWords;
  // The same words for the comparison: sixteen bytes at a time, the few that cannot be read so
  // one by one.
  TArray<FRepFlatChunk> FlatChunks;
  TArray<FRepFlatWord> SingleWords;
  // The stretches the words lie in, for asking for their memory ahead of a pass.
  TArray<FRepFlatSpan> FlatSpans;
  TArray<int32> OtherCmds;
  // The plain-byte commands, in order, without the rest of each command.
  TArray<FRepFlatCmd> FlatCmds;
  // The plain values' words take at most 128 bytes of the shadow: RepTakeFlatChanges serves.
  bool bFlatBytesFit = false;
  // The class is an actor's and its owner reference is among the plain values: while they
  // equal their copies, the reference is the one they were taken with.
  bool bOwnerIsFlat = false;
  int32 ShadowSize = 0;
  int32 ShadowAlign = 1;
};

// What one connection holds of one object: a copy of each plain property as last sent, and the
// base state of each delta property.
// Whether the value in the container equals the shadow copy, and the copy from container to
// shadow, for one plain (non-delta) command.
bool RepValueMatches(const FRepLayoutCmd& Cmd, const void* Container, const void* Shadow);
void CopyRepValue(const FRepLayoutCmd& Cmd, const void* Container, void* Shadow);
// Size bytes at A equal those at B, a word at a time without a call (values are short).
inline bool RepBytesEqual(const uint8* A, const uint8* B, std::size_t Size) {
  switch (Size) {
    case 1: return *A == *B;
    case 4: { uint32 X, Y; std::memcpy(&X, A, 4); std::memcpy(&Y, B, 4); return X == Y; }
    case 8: { uint64 X, Y; std::memcpy(&X, A, 8); std::memcpy(&Y, B, 8); return X == Y; }
    default: break;
  }
  uint64 Diff = 0;
  for (; Size >= 8; A += 8, B += 8, Size -= 8) {
    uint64 X, Y;
    std::memcpy(&X, A, 8);
    std::memcpy(&Y, B, 8);
    Diff |= X ^ Y;
  }
  if (Size >= 4) {
    uint32 X, Y;
    std::memcpy(&X, A, 4);
    std::memcpy(&Y, B, 4);
    Diff |= X ^ Y;
    A += 4;
    B += 4;
    Size -= 4;
  }
  for (; Size > 0; ++A, ++B, --Size) Diff |= static_cast<uint64>(*A ^ *B);
  return Diff == 0;
}
// Copies Size bytes; the usual sizes without a call.
inline void RepCopyBytes(uint8* Dest, const uint8* Src, std::size_t Size) {
  switch (Size) {
    case 1: *Dest = *Src; return;
    case 4: std::memcpy(Dest, Src, 4); return;
    case 8: std::memcpy(Dest, Src, 8); return;
    default: std::memcpy(Dest, Src, Size); return;
  }
}
// The single words' differences from their copies.
inline uint64 RepSingleWordsDiff(const FRepLayout& Layout, const uint8* Values, const uint8* Shadow) {
  uint64 Diff = 0;
  for (const FRepFlatWord& Word : Layout.SingleWords) {
    uint64 X, Y;
    std::memcpy(&X, Values + Word.ObjectOffset, 8);
    std::memcpy(&Y, Shadow + Word.ShadowOffset, 8);
    Diff |= (X ^ Y) & Word.Mask;
  }
  return Diff;
}

// Every plain-byte value of Object equals its copy in the shadow values Shadow: a word at a
// time, the reference the vector compare must match (compiled everywhere).
inline bool RepFlatRunsMatchPlain(const FRepLayout& Layout, const UObject* Object, const uint8* Shadow) {
  const uint8* Values = reinterpret_cast<const uint8*>(Object);
  uint64 Diff = 0;
  for (const FRepFlatChunk& Chunk : Layout.FlatChunks) {
    for (int32 Half = 0; Half < 2; ++Half) {
      uint64 X, Y;
      std::memcpy(&X, Values + Chunk.ObjectOffset + Half * 8, 8);
      std::memcpy(&Y, Shadow + Chunk.ShadowOffset + Half * 8, 8);
      Diff |= (X ^ Y) & Chunk.Mask[Half];
    }
  }
  return (Diff | RepSingleWordsDiff(Layout, Values, Shadow)) == 0;
}

// As RepFlatRunsMatchPlain; with bVector, both words of a chunk in one vector register (SSE2
// on x86-64, NEON on ARM) where the compiler has them.
inline bool RepFlatRunsMatch(const FRepLayout& Layout, const UObject* Object, const uint8* Shadow, bool bVector = true) {
#if defined(__GNUC__) || defined(__clang__)
  if (!bVector) return RepFlatRunsMatchPlain(Layout, Object, Shadow);
  const uint8* Values = reinterpret_cast<const uint8*>(Object);
  typedef uint64 FWordPair __attribute__((vector_size(16)));
  FWordPair PairDiff = {0, 0};
  for (const FRepFlatChunk* Chunk = Layout.FlatChunks.data(), *End = Chunk + Layout.FlatChunks.size(); Chunk != End; ++Chunk) {
    FWordPair X, Y, Mask;
    std::memcpy(&X, Values + Chunk->ObjectOffset, 16);
    std::memcpy(&Y, Shadow + Chunk->ShadowOffset, 16);
    std::memcpy(&Mask, Chunk->Mask, 16);
    PairDiff |= (X ^ Y) & Mask;
  }
  return (PairDiff[0] | PairDiff[1] | RepSingleWordsDiff(Layout, Values, Shadow)) == 0;
#else
  (void)bVector;
  return RepFlatRunsMatchPlain(Layout, Object, Shadow);
#endif
}

// Takes Object's plain values into their copies at Shadow and tells which of the copies' bytes
// changed (bit N of the pair: byte N, low word first). Only for layouts with bFlatBytesFit.
// Without bVector (or without SSE2) a byte at a time: the reference for the vector compare.
QD_FORCEINLINE void RepTakeFlatChanges(const FRepLayout& Layout, const UObject* Object, uint8* Shadow, uint64 (&Changed)[2],
                               bool bVector = true) {
  const uint8* Values = reinterpret_cast<const uint8*>(Object);
  uint64 Low = 0, High = 0;
  // Bits for the bytes from shadow byte At (a multiple of eight below 128), sixteen at most.
  const auto Note = [&](uint64 Bits, int32 At) {
    if (At < 64) {
      Low |= Bits << At;
      // Shifting by 64 - At in two steps keeps At = 0 defined.
      High |= (Bits >> 1) >> (63 - At);
    } else {
      High |= Bits << (At - 64);
    }
  };
#if !defined(__SSE2__)
  bVector = false;
#endif
  for (const FRepFlatChunk& Chunk : Layout.FlatChunks) {
    uint8* Copy = Shadow + Chunk.ShadowOffset;
    const uint8* Value = Values + Chunk.ObjectOffset;
    // The masked bytes take the value's; the others keep the copy's. Chunks are taken in
    // order, so one that overlaps the one before reads its stores.
#if defined(__SSE2__)
    if (bVector) {
      const __m128i X = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Value));
      const __m128i Y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Copy));
      const uint32 Differ = ~static_cast<uint32>(_mm_movemask_epi8(_mm_cmpeq_epi8(X, Y))) & Chunk.ByteBits;
      if (Differ == 0) continue;
      const __m128i Mask = _mm_load_si128(reinterpret_cast<const __m128i*>(Chunk.Mask));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(Copy), _mm_or_si128(_mm_and_si128(Mask, X), _mm_andnot_si128(Mask, Y)));
      Note(Differ, Chunk.ShadowOffset);
      continue;
    }
#endif
    uint32 Differ = 0;
    for (int32 Byte = 0; Byte < 16; ++Byte) {
      if (((Chunk.ByteBits >> Byte) & 1) && Value[Byte] != Copy[Byte]) {
        Copy[Byte] = Value[Byte];
        Differ |= 1u << Byte;
      }
    }
    if (Differ) Note(Differ, Chunk.ShadowOffset);
  }
  for (const FRepFlatWord& Word : Layout.SingleWords) {
    uint8* Copy = Shadow + Word.ShadowOffset;
    uint64 X, Y;
    std::memcpy(&X, Values + Word.ObjectOffset, 8);
    std::memcpy(&Y, Copy, 8);
    uint64 Diff = (X ^ Y) & Word.Mask;
    if (Diff == 0) continue;
    Y ^= Diff;
    std::memcpy(Copy, &Y, 8);
    // A bit per byte that differs: each byte's bits folded into its lowest, then gathered.
    Diff |= Diff >> 4;
    Diff |= Diff >> 2;
    Diff |= Diff >> 1;
    Note(((Diff & 0x0101010101010101ull) * 0x0102040810204080ull) >> 56, Word.ShadowOffset);
  }
  Changed[0] = Low;
  Changed[1] = High;
}

class FRepShadowState {
 public:
  // Starts from the class default object's values, which a newly created copy on the peer
  // has as well, so an initial send carries only what differs from the defaults.
  FRepShadowState(const FRepLayout& InLayout, const UObject* Defaults);
  ~FRepShadowState();
  FRepShadowState(const FRepShadowState&) = delete;
  FRepShadowState& operator=(const FRepShadowState&) = delete;

  void* GetValue(int32 CmdIndex) const;
  uint8* GetData() const { return static_cast<uint8*>(Shadow.Get()); }
  // Every plain-byte value equals the object's.
  bool MatchesFlatRuns(const UObject* Object) const;

  const FRepLayout& Layout;
  TArray<std::shared_ptr<INetDeltaBaseState>> DeltaStates;
  // A value named an object the peer could not resolve yet: send it again.
  TArray<uint8> ForceResend;

 private:
  FValueBuffer Shadow;
};
