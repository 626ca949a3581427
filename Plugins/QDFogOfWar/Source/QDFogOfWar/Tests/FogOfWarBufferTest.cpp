/*
 * Tests the fog grid buffer alone, without a world: cell addressing, key handling, the delta
 * exchange between a writing and a reading buffer, and the save text. Write and Read play the two
 * ends of a connection. Write returns the packet together with the state that must be passed as
 * Old to the next Write for the same connection, so tests chain their sends to see what the client
 * still lacks. Hand-built packets and damaged texts check that a refused input leaves the target
 * buffer as it was.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>

#include "Net/BitArchive.h"
#include "QD_FogOfWarBuffer.h"

namespace {

// One write for a connection: the packet and the state the connection has after it.
struct FSend {
  bool bWrote = false;
  FBitWriter Bits;
  std::shared_ptr<INetDeltaBaseState> State;
};

// A null Old asks for what a connection without any state would get. When bWrote is false there
// was nothing to send, and a chain of sends ends there.
FSend Write(FQD_FogOfWarBuffer& Buffer, INetDeltaBaseState* Old) {
  FSend Out;
  FNetDeltaSerializeInfo Info;
  Info.Writer = &Out.Bits;
  Info.OldState = Old;
  Info.NewState = &Out.State;
  Out.bWrote = Buffer.NetDeltaSerialize(Info);
  return Out;
}

// Both conditions count: the buffer has to accept the packet and the bit reader must not have
// reported an error on the way.
bool Read(FQD_FogOfWarBuffer& Buffer, const FBitWriter& Bits) {
  FBitReader Reader(Bits.GetData(), Bits.GetNumBits());
  FNetDeltaSerializeInfo Info;
  Info.Reader = &Reader;
  return Buffer.NetDeltaSerialize(Info) && !Reader.IsError();
}

// Reads only the packet's header. The GUID and the resolution are read just to get past them, so
// the order here has to match the writer's.
int32 CountTaken(const FSend& Send) {
  FBitReader Reader(Send.Bits.GetData(), Send.Bits.GetNumBits());
  FGuid Guid;
  int32 Res = 0, Count = 0;
  Reader << Guid.A << Guid.B << Guid.C << Guid.D << Res << Count;
  return Count;
}

TEST(FogOfWarBufferTest, GeometryAndCells) {
  FQD_FogOfWarBuffer Buffer;
  EXPECT_FALSE(Buffer.Reset(8193));
  // 33 cells need two 32-cell chunks per side, so there are 2 × 2 = 4 chunks. Cell (32, 32) lies
  // in chunk column 1 and row 1, which is chunk 1 * 2 + 1 = 3, and is that chunk's bit 0.
  ASSERT_TRUE(Buffer.Reset(33));
  EXPECT_EQ(Buffer.GetChunksPerSide(), 2);
  ASSERT_EQ(Buffer.Chunks.size(), 4u);
  EXPECT_TRUE(Buffer.LayoutGuid.IsValid());
  const int32 KeyBefore = Buffer.ReplicationKey;
  EXPECT_TRUE(Buffer.SetCell(32, 32, true));
  EXPECT_EQ(Buffer.Chunks[3].Bits[0], 0x01);
  EXPECT_EQ(Buffer.Chunks[3].ReplicationKey, Buffer.ReplicationKey);
  EXPECT_EQ(Buffer.ReplicationKey, KeyBefore + 1);
  // SetCell reports a change, not success: setting a cell to the value it already has returns
  // false.
  EXPECT_FALSE(Buffer.SetCell(32, 32, true));
  EXPECT_TRUE(Buffer.GetCell(32, 32));
  // (1, 2) of chunk 0: bit 65, byte 8, bit 1.
  EXPECT_TRUE(Buffer.SetCell(1, 2, true));
  EXPECT_EQ(Buffer.Chunks[0].Bits[8], 0x02);
  // The limit is the resolution, not the chunk storage. X = 33 would still fit into chunk 1, which
  // spans columns 32 to 63, yet it is refused.
  for (auto [X, Y] : {std::pair{-1, 0}, {0, -1}, {33, 0}, {0, 33}}) EXPECT_FALSE(Buffer.SetCell(X, Y, true)) << X << "," << Y;
  EXPECT_TRUE(Buffer.SetCell(32, 32, false));
  EXPECT_FALSE(Buffer.GetCell(32, 32));
}

TEST(FogOfWarBufferTest, KeyWrapsWithoutOverflowAndMinusOneStartsANewLayout) {
  FQD_FogOfWarBuffer Buffer;
  ASSERT_TRUE(Buffer.Reset(64));
  // Adding one to INT_MAX as a signed number would be undefined behaviour, so the key has to wrap
  // explicitly to INT_MIN.
  Buffer.ReplicationKey = INT_MAX;
  Buffer.MarkDirty();
  EXPECT_EQ(Buffer.ReplicationKey, INT_MIN);
  // The step after -1 would be 0, the key of a chunk with nothing to send. The buffer goes to 1
  // instead, under a new GUID and with each chunk set to 1, so no chunk keeps a key from before
  // the wrap.
  Buffer.ReplicationKey = -1;
  const FGuid Old = Buffer.LayoutGuid;
  Buffer.MarkDirty();
  EXPECT_EQ(Buffer.ReplicationKey, 1);
  EXPECT_NE(Buffer.LayoutGuid, Old);
  for (const FQD_FogOfWarChunk& Chunk : Buffer.Chunks) EXPECT_EQ(Chunk.ReplicationKey, 1);
}

TEST(FogOfWarBufferTest, WriterSendsAtMost32ChunksAndResumesWhereItStopped) {
  FQD_FogOfWarBuffer Server, Client;
  // 256 cells per side make 8 × 8 = 64 chunks, more than one packet may carry.
  ASSERT_TRUE(Server.Reset(32 * 8));
  FSend First = Write(Server, nullptr);
  ASSERT_TRUE(First.bWrote);
  ASSERT_TRUE(Read(Client, First.Bits));
  EXPECT_EQ(Client.Resolution, 256);
  EXPECT_EQ(Client.LayoutGuid, Server.LayoutGuid);
  // Unchanged: nothing goes out.
  EXPECT_FALSE(Write(Server, First.State.get()).bWrote);

  // Changes one cell, local (3, 5), in each of the chunks 0 to 39, which fill the first five chunk
  // rows. The 40 changed chunks must go out as 32 and then 8.
  for (int32 Chunk = 0; Chunk < 40; ++Chunk) ASSERT_TRUE(Server.SetCell((Chunk % 8) * 32 + 3, (Chunk / 8) * 32 + 5, true));
  FSend Second = Write(Server, First.State.get());
  ASSERT_TRUE(Second.bWrote);
  EXPECT_EQ(CountTaken(Second), 32);
  ASSERT_TRUE(Read(Client, Second.Bits));
  // Passing the second send's state is what lets the writer go on with the eight chunks it left
  // out.
  FSend Third = Write(Server, Second.State.get());
  ASSERT_TRUE(Third.bWrote);
  EXPECT_EQ(CountTaken(Third), 8);
  ASSERT_TRUE(Read(Client, Third.Bits));
  EXPECT_FALSE(Write(Server, Third.State.get()).bWrote);
  for (int32 Chunk = 0; Chunk < 40; ++Chunk) EXPECT_TRUE(Client.GetCell((Chunk % 8) * 32 + 3, (Chunk / 8) * 32 + 5)) << Chunk;
  EXPECT_FALSE(Client.GetCell(4, 5));
}

TEST(FogOfWarBufferTest, UniformChunksTravelAsTagsOnly) {
  FQD_FogOfWarBuffer Server, Client;
  ASSERT_TRUE(Server.Reset(32));
  FSend First = Write(Server, nullptr);
  ASSERT_TRUE(Read(Client, First.Bits));
  // Fills the only chunk completely. Its 1024 cells would take 128 bytes as plain bits, but a
  // uniform chunk must cost no more than its tag.
  for (int32 Y = 0; Y < 32; ++Y) {
    for (int32 X = 0; X < 32; ++X) Server.SetCell(X, Y, true);
  }
  FSend Full = Write(Server, First.State.get());
  // The header, then a 0-bit index (one chunk) and the 2-bit tag.
  FBitWriter Header;
  FGuid Guid = Server.LayoutGuid;
  int32 Res = 32, Count = 1;
  Header << Guid.A << Guid.B << Guid.C << Guid.D << Res << Count;
  EXPECT_EQ(Full.Bits.GetNumBits(), Header.GetNumBits() + 2);
  ASSERT_TRUE(Read(Client, Full.Bits));
  EXPECT_TRUE(Client.GetCell(31, 31));
}

// Each case reads one bad packet into a fresh copy of Known. Besides returning false, the read
// must leave the GUID, resolution, key and cells untouched, including when the fault shows only
// after some chunks were parsed.
TEST(FogOfWarBufferTest, ReaderRefusesMalformedPacketsWhole) {
  FQD_FogOfWarBuffer Known;
  ASSERT_TRUE(Known.Reset(64));  // 4 chunks
  Known.SetCell(0, 0, true);
  struct FCase {
    const char* Name;
    std::function<void(FBitWriter&)> Build;
  };
  auto Header = [](FBitWriter& W, FGuid Guid, int32 Res, int32 Count) { W << Guid.A << Guid.B << Guid.C << Guid.D << Res << Count; };
  // Max is the number of chunks in the grid, for example 4 for a resolution of 64. Tags are
  // written below 4, so the value 3 can be encoded although the reader has to refuse it.
  auto Chunk = [](FBitWriter& W, uint32 Index, uint32 Max, uint32 Tag) {
    W.SerializeInt(Index, Max);
    W.SerializeInt(Tag, 4);
  };
  const FGuid Other = FGuid::NewGuid();
  // Tag 1 stands alone, while tag 2 announces cell data. That is why one extra bit after tag 1 is
  // left over, and 32 bits after tag 2 are too short.
  const TArray<FCase> Cases = {
      {"count above 32", [&](FBitWriter& W) { Header(W, Other, 8192, 33); }},
      {"resolution above 8192", [&](FBitWriter& W) { Header(W, Other, 8193, 0); }},
      {"negative resolution", [&](FBitWriter& W) { Header(W, Other, -32, 0); }},
      {"zero GUID with a resolution", [&](FBitWriter& W) { Header(W, FGuid(), 64, 0); }},
      {"known GUID, other resolution", [&](FBitWriter& W) { Header(W, Known.LayoutGuid, 96, 0); }},
      {"count above the chunks", [&](FBitWriter& W) { Header(W, Other, 32, 2); Chunk(W, 0, 1, 1); Chunk(W, 0, 1, 1); }},
      {"repeated index", [&](FBitWriter& W) { Header(W, Other, 64, 2); Chunk(W, 1, 4, 1); Chunk(W, 1, 4, 1); }},
      {"tag 3", [&](FBitWriter& W) { Header(W, Other, 64, 1); Chunk(W, 2, 4, 3); }},
      {"bits left over", [&](FBitWriter& W) { Header(W, Other, 64, 1); Chunk(W, 2, 4, 1); W.WriteBit(true); }},
      {"short chunk data", [&](FBitWriter& W) { Header(W, Other, 64, 1); Chunk(W, 2, 4, 2); uint32 Half = 0; W << Half; }},
      {"truncated header", [&](FBitWriter& W) { uint32 A = 1; W << A; }},
  };
  for (const FCase& Case : Cases) {
    FQD_FogOfWarBuffer Client = Known;
    FBitWriter Bits;
    Case.Build(Bits);
    EXPECT_FALSE(Read(Client, Bits)) << Case.Name;
    EXPECT_EQ(Client.LayoutGuid, Known.LayoutGuid) << Case.Name;
    EXPECT_EQ(Client.Resolution, 64) << Case.Name;
    EXPECT_EQ(Client.ReplicationKey, Known.ReplicationKey) << Case.Name;
    EXPECT_TRUE(Client.GetCell(0, 0)) << Case.Name;
  }
}

TEST(FogOfWarBufferTest, SaveTextRoundTripsAndRefusesDamage) {
  FQD_FogOfWarBuffer Empty;
  EXPECT_EQ(Empty.ToSaveText(1000), "");

  FQD_FogOfWarBuffer Saved;
  ASSERT_TRUE(Saved.Reset(33));
  Saved.SetCell(32, 32, true);
  Saved.SetCell(5, 7, true);
  const FString Text = Saved.ToSaveText(100000);
  TArray<uint8> Bytes;
  ASSERT_TRUE(QD::FogOfWar::DecodeBase64(Text, Bytes));
  // A 12-byte header and 128 bytes for each of the four chunks make 524 bytes. The header holds
  // three little-endian 32-bit numbers: version 1, map size 100000 = 0x000186A0, stored as A0 86
  // 01 00, and resolution 33.
  ASSERT_EQ(Bytes.size(), 12u + 4u * 128u);
  EXPECT_EQ((TArray<uint8>(Bytes.begin(), Bytes.begin() + 12)),
            (TArray<uint8>{1, 0, 0, 0, 0xA0, 0x86, 0x01, 0, 33, 0, 0, 0}));

  FQD_FogOfWarBuffer Loaded;
  // Starts from a different resolution to show that loading replaces the geometry and not just the
  // cells.
  ASSERT_TRUE(Loaded.Reset(16));
  int32 MapSize = 0;
  ASSERT_TRUE(Loaded.LoadSaveText(Text, MapSize));
  EXPECT_EQ(MapSize, 100000);
  EXPECT_EQ(Loaded.Resolution, 33);
  EXPECT_TRUE(Loaded.GetCell(32, 32));
  EXPECT_TRUE(Loaded.GetCell(5, 7));
  EXPECT_FALSE(Loaded.GetCell(6, 7));
  // Revealed chunks carry the key, so every connection resends them.
  EXPECT_EQ(Loaded.Chunks[3].ReplicationKey, Loaded.ReplicationKey);
  // Nothing is revealed in chunk 1, so it keeps key 0.
  EXPECT_EQ(Loaded.Chunks[1].ReplicationKey, 0);

  auto Encode = [](TArray<uint8> B) { return QD::FogOfWar::EncodeBase64(B.data(), B.size()); };
  // Overwrites the three header fields in a copy of the good bytes, low byte first, and leaves the
  // chunk data valid, so only the header can cause the refusal.
  auto WithHeader = [&Bytes](int32 Version, int32 Map, int32 Res) {
    TArray<uint8> B = Bytes;
    for (int32 I = 0; I < 4; ++I) {
      B[I] = uint8(uint32(Version) >> (8 * I));
      B[4 + I] = uint8(uint32(Map) >> (8 * I));
      B[8 + I] = uint8(uint32(Res) >> (8 * I));
    }
    return B;
  };
  const TArray<uint8> Short(Bytes.begin(), Bytes.end() - 1);
  TArray<uint8> Long(Bytes.size() + 1, 0);
  std::copy(Bytes.begin(), Bytes.end(), Long.begin());
  // The 11-byte entry stops one byte before the header ends. The 524 bytes leave a remainder of 2
  // when divided by 3, so the good text ends in a single padding sign, and cutting one character
  // removes exactly that.
  const TArray<std::pair<const char*, FString>> Bad = {
      {"one byte short", Encode(Short)},
      {"one byte over", Encode(Long)},
      {"version 2", Encode(WithHeader(2, 100000, 33))},
      {"map size 0", Encode(WithHeader(1, 0, 33))},
      {"resolution 0", Encode(WithHeader(1, 100000, 0))},
      {"resolution 8193", Encode(WithHeader(1, 100000, 8193))},
      {"header only", Encode(TArray<uint8>(Bytes.begin(), Bytes.begin() + 11))},
      {"not Base64", Text.substr(0, Text.size() - 4) + "AA*A"},
      {"padding inside", "AA==" + Text},
      {"no padding", Text.substr(0, Text.size() - 1)},
      {"too long", FString(FQD_FogOfWarBuffer::MaxSaveTextLength + 4, 'A')},
  };
  for (const auto& [Name, Damaged] : Bad) {
    FQD_FogOfWarBuffer Target = Loaded;
    // The 7 is a marker: a failed load must not write to the map size argument either.
    int32 Size = 7;
    EXPECT_FALSE(Target.LoadSaveText(Damaged, Size)) << Name;
    EXPECT_EQ(Size, 7) << Name;
    EXPECT_EQ(Target.LayoutGuid, Loaded.LayoutGuid) << Name;
    EXPECT_TRUE(Target.GetCell(32, 32)) << Name;
  }
}

TEST(FogOfWarBufferTest, Base64MatchesTheStandardAlphabet) {
  const uint8 Data[] = {'f', 'o', 'o', 'b', 'a', 'r'};
  // Encodes the prefixes of "foobar" with 0 to 6 bytes, which covers no, one and two padding signs
  // as well as empty input, and decodes each one back.
  for (size_t N = 0; N <= 6; ++N) {
    static const char* Expected[] = {"", "Zg==", "Zm8=", "Zm9v", "Zm9vYg==", "Zm9vYmE=", "Zm9vYmFy"};
    const FString Text = QD::FogOfWar::EncodeBase64(Data, N);
    EXPECT_EQ(Text, Expected[N]);
    TArray<uint8> Back;
    ASSERT_TRUE(QD::FogOfWar::DecodeBase64(Text, Back));
    EXPECT_EQ(Back, TArray<uint8>(Data, Data + N));
  }
}

}  // namespace
