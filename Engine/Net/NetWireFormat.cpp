#include "Net/NetWireFormat.h"

namespace QD::Net {

void WriteMessageType(FBitWriter& Ar, ENetMessage Type) {
  uint8 Byte = static_cast<uint8>(Type);
  Ar << Byte;
}

void WriteBlock(FBitWriter& Ar, const FBitWriter& Block) {
  uint64 Bits = static_cast<uint64>(Block.GetNumBits());
  Ar.SerializeIntPacked64(Bits);
  Ar.AppendBits(Block);
}

bool ReadBlock(FBitReader& Ar, FBitWriter& OutBlock) {
  uint64 Bits = 0;
  Ar.SerializeIntPacked64(Bits);
  // Unsigned: a length of 2^63 or more is not a negative (empty) block.
  if (Ar.IsError() || Bits > static_cast<uint64>(Ar.GetBitsLeft())) {
    Ar.SetError();
    return false;
  }
  Ar.ReadBitsInto(OutBlock, static_cast<int64>(Bits));
  return !Ar.IsError();
}

}  // namespace QD::Net
