/*
 * Registers the record structs' fields for reflection and implements the byte stream behind the
 * fingerprints' CRCs. Text is checked or converted to UTF-16 first, then joins the numbers in
 * FCrcStream's buffer, which Flush passes to zlib. The running CRC covers only flushed bytes, so
 * anything that hashes past the buffer must flush it first to keep the bytes in order.
 */
#include "QD_PCGFingerprintTypes.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "Object/Reflection.h"

QD_IMPLEMENT_STRUCT(FQD_PCGAttributeFingerprint, QDPCGFingerprint) {
  QD_PROPERTY(R, Name);
  QD_PROPERTY(R, Crc);
}
QD_IMPLEMENT_STRUCT(FQD_PCGDataFingerprint, QDPCGFingerprint) {
  QD_PROPERTY(R, DataClass);
  QD_PROPERTY(R, Pin);
  QD_PROPERTY(R, Tags);
  QD_PROPERTY(R, NumPoints);
  QD_PROPERTY(R, Bounds);
  QD_PROPERTY(R, OrderCrc);
  QD_PROPERTY(R, Attributes);
}
QD_IMPLEMENT_STRUCT(FQD_PCGPartitionFingerprint, QDPCGFingerprint) {
  QD_PROPERTY(R, GridCoord);
  QD_PROPERTY(R, GridSize);
  QD_PROPERTY(R, Data);
}
QD_IMPLEMENT_STRUCT(FQD_PCGFingerprintSnapshot, QDPCGFingerprint) {
  QD_PROPERTY(R, Label);
  QD_PROPERTY(R, GraphName);
  QD_PROPERTY(R, FormatVersion);
  QD_PROPERTY(R, Partitions);
}
QD_IMPLEMENT_STRUCT(FQD_PCGResourceFingerprint, QDPCGFingerprint) {
  QD_PROPERTY(R, NumInstances);
  QD_PROPERTY(R, NumActors);
  QD_PROPERTY(R, NumResources);
  QD_PROPERTY(R, NumSplinePoints);
  QD_PROPERTY(R, Crc);
}

namespace QD_PCGFingerprint {

TArray<uint16> ToUtf16(const FString& Text) {
  TArray<uint16> Units;
  // Enough for any input: a sequence of up to three bytes gives one unit and a four-byte one gives
  // two.
  Units.reserve(Text.size());
  const auto* Bytes = reinterpret_cast<const uint8*>(Text.data());
  const size_t Size = Text.size();
  for (size_t I = 0; I < Size;) {
    const uint8 Lead = Bytes[I];
    // Stays U+FFFD for a byte that cannot start a sequence, such as a stray 0x80, and for a
    // sequence that fails the checks below.
    uint32 Code = 0xFFFD;
    size_t Length = 1;
    if (Lead < 0x80) {
      Code = Lead;
    } else if ((Lead & 0xE0) == 0xC0) {
      Length = 2;
    } else if ((Lead & 0xF0) == 0xE0) {
      Length = 3;
    } else if ((Lead & 0xF8) == 0xF0) {
      Length = 4;
    }
    if (Length > 1) {
      // A sequence cut off by the end of the text fails here, before any byte past the end is
      // read.
      bool bValid = I + Length <= Size;
      // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. For C3
      // A9 that is 3, then (3 << 6) | 0x29 = 0xE9.
      uint32 Value = Lead & (0xFF >> (Length + 1));
      for (size_t K = 1; bValid && K < Length; ++K) {
        bValid = (Bytes[I + K] & 0xC0) == 0x80;
        Value = (Value << 6) | (Bytes[I + K] & 0x3F);
      }
      if (bValid && Value <= 0x10FFFF) {
        Code = Value;
      } else {
        // Only the lead byte is used up, so what follows is decoded afresh: C3 41 gives U+FFFD and
        // then 'A'.
        Length = 1;
      }
    }
    // Codes past 16 bits become a surrogate pair. U+1F600 leaves 0xF600, which gives 0xD83D and
    // 0xDE00.
    if (Code >= 0x10000) {
      Code -= 0x10000;
      Units.push_back(static_cast<uint16>(0xD800 + (Code >> 10)));
      Units.push_back(static_cast<uint16>(0xDC00 + (Code & 0x3FF)));
    } else {
      Units.push_back(static_cast<uint16>(Code));
    }
    I += Length;
  }
  return Units;
}

void FCrcStream::Flush() {
  if (Used > 0) Crc = static_cast<uint32>(crc32(Crc, Buffer, static_cast<uInt>(Used)));
  Used = 0;
}

void FCrcStream::AddBytes(const void* Data, size_t Size) {
  if (Used + Size <= sizeof(Buffer)) {
    std::memcpy(Buffer + Used, Data, Size);
    Used += Size;
    return;
  }
  // Data that does not fit is hashed straight from the caller's memory, after the bytes already
  // waiting.
  Flush();
  const auto* Bytes = static_cast<const uint8*>(Data);
  while (Size > 0) {
    // zlib takes the length as a uInt, so large blocks go in pieces of at most 1 GiB.
    const auto Chunk = static_cast<uInt>(std::min<size_t>(Size, 1u << 30));
    Crc = static_cast<uint32>(crc32(Crc, Bytes, Chunk));
    Bytes += Chunk;
    Size -= Chunk;
  }
}

uint32 FCrcStream::Get() const {
  // Pending bytes are folded into the result without touching the stream, so more can be added
  // after a call.
  return Used > 0 ? static_cast<uint32>(crc32(Crc, Buffer, static_cast<uInt>(Used))) : Crc;
}

void FCrcStream::AddString(const FString& Text) {
  if (Text.empty()) {
    Add<int32>(0);
    return;
  }
  bool bAscii = true;
  for (char C : Text) bAscii &= static_cast<uint8>(C) < 128;
  if (bAscii) {
    Add<int32>(static_cast<int32>(Text.size() + 1));
    AddBytes(Text.data(), Text.size());
    Add<uint8>(0);
    return;
  }
  const TArray<uint16> Units = ToUtf16(Text);
  // The sign tells the two forms apart. "aé" is two units, so its count is -3.
  Add<int32>(-static_cast<int32>(Units.size() + 1));
  for (uint16 Unit : Units) Add(Unit);
  Add<uint16>(0);
}

void FCrcStream::AddName(const FString& Text) {
  // A character outside the 16-bit range takes two 4-byte units, one for each surrogate.
  for (uint16 Unit : ToUtf16(Text)) Add<uint32>(Unit);
}

}  // namespace QD_PCGFingerprint
