// The world's start location and the memory line of the world-creation tasks.
#include <gtest/gtest.h>

#include <cstdio>

#include "Core/PlatformMemory.h"
#include "Framework/PlayerStart.h"
#include "QD_PlayerStartSubsystem.h"
#include "KestruneGame/TaskSystem/QD_MemoryLog.h"
#include "KestruneGame/TaskSystem/QD_WorldStartLocation.h"
#include "Testing/EngineTestFixture.h"
#include "World/World.h"

namespace {

// Checks two helpers of the world-creation tasks: the lookup of a start location and the text of a
// memory line. The location test builds up one world step by step and passes the same Location and
// Source in each time, so every expectation rests on the spawns before it. The memory test runs
// fixed text through the parser, then reads a real line back from the fixture's log and holds it
// against fresh process figures.
class WorldStartLocationTest : public FEngineTestFixture {
 protected:
  AActor* SpawnPOI(const FVector& Location) {
    // A plain start spawned after begin play is not registered as a start.
    AActor* Actor = World->SpawnActor<APlayerStart>(Location, FRotator::ZeroRotator);
    Actor->Tags.push_back("StartPOI");
    return Actor;
  }
};

TEST_F(WorldStartLocationTest, PlayerStartsComeFirstThenAStartPOIAwayFromTheOrigin) {
  FVector Location(9, 9, 9);
  FString Source = "unchanged";
  EXPECT_FALSE(QD_WorldStart::GetWorldStartLocation(World, Location, Source));
  SpawnPOI(FVector::ZeroVector);
  EXPECT_FALSE(QD_WorldStart::GetWorldStartLocation(World, Location, Source)) << "a POI at the origin is no location";
  EXPECT_EQ(Source, "unchanged");

  // Half a unit off the origin is enough to count, and the POI still standing at the origin does
  // not hide this one.
  SpawnPOI(FVector(0, 0, 0.5));
  ASSERT_TRUE(QD_WorldStart::GetWorldStartLocation(World, Location, Source));
  EXPECT_EQ(Location, FVector(0, 0, 0.5));
  EXPECT_EQ(Source, "actor tagged StartPOI");

  UQD_PlayerStartSubsystem* Starts = UQD_PlayerStartSubsystem::Get(World);
  ASSERT_NE(Starts, nullptr);
  // Registered starts now win over the tagged actors still in the world. The result is the mean of
  // each axis: (100 + 300) / 2 = 200, (0 + 200) / 2 = 100, (10 + 30) / 2 = 20.
  Starts->AddPlayerStart(World->SpawnActor<APlayerStart>(FVector(100, 0, 10), FRotator::ZeroRotator));
  Starts->AddPlayerStart(World->SpawnActor<APlayerStart>(FVector(300, 200, 30), FRotator::ZeroRotator));
  ASSERT_TRUE(QD_WorldStart::GetWorldStartLocation(World, Location, Source));
  EXPECT_EQ(Location, FVector(200, 100, 20));
  EXPECT_EQ(Source, "average of 2 player start(s)");
  EXPECT_FALSE(QD_WorldStart::GetWorldStartLocation(nullptr, Location, Source));
}

TEST_F(WorldStartLocationTest, TheMemoryLineCarriesThisProcesssFigures) {
  // Kilobytes divided by 1024 give the megabytes: 204800 is 200, 102400 is 100 and 3145728 is
  // 3072. The tabs and runs of spaces must not disturb the parse.
  const FPlatformMemoryStats Parsed = FPlatformMemory::ParseStats(
      "Name:\tx\nVmHWM:\t  204800 kB\nVmRSS:\t  102400 kB\n", "MemTotal: 1 kB\nMemAvailable:    3145728 kB\n");
  EXPECT_EQ(QD_MemoryLog::FormatMemoryLine("Stage", Parsed), "Memory 'Stage': used 100 MB, peak 200 MB, available 3072 MB");
  // A value without digits and a key that merely begins with VmHWM both leave their figure at
  // zero.
  const FPlatformMemoryStats Broken = FPlatformMemory::ParseStats("VmRSS: lots\nVmHWMx: 5 kB\n", "");
  EXPECT_EQ(Broken.UsedPhysical, 0u);
  EXPECT_EQ(Broken.PeakUsedPhysical, 0u);

  QD_MemoryLog::LogMemoryUsage("Before Foliage");
  // Read after the line was logged: the peak never falls, so the logged one can be at most this
  // one.
  const FPlatformMemoryStats Now = FPlatformMemory::GetStats();
  FString Line;
  for (const FLogLine& Logged : Log.GetLines()) {
    if (FString(Logged.Message).StartsWith("Memory 'Before Foliage'")) Line = Logged.Message;
  }
  unsigned Used = 0, Peak = 0, Available = 0;
  // Three converted fields mean the whole pattern matched. If no line was logged, Line is empty
  // and the check fails here.
  ASSERT_EQ(std::sscanf(*Line, "Memory 'Before Foliage': used %u MB, peak %u MB, available %u MB", &Used, &Peak,
                        &Available),
            3)
      << Line;
  // Real figures: a live process has resident memory, its peak is at least that, and the
  // figures match the kernel's within what a few allocations can move them.
  EXPECT_GT(Used, 0u);
  EXPECT_GE(Peak, Used);
  EXPECT_GT(Available, 0u);
  EXPECT_NEAR(static_cast<double>(Used), static_cast<double>(Now.UsedPhysical >> 20), 64.0);
  EXPECT_LE(Peak, static_cast<unsigned>(Now.PeakUsedPhysical >> 20));
}

}  // namespace
