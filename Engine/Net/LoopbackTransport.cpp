/*
 * Joins two link ends in memory: Send on one end puts the packet straight into the other's inbox,
 * where it stays until a Receive there finds its hold used up. Connect makes the pair and parks
 * the server end until AcceptNewLinks hands it over. The ends refer to each other weakly, and so
 * does the network after acceptance, so the holders of a link decide how long it lives.
 */
#include "Net/LoopbackTransport.h"

std::shared_ptr<FLoopbackNetwork> FLoopbackNetwork::Create() {
  return std::shared_ptr<FLoopbackNetwork>(new FLoopbackNetwork());
}

std::shared_ptr<INetLink> FLoopbackNetwork::Connect(const FString& ClientHost) {
  auto ClientEnd = std::make_shared<FLoopbackLink>();
  auto ServerEnd = std::make_shared<FLoopbackLink>();
  ServerEnd->PeerHost = ClientHost;
  ClientEnd->Peer = ServerEnd;
  ServerEnd->Peer = ClientEnd;
  PendingAccept.push_back(ServerEnd);
  ClientEnds.push_back(ClientEnd);
  ServerEnds.push_back(ServerEnd);
  return ClientEnd;
}

void FLoopbackNetwork::AcceptNewLinks(TArray<std::shared_ptr<INetLink>>& OutLinks) {
  for (auto& Link : PendingAccept) OutLinks.push_back(std::move(Link));
  PendingAccept.clear();
}

std::shared_ptr<FLoopbackLink> FLoopbackNetwork::GetClientEnd(int32 Index) const {
  return IsValidIndex(ClientEnds, Index) ? ClientEnds[Index].lock() : nullptr;
}

std::shared_ptr<FLoopbackLink> FLoopbackNetwork::GetServerEnd(int32 Index) const {
  return IsValidIndex(ServerEnds, Index) ? ServerEnds[Index].lock() : nullptr;
}

void FLoopbackLink::Send(ENetLane Lane, TArray<uint8>&& Data) {
  auto Target = Peer.lock();
  if (!bOpen || !Target || !Target->bOpen) return;
  if (MaxPacketSize > 0 && Data.size() > MaxPacketSize) {
    ++OversizedDropped;
    return;
  }
  BytesSent += Data.size();
  ++PacketsSent;
  // Runs before the move below empties Data.
  if (SendObserver) SendObserver(Lane, Data);
  FQueued Queued;
  Queued.Packet.Lane = Lane;
  Queued.Packet.Data = std::move(Data);
  Queued.Hold = DeliveryDelay;
  if (Lane == ENetLane::Unreliable) {
    FLoopbackPacketInfo Info;
    Info.SequenceInDirection = ++UnreliableSent;
    Info.Data = &Queued.Packet.Data;
    const int32 Hold = UnreliableHook ? UnreliableHook(Info) : 0;
    // A lost packet still counts in BytesSent, PacketsSent and the sequence.
    if (Hold == INDEX_NONE) {
      ++UnreliableDropped;
      return;
    }
    // With a delay of 2 and a hook result of 1, Hold is 3 and the fourth Receive delivers.
    Queued.Hold = DeliveryDelay + (Hold < 0 ? 0 : Hold);
  }
  Target->Deliver(std::move(Queued));
}

void FLoopbackLink::Receive(TArray<FNetPacket>& OutPackets) {
  // Held packets move up in order; the inbox keeps its memory for the next deliveries. A
  // reliable packet waits behind one held before it.
  std::size_t Kept = 0;
  bool bReliableHeld = false;
  for (std::size_t Index = 0; Index < Inbox.size(); ++Index) {
    FQueued& Queued = Inbox[Index];
    const bool bReliable = Queued.Packet.Lane == ENetLane::Reliable;
    if (Queued.Hold > 0 || (bReliable && bReliableHeld)) {
      // Holds count down even behind a blocked packet: reliable A with hold 2, then B with 0, both
      // leave at the third Receive.
      if (Queued.Hold > 0) --Queued.Hold;
      if (bReliable) bReliableHeld = true;
      if (Kept != Index) Inbox[Kept] = std::move(Queued);
      ++Kept;
    } else {
      InboxBytes -= Queued.Packet.Data.size();
      OutPackets.push_back(std::move(Queued.Packet));
    }
  }
  Inbox.erase(Inbox.begin() + static_cast<std::ptrdiff_t>(Kept), Inbox.end());
}

uint64 FLoopbackLink::GetQueuedBytes() const {
  auto Target = Peer.lock();
  return Target ? Target->InboxBytes : 0;
}

void FLoopbackLink::Abandon() {
  // Must precede Close, which would otherwise reach the peer and mark it closed.
  Peer.reset();
  Close();
}

void FLoopbackLink::Close() {
  bOpen = false;
  // Only this end's inbox is dropped; the peer can still receive what it already holds.
  Inbox.clear();
  InboxBytes = 0;
  if (auto Target = Peer.lock()) {
    Target->bOpen = false;
  }
}
