#pragma once
// FQD_FogOfWarBuffer: the revealed cells of the world map, one bit per cell in 32 × 32-cell
// chunks. Each chunk carries the buffer key of its last change, so a connection is sent only
// the chunks it has not seen, at most 32 per update; a new layout GUID makes every peer start
// over. The save text is Base64 of {version 1, map size, resolution, chunk bits}.

#include "Core/CoreMinimal.h"
#include "Core/Guid.h"
#include "Net/NetSerialization.h"
#include "Object/Class.h"

DECLARE_LOG_CATEGORY_EXTERN(LogQDFogOfWar, Log, All)

struct FQD_FogOfWarChunk {
  static constexpr int32 Side = 32;
  static constexpr int32 NumBytes = Side * Side / 8;
  uint8 Bits[NumBytes] = {};
  int32 ReplicationKey = 0;
};

// What one connection last received.
struct FQD_FogOfWarBufferDeltaState : INetDeltaBaseState {
  FGuid LayoutGuid;
  TArray<int32> ChunkKeys;
  // The buffer key fully sent; 0 while chunks are still pending.
  int32 LastKey = 0;
  int32 NextChunk = 0;
  bool operator==(const FQD_FogOfWarBufferDeltaState& Other) const {
    return LayoutGuid == Other.LayoutGuid && ChunkKeys == Other.ChunkKeys;
  }
};

struct FQD_FogOfWarBuffer {
  QD_STRUCT(FQD_FogOfWarBuffer)

  static constexpr int32 MaxResolution = 8192;
  static constexpr int32 MaxChunksPerUpdate = 32;
  static constexpr int32 SaveVersion = 1;
  static constexpr int32 SaveHeaderBytes = 12;
  // Base64 length of a grid of MaxResolution with its header.
  static constexpr int32 MaxSaveTextLength = 11184828;

  TArray<FQD_FogOfWarChunk> Chunks;
  FGuid LayoutGuid;
  int32 Resolution = 0;
  int32 ReplicationKey = 0;

  static int32 ChunksPerSide(int32 InResolution) {
    return InResolution > 0 ? (InResolution + FQD_FogOfWarChunk::Side - 1) / FQD_FogOfWarChunk::Side : 0;
  }
  int32 GetChunksPerSide() const { return ChunksPerSide(Resolution); }

  // False above MaxResolution (or below 0); otherwise a new, all-hidden grid under a new GUID.
  bool Reset(int32 InResolution);
  void MarkDirty();
  // False outside the grid or when the cell already had that value.
  bool SetCell(int32 X, int32 Y, bool bReveal);
  // False outside the grid.
  bool GetCell(int32 X, int32 Y) const;

  bool NetDeltaSerialize(FNetDeltaSerializeInfo& Parms);

  // "" while the grid has no resolution.
  FString ToSaveText(int32 MapSize) const;
  // Replaces the grid with the text's; on any fault (too long, not Base64, wrong version or
  // sizes) returns false and leaves the buffer as it was. An empty text is not handled here.
  bool LoadSaveText(const FString& Text, int32& OutMapSize);

 private:
  bool WriteDelta(FNetDeltaSerializeInfo& Parms);
  bool ReadDelta(FBitReader& Reader);
};

namespace QD::FogOfWar {
// Standard Base64 with padding.
FString EncodeBase64(const uint8* Data, size_t Num);
// Strict: length a multiple of 4, only the standard alphabet, padding only at the end.
bool DecodeBase64(const FString& Text, TArray<uint8>& Out);
}  // namespace QD::FogOfWar
