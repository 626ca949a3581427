#pragma once
// UNetConnection: one peer of a net driver. On the server there is one per joined client; on
// a client, one to the server. A connection owns the actors whose topmost owner is its owning
// actor (the player controller the game mode gave it at login).

#include <memory>

#include "Core/CoreMinimal.h"
#include "Net/NetTypes.h"
#include "Object/Object.h"
#include "Object/WeakObjectPtr.h"

class AActor;
class INetLink;
class UNetDriver;
struct FNetConnectionState;

namespace QD::Net {
// Percent of Expected packets that did not arrive (0 when none were expected).
float LossPercentage(uint32 Expected, uint32 Received);
}  // namespace QD::Net

enum class ENetConnectionState : uint8 {
  Pending,  // linked, not logged in
  Open,     // logged in; replication flows
  Closed,
};

class UNetConnection : public UObject {
  QD_CLASS(UNetConnection, UObject)

  UNetConnection();
  ~UNetConnection() override;

  UNetDriver* GetDriver() const;
  INetLink* GetLink() const { return Link.get(); }
  ENetConnectionState GetConnectionState() const { return State; }
  bool IsClosed() const { return State == ENetConnectionState::Closed; }
  // Closes the link; the server ends the owning actor's session (see UNetDriver).
  void Close();

  // The player controller of this connection; actors owned by it belong to the connection.
  AActor* GetOwningActor() const { return OwningActor.Get(); }
  void SetOwningActor(AActor* Actor) { OwningActor = Actor; }
  // This actor's topmost owner is the connection's owning actor.
  bool OwnsActor(const AActor* Actor) const;

  // The options the client gave when it joined ("?Name=Ann").
  const FString& GetRequestOptions() const { return RequestOptions; }
  // The reason the peer gave as it closed the connection; empty while it is open, and when the
  // peer said nothing (the connection was lost, timed out, or was closed at this end).
  const FString& GetPeerCloseReason() const { return PeerCloseReason; }

  // Traffic sent through this connection.
  uint64 GetBytesSent() const;
  uint64 GetPacketsSent() const;

  // The mean of the latest round trips in seconds, 0 until one was measured. The server
  // stamps its traffic and times the client's echoes; a client has the server's figure.
  float AvgLag = 0.0f;
  // Traffic over the last whole second of the world's time. Loss is that of unreliable
  // packets (the transport resends reliable ones): incoming from gaps in their numbers,
  // outgoing from the peer's latest counts.
  float InPacketsLostPercentage = 0.0f;
  float OutPacketsLostPercentage = 0.0f;
  int32 InPacketsPerSecond = 0;
  int32 OutPacketsPerSecond = 0;
  int32 InBytesPerSecond = 0;
  int32 OutBytesPerSecond = 0;
  void RecordReceivedPacket(std::size_t Bytes) {
    ++InPacketsThisPeriod;
    InBytesThisPeriod += Bytes;
  }
  // Rolls the per-second figures over once a second has passed.
  void TickStats(float DeltaSeconds);

  // Replication bookkeeping, kept by the driver.
  FNetConnectionState& GetState() { return *StatePrivate; }

 private:
  friend class UNetDriver;
  friend struct FNetDriverInternals;
  friend struct FNetClientReplication;
  friend struct FNetHandshake;
  TWeakObjectPtr<UNetDriver> Driver;
  std::shared_ptr<INetLink> Link;
  TWeakObjectPtr<AActor> OwningActor;
  FString RequestOptions;
  FString PeerCloseReason;
  ENetConnectionState State = ENetConnectionState::Pending;
  std::unique_ptr<FNetConnectionState> StatePrivate;
  double StatPeriodSeconds = 0.0;
  uint64 InPacketsThisPeriod = 0;
  uint64 InBytesThisPeriod = 0;
  uint64 PacketsSentAtPeriodStart = 0;
  uint64 BytesSentAtPeriodStart = 0;
  // The peer's unreliable packets: the highest number seen (how many it sent as far as this
  // end knows) and how many arrived, now and as the period began.
  uint32 UnreliableExpected = 0;
  uint32 UnreliableReceived = 0;
  uint32 ExpectedAtPeriodStart = 0;
  uint32 ReceivedAtPeriodStart = 0;
};
