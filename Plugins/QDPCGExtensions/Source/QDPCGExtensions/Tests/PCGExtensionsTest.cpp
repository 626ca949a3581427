// Graph-parameter setters (typed results, notification only on success) and the two point
// editing nodes.
#include <gtest/gtest.h>

#include "Object/StrongObjectPtr.h"
#include "Object/UObjectGlobals.h"
#include "PCG/PCGGraphExecutor.h"
#include "QD_PCGBlueprintFunctionLibrary.h"
#include "Testing/EngineTestFixture.h"

namespace {

// Loads graphs from JSON text and runs them to the end on the fixture's own executor, so a test
// states a graph and compares what came out.
class PCGExtensionsTest : public FEngineTestFixture {
 protected:
  // Replaces the graph held so far, so the fixture no longer keeps an earlier result of Load
  // alive. Text that does not load fails the test with the loader's message and returns null.
  UPCGGraph* Load(const FString& Text) {
    FString Error;
    Graph.Reset(FPCGGraphLoader::LoadGraphFromText("Extensions", Text, Error));
    EXPECT_TRUE(Graph) << *Error;
    return Graph.Get();
  }
  FPCGDataCollection Run(const FString& Text) {
    FPCGDataCollection Output;
    FPCGGraphRequest Request;
    Request.Graph = Load(Text);
    // Load has already reported the failure; an empty collection lets the test go on to its own
    // checks.
    if (!Request.Graph) return Output;
    // Output is a local captured by reference, so the request has to finish before Run returns.
    // ExecuteBlocking waits for it.
    Request.OnComplete = [&Output](const FPCGGraphResult& Result) { Output = Result.Output; };
    EXPECT_TRUE(Executor.ExecuteBlocking(Executor.Schedule(std::move(Request))));
    return Output;
  }
  // Joins the points of all point records in output order, so comparing the result checks the
  // order of points as well as their values.
  static TArray<FVector> Locations(const FPCGDataCollection& Out) {
    TArray<FVector> L;
    for (const FPCGTaggedData& Record : Out.TaggedData) {
      if (const auto* Points = Cast<UPCGPointData>(Record.Data.Get())) {
        for (const FPCGPoint& P : Points->GetPoints()) L.push_back(P.Transform.GetLocation());
      }
    }
    return L;
  }
  void TearDown() override {
    // Released before the base fixture tears down, so this strong reference does not outlast it.
    Graph.Reset();
    FEngineTestFixture::TearDown();
  }
  FPCGGraphExecutor Executor;
  TStrongObjectPtr<UPCGGraph> Graph;
};

TEST_F(PCGExtensionsTest, SettersReturnTheBagsResultAndNotifyOnlyOnSuccess) {
  TStrongObjectPtr<UPCGGraphInstance> Instance(NewObject<UPCGGraphInstance>());
  Instance->SetGraph(Load(R"({"Parameters": [{"Name": "Spacing", "Type": "Float", "Value": 100},
      {"Name": "Path", "Type": "SoftObjectPath", "Value": ""}], "Nodes": [], "Edges": []})"));
  // Keeps events in order of arrival, so the check below covers their number, order, kind and
  // name.
  TArray<std::pair<EPCGGraphParameterEvent, FName>> Events;
  Instance->OnGraphParametersChangedDelegate.AddLambda(
      [&Events](UPCGGraphInstance*, EPCGGraphParameterEvent Event, FName Name) { Events.emplace_back(Event, Name); });
  using L = UQD_PCGBlueprintFunctionLibrary;
  // Three refusals: an integer for a Float parameter, a name the bag does not have, and a null
  // instance, which reports TypeMismatch and has no result of its own.
  EXPECT_EQ(L::SetGraphParameterInt(Instance.Get(), "Spacing", 3), EPropertyBagResult::TypeMismatch);
  EXPECT_EQ(L::SetGraphParameterFloat(Instance.Get(), "Missing", 3.f), EPropertyBagResult::PropertyNotFound);
  EXPECT_EQ(L::SetGraphParameterFloat(nullptr, "Spacing", 3.f), EPropertyBagResult::TypeMismatch);
  EXPECT_TRUE(Events.empty());
  EXPECT_EQ(L::SetGraphParameterFloat(Instance.Get(), "Spacing", 250.f), EPropertyBagResult::Success);
  EXPECT_EQ(L::SetGraphParameterSoftPath(Instance.Get(), "Path", FSoftObjectPath("/Game/A.A")), EPropertyBagResult::Success);
  EXPECT_EQ(Events, (TArray<std::pair<EPCGGraphParameterEvent, FName>>{{EPCGGraphParameterEvent::ValueModifiedLocally, "Spacing"},
                                                                         {EPCGGraphParameterEvent::ValueModifiedLocally, "Path"}}));
  const TArray<FPCGGraphParameter> Parameters = Instance->GetGraphParameters();
  ASSERT_EQ(Parameters.size(), 2u);
  EXPECT_EQ(std::get<float>(Parameters[0].Value), 250.f);

  // The soft path falls back to a soft-object-path structure; class and object setters agree.
  FInstancedPropertyBag& Bag = *Instance->GetMutableUserParametersStruct();
  // These go straight into the instance's bag, since the JSON above declares just Spacing and
  // Path.
  Bag.AddProperty("PathStruct", EPropertyBagPropertyType::Struct, EPropertyBagStruct::SoftObjectPath);
  Bag.AddProperty("Type", EPropertyBagPropertyType::Class);
  Bag.AddProperty("Thing", EPropertyBagPropertyType::Object);
  EXPECT_EQ(L::SetGraphParameterSoftPath(Instance.Get(), "PathStruct", FSoftObjectPath("/Game/B.B")), EPropertyBagResult::Success);
  UClass* Class = UPCGGraph::StaticClass();
  // The two setters are compared with each other and not with a fixed result, so this checks only
  // that both treat a class value alike.
  EXPECT_EQ(L::SetGraphParameterClass(Instance.Get(), "Type", Class), L::SetGraphParameterObject(Instance.Get(), "Type", Class));
  EXPECT_EQ(L::SetGraphParameterClass(Instance.Get(), "Thing", Class), L::SetGraphParameterObject(Instance.Get(), "Thing", Class));
  // An instance that is not itself a class does not fit a Class property.
  EXPECT_EQ(L::SetGraphParameterObject(Instance.Get(), "Type", Instance.Get()), EPropertyBagResult::TypeMismatch);
  // The name alone decides: Type is taken, so adding it as a Bool is refused too.
  EXPECT_EQ(Bag.AddProperty("Type", EPropertyBagPropertyType::Bool), EPropertyBagResult::DuplicatedValue);
}

TEST_F(PCGExtensionsTest, OverrideLocationAndSortByDistance) {
  // Y numbers the points 1, 2, 3 in input order, so the results show where each point went.
  const FString Points = R"({"Id": "P", "Class": "Points", "Points": [{"Location": [30, 1, 7]}, {"Location": [-10, 2, 5]}, {"Location": [20, 3, 9]}]})";
  EXPECT_EQ(Locations(Run(FString::Printf(R"({"Nodes": [%s, {"Id": "N", "Class": "QD_PCGOverrideLocation", "Settings": {"SetZ": true, "Z": 0}}],
      "Edges": ["P.Out -> N.Out", "N.Out -> Output.Out"]})", *Points))),
            (TArray<FVector>{{30, 1, 0}, {-10, 2, 0}, {20, 3, 0}}));
  // Without settings Center stays at the origin. The squared distances are 950, 129 and 490, so
  // the second point comes first and the first comes last.
  EXPECT_EQ(Locations(Run(FString::Printf(R"({"Nodes": [%s, {"Id": "N", "Class": "QD_PCGSortFromDistanceToCenter"}],
      "Edges": ["P.Out -> N.Out", "N.Out -> Output.Out"]})", *Points))),
            (TArray<FVector>{{-10, 2, 5}, {20, 3, 9}, {30, 1, 7}}));
  // An attribute set is not spatial: no record.
  EXPECT_TRUE(Run(R"({"Nodes": [{"Id": "A", "Class": "AttributeSet", "Attributes": [{"Name": "X", "Type": "Float", "Values": [1]}]},
      {"Id": "N", "Class": "QD_PCGSortFromDistanceToCenter"}], "Edges": ["A.Out -> N.Out", "N.Out -> Output.Out"]})")
                  .TaggedData.empty());
}

}  // namespace
