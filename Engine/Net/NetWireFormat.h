#pragma once
// The net driver's wire format: message kinds, the protocol version, reference kinds and
// length-prefixed blocks. Shared by the driver's implementation files only.

#include "Core/CoreMinimal.h"
#include "Net/BitArchive.h"

namespace QD::Net {

// The wire messages. Zero ends a packet, so the padding of the last byte reads as the end.
enum class ENetMessage : uint8 {
  End = 0,
  Hello = 1,         // client: join, with options
  Welcome = 2,       // server: joined
  Refused = 3,       // server: login refused, with the reason
  Actor = 4,         // server: open or update an actor and its sub-objects
  DestroyActor = 5,  // server: the actor was destroyed
  CloseActor = 6,    // server: the actor is no longer relevant to this client
  RemoteCall = 7,    // either way: a net function call
  Challenge = 8,     // server: answer a Hello with this number to log in
  Login = 9,         // client: the challenge's number and the join options
  KeepAlive = 10,    // either way: nothing to say, still here
  Disconnect = 11,   // either way: closing, with the reason
  // Reliable packets split to fit the link: every part but the last, and the last.
  Fragment = 12,
  LastFragment = 13,
  // Server: a round-trip stamp, with the server's figures for this connection (its average
  // round trip, and how many of the client's unreliable packets it expected and received).
  PingStamp = 14,
  // Client: the latest stamp back, how long it waited here, and the same counts of the
  // server's unreliable packets.
  PingEcho = 15,
  // Either way, first in an unreliable packet: its number in its direction (from 1).
  Sequence = 16,
};
// 4: remote calls name their function by its number in the class's function table.
inline constexpr uint32 ProtocolVersion = 4;

// Object kinds of a reference on the wire.
enum class ERefKind : uint32 { None = 0, NetGUID = 1, AbsolutePath = 2, WorldPath = 3, Max = 4 };

void WriteMessageType(FBitWriter& Ar, ENetMessage Type);

// A bounded sub-stream: the length goes first so a reader can skip what it cannot apply.
void WriteBlock(FBitWriter& Ar, const FBitWriter& Block);
// False (and the reader's error set) when the length promises more than is left.
bool ReadBlock(FBitReader& Ar, FBitWriter& OutBlock);

}  // namespace QD::Net
