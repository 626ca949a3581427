// The wire format: bit archives and reflected values, and what a reader does with bad data.

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <utility>

#include "Net/BitArchive.h"
#include "Net/NetPropertySerializer.h"
#include "Net/RepLayout.h"
#include "NetTestTypes.h"
#include "Object/Property.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"

enum class ENetFlatTestEnum : uint16 { A = 0, B = 40000 };
QD_DECLARE_ENUM(ENetFlatTestEnum)
QD_IMPLEMENT_ENUM(ENetFlatTestEnum, QDNetTests) {
  E.Value("A", 0);
  E.Value("B", 40000);
}

// A value of every kind the flat writer takes.
struct FNetFlatTestValues {
  QD_STRUCT(FNetFlatTestValues)
  bool bFlag = false;
  int8 I8 = 0;
  int16 I16 = 0;
  int32 I32 = 0;
  int64 I64 = 0;
  uint8 U8 = 0;
  uint16 U16 = 0;
  uint32 U32 = 0;
  uint64 U64 = 0;
  float F = 0;
  double D = 0;
  int16 Fixed[3] = {0, 0, 0};
  ENetFlatTestEnum Enum = ENetFlatTestEnum::A;
};
QD_IMPLEMENT_STRUCT(FNetFlatTestValues, QDNetTests) {
  QD_PROPERTY(R, bFlag);
  QD_PROPERTY(R, I8);
  QD_PROPERTY(R, I16);
  QD_PROPERTY(R, I32);
  QD_PROPERTY(R, I64);
  QD_PROPERTY(R, U8);
  QD_PROPERTY(R, U16);
  QD_PROPERTY(R, U32);
  QD_PROPERTY(R, U64);
  QD_PROPERTY(R, F);
  QD_PROPERTY(R, D);
  QD_PROPERTY(R, Fixed);
  QD_PROPERTY(R, Enum);
}

namespace {

TEST(BitArchive, ValuesRoundTripAtAnyBitOffset) {
  FBitWriter W;
  W.WriteBit(true);  // misalign everything after it
  int32 Negative = -123456;
  uint32 Big = 0xFFFFFFFFu;
  int64 Wide = INT64_MIN;
  float F = 1.5f;
  double D = -2.25;
  FString S = "héllo";
  FName N = "Some_Name_3";
  uint32 Ranged = 5;
  W << Negative << Big << Wide << F << D << S << N;
  W.SerializeInt(Ranged, 6);

  FBitReader R(W.GetData(), W.GetNumBits());
  EXPECT_TRUE(R.ReadBit());
  int32 Negative2 = 0;
  uint32 Big2 = 0, Ranged2 = 0;
  int64 Wide2 = 0;
  float F2 = 0;
  double D2 = 0;
  FString S2;
  FName N2;
  R << Negative2 << Big2 << Wide2 << F2 << D2 << S2 << N2;
  R.SerializeInt(Ranged2, 6);
  EXPECT_FALSE(R.IsError());
  EXPECT_EQ(Negative2, Negative);
  EXPECT_EQ(Big2, Big);
  EXPECT_EQ(Wide2, Wide);
  EXPECT_EQ(F2, F);
  EXPECT_EQ(D2, D);
  EXPECT_EQ(S2, S);
  EXPECT_EQ(N2, N);
  EXPECT_EQ(Ranged2, Ranged);
}

namespace {
// Forty bytes of a pattern that differs from byte to byte.
FBitWriter PatternBytes(uint8 Seed, int32 Step) {
  FBitWriter Out;
  for (int32 I = 0; I < 40; ++I) {
    uint8 Byte = static_cast<uint8>(Seed ^ (I * Step));
    Out << Byte;
  }
  return Out;
}
// Empties the writer over 64 bytes of ones, so the bytes past its end hold old data.
void ResetOverOnes(FBitWriter& Writer) {
  uint8 Ones[64];
  std::memset(Ones, 0xFF, sizeof(Ones));
  Writer.Reset();
  Writer.SerializeBits(Ones, sizeof(Ones) * 8);
  Writer.Reset();
}
// Appends Part at every bit offset of a writer, twice (so copies made on the first pass are
// reused), with Append against AppendBits, each followed by a few more bits: the bits match.
template <typename TAppend>
void ExpectAppendsMatchAtEveryOffset(const FBitWriter& Part, TAppend&& Append, const std::string& Where) {
  for (int32 Pass = 0; Pass < 2; ++Pass) {
    for (int32 Offset = 0; Offset < 8; ++Offset) {
      FBitWriter Expected, Actual;
      ResetOverOnes(Actual);
      for (int32 B = 0; B < Offset + 8 * Pass; ++B) Expected.WriteBit(B % 3 == 0);
      for (int32 B = 0; B < Offset + 8 * Pass; ++B) Actual.WriteBit(B % 3 == 0);
      Expected.AppendBits(Part);
      Append(Actual);
      // Another append after it lands where it should.
      Expected.WriteSmall(0x2D, 7);
      Actual.WriteSmall(0x2D, 7);
      ASSERT_EQ(Actual.GetNumBits(), Expected.GetNumBits());
      ASSERT_EQ(Actual.GetBuffer(), Expected.GetBuffer()) << Where << " offset " << Offset;
    }
  }
}
}  // namespace

// Appends of every length at every bit offset, into a writer reused after Reset so the bytes
// past its end hold old data, from raw bytes and from another writer with old data past its
// end: the bits read back are the bits written, and the bits past the end of the last byte are
// zero.
TEST(BitArchive, AppendedBitsRoundTripAtEveryOffsetAndLength) {
  const FBitWriter Source = PatternBytes(0x5A, 37);
  FBitWriter W, FromWriter, Part;
  for (int32 Round = 0; Round < 2; ++Round) {
    for (int32 Offset = 0; Offset < 8; ++Offset) {
      for (int32 Length = 1; Length <= 20 * 8; Length += 3) {
        W.Reset();
        FromWriter.Reset();
        Part.Reset();
        if (Round == 1) {
          // Leave ones behind the reset.
          ResetOverOnes(W);
          ResetOverOnes(FromWriter);
          ResetOverOnes(Part);
        }
        for (int32 B = 0; B < Offset; ++B) W.WriteBit(B % 2 == 0);
        for (int32 B = 0; B < Offset; ++B) FromWriter.WriteBit(B % 2 == 0);
        W.SerializeBits(const_cast<uint8*>(Source.GetData()), Length);
        Part.SerializeBits(const_cast<uint8*>(Source.GetData()), Length);
        FromWriter.AppendBits(Part);
        ASSERT_EQ(W.GetNumBits(), Offset + Length);
        ASSERT_EQ(FromWriter.GetBuffer(), W.GetBuffer()) << "offset " << Offset << " length " << Length;
        const TArray<uint8> Bytes = W.GetBuffer();
        ASSERT_EQ(Bytes.size(), static_cast<std::size_t>((Offset + Length + 7) / 8));
        if ((Offset + Length) % 8) {
          EXPECT_EQ(Bytes.back() >> ((Offset + Length) % 8), 0) << Offset << " " << Length;
        }
        FBitReader R(Bytes.data(), W.GetNumBits());
        for (int32 B = 0; B < Offset; ++B) EXPECT_EQ(R.ReadBit(), B % 2 == 0);
        for (int32 B = 0; B < Length; ++B) {
          const bool bExpected = (Source.GetData()[B / 8] >> (B % 8)) & 1;
          ASSERT_EQ(R.ReadBit(), bExpected) << "offset " << Offset << " length " << Length << " bit " << B;
        }
      }
    }
  }
}

// One source appended through its pre-shifted copies to writers at every bit offset, in an
// order that reuses copies, leaves the same bits as AppendBits, over stale bytes too.
TEST(BitArchive, PreShiftedAppendsMatchAppendBitsAtEveryOffsetAndLength) {
  const FBitWriter Source = PatternBytes(0xA5, 53);
  FPreShiftedBits Copies;
  FBitWriter Part;
  for (int32 Length = 1; Length <= 20 * 8; Length += 5) {
    ResetOverOnes(Part);
    Part.SerializeBits(const_cast<uint8*>(Source.GetData()), Length);
    Copies.Reset();
    ExpectAppendsMatchAtEveryOffset(
        Part, [&](FBitWriter& Actual) { Copies.AppendTo(Actual, Part); }, "length " + std::to_string(Length));
  }
}

// A message written at some bit of a writer with other bits before it is appended from there,
// to writers at every bit offset (the source's own and the others, reusing copies), short and
// longer than one block, over stale bytes: the bits are those AppendBits leaves of the message
// alone, and the source keeps its own.
TEST(BitArchive, RangeAppendsFromInsideAWriterMatchAppendBits) {
  FBitWriter Pattern = PatternBytes(0xA5, 53);
  Pattern.AppendBits(PatternBytes(0x3C, 11));
  Pattern.AppendBits(PatternBytes(0x96, 29));
  FPreShiftedBits Copies;
  for (int32 Lead = 0; Lead < 16; Lead += 3) {
    for (const int32 Length : {1, 7, 64, 200, 505, 512, 700, 900}) {
      FBitWriter Source, Part;
      ResetOverOnes(Source);
      for (int32 B = 0; B < Lead; ++B) Source.WriteBit(B % 2 == 1);
      Source.SerializeBits(const_cast<uint8*>(Pattern.GetData()), Length);
      Part.SerializeBits(const_cast<uint8*>(Pattern.GetData()), Length);
      const TArray<uint8> SourceBytes = Source.GetBuffer();
      Copies.SetSource(Source, Lead);
      ExpectAppendsMatchAtEveryOffset(Part, [&](FBitWriter& Actual) { Copies.Append(Actual); },
                                      "lead " + std::to_string(Lead) + " length " + std::to_string(Length));
      EXPECT_EQ(Source.GetBuffer(), SourceBytes);
    }
  }
}

// Bits dropped from the end of a writer leave it as if they had never been written.
TEST(BitArchive, TruncatedBitsAreAsNeverWritten) {
  for (int32 Kept = 0; Kept < 24; ++Kept) {
    FBitWriter Expected, Actual;
    for (int32 B = 0; B < Kept; ++B) Expected.WriteBit(B % 3 != 1);
    for (int32 B = 0; B < Kept; ++B) Actual.WriteBit(B % 3 != 1);
    Actual.WriteSmall(0xFFFFFFFFFFull, 40);
    Actual.Truncate(Kept);
    ASSERT_EQ(Actual.GetBuffer(), Expected.GetBuffer()) << Kept;
    Expected.WriteSmall(0x15, 5);
    Actual.WriteSmall(0x15, 5);
    ASSERT_EQ(Actual.GetBuffer(), Expected.GetBuffer()) << Kept;
  }
}

// Values collected by a run leave the same bits as WriteSmall: from every bit offset, with
// widths up to the largest, across word boundaries and the writer's growth, over stale bytes,
// and with the run ended and begun again around other writes.
TEST(BitArchive, RunsOfSmallValuesMatchWriteSmall) {
  for (int32 Offset = 0; Offset < 8; ++Offset) {
    for (const bool bStale : {false, true}) {
      FBitWriter Expected, Actual;
      if (bStale) ResetOverOnes(Actual);
      for (int32 B = 0; B < Offset; ++B) Expected.WriteBit(B % 2 == 0);
      for (int32 B = 0; B < Offset; ++B) Actual.WriteBit(B % 2 == 0);
      FBitRun Run(Actual);
      Run.Begin();
      uint64 Seed = 0x9E3779B97F4A7C15ull;
      for (int32 I = 0; I < 300; ++I) {
        Seed = Seed * 6364136223846793005ull + 1442695040888963407ull;
        const int32 Bits = 1 + static_cast<int32>(Seed >> 58) % FBitWriter::MaxSmallBits;
        const uint64 Value = (Seed >> 3) & ((uint64{1} << Bits) - 1);
        Expected.WriteSmall(Value, Bits);
        Run.Put(Value, Bits);
        if (I % 97 == 96) {
          Run.End();
          Expected.WriteBit(true);
          Actual.WriteBit(true);
          Run.Begin();
        }
      }
      Run.End();
      ASSERT_EQ(Actual.GetNumBits(), Expected.GetNumBits()) << "offset " << Offset;
      ASSERT_EQ(Actual.GetBuffer(), Expected.GetBuffer()) << "offset " << Offset << " stale " << bStale;
      // The writer goes on where the run stopped.
      Expected.WriteSmall(0x5B, 7);
      Actual.WriteSmall(0x5B, 7);
      ASSERT_EQ(Actual.GetBuffer(), Expected.GetBuffer());
    }
  }
}

// Packed numbers across the lengths where the writer changes how it stores them, after one
// bit: seven bits per byte, low first, the high bit continuing.
TEST(BitArchive, PackedNumbersHaveTheirByteFormAtEveryLength) {
  const uint64 Values[] = {0, 1, 127, 128, 16383, 16384, (uint64{1} << 49) - 1, uint64{1} << 49, (uint64{1} << 56) + 5, UINT64_MAX};
  for (uint64 Value : Values) {
    FBitWriter Expected;
    Expected.WriteBit(true);
    uint64 V = Value;
    do {
      uint8 Byte = static_cast<uint8>(V & 0x7F);
      V >>= 7;
      if (V) Byte |= 0x80;
      Expected.SerializeBits(&Byte, 8);
    } while (V);
    FBitWriter W;
    W.WriteBit(true);
    uint64 Written = Value;
    W.SerializeIntPacked64(Written);
    EXPECT_EQ(W.GetBuffer(), Expected.GetBuffer()) << Value;
    FBitReader R(W.GetData(), W.GetNumBits());
    uint64 Read = 0;
    EXPECT_TRUE(R.ReadBit());
    R.SerializeIntPacked64(Read);
    EXPECT_FALSE(R.IsError());
    EXPECT_EQ(Read, Value);
  }
}

// The flat writer's bits are the property writer's bits, for every kind at its extremes and
// at an odd bit offset.
TEST(NetPropertySerializer, FlatValuesWriteTheBitsOfTheirProperties) {
  FNetFlatTestValues Zero;
  FNetFlatTestValues Low{true, INT8_MIN, INT16_MIN, INT32_MIN, INT64_MIN, 0, 0, 0, 0, -0.f, -1e300, {-1, 0, 1}, ENetFlatTestEnum::A};
  FNetFlatTestValues High{true,       INT8_MAX,   INT16_MAX,  INT32_MAX,
                          INT64_MAX,  UINT8_MAX,  UINT16_MAX, UINT32_MAX,
                          UINT64_MAX, std::numeric_limits<float>::infinity(), 1e-300, {INT16_MAX, INT16_MIN, 7},
                          ENetFlatTestEnum::B};
  const TArray<FProperty*> Properties = FNetFlatTestValues::StaticStruct()->GetAllProperties();
  ASSERT_EQ(Properties.size(), 13u);
  for (const FNetFlatTestValues* Values : {&Zero, &Low, &High}) {
    for (const FProperty* Property : Properties) {
      const FNetFlatEncoding Encoding = FNetPropertySerializer::GetFlatEncoding(Property);
      ASSERT_NE(Encoding.Kind, FNetFlatEncoding::None) << Property->GetName();
      FBitWriter Expected, Flat;
      for (FBitWriter* W : {&Expected, &Flat}) W->WriteSmall(5, 3);
      FNetSerializeContext Ctx;
      FNetPropertySerializer::WriteProperty(Expected, Property, Values, Ctx);
      const uint8* Value = static_cast<const uint8*>(Property->ContainerPtrToValuePtr<void>(Values));
      for (int32 E = 0; E < Property->ArrayDim; ++E) FNetPropertySerializer::WriteFlat(Flat, Encoding, Value + E * Encoding.Size);
      EXPECT_EQ(Flat.GetNumBits(), Expected.GetNumBits()) << Property->GetName();
      EXPECT_EQ(Flat.GetBuffer(), Expected.GetBuffer()) << Property->GetName();
    }
  }
}

TEST(BitArchive, ReadingPastTheEndOrALyingLengthSetsTheErrorFlag) {
  struct FCase {
    const char* Name;
    TArray<uint8> Bytes;
  };
  const FCase Cases[] = {
      {"empty", {}},
      {"string longer than the data", {0x7F, 'a', 'b'}},
      {"unterminated packed int", {0xFF, 0xFF}},
  };
  for (const FCase& Case : Cases) {
    FBitReader R(Case.Bytes.data(), static_cast<int64>(Case.Bytes.size()) * 8);
    FString S;
    R << S;
    EXPECT_TRUE(R.IsError()) << Case.Name;
    EXPECT_TRUE(S.empty()) << Case.Name;
  }
}

TEST(NetPropertySerializer, StructsWithContainersRoundTripAndBadCountsAreRefused) {
  FNetTestPayload In{-5, "five", {1, -2, 300000}};
  FBitWriter W;
  FNetSerializeContext Ctx;
  FNetPropertySerializer::SerializeStruct(W, FNetTestPayload::StaticStruct(), &In, Ctx);
  FBitReader R(W.GetData(), W.GetNumBits());
  FNetTestPayload Out;
  FNetPropertySerializer::SerializeStruct(R, FNetTestPayload::StaticStruct(), &Out, Ctx);
  EXPECT_FALSE(R.IsError());
  EXPECT_EQ(Out, In);

  // A = 0, B = "", then a list that claims a million elements.
  FBitWriter Lie;
  int32 A = 0;
  FString B;
  uint32 Count = 1000000;
  Lie << A << B;
  Lie.SerializeIntPacked(Count);
  FBitReader LieReader(Lie.GetData(), Lie.GetNumBits());
  FNetTestPayload Victim;
  FNetPropertySerializer::SerializeStruct(LieReader, FNetTestPayload::StaticStruct(), &Victim, Ctx);
  EXPECT_TRUE(LieReader.IsError());
  EXPECT_TRUE(Victim.List.empty());
}

}  // namespace

// Plain values laid out so that their comparison meets every shape of word: a lone first word
// shared with a value that does not replicate, a run of three words, a run of two with a hole,
// a lone word further on, and a run whose copies lie past the shadow's first 64 bytes.
class UNetTestFlatLayout : public UObject {
  QD_CLASS(UNetTestFlatLayout, UObject)

 public:
  alignas(8) int32 First = 1;
  int32 NotSent0 = 2;
  uint64 NotSent1 = 3;
  int64 Run[3] = {4, 5, 6};
  uint64 NotSent2 = 7;
  int16 Holed = 8;
  uint16 NotSent3 = 9;
  float AfterHole = 10;
  double RunEnd = 11;
  uint64 NotSent4 = 12;
  uint8 LoneLater = 13;
  uint8 NotSent5[7] = {14, 15, 16, 17, 18, 19, 20};
  uint64 NotSent6 = 21;
  int64 Tail[8] = {22, 23, 24, 25, 26, 27, 28, 29};
};
QD_IMPLEMENT_CLASS(UNetTestFlatLayout, QDNetTests) {
  QD_PROPERTY(R, First).Replicated();
  QD_PROPERTY(R, Run).Replicated();
  QD_PROPERTY(R, Holed).Replicated();
  QD_PROPERTY(R, AfterHole).Replicated();
  QD_PROPERTY(R, RunEnd).Replicated();
  QD_PROPERTY(R, LoneLater).Replicated();
  QD_PROPERTY(R, Tail).Replicated();
}

// The comparison of an object's plain values with their copies sees a change in any byte of
// any of them, and none in the bytes beside them that do not replicate; taking the changes
// names exactly the byte that changed and leaves the copies equal to the values again.
TEST(RepLayout, EveryByteOfAPlainValueIsComparedAndNoOtherByte) {
  UNetTestFlatLayout* Object = NewObject<UNetTestFlatLayout>();
  const FRepLayout& Layout = FRepLayout::Get(UNetTestFlatLayout::StaticClass());
  ASSERT_TRUE(Layout.bFlatBytesFit);
  FRepShadowState Shadow(Layout, Object);
  ASSERT_TRUE(Shadow.MatchesFlatRuns(Object));
  const auto TakeChanges = [&] {
    uint64 Changed[2] = {1, 1};
    RepTakeFlatChanges(Layout, Object, Shadow.GetData(), Changed);
    return std::pair<uint64, uint64>(Changed[0], Changed[1]);
  };
  uint8* Bytes = reinterpret_cast<uint8*>(Object);
  int32 Checked = 0;
  for (const FRepLayoutCmd& Cmd : Layout.Cmds) {
    ASSERT_TRUE(Cmd.bFlat) << Cmd.Property->GetName();
    for (int32 Byte = Cmd.ObjectOffset; Byte < Cmd.ObjectOffset + Cmd.FlatBytes; ++Byte, ++Checked) {
      Bytes[Byte] ^= 0x41;
      EXPECT_FALSE(Shadow.MatchesFlatRuns(Object)) << Cmd.Property->GetName() << " byte " << Byte - Cmd.ObjectOffset;
      const int32 ShadowByte = Cmd.ShadowOffset + Byte - Cmd.ObjectOffset;
      const std::pair<uint64, uint64> Expected(ShadowByte < 64 ? uint64{1} << ShadowByte : 0,
                                               ShadowByte >= 64 ? uint64{1} << (ShadowByte - 64) : 0);
      EXPECT_EQ(TakeChanges(), Expected) << Cmd.Property->GetName() << " byte " << Byte - Cmd.ObjectOffset;
      EXPECT_TRUE(Shadow.MatchesFlatRuns(Object));
      Bytes[Byte] ^= 0x41;
      EXPECT_EQ(TakeChanges(), Expected);
    }
  }
  EXPECT_EQ(Checked, 4 + 24 + 2 + 4 + 8 + 1 + 64);
  const auto Unsent = [&](void* Member, std::size_t Size) {
    uint8* At = static_cast<uint8*>(Member);
    for (std::size_t I = 0; I < Size; ++I) {
      At[I] ^= 0x41;
      EXPECT_TRUE(Shadow.MatchesFlatRuns(Object)) << "byte " << (At + I - Bytes);
      EXPECT_EQ(TakeChanges(), (std::pair<uint64, uint64>(0, 0)));
      At[I] ^= 0x41;
    }
  };
  Unsent(&Object->NotSent0, sizeof(Object->NotSent0));
  Unsent(&Object->NotSent1, sizeof(Object->NotSent1));
  Unsent(&Object->NotSent2, sizeof(Object->NotSent2));
  Unsent(&Object->NotSent3, sizeof(Object->NotSent3));
  Unsent(&Object->NotSent4, sizeof(Object->NotSent4));
  Unsent(Object->NotSent5, sizeof(Object->NotSent5));
  Unsent(&Object->NotSent6, sizeof(Object->NotSent6));
  Object->MarkAsGarbage();
}
