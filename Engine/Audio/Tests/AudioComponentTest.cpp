/*
 * Checks that an audio component added to a spawned actor records its trigger and parameter calls,
 * and that it stops playing with its actor.
 */
#include <gtest/gtest.h>

#include "Audio/AudioComponent.h"
#include "Testing/EngineTestFixture.h"
#include "World/Actor.h"

namespace {

class AudioComponentTest : public FEngineTestFixture {};

TEST_F(AudioComponentTest, RecordsTriggersAndKeepsTheLastValueOfEachParameter) {
  AActor* Actor = World->SpawnActor<AActor>();
  auto* Audio = Cast<UAudioComponent>(Actor->AddComponentByClass(UAudioComponent::StaticClass(), false, FTransform::Identity, false));
  ASSERT_NE(Audio, nullptr);
  Audio->SetTriggerParameter("Hit");
  Audio->SetTriggerParameter("Hit");
  Audio->SetFloatParameter("Volume", 0.5f);
  Audio->SetFloatParameter("Volume", 0.25f);
  EXPECT_EQ(Audio->CountTriggers("Hit"), 2);
  EXPECT_EQ(Audio->CountTriggers("Volume"), 0);
  double Value = 0.0;
  ASSERT_TRUE(Audio->GetLastParameterValue("Volume", Value));
  // 0.25 has an exact float form, so the widened double compares equal without a tolerance.
  EXPECT_EQ(Value, 0.25);
  EXPECT_FALSE(Audio->GetLastParameterValue("Hit", Value));  // a trigger has no value

  Audio->Play();
  EXPECT_TRUE(Audio->IsPlaying());
  // Play comes first, so the last check shows the change that Destroy makes.
  Actor->Destroy();
  EXPECT_FALSE(Audio->IsPlaying());
}

}  // namespace
