/*
 * Edits, replicates and saves a grid of revealed cells. Local edits go through MarkDirty, which
 * advances the buffer key, and the edited chunk is then stamped with that key; WriteDelta compares
 * those stamps with what a connection holds, and ReadDelta rebuilds the same grid on the other
 * end. Key 0 means never touched, so chunks still hidden after a reset cost no traffic. Data from
 * the network or from a save is checked in full before the first field of the buffer changes. The
 * Base64 helpers at the end serve the save text.
 */
#include "QD_FogOfWarBuffer.h"

#include <cstring>

#include "Net/BitArchive.h"
#include "Object/Reflection.h"

DEFINE_LOG_CATEGORY(LogQDFogOfWar)

QD_IMPLEMENT_STRUCT(FQD_FogOfWarBuffer, QDFogOfWar) {}
QD_NET_DELTA_SERIALIZER(FQD_FogOfWarBuffer)

namespace {
constexpr int32 Side = FQD_FogOfWarChunk::Side;
constexpr int32 ChunkBytes = FQD_FogOfWarChunk::NumBytes;

// Keys count up for as long as a server runs: wrap without signed overflow.
int32 NextKey(int32 Key) { return static_cast<int32>(static_cast<uint32>(Key) + 1u); }

enum : uint32 { TagHidden = 0, TagRevealed = 1, TagMixed = 2, TagCount = 4 };

// Picks the shortest form for a chunk: all-zero and all-one chunks travel as a tag alone, others
// add their 128 bytes. An edge chunk with cells outside the grid keeps those bits at zero, so it
// goes out as mixed even when all its valid cells are revealed.
uint32 ChunkTag(const FQD_FogOfWarChunk& Chunk) {
  bool bAllZero = true, bAllOne = true;
  for (uint8 Byte : Chunk.Bits) {
    bAllZero &= Byte == 0x00;
    bAllOne &= Byte == 0xFF;
  }
  return bAllZero ? TagHidden : (bAllOne ? TagRevealed : TagMixed);
}

// Clears the bits of cells beyond the grid in the right and bottom edge chunks.
void ClearOutsideCells(FQD_FogOfWarChunk& Chunk, int32 CX, int32 CY, int32 Resolution) {
  // With Resolution 40, chunk column 1 starts at cell 32, so ValidX is min(32, 40 - 32) = 8 and
  // columns 8 to 31 of that chunk are cleared.
  const int32 ValidX = std::min(Side, Resolution - CX * Side);
  const int32 ValidY = std::min(Side, Resolution - CY * Side);
  if (ValidX >= Side && ValidY >= Side) return;
  for (int32 Y = 0; Y < Side; ++Y) {
    for (int32 X = 0; X < Side; ++X) {
      if (X < ValidX && Y < ValidY) continue;
      const int32 Bit = Y * Side + X;
      Chunk.Bits[Bit / 8] &= static_cast<uint8>(~(1u << (Bit % 8)));
    }
  }
}

// Works in both directions, since the archive's << reads or writes by its type; ReadDelta calls it
// too, so the field order cannot drift apart.
void WriteGuid(FBitArchive& Ar, FGuid& Guid) { Ar << Guid.A << Guid.B << Guid.C << Guid.D; }
}  // namespace

bool FQD_FogOfWarBuffer::Reset(int32 InResolution) {
  if (InResolution < 0 || InResolution > MaxResolution) return false;
  Resolution = InResolution;
  LayoutGuid = FGuid::NewGuid();
  const int32 C = GetChunksPerSide();
  // New chunks have key 0, the same value WriteDelta assumes for a fresh peer, so an empty grid is
  // sent as a header without chunks.
  Chunks.assign(static_cast<size_t>(C) * static_cast<size_t>(C), FQD_FogOfWarChunk{});
  MarkDirty();
  return true;
}

void FQD_FogOfWarBuffer::MarkDirty() {
  // Key -1 is the last one before 0, and 0 must stay reserved for unsent chunks and pending
  // states. The count restarts at 1 under a new GUID, which voids the keys peers hold from the
  // earlier round.
  if (ReplicationKey == -1) {
    LayoutGuid = FGuid::NewGuid();
    ReplicationKey = 1;
    for (FQD_FogOfWarChunk& Chunk : Chunks) Chunk.ReplicationKey = 1;
    return;
  }
  ReplicationKey = NextKey(ReplicationKey);
}

bool FQD_FogOfWarBuffer::SetCell(int32 X, int32 Y, bool bReveal) {
  if (X < 0 || Y < 0 || X >= Resolution || Y >= Resolution) return false;
  const int32 C = GetChunksPerSide();
  const size_t Index = static_cast<size_t>(Y / Side) * static_cast<size_t>(C) + static_cast<size_t>(X / Side);
  if (Index >= Chunks.size()) return false;
  FQD_FogOfWarChunk& Chunk = Chunks[Index];
  // With Resolution 64, cell (40, 3) lies in chunk 1 at bit 3 * 32 + 8 = 104, which is bit 0 of
  // byte 13.
  const int32 Bit = (Y % Side) * Side + (X % Side);
  const uint8 Mask = static_cast<uint8>(1u << (Bit % 8));
  uint8& Byte = Chunk.Bits[Bit / 8];
  // An unchanged cell leaves the key alone, so revealing the same area again causes no traffic.
  if (((Byte & Mask) != 0) == bReveal) return false;
  Byte = bReveal ? static_cast<uint8>(Byte | Mask) : static_cast<uint8>(Byte & ~Mask);
  // MarkDirty must run first: the chunk has to carry the new key, or WriteDelta would find it
  // unchanged.
  MarkDirty();
  Chunk.ReplicationKey = ReplicationKey;
  return true;
}

bool FQD_FogOfWarBuffer::GetCell(int32 X, int32 Y) const {
  if (X < 0 || Y < 0 || X >= Resolution || Y >= Resolution) return false;
  const size_t Index = static_cast<size_t>(Y / Side) * static_cast<size_t>(GetChunksPerSide()) + static_cast<size_t>(X / Side);
  if (Index >= Chunks.size()) return false;
  const int32 Bit = (Y % Side) * Side + (X % Side);
  return (Chunks[Index].Bits[Bit / 8] >> (Bit % 8)) & 1u;
}

bool FQD_FogOfWarBuffer::NetDeltaSerialize(FNetDeltaSerializeInfo& Parms) {
  if (Parms.IsWriting()) return WriteDelta(Parms);
  return Parms.Reader && ReadDelta(*Parms.Reader);
}

bool FQD_FogOfWarBuffer::WriteDelta(FNetDeltaSerializeInfo& Parms) {
  const auto* Old = dynamic_cast<const FQD_FogOfWarBufferDeltaState*>(Parms.OldState);
  const size_t NumChunks = Chunks.size();
  auto New = std::make_shared<FQD_FogOfWarBufferDeltaState>();
  New->LayoutGuid = LayoutGuid;
  // Old keys can be compared within one layout alone; a mismatch falls back to keys of 0, which
  // makes every chunk touched since the reset due again.
  if (Old && Old->LayoutGuid == LayoutGuid && Old->ChunkKeys.size() == NumChunks) {
    if (Old->LastKey == ReplicationKey) return false;
    New->ChunkKeys = Old->ChunkKeys;
    New->NextChunk = Old->NextChunk;
  } else {
    New->ChunkKeys.assign(NumChunks, 0);
  }
  int32 Taken[MaxChunksPerUpdate];
  int32 NumTaken = 0;
  bool bPending = false;
  // The scan resumes behind the last chunk sent. With 100 changed chunks the updates carry 0-31,
  // 32-63, 64-95 and 96-99, and a low chunk that keeps changing cannot starve the high ones.
  const size_t Start = New->NextChunk >= 0 && static_cast<size_t>(New->NextChunk) < NumChunks ? static_cast<size_t>(New->NextChunk) : 0;
  for (size_t Step = 0; Step < NumChunks; ++Step) {
    const size_t Index = (Start + Step) % NumChunks;
    if (Chunks[Index].ReplicationKey == New->ChunkKeys[Index]) continue;
    if (NumTaken >= MaxChunksPerUpdate) {
      bPending = true;
      break;
    }
    New->ChunkKeys[Index] = Chunks[Index].ReplicationKey;
    Taken[NumTaken++] = static_cast<int32>(Index);
    New->NextChunk = static_cast<int32>((Index + 1) % NumChunks);
  }
  // 0 never equals the key of a buffer that was marked dirty, so a pending state gets past the
  // early return on the next call.
  New->LastKey = bPending ? 0 : ReplicationKey;

  FBitWriter& Ar = *Parms.Writer;
  FGuid Guid = LayoutGuid;
  WriteGuid(Ar, Guid);
  int32 Res = Resolution;
  int32 Count = NumTaken;
  Ar << Res << Count;
  for (int32 I = 0; I < NumTaken; ++I) {
    uint32 Index = static_cast<uint32>(Taken[I]);
    Ar.SerializeInt(Index, static_cast<uint32>(NumChunks));
    const FQD_FogOfWarChunk& Chunk = Chunks[static_cast<size_t>(Taken[I])];
    uint32 Tag = ChunkTag(Chunk);
    Ar.SerializeInt(Tag, TagCount);
    if (Tag == TagMixed) Ar.Serialize(const_cast<uint8*>(Chunk.Bits), ChunkBytes);
  }
  if (Ar.IsError()) return false;
  *Parms.NewState = std::move(New);
  return true;
}

// Parses the whole packet into Received and touches the buffer after the last check, so a refused
// packet leaves the grid as it was.
bool FQD_FogOfWarBuffer::ReadDelta(FBitReader& Ar) {
  FGuid Guid;
  WriteGuid(Ar, Guid);
  int32 Res = 0, Count = 0;
  Ar << Res << Count;
  if (Ar.IsError() || Res < 0 || Res > MaxResolution || Count < 0 || Count > MaxChunksPerUpdate) return false;
  if (!Guid.IsValid() && Res != 0) return false;
  if (Guid == LayoutGuid && Res != Resolution) return false;
  const int32 C = ChunksPerSide(Res);
  const uint32 NumChunks = static_cast<uint32>(C) * static_cast<uint32>(C);
  if (static_cast<uint32>(Count) > NumChunks) return false;

  struct FReceived {
    uint32 Index;
    FQD_FogOfWarChunk Chunk;
  };
  TArray<FReceived> Received;
  Received.reserve(static_cast<size_t>(Count));
  for (int32 I = 0; I < Count; ++I) {
    uint32 Index = 0, Tag = 0;
    Ar.SerializeInt(Index, NumChunks);
    if (Ar.IsError() || Index >= NumChunks) return false;
    for (const FReceived& Seen : Received) {
      if (Seen.Index == Index) return false;
    }
    Ar.SerializeInt(Tag, TagCount);
    if (Ar.IsError() || Tag >= TagCount - 1) return false;
    FReceived& Entry = Received.emplace_back();
    Entry.Index = Index;
    if (Tag == TagRevealed) std::memset(Entry.Chunk.Bits, 0xFF, ChunkBytes);
    if (Tag == TagMixed) Ar.Serialize(Entry.Chunk.Bits, ChunkBytes);
    if (Ar.IsError()) return false;
    ClearOutsideCells(Entry.Chunk, static_cast<int32>(Index % static_cast<uint32>(C)), static_cast<int32>(Index / static_cast<uint32>(C)), Res);
  }
  if (!Ar.AtEnd()) return false;

  if (Guid != LayoutGuid) {
    LayoutGuid = Guid;
    Resolution = Res;
    Chunks.assign(static_cast<size_t>(NumChunks), FQD_FogOfWarChunk{});
  }
  // Skips 0 for a reason like the one in MarkDirty: UpdateTexture starts its chunk keys at 0 and
  // would take such a chunk for drawn.
  ReplicationKey = ReplicationKey == -1 ? 1 : NextKey(ReplicationKey);
  for (FReceived& Entry : Received) {
    FQD_FogOfWarChunk& Chunk = Chunks[Entry.Index];
    std::memcpy(Chunk.Bits, Entry.Chunk.Bits, ChunkBytes);
    Chunk.ReplicationKey = ReplicationKey;
  }
  return true;
}

FString FQD_FogOfWarBuffer::ToSaveText(int32 MapSize) const {
  if (Resolution <= 0) return FString();
  TArray<uint8> Bytes;
  Bytes.reserve(SaveHeaderBytes + Chunks.size() * ChunkBytes);
  auto PutInt = [&Bytes](int32 Value) {
    const uint32 U = static_cast<uint32>(Value);
    for (int32 Shift = 0; Shift < 32; Shift += 8) Bytes.push_back(static_cast<uint8>(U >> Shift));
  };
  PutInt(SaveVersion);
  PutInt(MapSize);
  PutInt(Resolution);
  for (const FQD_FogOfWarChunk& Chunk : Chunks) Bytes.insert(Bytes.end(), Chunk.Bits, Chunk.Bits + ChunkBytes);
  return QD::FogOfWar::EncodeBase64(Bytes.data(), Bytes.size());
}

bool FQD_FogOfWarBuffer::LoadSaveText(const FString& Text, int32& OutMapSize) {
  if (Text.size() > static_cast<size_t>(MaxSaveTextLength)) return false;
  TArray<uint8> Bytes;
  if (!QD::FogOfWar::DecodeBase64(Text, Bytes) || Bytes.size() < static_cast<size_t>(SaveHeaderBytes)) return false;
  auto GetInt = [&Bytes](size_t At) {
    uint32 U = 0;
    for (int32 I = 0; I < 4; ++I) U |= static_cast<uint32>(Bytes[At + I]) << (8 * I);
    return static_cast<int32>(U);
  };
  const int32 Version = GetInt(0), MapSize = GetInt(4), Res = GetInt(8);
  if (Version != SaveVersion || MapSize <= 0 || Res <= 0 || Res > MaxResolution) return false;
  const int32 C = ChunksPerSide(Res);
  const size_t NumChunks = static_cast<size_t>(C) * static_cast<size_t>(C);
  // The size must match exactly: resolution 40 gives 2 * 2 chunks of 128 bytes, so 512 bytes after
  // the header.
  if (Bytes.size() - SaveHeaderBytes != NumChunks * ChunkBytes) return false;

  Resolution = Res;
  LayoutGuid = FGuid::NewGuid();
  Chunks.assign(NumChunks, FQD_FogOfWarChunk{});
  MarkDirty();
  for (size_t Index = 0; Index < NumChunks; ++Index) {
    FQD_FogOfWarChunk& Chunk = Chunks[Index];
    std::memcpy(Chunk.Bits, Bytes.data() + SaveHeaderBytes + Index * ChunkBytes, ChunkBytes);
    ClearOutsideCells(Chunk, static_cast<int32>(Index % static_cast<size_t>(C)), static_cast<int32>(Index / static_cast<size_t>(C)), Res);
    // Hidden chunks keep key 0, since a peer builds them as hidden under the new GUID anyway.
    if (ChunkTag(Chunk) != TagHidden) Chunk.ReplicationKey = ReplicationKey;
  }
  OutMapSize = MapSize;
  return true;
}

namespace QD::FogOfWar {
namespace {
constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
int32 DecodeChar(char C) {
  if (C >= 'A' && C <= 'Z') return C - 'A';
  if (C >= 'a' && C <= 'z') return C - 'a' + 26;
  if (C >= '0' && C <= '9') return C - '0' + 52;
  if (C == '+') return 62;
  if (C == '/') return 63;
  return -1;
}
}  // namespace

// Zero bytes fill up the last group, and '=' replaces the characters they alone produced: the
// single byte 0xFF becomes "/w==".
FString EncodeBase64(const uint8* Data, size_t Num) {
  FString Out;
  Out.reserve((Num + 2) / 3 * 4);
  for (size_t I = 0; I < Num; I += 3) {
    const uint32 B0 = Data[I], B1 = I + 1 < Num ? Data[I + 1] : 0u, B2 = I + 2 < Num ? Data[I + 2] : 0u;
    const uint32 Triple = (B0 << 16) | (B1 << 8) | B2;
    Out.push_back(Alphabet[(Triple >> 18) & 63]);
    Out.push_back(Alphabet[(Triple >> 12) & 63]);
    Out.push_back(I + 1 < Num ? Alphabet[(Triple >> 6) & 63] : '=');
    Out.push_back(I + 2 < Num ? Alphabet[Triple & 63] : '=');
  }
  return Out;
}

// An empty text decodes to no bytes and returns true; LoadSaveText then rejects it for lacking a
// header. After a failure Out may hold the groups decoded so far.
bool DecodeBase64(const FString& Text, TArray<uint8>& Out) {
  Out.clear();
  const size_t Len = Text.size();
  if (Len % 4 != 0) return false;
  Out.reserve(Len / 4 * 3);
  for (size_t I = 0; I < Len; I += 4) {
    const bool bLast = I + 4 == Len;
    int32 V[4];
    int32 Padding = 0;
    for (int32 K = 0; K < 4; ++K) {
      const char C = Text[I + K];
      if (C == '=' && bLast && K >= 2) {
        V[K] = 0;
        ++Padding;
        continue;
      }
      // A character after padding, or padding anywhere but the end.
      if (Padding > 0) return false;
      V[K] = DecodeChar(C);
      if (V[K] < 0) return false;
    }
    const uint32 Triple = (uint32(V[0]) << 18) | (uint32(V[1]) << 12) | (uint32(V[2]) << 6) | uint32(V[3]);
    Out.push_back(static_cast<uint8>(Triple >> 16));
    if (Padding < 2) Out.push_back(static_cast<uint8>(Triple >> 8));
    if (Padding < 1) Out.push_back(static_cast<uint8>(Triple));
  }
  return true;
}
}  // namespace QD::FogOfWar
