#include "Net/BitArchive.h"

#include <algorithm>
#include <bit>
#include <cstring>

void FBitArchive::SerializeBit(bool& bValue) {
  uint8 Bit = bValue ? 1 : 0;
  SerializeBits(&Bit, 1);
  bValue = (Bit & 1) != 0;
}

void FBitArchive::SerializeInt(uint32& Value, uint32 ValueMax) {
  if (ValueMax < 2) {
    if (IsLoading()) Value = 0;
    return;
  }
  const int32 Bits = static_cast<int32>(std::bit_width(ValueMax - 1));
  uint32 Raw = IsLoading() ? 0 : Value;
  if (IsSaving() && Raw >= ValueMax) {
    SetError();
    Raw = 0;
  }
  SerializeBits(&Raw, Bits);
  if (IsLoading()) {
    if (Raw >= ValueMax) {
      SetError();
      Raw = 0;
    }
    Value = Raw;
  }
}

void FBitArchive::SerializeIntPacked64(uint64& Value) {
  if (IsSaving()) {
    // The only saving archive is the writer (both archives are final).
    static_cast<FBitWriter*>(this)->WritePacked(Value);
    return;
  }
  uint64 Result = 0;
  for (int32 Shift = 0; Shift < 64; Shift += 7) {
    uint8 Byte = 0;
    SerializeBits(&Byte, 8);
    if (IsError()) break;
    Result |= static_cast<uint64>(Byte & 0x7F) << Shift;
    if (!(Byte & 0x80)) {
      Value = Result;
      return;
    }
  }
  // Ran out of data or more than ten bytes: not a number we wrote.
  SetError();
  Value = 0;
}

void FBitArchive::SerializeIntPacked(uint32& Value) {
  uint64 Wide = Value;
  SerializeIntPacked64(Wide);
  if (IsLoading()) {
    if (Wide > 0xFFFFFFFFull) {
      SetError();
      Wide = 0;
    }
    Value = static_cast<uint32>(Wide);
  }
}

void FBitArchive::SerializeSignedPacked64(int64& Value) {
  uint64 Zig = IsSaving() ? (static_cast<uint64>(Value) << 1) ^ static_cast<uint64>(Value >> 63) : 0;
  SerializeIntPacked64(Zig);
  if (IsLoading()) Value = static_cast<int64>((Zig >> 1) ^ (~(Zig & 1) + 1));
}

FBitArchive& FBitArchive::operator<<(bool& V) {
  SerializeBit(V);
  return *this;
}
FBitArchive& FBitArchive::operator<<(uint8& V) {
  SerializeBits(&V, 8);
  return *this;
}
FBitArchive& FBitArchive::operator<<(int8& V) {
  SerializeBits(&V, 8);
  return *this;
}
FBitArchive& FBitArchive::operator<<(uint16& V) {
  SerializeBits(&V, 16);
  return *this;
}
FBitArchive& FBitArchive::operator<<(int16& V) {
  SerializeBits(&V, 16);
  return *this;
}
FBitArchive& FBitArchive::operator<<(uint32& V) {
  SerializeIntPacked(V);
  return *this;
}
FBitArchive& FBitArchive::operator<<(int32& V) {
  int64 Wide = V;
  SerializeSignedPacked64(Wide);
  if (IsLoading()) {
    if (Wide < INT32_MIN || Wide > INT32_MAX) {
      SetError();
      Wide = 0;
    }
    V = static_cast<int32>(Wide);
  }
  return *this;
}
FBitArchive& FBitArchive::operator<<(uint64& V) {
  SerializeIntPacked64(V);
  return *this;
}
FBitArchive& FBitArchive::operator<<(int64& V) {
  SerializeSignedPacked64(V);
  return *this;
}
FBitArchive& FBitArchive::operator<<(float& V) {
  SerializeBits(&V, 32);
  return *this;
}
FBitArchive& FBitArchive::operator<<(double& V) {
  SerializeBits(&V, 64);
  return *this;
}

FBitArchive& FBitArchive::operator<<(FString& V) {
  uint32 Len = static_cast<uint32>(V.size());
  SerializeIntPacked(Len);
  if (IsSaving()) {
    SerializeBits(V.data(), static_cast<int64>(Len) * 8);
    return *this;
  }
  V.clear();
  if (IsError()) return *this;
  if (auto* Reader = dynamic_cast<FBitReader*>(this)) {
    if (static_cast<int64>(Len) * 8 > Reader->GetBitsLeft()) {
      SetError();
      return *this;
    }
  }
  V.resize(Len);
  SerializeBits(V.data(), static_cast<int64>(Len) * 8);
  if (IsError()) V.clear();
  return *this;
}

FBitArchive& FBitArchive::operator<<(FName& V) {
  FString Text = IsSaving() ? V.ToString() : FString();
  *this << Text;
  if (IsSaving()) return *this;
  V = FName();
  if (Text.size() > MaxNameLength) SetError();
  if (IsError() || Text.empty() || Text.Equals("None", ESearchCase::IgnoreCase)) return *this;
  V = FName(Text, bLookUpNamesOnly ? FNAME_Find : FNAME_Add);
  if (V.IsNone()) SetError();
  return *this;
}

// ---- Writer --------------------------------------------------------------------------------

void FBitWriter::Grow(std::size_t MinBytes) {
  // Geometric growth: a writer that is reset and refilled stops allocating.
  Buffer.resize(std::max({MinBytes, Buffer.size() * 2, std::size_t{64}}), 0);
}

void FBitWriter::WritePackedLong(uint64 Value) {
  uint8 Bytes[10];
  int32 Count = 0;
  do {
    uint8 Byte = static_cast<uint8>(Value & 0x7F);
    Value >>= 7;
    if (Value) Byte |= 0x80;
    Bytes[Count++] = Byte;
  } while (Value);
  SerializeBits(Bytes, static_cast<int64>(Count) * 8);
}

void FBitWriter::SerializeBits(void* InData, int64 Count) {
  if (Count <= 0) return;
  const uint8* Src = static_cast<const uint8*>(InData);
  const int64 NewBits = NumBits + Count;
  const std::size_t NeededBytes = static_cast<std::size_t>((NewBits + 7) / 8) + Slack;
  if (NeededBytes > Buffer.size()) Grow(NeededBytes);
  // Bytes past the last written one may hold anything (Reset does not clear them): every byte
  // written is stored whole, and the unused top bits of the last one are cleared.
  if ((NumBits & 7) == 0) {
    std::memcpy(Buffer.data() + NumBits / 8, Src, static_cast<std::size_t>((Count + 7) / 8));
    if (Count & 7) Buffer[static_cast<std::size_t>((NewBits - 1) / 8)] &= static_cast<uint8>((1u << (Count & 7)) - 1);
    NumBits = NewBits;
    return;
  }
  // Unaligned: each source byte straddles two buffer bytes; the bits carried from one source
  // unit go into the low bits of the next output unit.
  const int32 Shift = static_cast<int32>(NumBits & 7);
  uint8* Out = Buffer.data() + (NumBits >> 3);
  const int64 Full = Count >> 3;
  const int32 Rem = static_cast<int32>(Count & 7);
  uint64 Carry = Out[0] & ((1u << Shift) - 1);
  int64 I = 0;
  if constexpr (std::endian::native == std::endian::little) {
    for (; I + 8 <= Full; I += 8) {
      uint64 Word;
      std::memcpy(&Word, Src + I, 8);
      const uint64 Dest = Carry | (Word << Shift);
      std::memcpy(Out + I, &Dest, 8);
      Carry = Word >> (64 - Shift);
    }
  }
  for (; I < Full; ++I) {
    const uint32 B = Src[I];
    Out[I] = static_cast<uint8>(Carry | (B << Shift));
    Carry = B >> (8 - Shift);
  }
  const uint32 Last = static_cast<uint32>(Carry) | ((Rem ? Src[Full] & ((1u << Rem) - 1) : 0u) << Shift);
  Out[Full] = static_cast<uint8>(Last);
  if (Shift + Rem > 8) Out[Full + 1] = static_cast<uint8>(Last >> 8);
  NumBits = NewBits;
}

void FBitWriter::AppendBits(const FBitWriter& Other) {
  const int64 Count = Other.NumBits;
  if (Count <= 0) return;
  const std::size_t Words = static_cast<std::size_t>((Count + 63) / 64);
  if constexpr (std::endian::native == std::endian::little) {
    // The source's slack makes its last word whole to load; bits past its end are masked off.
    if (Other.Buffer.size() >= Words * 8 && this != &Other) {
      const std::size_t Start = static_cast<std::size_t>(NumBits >> 3);
      if (Start + Words * 8 + Slack * 2 > Buffer.size()) Grow(Start + Words * 8 + Slack * 2);
      const uint8* Src = Other.Buffer.data();
      uint8* Out = Buffer.data() + Start;
      const int32 Shift = static_cast<int32>(NumBits & 7);
      // Whole words first, then the last (masked), then what carries past it.
      const std::size_t FullWords = static_cast<std::size_t>(Count / 64);
      const int32 TailBits = static_cast<int32>(Count % 64);
      uint64 Carry = Out[0] & ((uint64{1} << Shift) - 1);
      if (Shift == 0) {
        std::memcpy(Out, Src, FullWords * 8);
      } else {
#if defined(__SIZEOF_INT128__)
        // One wide multiply by 2^Shift gives the word shifted (low half) and what carries into
        // the next (high half), with no shift counts to juggle.
        __extension__ typedef unsigned __int128 FWide;
        const uint64 Scale = uint64{1} << Shift;
        for (std::size_t W = 0; W < FullWords; ++W) {
          uint64 Word;
          std::memcpy(&Word, Src + W * 8, 8);
          const FWide Product = static_cast<FWide>(Word) * Scale;
          const uint64 Dest = Carry | static_cast<uint64>(Product);
          std::memcpy(Out + W * 8, &Dest, 8);
          Carry = static_cast<uint64>(Product >> 64);
        }
#else
        for (std::size_t W = 0; W < FullWords; ++W) {
          uint64 Word;
          std::memcpy(&Word, Src + W * 8, 8);
          const uint64 Dest = Carry | (Word << Shift);
          std::memcpy(Out + W * 8, &Dest, 8);
          Carry = Word >> (64 - Shift);
        }
#endif
      }
      if (TailBits > 0) {
        uint64 Word;
        std::memcpy(&Word, Src + FullWords * 8, 8);
        Word &= (uint64{1} << TailBits) - 1;
        const uint64 Dest = Carry | (Word << Shift);
        std::memcpy(Out + FullWords * 8, &Dest, 8);
        Carry = Shift ? Word >> (64 - Shift) : 0;
      }
      std::memcpy(Out + Words * 8, &Carry, 8);
      NumBits += Count;
      return;
    }
  }
  SerializeBits(const_cast<uint8*>(Other.Buffer.data()), Count);
}

void FPreShiftedBits::AppendTo(FBitWriter& Out, const FBitWriter& InSource) {
  if (Source != &InSource || First != 0) SetSource(InSource, 0);
  // Appending a writer to itself reads the bits it writes: its copies are made first.
  if (&Out == &InSource) {
    AppendOther(Out);
    return;
  }
  Append(Out);
}

void FPreShiftedBits::AppendOther(FBitWriter& Out) {
  if (!Source || Count <= 0 || First < 0) return;
  const int32 Shift = static_cast<int32>(Out.NumBits & 7);
  const std::size_t Start = static_cast<std::size_t>(Out.NumBits >> 3);
  const std::size_t Bytes = static_cast<std::size_t>((Shift + Count + 7) / 8);
  const uint8* Copy = nullptr;
  std::size_t Readable = 0;
  if (Shift == static_cast<int32>(First & 7) && &Out != Source) {
    // The source's own bytes: its last one's unused bits are zero, as the writer keeps them.
    const std::size_t From = static_cast<std::size_t>(First >> 3);
    Copy = Source->Buffer.data() + From;
    Readable = Source->Buffer.size() - From;
  } else if ((Ready & (1u << Shift)) || Prepare(Shift)) {
    Copy = reinterpret_cast<const uint8*>(Words.data() + static_cast<std::size_t>(Shift) * Stride);
    Readable = Stride * 8;
  }
  if (!Copy) {
    // Bits a byte's worth at a time; the source is looked up afresh each time, as it may be Out.
    for (int64 Bit = First, End = First + Count; Bit < End; Bit += 8) {
      const int32 Bits = static_cast<int32>(std::min<int64>(8, End - Bit));
      const uint8* Data = Source->Buffer.data();
      const std::size_t Byte = static_cast<std::size_t>(Bit >> 3);
      const int32 Skip = static_cast<int32>(Bit & 7);
      uint32 Value = static_cast<uint32>(Data[Byte]) >> Skip;
      if (Skip + Bits > 8) Value |= static_cast<uint32>(Data[Byte + 1]) << (8 - Skip);
      Out.WriteSmall(Value & ((1u << Bits) - 1), Bits);
    }
    return;
  }
  const std::size_t Room = std::max(Bytes, BlockBytes);
  if (Start + Room + FBitWriter::Slack * 2 > Out.Buffer.size()) Out.Grow(Start + Room + FBitWriter::Slack * 2);
  uint8* Dest = Out.Buffer.data() + Start;
  // The byte the append starts in keeps its low bits; past the copied bits the bytes may hold
  // anything, as they may after any write.
  const uint32 LowMask = (1u << Shift) - 1;
  const uint32 Low = Dest[0] & LowMask;
  if (Bytes <= BlockBytes && Readable >= BlockBytes) {
    std::memcpy(Dest, Copy, BlockBytes);
  } else {
    std::memcpy(Dest, Copy, Bytes);
  }
  Dest[0] = static_cast<uint8>((Dest[0] & ~LowMask) | Low);
  Out.NumBits += Count;
}

bool FPreShiftedBits::Prepare(int32 Shift) {
  if constexpr (std::endian::native != std::endian::little) {
    return false;
  } else {
    const std::size_t SourceWords = static_cast<std::size_t>((Count + 63) / 64);
    if (Ready == 0) {
      // Room for the bits at any offset.
      Stride = std::max(MinStride, static_cast<std::size_t>((Count + 7 + 63) / 64));
      if (Words.size() < Stride * 8) Words.resize(Stride * 8);
    }
    // The source's bits from First moved to bit Shift, zero past them in the last word that
    // holds any (so the last byte's unused bits are); the words after it are never read as bits.
    uint64* Copy = Words.data() + static_cast<std::size_t>(Shift) * Stride;
    const uint8* Src = Source->Buffer.data();
    const std::size_t Size = Source->Buffer.size();
    const std::size_t From = static_cast<std::size_t>(First >> 3);
    const int32 Skip = static_cast<int32>(First & 7);
    // A source word, zero past the buffer's end.
    const auto Load = [&](std::size_t At) {
      uint64 Word = 0;
      if (At + 8 <= Size) {
        std::memcpy(&Word, Src + At, 8);
      } else if (At < Size) {
        std::memcpy(&Word, Src + At, Size - At);
      }
      return Word;
    };
    const int32 TailBits = static_cast<int32>(Count % 64);
    const uint64 TailMask = TailBits ? (uint64{1} << TailBits) - 1 : ~uint64{0};
    // Shifting by 64 - N in two steps keeps N = 0 defined (nothing moves in), without a branch.
    const int32 CarryShift = 63 - Shift;
    const int32 NextShift = 63 - Skip;
    uint64 Carry = 0;
    uint64 Next = Load(From);
    for (std::size_t W = 0; W < SourceWords; ++W) {
      const uint64 Low = Next;
      Next = Load(From + (W + 1) * 8);
      uint64 Word = (Low >> Skip) | ((Next << 1) << NextShift);
      if (W + 1 == SourceWords) Word &= TailMask;
      Copy[W] = (Word << Shift) | Carry;
      Carry = (Word >> 1) >> CarryShift;
    }
    if (SourceWords < Stride) Copy[SourceWords] = Carry;
    Ready |= 1u << Shift;
    return true;
  }
}

TArray<uint8> FBitWriter::GetBuffer() const {
  return TArray<uint8>(Buffer.begin(), Buffer.begin() + static_cast<std::ptrdiff_t>(GetNumBytes()));
}

// ---- Reader --------------------------------------------------------------------------------

FBitReader::FBitReader(const uint8* InData, int64 InNumBits)
    : FBitArchive(true), Data(InData), NumBits(InData && InNumBits > 0 ? InNumBits : 0) {}

void FBitReader::SerializeBits(void* OutData, int64 Count) {
  if (Count <= 0) return;
  uint8* Dest = static_cast<uint8*>(OutData);
  const std::size_t DestBytes = static_cast<std::size_t>((Count + 7) / 8);
  if (IsError() || Count > NumBits - Pos) {
    SetError();
    std::memset(Dest, 0, DestBytes);
    Pos = NumBits;
    return;
  }
  if ((Pos & 7) == 0) {
    std::memcpy(Dest, Data + Pos / 8, DestBytes);
    if (Count & 7) Dest[DestBytes - 1] &= static_cast<uint8>((1u << (Count & 7)) - 1);
    Pos += Count;
    return;
  }
  // Unaligned: each destination byte is gathered from two source bytes.
  const int32 Shift = static_cast<int32>(Pos & 7);
  const uint8* In = Data + (Pos >> 3);
  const int64 Full = Count >> 3;
  const int32 Rem = static_cast<int32>(Count & 7);
  for (int64 I = 0; I < Full; ++I) {
    Dest[I] = static_cast<uint8>((static_cast<uint32>(In[I]) >> Shift) | (static_cast<uint32>(In[I + 1]) << (8 - Shift)));
  }
  if (Rem) {
    uint32 V = static_cast<uint32>(In[Full]) >> Shift;
    if (Shift + Rem > 8) V |= static_cast<uint32>(In[Full + 1]) << (8 - Shift);
    Dest[Full] = static_cast<uint8>(V & ((1u << Rem) - 1));
  }
  Pos += Count;
}

bool FBitReader::ReadBit() {
  uint8 Bit = 0;
  SerializeBits(&Bit, 1);
  return (Bit & 1) != 0;
}

void FBitReader::ReadBitsInto(FBitWriter& Out, int64 Count) {
  if (Count < 0 || Count > GetBitsLeft()) {
    SetError();
    Pos = NumBits;
    return;
  }
  TArray<uint8> Temp(static_cast<std::size_t>((Count + 7) / 8));
  SerializeBits(Temp.data(), Count);
  if (!IsError()) Out.SerializeBits(Temp.data(), Count);
}
