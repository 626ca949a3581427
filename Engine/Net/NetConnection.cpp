#include "Net/NetConnection.h"

#include <algorithm>
#include <climits>

#include "Net/NetConnectionState.h"
#include "Net/NetDriver.h"
#include "Net/NetTransport.h"
#include "Object/Reflection.h"
#include "World/ActorComponent.h"
#include "World/Actor.h"

QD_IMPLEMENT_CLASS(UNetConnection, QDNet) { R.ClassFlags(CLASS_Transient); }

UNetConnection::UNetConnection() : StatePrivate(std::make_unique<FNetConnectionState>()) {}
UNetConnection::~UNetConnection() {
  if (Link) Link->Close();
}

UNetDriver* UNetConnection::GetDriver() const { return Driver.Get(); }

void UNetConnection::Close() {
  if (State == ENetConnectionState::Closed) return;
  State = ENetConnectionState::Closed;
  if (Link) Link->Close();
}

bool UNetConnection::OwnsActor(const AActor* Actor) const {
  const AActor* Owner = OwningActor.Get();
  if (!Actor || !Owner) return false;
  // Owner chains are short; the bound guards against a cycle.
  const AActor* Top = Actor;
  for (int32 Depth = 0; Depth < 64; ++Depth) {
    AActor* Next = Top->GetOwner();
    if (!Next) break;
    Top = Next;
  }
  return Top == Owner;
}

uint64 UNetConnection::GetBytesSent() const { return Link ? Link->GetBytesSent() : 0; }
uint64 UNetConnection::GetPacketsSent() const { return Link ? Link->GetPacketsSent() : 0; }

void UNetConnection::TickStats(float DeltaSeconds) {
  StatPeriodSeconds += std::max(DeltaSeconds, 0.0f);
  if (StatPeriodSeconds < 1.0) return;
  auto PerSecond = [this](uint64 Count) {
    return int32(std::min<double>(double(Count) / StatPeriodSeconds, double(INT32_MAX)));
  };
  const uint64 PacketsSent = GetPacketsSent(), BytesSent = GetBytesSent();
  InPacketsPerSecond = PerSecond(InPacketsThisPeriod);
  InBytesPerSecond = PerSecond(InBytesThisPeriod);
  OutPacketsPerSecond = PerSecond(PacketsSent - std::min(PacketsSent, PacketsSentAtPeriodStart));
  OutBytesPerSecond = PerSecond(BytesSent - std::min(BytesSent, BytesSentAtPeriodStart));
  InPacketsLostPercentage = QD::Net::LossPercentage(UnreliableExpected - ExpectedAtPeriodStart,
                                                    UnreliableReceived - ReceivedAtPeriodStart);
  ExpectedAtPeriodStart = UnreliableExpected;
  ReceivedAtPeriodStart = UnreliableReceived;
  PacketsSentAtPeriodStart = PacketsSent;
  BytesSentAtPeriodStart = BytesSent;
  InPacketsThisPeriod = InBytesThisPeriod = 0;
  StatPeriodSeconds = 0.0;
}

namespace QD::Net {
float LossPercentage(uint32 Expected, uint32 Received) {
  // A late packet counted in a later period than its gap can make Received the larger.
  if (Expected == 0 || Received >= Expected) return 0.0f;
  return float(double(Expected - Received) * 100.0 / double(Expected));
}
}  // namespace QD::Net
