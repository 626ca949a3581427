// Blend values: the counters' walk, the choice among overlapping boxes, the custom data they
// are written into, and resuming inside an actor when the budget runs out.

#include <gtest/gtest.h>

#include <array>
#include <set>

#include "Core/Math/RandomStream.h"

#include "MeshBlendProcessor.h"
#include "MeshBlendTestWorld.h"

namespace {

// The box starts at Y and Z zero and grows in the positive direction, so boxes with the same X
// overlap whatever their size.
FBox BoxAt(double X, double Size = 100.0) { return FBox(FVector(X, 0.0, 0.0), FVector(X + Size, Size, Size)); }

// A class steps by 2 through 53 values and wraps round: 7, 9 and so on to 59 take 27 steps, then
// 61 wraps to 8 and the even values follow up to 58. As 53 is odd, a step of 2 reaches every value
// once before the walk repeats.
TEST(MeshBlendValues, EachClassWalksItsFiftyThreeValues) {
  auto* Processor = NewObject<UMeshBlendProcessor>();
  TArray<int32> Small;
  for (int32 I = 0; I < 60; ++I) Small.push_back(Processor->NextBlendValue(EAutoBlendOption::Small));
  EXPECT_EQ(Small[0], 7);
  EXPECT_EQ(Small[1], 9);
  EXPECT_EQ(Small[2], 11);
  EXPECT_EQ(Small[26], 59);
  EXPECT_EQ(Small[27], 8);
  EXPECT_EQ(Small[53], 7) << "the walk repeats after 53";
  const std::set<int32> Distinct(Small.begin(), Small.begin() + 53);
  EXPECT_EQ(Distinct.size(), 53u);
  EXPECT_EQ(*Distinct.begin(), 7);
  EXPECT_EQ(*Distinct.rbegin(), 59);

  // The classes start 63 apart and count separately: Medium begins at 70 although Small has
  // already taken 60 steps.
  for (const auto& [Option, First] : {std::pair{EAutoBlendOption::Medium, 70}, std::pair{EAutoBlendOption::Large, 133},
                                      std::pair{EAutoBlendOption::Extra_Large, 196}}) {
    EXPECT_EQ(Processor->NextBlendValue(Option), First);
    EXPECT_EQ(Processor->NextBlendValue(Option), First + 2);
  }
  const int32 Before = Processor->SmallCounter;
  EXPECT_EQ(Processor->NextBlendValue(EAutoBlendOption::Disabled), 0);
  EXPECT_EQ(Processor->SmallCounter, Before);
}

TEST(MeshBlendValues, OverlappingBoxesTakeReservesThenAnUnstoredValue) {
  auto* Processor = NewObject<UMeshBlendProcessor>();
  const FBox Box = BoxAt(0.0);
  // With the same box stored under all 53 values of the walk, no candidate can be free, which
  // forces the search on to the reserves 61 to 63. A reserve that is handed out is stored too, so
  // the next search has to take the one after it.
  for (int32 Value = 7; Value <= 59; ++Value) Processor->BlendValueBucket[static_cast<uint8>(Value)].Add(Box);
  EXPECT_EQ(Processor->FindBlendValue(Box, EAutoBlendOption::Small), 61);
  EXPECT_EQ(Processor->FindBlendValue(Box, EAutoBlendOption::Small), 62);
  EXPECT_EQ(Processor->FindBlendValue(Box, EAutoBlendOption::Small), 63);
  // 3 × 21 candidates were drawn (63 steps of the walk); the fourth search draws 21 more and
  // then answers the walk's next value: step 84, which is 16.
  const uint8 Fallback = Processor->FindBlendValue(Box, EAutoBlendOption::Small);
  // Counted from 0, step 84 is step 31 of the second round (84 - 53). Step 27 is 8, so four steps
  // further gives 8 + 4 * 2 = 16.
  EXPECT_EQ(Fallback, 16);
  // The one box counted here is the one the loop above stored under 16.
  EXPECT_EQ(Processor->BlendValueBucket[Fallback].FindCell(FIntPoint(0, 0))->Count, 1) << "the fallback is not stored";
}

TEST(MeshBlendValues, TouchingBoxesOverlapAcrossCells) {
  FBlendValueBucket Bucket;
  // The box crosses X = 10000, where one cell ends and the next begins.
  Bucket.Add(FBox(FVector(9900.0, 0.0, 0.0), FVector(10100.0, 100.0, 100.0)));
  EXPECT_EQ(Bucket.NumCells(), 2) << "a box over a cell border is stored in both cells";
  // This box meets the stored one in a single corner point; equal bounds count as overlap.
  EXPECT_TRUE(Bucket.Overlaps(FBox(FVector(10100.0, 100.0, 100.0), FVector(10200.0, 200.0, 200.0)))) << "touching";
  EXPECT_TRUE(Bucket.Overlaps(FBox(FVector(9000.0, 0.0, 0.0), FVector(9900.0, 50.0, 50.0))));
  // A gap of 0.1 in X is enough. The query falls in a cell that holds the stored box, so the
  // comparison of bounds has to reject it, not the cell lookup.
  EXPECT_FALSE(Bucket.Overlaps(FBox(FVector(10100.1, 0.0, 0.0), FVector(10200.0, 100.0, 100.0))));
  // Nothing is stored in the cells this query covers.
  EXPECT_FALSE(Bucket.Overlaps(FBox(FVector(-20000.0, 0.0, 0.0), FVector(-19000.0, 100.0, 100.0))));
  // More boxes than one chunk holds.
  for (int32 I = 0; I < 40; ++I) Bucket.Add(BoxAt(500.0 * I, 10.0));
  EXPECT_TRUE(Bucket.Overlaps(BoxAt(500.0 * 39, 10.0)));
}

// A processor's buckets share one table of cells: emptying one leaves every cell of the others
// findable, and a reset of the processor empties them all.
TEST(MeshBlendValues, ResettingOneBucketKeepsTheOthersCells) {
  auto* Processor = NewObject<UMeshBlendProcessor>();
  TArray<FBox> Boxes;
  // 40 by 40 cells on both sides of zero, with one box of size 10 placed 10 units inside each. No
  // box crosses a border, so a bucket has as many cells as there are boxes.
  for (int32 X = -20; X < 20; ++X) {
    for (int32 Y = -20; Y < 20; ++Y) {
      const FVector Corner(X * 10000.0 + 10.0, Y * 10000.0 + 10.0, 0.0);
      Boxes.push_back(FBox(Corner, Corner + FVector(10.0)));
    }
  }
  for (const FBox& Box : Boxes) {
    // The two values are added in turn so that their cells are mixed in the shared table when one
    // of them is emptied.
    Processor->BlendValueBucket[7].Add(Box);
    Processor->BlendValueBucket[9].Add(Box);
  }
  Processor->BlendValueBucket[7].Reset();
  EXPECT_EQ(Processor->BlendValueBucket[7].NumCells(), 0);
  EXPECT_EQ(Processor->BlendValueBucket[9].NumCells(), Num(Boxes));
  int32 Missing = 0;
  for (const FBox& Box : Boxes) {
    // Misses are counted and checked once, so a broken table gives one number and not up to 1600
    // failures.
    Missing += !Processor->BlendValueBucket[9].Overlaps(Box);
    EXPECT_FALSE(Processor->BlendValueBucket[7].Overlaps(Box));
  }
  EXPECT_EQ(Missing, 0);
  // The new processor's walk starts at 7, so the first candidate already succeeds, although 9
  // still holds this box.
  EXPECT_EQ(Processor->FindBlendValue(Boxes[0], EAutoBlendOption::Small), 7) << "the emptied value is free again";

  Processor->Reset();
  EXPECT_EQ(Processor->BlendValueBucket[9].NumCells(), 0);
  EXPECT_FALSE(Processor->BlendValueBucket[9].Overlaps(Boxes[5]));
  Processor->BlendValueBucket[9].Add(Boxes[5]);
  EXPECT_TRUE(Processor->BlendValueBucket[9].Overlaps(Boxes[5])) << "a reset processor stores boxes again";
}

class MeshBlendProcessorWorld : public FMeshBlendTestWorld {};

TEST_F(MeshBlendProcessorWorld, InstancedComponentGrowsItsCustomDataKeepingTheFirst) {
  // Slot 3 needs four floats per instance, while the component starts with one.
  UStaticMesh* SlotThree = MakeMesh(MakeMaterial(3));
  AActor* Actor = SpawnMeshActor(FVector(0.0), {FName("AutoBlend_Small")}, SlotThree, true);
  auto* Instanced = Cast<UInstancedStaticMeshComponent>(MeshOf(Actor));
  Instanced->SetNumCustomDataFloats(1);
  Instanced->AddInstancesWithCustomData({FTransform(FVector(0.0)), FTransform(FVector(5000.0, 0.0, 0.0))}, {0.25f, 0.5f}, false);
  const int32 DirtyBefore = Instanced->RenderStateDirtyCount;

  auto* Processor = NewObject<UMeshBlendProcessor>(World);
  // The deadline is measured on the fixture's fake clock, so finishing in one call does not depend
  // on the speed of the machine.
  EXPECT_TRUE(Processor->ProcessActor(Actor, FPlatformTime::Seconds() + 1.0, false));
  // With four floats per instance the second instance's data starts at index 4. Its old value 0.5
  // therefore moves from index 1 to 4, and slot 3 of the two instances is at 3 and 7.
  ASSERT_EQ(Instanced->GetNumCustomDataFloats(), 4);
  EXPECT_FLOAT_EQ(Instanced->PerInstanceSMCustomData[0], 0.25f);
  EXPECT_FLOAT_EQ(Instanced->PerInstanceSMCustomData[4], 0.5f);
  EXPECT_FLOAT_EQ(Instanced->PerInstanceSMCustomData[3], 7.0f / 255.0f);
  // The instances are 5000 apart, so 7 would have been free for the second as well; the search
  // goes on from the counter instead of starting over.
  EXPECT_FLOAT_EQ(Instanced->PerInstanceSMCustomData[7], 9.0f / 255.0f) << "the walk moves on with every value";
  EXPECT_GT(Instanced->RenderStateDirtyCount, DirtyBefore);
  EXPECT_TRUE(Contains(Instanced->ComponentTags, FName("AutoBlend_HasPrimitiveData")));
  EXPECT_TRUE(Contains(Actor->Tags, FName("AutoBlend_HasPrimitiveData")));
}

TEST_F(MeshBlendProcessorWorld, OptionsAndMaterialSlotsDecideWhatIsWritten) {
  // Overlapping meshes at the origin: each gets its own value.
  AActor* Tagged = SpawnMeshActor(FVector(0.0), {FName("AutoBlend_Large")});
  AActor* Untagged = SpawnMeshActor(FVector(0.0));
  // This actor gets a mesh of its own: the user data below is attached to the mesh asset and would
  // otherwise give an option to the actors that share the fixture's mesh.
  AActor* UserData = SpawnMeshActor(FVector(0.0), {}, MakeMesh(Material));
  auto* Data = NewObject<UAutoBlendUserData>(UserData->FindComponentByClass<UStaticMeshComponent>()->GetStaticMesh());
  Data->AutoBlendOption = EAutoBlendOption::Extra_Large;
  UserData->FindComponentByClass<UStaticMeshComponent>()->GetStaticMesh()->AddAssetUserData(Data);
  AActor* Override = SpawnMeshActor(FVector(0.0), {FName("AutoBlend_Small")});
  MeshOf(Override)->SetMaterial(0, MakeMaterial(2));
  // A material without an "AutoBlendID" index offers no slot to write to, so the tag alone must
  // not mark the component.
  AActor* NoParameter = SpawnMeshActor(FVector(0.0), {FName("AutoBlend_Small")}, MakeMesh(NewObject<UMaterialInterface>(World)));

  auto* Processor = NewObject<UMeshBlendProcessor>(World);
  // One processor handles all the actors, yet each class still gives its first value, as the
  // counters are separate.
  for (AActor* Actor : {Tagged, Untagged, UserData, Override, NoParameter}) {
    EXPECT_TRUE(Processor->ProcessActor(Actor, FPlatformTime::Seconds() + 1.0, false));
  }
  EXPECT_FLOAT_EQ(ValueOf(Tagged), 133.0f / 255.0f);
  EXPECT_TRUE(MeshOf(Untagged)->GetCustomPrimitiveData().Data.empty()) << "no option: Disabled";
  EXPECT_FALSE(Contains(MeshOf(Untagged)->ComponentTags, FName("AutoBlend_HasPrimitiveData")));
  EXPECT_TRUE(Contains(Untagged->Tags, FName("AutoBlend_HasPrimitiveData"))) << "the actor is marked done anyway";
  EXPECT_FLOAT_EQ(ValueOf(UserData), 196.0f / 255.0f);
  EXPECT_FLOAT_EQ(ValueOf(Override, 2), 7.0f / 255.0f) << "the override's own slot, not the mesh's";
  EXPECT_FALSE(Contains(MeshOf(NoParameter)->ComponentTags, FName("AutoBlend_HasPrimitiveData")));
}

TEST_F(MeshBlendProcessorWorld, ABudgetOfZeroStillHandlesOneInstancePerCall) {
  AActor* Actor = SpawnMeshActor(FVector(0.0), {FName("AutoBlend_Medium")}, nullptr, true);
  auto* Instanced = Cast<UInstancedStaticMeshComponent>(MeshOf(Actor));
  Instanced->AddInstances({FTransform(FVector(0.0)), FTransform(FVector(10.0, 0.0, 0.0)), FTransform(FVector(20.0, 0.0, 0.0))}, false);
  auto* Processor = NewObject<UMeshBlendProcessor>(World);
  // A deadline already past stops the loop after each instance. Three instances take three calls:
  // two return false and the last returns true.
  const double Past = FPlatformTime::Seconds() - 1.0;
  EXPECT_FALSE(Processor->ProcessActor(Actor, Past, false));
  EXPECT_EQ(Processor->ResumeInstanceIndex, 1);
  EXPECT_FALSE(Processor->ProcessActor(Actor, Past, false));
  EXPECT_TRUE(Processor->ProcessActor(Actor, Past, false));
  // Overlapping instances got three different values, in walk order.
  EXPECT_FLOAT_EQ(Instanced->PerInstanceSMCustomData[0], 70.0f / 255.0f);
  EXPECT_FLOAT_EQ(Instanced->PerInstanceSMCustomData[1], 72.0f / 255.0f);
  EXPECT_FLOAT_EQ(Instanced->PerInstanceSMCustomData[2], 74.0f / 255.0f);
  // Finishing the actor clears the resume state, so the next actor does not start in the middle.
  EXPECT_FALSE(Processor->CurrentActor.IsValid());
}


// The values of a crowded instanced component, some instances over cell borders, a few covering
// many cells, against every stored box compared with every other: the cell storage and the
// look-ahead of the instance loop change nothing, also when a budget of zero resumes it at every
// instance.
TEST_F(MeshBlendProcessorWorld, CrowdedInstancesGetTheValuesOfAWholeComparison) {
  // The fixed seed gives the same boxes on each run.
  FRandomStream Random(5);
  TArray<FTransform> Transforms;
  TArray<FBox> Boxes;
  for (int32 I = 0; I < 4000; ++I) {
    // Every 400th instance is 150 times the mesh's size, a box 15000 wide that covers several
    // cells. The others are 100 to 600 wide.
    const double Scale = I % 400 == 0 ? 150.0 : Random.FRandRange(1.0f, 6.0f);
    const FVector At(Random.FRandRange(-9000.0f, 9000.0f), Random.FRandRange(-9000.0f, 9000.0f),
                     Random.FRandRange(0.0f, 300.0f));
    Transforms.push_back(FTransform(FQuat::Identity, At, FVector(Scale)));
    // The 50 is half the width of the mesh's bounds. It has to agree with the bounds the processor
    // sees, or the expected values no longer apply.
    Boxes.push_back(FBox(At - FVector(50.0 * Scale), At + FVector(50.0 * Scale)));
  }
  // The rules of a value, with every box of a value in one list.
  auto Overlap = [](const FBox& A, const FBox& B) {
    return A.Max.X >= B.Min.X && A.Min.X <= B.Max.X && A.Max.Y >= B.Min.Y && A.Min.Y <= B.Max.Y && A.Max.Z >= B.Min.Z &&
           A.Min.Z <= B.Max.Z;
  };
  std::array<TArray<FBox>, 256> Stored;
  int32 Counter = 70;
  auto Next = [&Counter] {
    const int32 Value = Counter;
    // This adds 2 and wraps within 70 to 122: 70 gives 72, 121 gives 70 and 122 gives 71.
    Counter = (Counter - 68) % 53 + 70;
    return Value;
  };
  // A call that returns true also stores the box, so asking is the same as claiming the value.
  auto Free = [&](int32 Value, const FBox& Box) {
    for (const FBox& Other : Stored[static_cast<size_t>(Value)]) {
      if (Overlap(Box, Other)) return false;
    }
    Stored[static_cast<size_t>(Value)].push_back(Box);
    return true;
  };
  TArray<int32> Expected;
  std::set<int32> Kinds;
  for (const FBox& Box : Boxes) {
    int32 Value = -1;
    // The counter moves once per candidate drawn and stops with the first free one, so the next
    // box starts where this search ended.
    for (int32 Try = 0; Try < 21 && Value < 0; ++Try) {
      const int32 Candidate = Next();
      if (Free(Candidate, Box)) Value = Candidate;
    }
    for (int32 Reserve = 124; Reserve <= 126 && Value < 0; ++Reserve) {
      if (Free(Reserve, Box)) Value = Reserve;
    }
    // The fallback skips Free and is stored nowhere. Adding 1000 marks it for Kinds, and the
    // remainder below takes the mark off again: 1072 is counted as a fallback and expected as 72.
    if (Value < 0) Value = Next() + 1000;
    Kinds.insert(Value >= 1000 ? 2 : Value >= 124 && Value <= 126 ? 1 : 0);
    Expected.push_back(Value % 1000);
  }
  ASSERT_EQ(Kinds.size(), 3u) << "the set reaches the reserves and the unstored fallback";

  // Both runs use a new actor and a new processor, so both start at 70 with empty buckets and can
  // share one list of expected values.
  for (const bool bBudgetOfZero : {false, true}) {
    AActor* Actor = SpawnMeshActor(FVector(0.0), {FName("AutoBlend_Medium")}, nullptr, true);
    auto* Instanced = Cast<UInstancedStaticMeshComponent>(MeshOf(Actor));
    Instanced->AddInstances(Transforms, false);
    auto* Processor = NewObject<UMeshBlendProcessor>(World);
    const double Deadline = FPlatformTime::Seconds() + (bBudgetOfZero ? -1.0 : 1.0);
    int32 Calls = 1;
    while (!Processor->ProcessActor(Actor, Deadline, false)) ++Calls;
    EXPECT_EQ(Calls, bBudgetOfZero ? Num(Transforms) : 1);
    int32 Wrong = 0;
    for (int32 I = 0; I < Num(Transforms); ++I) {
      const float Value = Instanced->PerInstanceSMCustomData[static_cast<size_t>(I)];
      // An exact comparison works because both sides are the same whole number divided by 255 in
      // float. All mismatches are counted, but just the first five are printed.
      if (Value != static_cast<float>(Expected[static_cast<size_t>(I)]) / 255.0f && Wrong++ < 5) {
        ADD_FAILURE() << "instance " << I << " has " << Value * 255.0f << ", expected " << Expected[static_cast<size_t>(I)];
      }
    }
    EXPECT_EQ(Wrong, 0) << (bBudgetOfZero ? "resumed at every instance" : "in one call");
  }
}

}  // namespace
