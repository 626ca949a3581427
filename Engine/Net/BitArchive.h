#pragma once
// Bit-level archives of the wire format. FBitWriter appends bits to a byte buffer; FBitReader
// reads them back. Both share FBitArchive, so a custom serialiser is one function that reads
// or writes depending on IsLoading(), as the engine's NetSerialize functions are.
//
// A reader never reads past its data: an over-read sets the error flag and yields zeros, so a
// malformed packet from a peer can be rejected after the fact instead of crashing the reader.

#include <algorithm>
#include <bit>
#include <cstring>

#include "Core/CoreMinimal.h"

class FBitArchive {
 public:
  virtual ~FBitArchive() = default;

  bool IsLoading() const { return bLoading; }
  bool IsSaving() const { return !bLoading; }
  bool IsError() const { return bError; }
  void SetError() { bError = true; }

  // Names read from a peer that must not grow the name table: a name is only looked up, and
  // one this machine does not know is an error.
  void SetLookUpNamesOnly(bool bInLookUpOnly) { bLookUpNamesOnly = bInLookUpOnly; }
  bool LooksUpNamesOnly() const { return bLookUpNamesOnly; }
  // The longest name a reader accepts.
  static constexpr uint32 MaxNameLength = 1024;

  // Moves Num bits between the archive and Data (little-endian bit order inside bytes).
  virtual void SerializeBits(void* Data, int64 NumBits) = 0;
  void Serialize(void* Data, int64 NumBytes) { SerializeBits(Data, NumBytes * 8); }

  // One bit; the value is normalised to 0 or 1.
  void SerializeBit(bool& bValue);
  // Values from 0 to ValueMax - 1 in the fewest bits that hold ValueMax - 1; larger values
  // read back set the error flag.
  void SerializeInt(uint32& Value, uint32 ValueMax);
  // Variable-length integers: seven bits per byte, high bit continues.
  void SerializeIntPacked(uint32& Value);
  void SerializeIntPacked64(uint64& Value);
  // Signed values travel zig-zag encoded, so small negatives stay small.
  void SerializeSignedPacked64(int64& Value);

  FBitArchive& operator<<(bool& V);
  FBitArchive& operator<<(uint8& V);
  FBitArchive& operator<<(int8& V);
  FBitArchive& operator<<(uint16& V);
  FBitArchive& operator<<(int16& V);
  FBitArchive& operator<<(uint32& V);
  FBitArchive& operator<<(int32& V);
  FBitArchive& operator<<(uint64& V);
  FBitArchive& operator<<(int64& V);
  FBitArchive& operator<<(float& V);
  FBitArchive& operator<<(double& V);
  // Length-prefixed UTF-8; a reader refuses a length longer than the data left.
  FBitArchive& operator<<(FString& V);
  // As a string; a reader refuses one longer than MaxNameLength.
  FBitArchive& operator<<(FName& V);

 protected:
  explicit FBitArchive(bool bInLoading) : bLoading(bInLoading) {}

 private:
  bool bLoading;
  bool bError = false;
  bool bLookUpNamesOnly = false;
};

class FPreShiftedBits;
class FBitRun;

class FBitWriter final : public FBitArchive {
 public:
  FBitWriter() : FBitArchive(false) {}

  void SerializeBits(void* Data, int64 NumBits) override;
  void WriteBit(bool bValue) { WriteSmall(bValue ? 1u : 0u, 1); }
  // The low Count bits of Value, low bit first: up to MaxSmallBits bits as one word stored.
  static constexpr int32 MaxSmallBits = 56;
  void WriteSmall(uint64 Value, int32 Count) {
    if (Count <= 0) return;
    if constexpr (std::endian::native == std::endian::little) {
      if (Count > MaxSmallBits) {
        SerializeBits(&Value, Count > 64 ? 64 : Count);
        return;
      }
      const std::size_t Byte = static_cast<std::size_t>(NumBits >> 3);
      if (Byte + Slack * 2 > Buffer.size()) Grow(Byte + Slack * 2);
      uint8* At = Buffer.data() + Byte;
      const int32 Shift = static_cast<int32>(NumBits & 7);
      uint64 Word;
      std::memcpy(&Word, At, sizeof(Word));
      Word = (Word & ((uint64{1} << Shift) - 1)) | ((Value & ((uint64{1} << Count) - 1)) << Shift);
      std::memcpy(At, &Word, sizeof(Word));
      NumBits += Count;
    } else {
      uint8 Bytes[8];
      for (int32 I = 0; I < 8; ++I) Bytes[I] = static_cast<uint8>(Value >> (I * 8));
      SerializeBits(Bytes, Count > 64 ? 64 : Count);
    }
  }
  // Seven bits per byte, high bit continues (as SerializeIntPacked64 writes it).
  void WritePacked(uint64 Value) {
    uint64 Word = 0;
    const int32 Bits = PackSmall(Value, Word);
    if (Bits < 0) {
      WritePackedLong(Value);
      return;
    }
    WriteSmall(Word, Bits);
  }
  // WritePacked's bits for Value as one word, and their count; -1 when they take more than
  // MaxSmallBits.
  static int32 PackSmall(uint64 Value, uint64& Word) {
    // One and two bytes, the usual lengths, without the loop.
    if (Value < (uint64{1} << 7)) {
      Word = Value;
      return 8;
    }
    if (Value < (uint64{1} << 14)) {
      Word = (Value & 0x7F) | 0x80 | (Value >> 7) << 8;
      return 16;
    }
    if (Value >> 49) return -1;
    Word = 0;
    int32 Bytes = 0;
    do {
      uint64 Byte = Value & 0x7F;
      Value >>= 7;
      if (Value) Byte |= 0x80;
      Word |= Byte << (Bytes * 8);
      ++Bytes;
    } while (Value);
    return Bytes * 8;
  }
  // Appends the bits another writer holds, a word at a time.
  void AppendBits(const FBitWriter& Other);
  // Asks for the memory Ahead bytes past the end, which appends will soon write (a writer
  // filled piece by piece among other work then waits less on memory).
  void PrefetchAhead(std::size_t Ahead) const {
#if defined(__GNUC__) || defined(__clang__)
    const std::size_t At = static_cast<std::size_t>(NumBits >> 3) + Ahead;
    if (At < Buffer.size()) __builtin_prefetch(Buffer.data() + At, 1);
#else
    (void)Ahead;
#endif
  }

  int64 GetNumBits() const { return NumBits; }
  int64 GetNumBytes() const { return (NumBits + 7) / 8; }
  // A copy of the written bytes (GetNumBytes of them).
  TArray<uint8> GetBuffer() const;
  const uint8* GetData() const { return Buffer.data(); }
  // Empties the writer; its memory stays for the next writes.
  void Reset() { NumBits = 0; }
  // Drops the bits written past the first Bits (no more than are written).
  void Truncate(int64 Bits) {
    if (Bits < 0 || Bits >= NumBits) return;
    NumBits = Bits;
    if (Bits & 7) Buffer[static_cast<std::size_t>(Bits >> 3)] &= static_cast<uint8>((1u << (Bits & 7)) - 1);
  }

 private:
  friend class FPreShiftedBits;
  friend class FBitRun;
  // Bytes kept past the last written one, so whole words can be loaded and stored there.
  static constexpr std::size_t Slack = 8;
  void Grow(std::size_t MinBytes);
  void WritePackedLong(uint64 Value);

  // Zero in the last byte's unused bits, anything past it; at least Slack bytes past the last
  // written one once anything was written; grows geometrically, never shrinks.
  TArray<uint8> Buffer;
  int64 NumBits = 0;
};

// Many small values appended to one writer, collected in a register and stored a word at a
// time: the writer's own bit count and bounds are touched only when the run begins and ends.
// Between Begin and End the writer is written only through the run.
class FBitRun {
 public:
  explicit FBitRun(FBitWriter& InOut) : Out(InOut) {}
  void Begin() {
    if constexpr (std::endian::native == std::endian::little) {
      const std::size_t Byte = static_cast<std::size_t>(Out.NumBits >> 3);
      if (Byte + FBitWriter::Slack * 2 > Out.Buffer.size()) Out.Grow(Byte + FBitWriter::Slack * 2);
      Dest = Out.Buffer.data() + Byte;
      Count = static_cast<int32>(Out.NumBits & 7);
      Acc = Dest[0] & ((1u << Count) - 1);
    }
  }
  // The low Bits bits of Value, as Out.WriteSmall(Value, Bits) writes them; Bits is 1 to
  // FBitWriter::MaxSmallBits and Value holds nothing above them.
  void Put(uint64 Value, int32 Bits) {
    if constexpr (std::endian::native == std::endian::little) {
      Acc |= Value << Count;
      const int32 Total = Count + Bits;
      if (Total < 64) {
        Count = Total;
        return;
      }
      // Count is at least 8 here: Bits alone never fills the word.
      std::memcpy(Dest, &Acc, sizeof(Acc));
      Dest += sizeof(Acc);
      Acc = Value >> (64 - Count);
      Count = Total - 64;
      // A word stored now and one at the end, with the writer's slack past them.
      const std::size_t Byte = static_cast<std::size_t>(Dest - Out.Buffer.data());
      if (Byte + FBitWriter::Slack * 2 > Out.Buffer.size()) {
        Out.Grow(Byte + FBitWriter::Slack * 2);
        Dest = Out.Buffer.data() + Byte;
      }
    } else {
      Out.WriteSmall(Value, Bits);
    }
  }
  void End() {
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(Dest, &Acc, sizeof(Acc));
      Out.NumBits = static_cast<int64>(Dest - Out.Buffer.data()) * 8 + Count;
    }
  }

 private:
  FBitWriter& Out;
  uint8* Dest = nullptr;
  uint64 Acc = 0;
  int32 Count = 0;
};

// One writer's bits (from a given bit to its end) appended to many writers as copies of whole
// words: a writer whose bit offset within a byte is the source's takes the source's bytes as
// they lie; for any other offset the bits are shifted once into a copy that later appends reuse.
class FPreShiftedBits {
 public:
  // The source's bits changed: every copy made so far is out of date.
  void Reset() {
    Ready = 0;
    Source = nullptr;
    Count = 0;
    BlockShift = -1;
  }
  // Memory for copies of sources of up to NumBits bits, taken now rather than at a first append.
  void Reserve(int64 NumBits) {
    const std::size_t Need = std::max(MinStride, static_cast<std::size_t>((std::max<int64>(NumBits, 0) + 7 + 63) / 64)) * 8;
    if (Words.size() < Need) Words.resize(Need);
  }
  // Out.AppendBits(InSource), with InSource unchanged since the last Reset.
  void AppendTo(FBitWriter& Out, const FBitWriter& InSource);
  // The bits Append appends from now on: InSource's from bit InFirst to its end. InSource stays
  // unchanged while they are appended.
  void SetSource(const FBitWriter& InSource, int64 InFirst) {
    Ready = 0;
    Source = &InSource;
    First = InFirst;
    Count = InSource.NumBits - InFirst;
    const std::size_t From = static_cast<std::size_t>(InFirst >> 3);
    // A short message lying where a whole block can be read goes as that block.
    const bool bBlock = InFirst >= 0 && Count > 0 && Count + 7 <= static_cast<int64>(BlockBytes * 8) &&
                        From + BlockBytes <= InSource.Buffer.size();
    BlockShift = bBlock ? static_cast<int32>(InFirst & 7) : -1;
    BlockFrom = bBlock ? InSource.Buffer.data() + From : nullptr;
  }
  // Appends the source's bits to Out, which is not the source.
  void Append(FBitWriter& Out) {
    const int32 Shift = static_cast<int32>(Out.NumBits & 7);
    const std::size_t Start = static_cast<std::size_t>(Out.NumBits >> 3);
    if (Shift == BlockShift && Start + BlockBytes + FBitWriter::Slack * 2 <= Out.Buffer.size()) {
      uint8* Dest = Out.Buffer.data() + Start;
      // The byte the append starts in keeps its low bits (the source's there are what came
      // before its bits); past the copied bits the bytes may hold anything, as after any write.
      const uint32 LowMask = (1u << Shift) - 1;
      const uint32 Low = Dest[0] & LowMask;
      std::memcpy(Dest, BlockFrom, BlockBytes);
      Dest[0] = static_cast<uint8>((Dest[0] & ~LowMask) | Low);
      Out.NumBits += Count;
      return;
    }
    AppendOther(Out);
  }

 private:
  // Short messages are copied as a fixed block of this many words.
  static constexpr std::size_t MinStride = 8;
  static constexpr std::size_t BlockBytes = MinStride * 8;
  // Append for the cases its fixed block does not serve.
  void AppendOther(FBitWriter& Out);
  // Makes the copy of the source's bits for Shift; false when that cannot be done.
  bool Prepare(int32 Shift);

  const FBitWriter* Source = nullptr;
  int64 First = 0;
  int64 Count = 0;
  // The bit offset within a byte at which a writer takes the source's block as it lies (-1:
  // none), and where that block starts.
  int32 BlockShift = -1;
  const uint8* BlockFrom = nullptr;
  // One copy of Stride words per bit offset made so far (bit N of Ready: offset N's).
  TArray<uint64> Words;
  std::size_t Stride = 0;
  uint32 Ready = 0;
};

class FBitReader final : public FBitArchive {
 public:
  FBitReader() : FBitArchive(true) {}
  FBitReader(const uint8* InData, int64 InNumBits);

  void SerializeBits(void* Data, int64 NumBits) override;
  bool ReadBit();
  // Copies NumBits bits out without interpreting them.
  void ReadBitsInto(FBitWriter& Out, int64 NumBits);

  int64 GetNumBits() const { return NumBits; }
  int64 GetPosBits() const { return Pos; }
  int64 GetBitsLeft() const { return NumBits - Pos; }
  bool AtEnd() const { return Pos >= NumBits; }

 private:
  const uint8* Data = nullptr;
  int64 NumBits = 0;
  int64 Pos = 0;
};
