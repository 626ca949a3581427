// Attribute contributions: decay, expiry, ids that ignore case, the per-tick total the
// responders get, and the refusal of contributions without an id.

#include <gtest/gtest.h>

#include "AttributeContributionSource.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "Testing/EngineTestFixture.h"
#include "World/Actor.h"
#include "World/World.h"

// Applies its amount from inside Tick, then zeroes MomentaryFromTick, so the contribution is made
// in a single tick and the ticks after it show whether it is gone.
class UContributionTestSource : public UAttributeContributionSource {
  QD_CLASS(UContributionTestSource, UAttributeContributionSource)
 public:
  void Tick(float) override {
    if (MomentaryFromTick > 0.0) ApplyContributionMomentarily(MomentaryFromTick);
    MomentaryFromTick = 0.0;
  }
  double MomentaryFromTick = 0.0;
};
// Keeps each total it is handed, in order, so Totals.back() is the latest tick's sum and the
// array's size counts the Respond calls.
class UContributionTestResponder : public UAttributeContributionResponder {
  QD_CLASS(UContributionTestResponder, UAttributeContributionResponder)
 public:
  void Respond(double Value) override { Totals.push_back(Value); }
  TArray<double> Totals;
};
class AContributionTestActor : public AActor {
  QD_CLASS(AContributionTestActor, AActor)
 public:
  AContributionTestActor() { Aggregate = CreateDefaultSubobject<UAttributeContributionAggregateComponent>("Aggregate"); }
  TObjectPtr<UAttributeContributionAggregateComponent> Aggregate;
};
QD_IMPLEMENT_CLASS(UContributionTestSource, QDAttributeContributionTests) {}
QD_IMPLEMENT_CLASS(UContributionTestResponder, QDAttributeContributionTests) {}
QD_IMPLEMENT_CLASS(AContributionTestActor, QDAttributeContributionTests) { QD_PROPERTY(R, Aggregate); }

namespace {

class AttributeContributionTest : public FEngineTestFixture {
 protected:
  void SetUp() override {
    FEngineTestFixture::SetUp();
    Actor = World->SpawnActor<AContributionTestActor>(FVector::ZeroVector, FRotator::ZeroRotator);
    Source = NewObject<UContributionTestSource>(Actor);
    Source->ContributionId = "Noise";
    // The momentary case applies from inside Tick, so this source has to be ticked.
    Source->bShouldTick = true;
    Responder = NewObject<UContributionTestResponder>(Actor);
    Actor->Aggregate->AddSource(Source);
    Actor->Aggregate->AddResponder(Responder);
  }
  // Looks at the first active contribution only, which is enough because these tests keep at most
  // one active at a time; 0 when there is none.
  double Amount() const {
    const auto& Active = Actor->Aggregate->GetActiveContributions();
    return Active.empty() ? 0.0 : Active[0].Amount;
  }
  AContributionTestActor* Actor = nullptr;
  UContributionTestSource* Source = nullptr;
  UContributionTestResponder* Responder = nullptr;
};

TEST_F(AttributeContributionTest, ADecayingContributionFadesAndGoes) {
  // 10 falling by 2 a second is 8 after one second and reaches 0 after five, so the check at 5.1
  // seconds finds it removed. The tolerance of 0.05 allows for 0.025 seconds of frame timing.
  Source->ApplyContribution(10.0, 2.0);
  AdvanceSeconds(1.0);
  EXPECT_NEAR(Amount(), 8.0, 0.05);
  AdvanceSeconds(4.1);
  EXPECT_FALSE(Actor->Aggregate->HasContribution("Noise"));
  // The responder is still called when nothing is active, with a total of 0.
  EXPECT_EQ(Responder->Totals.back(), 0.0);
}

TEST_F(AttributeContributionTest, ATimedContributionHoldsForItsDurationAndAMomentaryOneCountsOnce) {
  // A decay rate of 0 is not above 0, so the amount holds at 5 until the time runs out: present at
  // 2.9 seconds, gone at 3.1.
  Source->ApplyContributionWithDuration(5.0, 3.0, 0.0);
  AdvanceSeconds(2.9);
  EXPECT_DOUBLE_EQ(Responder->Totals.back(), 5.0);
  AdvanceSeconds(0.2);
  EXPECT_FALSE(Actor->Aggregate->HasContribution("noise"));

  // Drops the totals of the timed part, so that index 0 below is the first of the three frames.
  Responder->Totals.clear();
  Source->MomentaryFromTick = 2.0;
  TickFrames(3);
  ASSERT_EQ(Responder->Totals.size(), 3u);
  EXPECT_EQ(Responder->Totals[0], 2.0) << "counted in the tick it was applied in";
  EXPECT_EQ(Responder->Totals[1], 0.0) << "and gone by the next";
}

TEST_F(AttributeContributionTest, OneIdWhateverItsCaseAndASmallerValueDoesNotLowerIt) {
  struct FStep {
    const char* Id;
    double Amount;
    double Expected;
  };
  // The first step stores 4, the second matches it by id but loses to the larger amount, and the
  // third replaces it with 6. The decay rate of -1 keeps the amounts fixed.
  for (const FStep& Step : {FStep{"Noise", 4.0, 4.0}, FStep{"noise", 2.0, 4.0}, FStep{"NOISE", 6.0, 6.0}}) {
    Source->ContributionId = Step.Id;
    Source->ApplyContribution(Step.Amount, -1.0);
    EXPECT_EQ(Actor->Aggregate->GetActiveContributions().size(), 1u) << Step.Id;
    EXPECT_EQ(Amount(), Step.Expected) << Step.Id;
  }
  Source->ClearContributionId("nOiSe");
  EXPECT_TRUE(Actor->Aggregate->GetActiveContributions().empty());
}

TEST_F(AttributeContributionTest, AContributionWithoutAnIdIsRefused) {
  Source->ContributionId = "";
  Source->ApplyContribution(3.0, -1.0);
  EXPECT_TRUE(Actor->Aggregate->GetActiveContributions().empty());
  // Nothing is returned to the caller, so the log message is the sign that the call was refused;
  // it names the source object.
  EXPECT_TRUE(Log.Contains(FString::Printf("ApplyContribution was called without ContributionId set for %s", *Source->GetName())));
  Source->ClearContribution();
  EXPECT_TRUE(Log.Contains(FString::Printf("ClearContribution was called without ContributionId set for %s", *Source->GetName())));
  // A negative amount is dropped at the next update.
  Source->ContributionId = "Grudge";
  Source->ApplyContribution(-1.0, -1.0);
  // The total adds positive amounts only, so it is 0 even before the tick that empties the list.
  EXPECT_EQ(Actor->Aggregate->GetTotal(), 0.0);
  TickFrames(1);
  EXPECT_TRUE(Actor->Aggregate->GetActiveContributions().empty());
}

}  // namespace
