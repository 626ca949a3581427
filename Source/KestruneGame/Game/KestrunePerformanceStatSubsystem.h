#pragma once
// UKestrunePerformanceStatSubsystem: the current value of each statistic the player may show,
// from the engine's frame data plus the server's frame rate, the ping and the connection's
// traffic, refreshed every engine frame.

#include <memory>

#include "KestruneGame/Settings/KestrunePerformanceSettings.h"
#include "World/GameInstanceSubsystem.h"
#include "World/PerformanceData.h"

class UKestrunePerformanceStatSubsystem;

// Receives each frame's data and adds the figures of the network and the server.
struct FKestrunePerformanceStatCache : public IPerformanceDataConsumer {
  void ProcessFrame(const FFrameData& FrameData) override;
  double GetCachedStat(EKestruneDisplayablePerformanceStat Stat) const;

  FFrameData CachedData;
  TWeakObjectPtr<UKestrunePerformanceStatSubsystem> MySubsystem;
  float CachedServerFPS = 0.0f;
  float CachedPingMS = 0.0f;
  float CachedPacketLossIncomingPercent = 0.0f;
  float CachedPacketLossOutgoingPercent = 0.0f;
  float CachedPacketRateIncoming = 0.0f;
  float CachedPacketRateOutgoing = 0.0f;
  float CachedPacketSizeIncoming = 0.0f;
  float CachedPacketSizeOutgoing = 0.0f;
};

class UKestrunePerformanceStatSubsystem : public UGameInstanceSubsystem {
  QD_CLASS(UKestrunePerformanceStatSubsystem, UGameInstanceSubsystem)

  void Initialize(FSubsystemCollectionBase& Collection) override;
  void Deinitialize() override;

  double GetCachedStat(EKestruneDisplayablePerformanceStat Stat) const;

 private:
  std::shared_ptr<FKestrunePerformanceStatCache> Tracker;
};
