#pragma once
// An in-memory transport: clients connect to a server in the same process. A packet is
// delivered at the receiver's next Receive, so traffic moves exactly once per net tick of the
// receiving world and a test is the same on every run.
//
// Unreliable traffic can be dropped, held back or reordered per direction through a hook;
// reliable traffic always arrives, in order, as a reliable transport would deliver it. Either
// can be delayed by a number of receives, as a link's latency.

#include <functional>
#include <memory>

#include "Net/NetTransport.h"

struct FLoopbackPacketInfo {
  // Unreliable packets sent so far in this direction, this one included (1 for the first).
  int32 SequenceInDirection = 0;
  const TArray<uint8>* Data = nullptr;
};

// Returns how many extra Receive calls of the peer the packet waits (0: the next one), or
// INDEX_NONE to lose it. Holding one packet longer than the next reorders them.
using FLoopbackUnreliableHook = std::function<int32(const FLoopbackPacketInfo& Packet)>;

class FLoopbackLink;

class FLoopbackNetwork : public INetListener, public std::enable_shared_from_this<FLoopbackNetwork> {
 public:
  static std::shared_ptr<FLoopbackNetwork> Create();

  // A new connection: returns the client's end; the server's end waits for AcceptNewLinks and
  // names ClientHost as its peer's address (none when empty).
  std::shared_ptr<INetLink> Connect(const FString& ClientHost = FString());
  void AcceptNewLinks(TArray<std::shared_ptr<INetLink>>& OutLinks) override;

  // The ends of the Index-th connection (in connect order); none past the end.
  std::shared_ptr<FLoopbackLink> GetClientEnd(int32 Index) const;
  std::shared_ptr<FLoopbackLink> GetServerEnd(int32 Index) const;
  int32 GetNumConnections() const { return Num(ServerEnds); }

 private:
  FLoopbackNetwork() = default;
  TArray<std::shared_ptr<INetLink>> PendingAccept;
  TArray<std::weak_ptr<FLoopbackLink>> ClientEnds;
  TArray<std::weak_ptr<FLoopbackLink>> ServerEnds;
};

class FLoopbackLink final : public INetLink {
 public:
  void Send(ENetLane Lane, TArray<uint8>&& Data) override;
  void Receive(TArray<FNetPacket>& OutPackets) override;
  bool IsOpen() const override { return bOpen; }
  void Close() override;
  uint64 GetBytesSent() const override { return BytesSent; }
  uint64 GetPacketsSent() const override { return PacketsSent; }
  std::size_t GetMaxPacketSize() const override { return MaxPacketSize; }
  uint64 GetQueuedBytes() const override;
  FString GetPeerHost() const override { return PeerHost; }

  // Packets this end sends larger than Size are lost (0: no limit), as a real network's
  // datagrams would be; they are counted.
  void SetMaxPacketSize(std::size_t Size) { MaxPacketSize = Size; }
  int32 GetOversizedDropped() const { return OversizedDropped; }

  // This end stops at once without a word, as the process of a killed peer does: the other
  // end stays open and hears nothing more, until it times out.
  void Abandon();

  // Sees every packet this end sends (before any hook decides its fate).
  void SetSendObserver(std::function<void(ENetLane Lane, const TArray<uint8>& Data)> Observer) {
    SendObserver = std::move(Observer);
  }

  // Every packet this end sends from now waits this many extra Receive calls of the peer
  // (a link's latency; 0: the next one). Reliable packets keep their order.
  void SetDeliveryDelay(int32 Receives) { DeliveryDelay = Receives < 0 ? 0 : Receives; }

  // Decides the fate of each unreliable packet this end sends (held on top of the delay).
  void SetUnreliableSendHook(FLoopbackUnreliableHook Hook) { UnreliableHook = std::move(Hook); }
  // Unreliable packets this end sent that the hook lost.
  int32 GetUnreliableDropped() const { return UnreliableDropped; }

 private:
  friend class FLoopbackNetwork;
  struct FQueued {
    FNetPacket Packet;
    int32 Hold = 0;
  };
  void Deliver(FQueued&& Queued) {
    InboxBytes += Queued.Packet.Data.size();
    Inbox.push_back(std::move(Queued));
  }

  std::weak_ptr<FLoopbackLink> Peer;
  FString PeerHost;
  TArray<FQueued> Inbox;
  FLoopbackUnreliableHook UnreliableHook;
  std::function<void(ENetLane, const TArray<uint8>&)> SendObserver;
  int32 UnreliableSent = 0;
  int32 UnreliableDropped = 0;
  uint64 BytesSent = 0;
  uint64 PacketsSent = 0;
  uint64 InboxBytes = 0;
  std::size_t MaxPacketSize = 0;
  int32 OversizedDropped = 0;
  int32 DeliveryDelay = 0;
  bool bOpen = true;
};
