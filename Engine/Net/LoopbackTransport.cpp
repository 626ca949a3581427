#include "Net/LoopbackTransport.h"

std::shared_ptr<FLoopbackNetwork> FLoopbackNetwork::Create() {
  return std::shared_ptr<FLoopbackNetwork>(new FLoopbackNetwork());
}

std::shared_ptr<INetLink> FLoopbackNetwork::Connect() {
  auto ClientEnd = std::make_shared<FLoopbackLink>();
  auto ServerEnd = std::make_shared<FLoopbackLink>();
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
  FQueued Queued;
  Queued.Packet.Lane = Lane;
  Queued.Packet.Data = std::move(Data);
  if (Lane == ENetLane::Unreliable) {
    FLoopbackPacketInfo Info;
    Info.SequenceInDirection = ++UnreliableSent;
    Info.Data = &Queued.Packet.Data;
    const int32 Hold = UnreliableHook ? UnreliableHook(Info) : 0;
    if (Hold == INDEX_NONE) {
      ++UnreliableDropped;
      return;
    }
    Queued.Hold = Hold < 0 ? 0 : Hold;
  }
  Target->Deliver(std::move(Queued));
}

void FLoopbackLink::Receive(TArray<FNetPacket>& OutPackets) {
  TArray<FQueued> Kept;
  for (FQueued& Queued : Inbox) {
    if (Queued.Hold > 0) {
      --Queued.Hold;
      Kept.push_back(std::move(Queued));
    } else {
      InboxBytes -= Queued.Packet.Data.size();
      OutPackets.push_back(std::move(Queued.Packet));
    }
  }
  Inbox = std::move(Kept);
}

uint64 FLoopbackLink::GetQueuedBytes() const {
  auto Target = Peer.lock();
  return Target ? Target->InboxBytes : 0;
}

void FLoopbackLink::Close() {
  bOpen = false;
  Inbox.clear();
  InboxBytes = 0;
  if (auto Target = Peer.lock()) {
    Target->bOpen = false;
  }
}
