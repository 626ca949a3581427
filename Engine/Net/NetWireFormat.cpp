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
  if (Ar.IsError() || static_cast<int64>(Bits) > Ar.GetBitsLeft()) {
    Ar.SetError();
    return false;
  }
  Ar.ReadBitsInto(OutBlock, static_cast<int64>(Bits));
  return !Ar.IsError();
}

}  // namespace QD::Net
