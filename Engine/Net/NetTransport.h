#pragma once
// The transport under a net driver. A link is one end of a connection; a listener hands the
// server the links of joining clients. The loopback transport implements both in memory; a
// socket transport (an ENet host, for example, whose reliable and unreliable channels are
// exactly the two lanes) implements the same two interfaces.

#include <memory>

#include "Core/CoreMinimal.h"
#include "Net/NetTypes.h"

struct FNetPacket {
  ENetLane Lane = ENetLane::Reliable;
  TArray<uint8> Data;
};

class INetLink {
 public:
  virtual ~INetLink() = default;
  // Queues one packet to the peer. A closed link drops it.
  virtual void Send(ENetLane Lane, TArray<uint8>&& Data) = 0;
  // Takes the packets that have arrived, in the order they are delivered.
  virtual void Receive(TArray<FNetPacket>& OutPackets) = 0;
  virtual bool IsOpen() const = 0;
  virtual void Close() = 0;
  // Bytes this end has sent since it opened, and in how many packets.
  virtual uint64 GetBytesSent() const = 0;
  virtual uint64 GetPacketsSent() const = 0;
  // The largest packet the link carries (0: no limit); the driver splits reliable traffic to
  // fit it.
  virtual std::size_t GetMaxPacketSize() const { return 0; }
  // Bytes sent that the peer has not taken yet: how far behind it is.
  virtual uint64 GetQueuedBytes() const { return 0; }
  // The peer's network address without its port (one machine, or one network behind a
  // router), for limits per address and log lines; empty when the transport has none.
  virtual FString GetPeerHost() const { return FString(); }
  // The driver admitted the peer (it logged in): the transport no longer counts it among the
  // peers of its address that are still joining.
  virtual void MarkLoggedIn() {}
};

class INetListener {
 public:
  virtual ~INetListener() = default;
  // Takes the links of clients that connected since the last call.
  virtual void AcceptNewLinks(TArray<std::shared_ptr<INetLink>>& OutLinks) = 0;
};
