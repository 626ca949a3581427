/*
 * Caches one frame's performance figures and answers queries from that cache. The subsystem owns a
 * shared cache object and registers it as a consumer of performance data; ProcessFrame refills it
 * and GetCachedStat picks out one value. The cache points back to the subsystem weakly and uses it
 * to reach the world.
 */
#include "KestruneGame/Game/KestrunePerformanceStatSubsystem.h"

#include "Framework/PlayerController.h"
#include "Framework/PlayerState.h"
#include "KestruneGame/Game/KestruneGameState.h"
#include "Net/NetConnection.h"
#include "Object/Reflection.h"
#include "World/ActorIterator.h"
#include "World/GameInstance.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UKestrunePerformanceStatSubsystem, KestruneGame) {
  QD_FUNCTION(R, GetCachedStat);
}

void FKestrunePerformanceStatCache::ProcessFrame(const FFrameData& FrameData) {
  CachedData = FrameData;
  // Everything is zeroed first, so each early return below leaves zeros and not the figures of an
  // earlier frame.
  CachedServerFPS = CachedPingMS = 0.0f;
  CachedPacketLossIncomingPercent = CachedPacketLossOutgoingPercent = 0.0f;
  CachedPacketRateIncoming = CachedPacketRateOutgoing = 0.0f;
  CachedPacketSizeIncoming = CachedPacketSizeOutgoing = 0.0f;

  const UKestrunePerformanceStatSubsystem* Subsystem = MySubsystem.Get();
  // The world is reached through the subsystem's outer, the game instance; if any link is missing,
  // only the frame data stays valid.
  const UGameInstance* GameInstance = Subsystem ? Cast<UGameInstance>(Subsystem->GetOuter()) : nullptr;
  UWorld* World = GameInstance ? GameInstance->GetWorld() : nullptr;
  if (!World) return;
  if (const auto* GameState = World->GetGameState<AKestruneGameState>()) CachedServerFPS = GameState->GetServerFPS();

  APlayerController* Controller = nullptr;
  // Stops at the first local controller, so with several local players the ping and traffic are
  // that one's.
  for (TActorIterator<APlayerController> It(World); It; ++It) {
    if (It->IsLocalController()) {
      Controller = *It;
      break;
    }
  }
  if (!Controller) return;
  if (const APlayerState* PlayerState = Controller->GetPlayerState<APlayerState>()) {
    CachedPingMS = PlayerState->GetPingInMilliseconds();
  }
  if (const UNetConnection* Connection = Controller->GetNetConnection()) {
    CachedPacketLossIncomingPercent = Connection->InPacketsLostPercentage;
    CachedPacketLossOutgoingPercent = Connection->OutPacketsLostPercentage;
    CachedPacketRateIncoming = float(Connection->InPacketsPerSecond);
    CachedPacketRateOutgoing = float(Connection->OutPacketsPerSecond);
    // Average bytes per packet: 6000 bytes and 40 packets a second give 150. A second without
    // packets gives 0 instead of a division by zero.
    CachedPacketSizeIncoming = Connection->InPacketsPerSecond != 0
                                   ? float(Connection->InBytesPerSecond) / float(Connection->InPacketsPerSecond)
                                   : 0.0f;
    CachedPacketSizeOutgoing = Connection->OutPacketsPerSecond != 0
                                   ? float(Connection->OutBytesPerSecond) / float(Connection->OutPacketsPerSecond)
                                   : 0.0f;
  }
}

double FKestrunePerformanceStatCache::GetCachedStat(EKestruneDisplayablePerformanceStat Stat) const {
  using S = EKestruneDisplayablePerformanceStat;
  switch (Stat) {
    // A frame of 0.016 s reads as 62.5. Times are returned in seconds, but the ping is in
    // milliseconds.
    case S::ClientFPS: return CachedData.TrueDeltaSeconds != 0.0 ? 1.0 / CachedData.TrueDeltaSeconds : 0.0;
    case S::ServerFPS: return CachedServerFPS;
    case S::IdleTime: return CachedData.IdleSeconds;
    case S::FrameTime: return CachedData.TrueDeltaSeconds;
    case S::FrameTime_GameThread: return CachedData.GameThreadTimeSeconds;
    case S::FrameTime_RenderThread: return CachedData.RenderThreadTimeSeconds;
    case S::FrameTime_RHIThread: return CachedData.RHIThreadTimeSeconds;
    case S::FrameTime_GPU: return CachedData.GPUTimeSeconds;
    case S::Ping: return CachedPingMS;
    case S::PacketLoss_Incoming: return CachedPacketLossIncomingPercent;
    case S::PacketLoss_Outgoing: return CachedPacketLossOutgoingPercent;
    case S::PacketRate_Incoming: return CachedPacketRateIncoming;
    case S::PacketRate_Outgoing: return CachedPacketRateOutgoing;
    case S::PacketSize_Incoming: return CachedPacketSizeIncoming;
    case S::PacketSize_Outgoing: return CachedPacketSizeOutgoing;
    default: return 0.0;
  }
}

void UKestrunePerformanceStatSubsystem::Initialize(FSubsystemCollectionBase& Collection) {
  Super::Initialize(Collection);
  Tracker = std::make_shared<FKestrunePerformanceStatCache>();
  // Set before registering, since ProcessFrame needs it to find the world.
  Tracker->MySubsystem = this;
  QD::Performance::AddPerformanceDataConsumer(Tracker);
}

void UKestrunePerformanceStatSubsystem::Deinitialize() {
  // Unregistered while Tracker still points to the consumer, as the call needs it to know which
  // one to drop.
  QD::Performance::RemovePerformanceDataConsumer(Tracker);
  Tracker.reset();
  Super::Deinitialize();
}

double UKestrunePerformanceStatSubsystem::GetCachedStat(EKestruneDisplayablePerformanceStat Stat) const {
  // Without a tracker, before Initialize or after Deinitialize, every statistic reads 0.
  return Tracker ? Tracker->GetCachedStat(Stat) : 0.0;
}
