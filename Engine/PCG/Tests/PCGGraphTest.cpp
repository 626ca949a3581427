// Procedural data and graphs: metadata inheritance and strict reads, graph documents refused
// with one error, and the executor's order, threads, re-calls and frame budget.
#include <gtest/gtest.h>

#include <atomic>

#include "Core/Console.h"
#include "Core/Math/RandomStream.h"
#include "Core/ParallelFor.h"
#include "Core/Threading.h"
#include "Object/Reflection.h"
#include "PCG/PCGAttributeAccessor.h"
#include "PCG/Elements/PCGStaticMeshSpawner.h"
#include "PCG/PCGComponent.h"
#include "PCG/PCGGraph.h"
#include "PCG/PCGGraphExecutor.h"
#include "PCG/KestruneLandscapeCache.h"
#include "Landscape/Landscape.h"
#include "Testing/EngineTestFixture.h"

// A game-thread node that needs CallsNeeded calls, then writes one row: its context seed.
class UTestPCGSlowSettings : public UPCGSettings {
  QD_CLASS(UTestPCGSlowSettings, UPCGSettings)
  TArray<FPCGPinProperties> InputPinProperties() const override {
    // The base class's input takes point data, while these nodes put out Param data; Any lets the
    // tests chain them to each other.
    return {FPCGPinProperties("In", EPCGDataType::Any)};
  }
  TArray<FPCGPinProperties> OutputPinProperties() const override {
    return {FPCGPinProperties("Out", EPCGDataType::Param)};
  }
  // Registered as a property below, so a graph document can give it under "Settings" or
  // "Overrides".
  int32 CallsNeeded = 1;
  float Scale = 1.f;

 protected:
  FPCGElementPtr CreateElement() const override;
};

// A worker node that makes Count points, each with a draw of the context's stream, from its
// own output object.
class UTestPCGWorkerSettings : public UPCGSettings {
  QD_CLASS(UTestPCGWorkerSettings, UPCGSettings)
  TArray<FPCGPinProperties> InputPinProperties() const override {
    // Only the input is widened; the inherited "Out" pin of point data already fits what the
    // element makes.
    return {FPCGPinProperties("In", EPCGDataType::Any)};
  }
  int32 Count = 4;

 protected:
  FPCGElementPtr CreateElement() const override;
};

namespace {
// Counts the worker executions that ran outside the game thread. It is atomic because several of
// them may raise it at once.
std::atomic<int32> GWorkerCallsOffGameThread{0};

// The call count lives in the context because one element serves every execution and its methods
// are const; a count in the element would mix the runs of different nodes.
struct FSlowContext : FPCGContext {
  int32 Calls = 0;
};

class FSlowElement : public IPCGElement {
 public:
  // ExecuteInternal casts its context to FSlowContext without a check, which holds only because
  // the contexts are made here.
  std::unique_ptr<FPCGContext> CreateContext() const override { return std::make_unique<FSlowContext>(); }
  // The answer is the same for every phase, so preparation runs on the game thread as well as
  // execution. The frame budget test counts both.
  bool CanExecuteOnlyOnMainThread(FPCGContext*) const override { return true; }

 protected:
  bool ExecuteInternal(FPCGContext* Context) const override {
    auto* Slow = static_cast<FSlowContext*>(Context);
    const auto* Settings = Context->GetInputSettings<UTestPCGSlowSettings>();
    // With CallsNeeded 3, the first two calls count to 1 and 2 and answer not done, and the third
    // goes on to write the row. Values of 1 and below finish on the first call.
    if (++Slow->Calls < Settings->CallsNeeded) return false;
    auto* Out = FPCGContext::NewObject_AnyThread<UPCGParamData>(Context);
    FPCGMetadataAttribute* Seed = Out->Metadata->CreateAttribute<int32>("Seed", 0, false, true);
    FPCGMetadataAttribute* Scale = Out->Metadata->CreateAttribute<float>("Scale", 0.f, false, true);
    // The metadata is new and has no parent, so this row gets key 0, the key the tests read back.
    const PCGMetadataEntryKey Key = Out->Metadata->AddEntry();
    Seed->SetValue<int32>(Key, Context->GetSeed());
    Scale->SetValue<float>(Key, Settings->Scale);
    Context->OutputData.TaggedData.push_back({Out, {}, "Out"});
    return true;
  }
};

// Leaves CanExecuteOnlyOnMainThread at its default of false, so the executor may run it on a
// worker thread, and finishes in a single execute call.
class FWorkerElement : public IPCGElement {
 protected:
  bool ExecuteInternal(FPCGContext* Context) const override {
    if (!IsInGameThread()) ++GWorkerCallsOffGameThread;
    auto* Out = FPCGContext::NewObject_AnyThread<UPCGPointData>(Context);
    // The stream starts anew from the context's seed on each execution, so equal seeds and an
    // equal Count give equal points. The component seed test relies on this.
    FRandomStream Stream(Context->GetSeed());
    const int32 Count = Context->GetInputSettings<UTestPCGWorkerSettings>()->Count;
    for (int32 Index = 0; Index < Count; ++Index) {
      FPCGPoint& Point = Out->Points.emplace_back();
      // The cast keeps the bits of the draw: draws above INT32_MAX become negative seeds, and
      // different draws stay different.
      Point.Seed = static_cast<int32>(Stream.GetUnsignedInt());
    }
    Context->OutputData.TaggedData.push_back({Out, {}, "Out"});
    return true;
  }
};
}  // namespace

// These bodies stand after the unnamed namespace because make_shared needs the complete element
// classes; the settings classes above only declare the method.
FPCGElementPtr UTestPCGSlowSettings::CreateElement() const { return std::make_shared<FSlowElement>(); }
FPCGElementPtr UTestPCGWorkerSettings::CreateElement() const { return std::make_shared<FWorkerElement>(); }

// The graph documents below name this class "TestPCGSlowSettings", without the U, and its settings
// by the member names registered here. Renaming either one breaks those documents.
QD_IMPLEMENT_CLASS(UTestPCGSlowSettings, PCGTests) {
  QD_PROPERTY(R, CallsNeeded);
  QD_PROPERTY(R, Scale);
}
QD_IMPLEMENT_CLASS(UTestPCGWorkerSettings, PCGTests) { QD_PROPERTY(R, Count); }

namespace {

// The parent has two rows, keys 0 and 1, and only row 0 has a value. The child's one row gets key
// 2 and names row 0 as its parent entry, so the reads below cover a value taken from a parent
// entry and a fall back to the default.
TEST(PCGMetadataTest, ChildRowsInheritValuesAndKeysContinue) {
  auto* Parent = NewObject<UPCGMetadata>();
  FPCGMetadataAttribute* Height = Parent->CreateAttribute<float>("Height", 1.f, false, false);
  const PCGMetadataEntryKey P0 = Parent->AddEntry();
  // This row stays without a value, so that a read of key 1 has to give the default of 1.
  Parent->AddEntry();
  Height->SetValue<float>(P0, 5.f);

  auto* Child = NewObject<UPCGMetadata>();
  // Has to come before the child adds anything, since its keys start at the parent's entry count.
  Child->Initialize(Parent);
  const PCGMetadataEntryKey C0 = Child->AddEntry(P0);
  EXPECT_EQ(C0, 2) << "a child's keys continue after the parent's rows";
  EXPECT_EQ(Child->GetItemCountForChild(), 3);
  // Height was created only on the parent, so finding it here already shows that the lookup goes
  // past the child.
  const FPCGMetadataAttribute* Read = Child->GetConstAttribute("Height");
  ASSERT_NE(Read, nullptr);
  EXPECT_EQ(std::get<float>(Read->GetValueFromItemKey(C0)), 5.f) << "read through the parent entry";
  EXPECT_EQ(std::get<float>(Read->GetValueFromItemKey(1)), 1.f) << "an inherited row without a value is the default";

  // Writing with override hides the parent's attribute; without, it reads through.
  FPCGMetadataAttribute* Own = Child->CreateAttribute<float>("Height", 9.f, false, true);
  // 9 and not 5: the overriding attribute does not look at the parent's values, and C0 has no
  // value of its own in it, which leaves the new default.
  EXPECT_EQ(std::get<float>(Own->GetValueFromItemKey(C0)), 9.f);
  // The child's Height is a float by now, so asking for an int32 replaces it. Own pointed at the
  // replaced attribute and is not used after this line.
  FPCGMetadataAttribute* Other = Child->CreateAttribute<int32>("Height", 3, false, true);
  EXPECT_EQ(Other->GetTypeId(), EPCGMetadataTypes::Integer32) << "another type replaces the attribute";

  // Entries and values from several threads at once each get a key of their own.
  auto* Shared = NewObject<UPCGMetadata>();
  FPCGMetadataAttribute* Value = Shared->CreateAttribute<int64>("V", int64(0), false, false);
  // Sized before the threads start, so each iteration writes to an element of its own and the
  // array never grows under them. The -1 is the invalid key.
  TArray<PCGMetadataEntryKey> Keys(1000, -1);
  ParallelFor(1000, [&](int32 Index) {
    Keys[Index] = Shared->AddEntry();
    Value->SetValue<int64>(Keys[Index], Index);
  });
  // std::unique only drops equal neighbours, so the keys are sorted first. It returns the end of
  // the range only when all 1000 keys differ.
  std::sort(Keys.begin(), Keys.end());
  EXPECT_EQ(std::unique(Keys.begin(), Keys.end()), Keys.end());
  // One value was set per key, so a write lost between threads would show as a count below 1000.
  EXPECT_EQ(Value->GetValueKeyCount(), 1000);
}

// Reads one int32 column of a single row in three ways: with its exact type, as a float with and
// without broadcasting, and past the last row.
TEST(PCGMetadataTest, StrictReadsRefuseOtherTypesAndRowsPastTheEnd) {
  auto* Data = NewObject<UPCGParamData>();
  FPCGMetadataAttribute* Count = Data->Metadata->CreateAttribute<int32>("Count", 0, false, false);
  // The inner call adds the only row, and that row gets the 7.
  Count->SetValue<int32>(Data->Metadata->AddEntry(), 7);
  const auto Selector = FPCGAttributePropertySelector::CreateAttributeSelector("Count");
  auto Accessor = PCGAttributeAccessorHelpers::CreateConstAccessor(Data, Selector);
  auto Keys = PCGAttributeAccessorHelpers::CreateConstKeys(Data, Selector);
  ASSERT_TRUE(Accessor && Keys);
  float AsFloat = 0.f;
  int32 AsInt = 0;
  EXPECT_FALSE(Accessor->Get<float>(AsFloat, 0, *Keys)) << "an int32 does not answer a strict float read";
  // Differs from the refused read above only in the flag, which allows the int32 7 to be converted
  // to 7.0.
  EXPECT_TRUE(Accessor->Get<float>(AsFloat, 0, *Keys, EPCGAttributeAccessorFlags::AllowBroadcast));
  EXPECT_EQ(AsFloat, 7.f);
  EXPECT_TRUE(Accessor->Get<int32>(AsInt, 0, *Keys));
  EXPECT_FALSE(Accessor->Get<int32>(AsInt, 1, *Keys)) << "row 1 is beyond the keys";
  // An unknown attribute gives no accessor at all, so callers have to check the pointer before
  // they read.
  EXPECT_EQ(PCGAttributeAccessorHelpers::CreateConstAccessor(Data, FPCGAttributePropertySelector{"Missing"}), nullptr);
}

// The two halves of the prefix fall back separately: a context with just a task name keeps
// "Biomes" and loses only the source.
TEST(PCGLogTest, WithoutAContextTheSourceAndTaskAreUnknown) {
  EXPECT_EQ(PCGLog::FormatMessage(nullptr, "text"), "[UnknownSource - UnknownTask]: text");
  FPCGContext Context;
  Context.TaskName = "Biomes";
  EXPECT_EQ(PCGLog::FormatMessage(&Context, "x"), "[UnknownSource - Biomes]: x");
}

// Each document must give no graph and exactly the error beside it. The texts are compared in
// full, so rewording a message of the loader means editing its row here. The pin part is empty
// where the mistake concerns a whole node, a parameter or the document rather than a pin.
TEST(PCGGraphLoaderTest, RefusesBadDocumentsWithOneErrorNamingGraphNodeAndPin) {
  struct FCase {
    const char* Text;
    const char* Error;
  };
  // The number cases lie just outside what their types hold: 18446744073709551615 is 2^64 - 1,
  // above the largest int64; 1e308 fits a double but not a float; and 1.5 is not a whole number.
  // In the cycle case A feeds B and B feeds A.
  const FCase Cases[] = {
      {R"({"Nodes":[{"Id":"A","Class":"NoSuchSettings"}]})", "Graph 'G': node 'A', pin '': unknown class 'NoSuchSettings'"},
      {R"({"Nodes":[{"Id":"A","Class":"TestPCGSlowSettings","Settings":{"Bogus":1}}]})",
       "Graph 'G': node 'A', pin '': unknown setting 'Bogus'"},
      {R"({"Nodes":[{"Id":"A","Class":"TestPCGSlowSettings"},{"Id":"B","Class":"TestPCGSlowSettings"}],
          "Edges":["A.Out -> B.Nope"]})",
       "Graph 'G': node 'B', pin 'Nope': unknown input pin"},
      {R"({"Nodes":[{"Id":"A","Class":"TestPCGSlowSettings"}],"Edges":["A.Wrong -> Output.X"]})",
       "Graph 'G': node 'A', pin 'Wrong': unknown output pin"},
      {R"({"Nodes":[{"Id":"A","Class":"TestPCGSlowSettings"},{"Id":"B","Class":"TestPCGSlowSettings"}],
          "Edges":["A.Out -> B.In","B.Out -> A.In"]})",
       "Graph 'G': node 'B', pin 'In': the graph has a cycle through this pin"},
      {R"({"Nodes":[{"Id":"A","Class":"TestPCGSlowSettings","Overrides":{"Scale":"Missing"}}]})",
       "Graph 'G': node 'A', pin '': setting 'Scale' names an unknown parameter"},
      {R"({"Nodes":[{"Id":"A","Class":"AttributeSet","Attributes":[{"Name":"N","Type":"Int32x"}]}]})",
       "Graph 'G': node 'A', pin 'Out': attribute 'N' has an unknown type 'Int32x'"},
      {R"([1,2])", "Graph 'G': node '', pin '': not a JSON object"},
      // Hostile documents: two columns of one name, numbers outside their type, an override
      // of another type.
      {R"({"Nodes":[{"Id":"A","Class":"AttributeSet","Attributes":[{"Name":"N","Type":"Integer32","Values":[1]},
          {"Name":"N","Type":"String","Values":["x"]}]}]})",
       "Graph 'G': node 'A', pin 'Out': attribute 'N' is given twice"},
      {R"({"Nodes":[{"Id":"P","Class":"Points","Points":[{}],"Attributes":[{"Name":"N","Type":"Double"},
          {"Name":"N","Type":"Vector"}]}]})",
       "Graph 'G': node 'P', pin 'Out': attribute 'N' is given twice"},
      {R"({"Parameters":[{"Name":"P","Type":"Integer64","Value":1e300}],"Nodes":[]})",
       "Graph 'G': node 'Parameters', pin '': parameter 'P' has an unknown type or a value of another type"},
      {R"({"Parameters":[{"Name":"P","Type":"Integer64","Value":18446744073709551615}],"Nodes":[]})",
       "Graph 'G': node 'Parameters', pin '': parameter 'P' has an unknown type or a value of another type"},
      {R"({"Parameters":[{"Name":"P","Type":"Float","Value":1e308}],"Nodes":[]})",
       "Graph 'G': node 'Parameters', pin '': parameter 'P' has an unknown type or a value of another type"},
      {R"({"Nodes":[{"Id":"A","Class":"AttributeSet","Attributes":[{"Name":"N","Type":"Integer32","Default":1.5}]}]})",
       "Graph 'G': node 'A', pin 'Out': attribute 'N' has a default of another type"},
      {R"({"Nodes":[{"Id":"P","Class":"Points","Points":[{"Density":1e308}]}]})",
       "Graph 'G': node 'P', pin 'Out': a point's \"Density\" is not a number a float holds"},
      {R"({"Nodes":[{"Id":"P","Class":"Points","Points":[{"Location":[1,"x",0]}]}]})",
       "Graph 'G': node 'P', pin 'Out': a point's \"Location\" is not three finite numbers"},
      {R"({"Nodes":[{"Id":"A","Class":"TestPCGSlowSettings","Settings":{"CallsNeeded":1e30}}]})",
       "Graph 'G': node 'A', pin '': settings do not fit: 'CallsNeeded' cannot take the value 1e+30"},
      {R"({"Parameters":[{"Name":"S","Type":"String","Value":"x"}],
          "Nodes":[{"Id":"A","Class":"TestPCGSlowSettings","Overrides":{"Scale":"S"}}]})",
       "Graph 'G': node 'A', pin '': setting 'Scale' cannot take parameter 'S' of type String"},
      {R"({"Parameters":[{"Name":"F","Type":"Double","Value":2.5}],
          "Nodes":[{"Id":"A","Class":"TestPCGSlowSettings","Overrides":{"CallsNeeded":"F"}}]})",
       "Graph 'G': node 'A', pin '': setting 'CallsNeeded' cannot take parameter 'F' of type Double"},
  };
  for (const FCase& Case : Cases) {
    // Declared inside the loop, so a text left by an earlier document cannot pass for this one's
    // error.
    FString Error;
    // The document is added to the message because all rows share this line, and the line number
    // alone would not tell which one failed.
    EXPECT_EQ(FPCGGraphLoader::LoadGraphFromText("G", Case.Text, Error), nullptr) << Case.Text;
    EXPECT_EQ(Error, FString(Case.Error));
  }
  // More columns than a document may hold are refused before any is made.
  FString Many = R"({"Nodes":[{"Id":"A","Class":"AttributeSet","Attributes":[)";
  // The loop includes MaxColumns itself and so writes one column more than allowed. The names C0,
  // C1 and so on all differ, which keeps the error about repeated names out of the way.
  for (int32 Index = 0; Index <= FPCGGraphLoader::MaxColumns; ++Index) {
    // The first column gets no comma before it, as a leading comma would make the text invalid
    // JSON and give another error.
    Many += FString::Printf("%s{\"Name\":\"C%d\",\"Type\":\"Float\"}", Index ? "," : "", Index);
  }
  Many += "]}]}";
  FString Error;
  EXPECT_EQ(FPCGGraphLoader::LoadGraphFromText("G", Many, Error), nullptr);
  EXPECT_EQ(Error, FString::Printf("Graph 'G': node 'A', pin 'Out': more than %d attributes", FPCGGraphLoader::MaxColumns));
}

// The counterpart of the refusals: values exactly at the edge must load unchanged. A double cannot
// hold 9223372036854775807 and rounds it to 2^63, so reading the number through a double would not
// give INT64_MAX. 4.0 is accepted for an integer because it is whole, unlike the 1.5 refused
// above.
TEST(PCGGraphLoaderTest, ExactIntegersAtTheEdgesOfTheirRangeLoad) {
  FString Error;
  UPCGGraph* Graph = FPCGGraphLoader::LoadGraphFromText(
      "G", R"({"Parameters":[{"Name":"Max","Type":"Integer64","Value":9223372036854775807},
                              {"Name":"Min","Type":"Integer32","Value":-2147483648},
                              {"Name":"Whole","Type":"Integer32","Value":4.0}],"Nodes":[]})",
      Error);
  ASSERT_NE(Graph, nullptr) << *Error;
  // A strong reference keeps the graph alive while its parameters are read.
  TStrongObjectPtr<UPCGGraph> Keep(Graph);
  EXPECT_EQ(std::get<int64>(Graph->FindParameter("Max")->Value), INT64_MAX);
  EXPECT_EQ(std::get<int32>(Graph->FindParameter("Min")->Value), INT32_MIN);
  EXPECT_EQ(std::get<int32>(Graph->FindParameter("Whole")->Value), 4);
}

// Gives the graph tests an executor of their own and keeps the loaded graph alive. A test calls
// Load first and then passes the graph to Run, which waits for the result, or schedules a request
// itself to watch single frames.
class PCGExecutorTest : public FEngineTestFixture {
 protected:
  UPCGGraph* Load(const char* Text) {
    FString Error;
    UPCGGraph* Graph = FPCGGraphLoader::LoadGraphFromText("G", Text, Error);
    // An ASSERT cannot be used in a function that returns a value, so a failed load is reported
    // here and the null graph still goes back to the test.
    EXPECT_TRUE(Graph) << *Error;
    // Holds one graph at a time: a second Load in the same test lets go of the first.
    Kept.Reset(Graph);
    return Graph;
  }
  FPCGGraphResult Run(UPCGGraph* Graph, std::optional<int32> ComponentSeed = std::nullopt) {
    FPCGGraphResult Result;
    FPCGGraphRequest Request;
    Request.Graph = Graph;
    Request.ComponentSeed = ComponentSeed;
    // The callback writes to a local variable, so the request has to complete before Run returns.
    // The blocking call below sees to that.
    Request.OnComplete = [&Result](const FPCGGraphResult& R) { Result = R; };
    EXPECT_TRUE(Executor.ExecuteBlocking(Executor.Schedule(std::move(Request))));
    return Result;
  }
  void TearDown() override {
    // Without this the graph would be held until the fixture is destroyed, which comes after the
    // base class has torn down its part.
    Kept.Reset();
    FEngineTestFixture::TearDown();
  }
  FPCGGraphExecutor Executor;
  TStrongObjectPtr<UPCGGraph> Kept;
};

// Slow needs three execute calls and Work only one, yet the outputs must come in the order of the
// document's edges, whichever node finishes first. Slow.Out also feeds two outputs, so its data
// has to arrive twice, with Work's between.
TEST_F(PCGExecutorTest, OutputsFollowTheGraphsOrderAndWorkersRunOffTheGameThread) {
  UPCGGraph* Graph = Load(R"({
    "Parameters": [{"Name": "S", "Type": "Float", "Value": 2.5}],
    "Nodes": [
      {"Id": "Slow", "Class": "TestPCGSlowSettings", "Seed": 5, "Settings": {"CallsNeeded": 3}, "Overrides": {"Scale": "S"}},
      {"Id": "Work", "Class": "TestPCGWorkerSettings", "Seed": 9, "Settings": {"Count": 3}}],
    "Edges": ["Slow.Out -> Output.First", "Work.Out -> Output.Second", "Slow.Out -> Output.Third"]})");
  // The counter is shared by the whole test program, so workers of earlier tests would otherwise
  // count here.
  GWorkerCallsOffGameThread = 0;
  const FPCGGraphResult Result = Run(Graph);
  // An ASSERT, because the lines below index three items and would read past the end of a shorter
  // array.
  ASSERT_EQ(Result.Output.TaggedData.size(), 3u);
  EXPECT_EQ(Result.Output.TaggedData[0].Pin, FName("First"));
  EXPECT_EQ(Result.Output.TaggedData[1].Pin, FName("Second"));
  EXPECT_EQ(Result.Output.TaggedData[2].Pin, FName("Third"));
  EXPECT_GT(GWorkerCallsOffGameThread.load(), 0);
  const auto* Row = Cast<UPCGParamData>(Result.Output.TaggedData[0].Data.Get());
  ASSERT_NE(Row, nullptr);
  // Scale is 1 by default and the document gives it no value under "Settings", so 2.5 can only
  // come from parameter S.
  EXPECT_EQ(std::get<float>(Row->Metadata->GetConstAttribute("Scale")->GetValueFromItemKey(0)), 2.5f)
      << "the parameter overrides the setting";
  EXPECT_EQ(std::get<int32>(Row->Metadata->GetConstAttribute("Seed")->GetValueFromItemKey(0)), 5)
      << "without a component the settings' seed alone";
  // Three points and not the default four show that the document's Count reached the element.
  EXPECT_EQ(Cast<UPCGPointData>(Result.Output.TaggedData[1].Data.Get())->Points.size(), 3u);
}

// The largest graph a document may hold, 4,096 nodes each fed by the sixteen before it (65,536
// edges), loads and runs every node in order: scheduling by ready counts, not by scans.
TEST_F(PCGExecutorTest, AGraphOfTheMostNodesAndEdgesRunsEveryNode) {
  FString Text = R"({"Nodes": [)";
  for (int32 Node = 0; Node < FPCGGraphLoader::MaxNodes; ++Node) {
    // Each node's seed is its own index, so the row that arrives at the output tells which node
    // made it.
    Text += FString::Printf(R"(%s{"Id": "N%d", "Class": "TestPCGSlowSettings", "Seed": %d})", Node ? "," : "", Node, Node);
  }
  Text += R"(], "Edges": [)";
  int32 Edges = 0;
  // Both loops stop at MaxEdges - 1, which leaves room for the edge to the output added after
  // them.
  for (int32 Node = 1; Node < FPCGGraphLoader::MaxNodes && Edges < FPCGGraphLoader::MaxEdges - 1; ++Node) {
    // The first nodes have fewer than sixteen nodes before them: node 3 starts at std::max(0,
    // -13), which is 0, and is fed by 0, 1 and 2.
    for (int32 From = std::max(0, Node - 16); From < Node && Edges < FPCGGraphLoader::MaxEdges - 1; ++From, ++Edges) {
      Text += FString::Printf(R"(%s"N%d.Out -> N%d.In")", Edges ? "," : "", From, Node);
    }
  }
  Text += FString::Printf(R"(, "N%d.Out -> Output.Last"]})", FPCGGraphLoader::MaxNodes - 1);
  UPCGGraph* Graph = Load(*Text);
  ASSERT_NE(Graph, nullptr);
  EXPECT_EQ(Num(Graph->GetExecutionOrder()), FPCGGraphLoader::MaxNodes);
  const FPCGGraphResult Result = Run(Graph);
  // The run's error is added to the message, since it can tell why the output is missing.
  ASSERT_EQ(Result.Output.TaggedData.size(), 1u) << *Result.Error;
  const auto* Row = Cast<UPCGParamData>(Result.Output.TaggedData[0].Data.Get());
  ASSERT_NE(Row, nullptr);
  // The seed equals the index of the last node, so this row comes from the end of the chain.
  EXPECT_EQ(std::get<int32>(Row->Metadata->GetConstAttribute("Seed")->GetValueFromItemKey(0)), FPCGGraphLoader::MaxNodes - 1);
}

// A small document can ask for exponential data: each filter fed twice by the one before
// doubles the records. The graph fails with one error once a node would take too many.
TEST_F(PCGExecutorTest, DataThatDoublesAtEveryNodeFailsTheGraphWithOneError) {
  FString Text = R"({"Nodes": [{"Id": "P", "Class": "Points", "Points": [{"Density": 1}]})";
  // The same edge is written twice on purpose: both copies count, so F0 takes P's single record
  // two times.
  FString EdgeText = R"("P.Out -> F0.In", "P.Out -> F0.In")";
  // Twenty filters go past the one expected to fail, so there are nodes behind it that must not
  // add errors of their own.
  for (int32 Node = 0; Node < 20; ++Node) {
    Text += FString::Printf(R"(, {"Id": "F%d", "Class": "PCGDensityFilterSettings"})", Node);
    if (Node > 0) EdgeText += FString::Printf(R"(, "F%d.Out -> F%d.In", "F%d.Out -> F%d.In")", Node - 1, Node, Node - 1, Node);
  }
  // The edges were gathered in a string of their own because the document lists them after all
  // nodes, while one loop builds both.
  Text += R"(], "Edges": [)" + EdgeText + R"(, "F19.Out -> Output.Out"]})";
  UPCGGraph* Graph = Load(*Text);
  ASSERT_NE(Graph, nullptr);
  const FPCGGraphResult Result = Run(Graph);
  EXPECT_TRUE(Result.bCancelled);
  EXPECT_TRUE(Result.Output.TaggedData.empty());
  // P gives 1 record, F0 takes 2, F1 takes 4, and filter n takes 2^(n + 1). F13 thus takes 16,384
  // and F14 would take 32,768. The name F14 in this text therefore holds only while the limit is
  // at least 16,384 and below 32,768; changing MaxRecordsPerNode beyond that means changing the
  // name.
  const FString Expected = FString::Printf(
      "Graph 'G': node 'F14' would take more than %d data records; the generation stops", FPCGGraphExecutor::MaxRecordsPerNode);
  EXPECT_EQ(Result.Error, Expected);
  // Logged once for the whole graph, not once for each node that can no longer run.
  EXPECT_EQ(Log.Count(Expected), 1);
}

// The document gives the node no seed, so the component's seed is the only thing that differs
// between the runs.
TEST_F(PCGExecutorTest, ANewComponentSeedChangesEveryContextSeededDraw) {
  UPCGGraph* Graph = Load(R"({"Nodes": [{"Id": "Work", "Class": "TestPCGWorkerSettings", "Settings": {"Count": 8}}],
                              "Edges": ["Work.Out -> Output.Points"]})");
  // Runs the graph once and copies the draws out, so that runs can be compared after their results
  // are gone.
  auto Seeds = [&](std::optional<int32> ComponentSeed) {
    TArray<int32> Out;
    const FPCGGraphResult Result = Run(Graph, ComponentSeed);
    for (const FPCGPoint& Point : Cast<UPCGPointData>(Result.Output.TaggedData[0].Data.Get())->Points) Out.push_back(Point.Seed);
    return Out;
  };
  const TArray<int32> A = Seeds(1);
  EXPECT_EQ(A, Seeds(1)) << "the same seeds give the same output";
  const TArray<int32> B = Seeds(2);
  // Compares draw by draw, as two arrays would count as different with a single changed element.
  // The draws depend only on the seeds, so the outcome does not vary between test runs.
  for (size_t Index = 0; Index < A.size(); ++Index) EXPECT_NE(A[Index], B[Index]);
}

TEST_F(PCGExecutorTest, NotDoneElementsAreCalledAgainNextFrameWithinTheFrameBudget) {
  UPCGGraph* Graph = Load(R"({"Nodes": [
      {"Id": "A", "Class": "TestPCGSlowSettings", "Settings": {"CallsNeeded": 3}},
      {"Id": "B", "Class": "TestPCGSlowSettings", "Settings": {"CallsNeeded": 1}}],
    "Edges": ["A.Out -> Output.A", "B.Out -> Output.B"]})");
  double Now = 0.0;
  // Against a budget of 5 ms, the first reading after a call is already past the limit, so one
  // game-thread call is all that fits in a frame. The made-up clock keeps this independent of the
  // machine's speed.
  Executor.SetClock([&Now] { return Now += 0.010; });  // every reading 10 ms later
  IConsoleVariable* FrameTime = IConsoleManager::Get().FindConsoleVariable("pcg.FrameTime");
  // The console variable is shared by the whole program and outlives this test, so its value is
  // kept and put back below.
  const float Saved = FrameTime->GetFloat();
  FrameTime->Set("5");
  bool bDone = false;
  FPCGGraphRequest Request;
  Request.Graph = Graph;
  Request.OnComplete = [&bDone](const FPCGGraphResult&) { bDone = true; };
  Executor.Schedule(std::move(Request));
  int32 Frames = 0;
  // The cap of 20 frames turns a graph that never completes into a failed check instead of an
  // endless loop.
  while (!bDone && Frames < 20) {
    Executor.Execute();
    EXPECT_LE(Executor.GetLastFrameGameThreadCalls(), 1) << "the budget is used up after one call";
    ++Frames;
  }
  // The checks above are EXPECT ones, which do not leave the test, so the old budget is restored
  // even when one of them fails.
  FrameTime->Set(FString::Printf("%g", Saved));
  EXPECT_TRUE(bDone);
  // Two phase steps (prepare, execute) for B, three execute calls plus a prepare for A.
  EXPECT_GE(Frames, 6);
}

}  // namespace

namespace {

// Takes one component through a full generation, a request that changes nothing, a forced one that
// is cancelled, and a cleanup. The work runs on the executor of the world's subsystem, not on the
// fixture's own.
TEST_F(PCGExecutorTest, AComponentGeneratesThroughItsWorldsSubsystemAndCleansUp) {
  UPCGGraph* Graph = Load(R"({"Nodes": [{"Id": "Work", "Class": "TestPCGWorkerSettings", "Settings": {"Count": 2}}],
                              "Edges": ["Work.Out -> Output.Points"]})");
  auto* Volume = World->SpawnActor<APCGVolume>();
  UPCGComponent* Component = Volume->GetPCGComponent();
  Component->SetGraph(Graph);
  // Separate counters for the three events, so that a cancelled run cannot pass for a generated
  // one.
  int32 Started = 0, Generated = 0, Cancelled = 0;
  Component->OnPCGGraphStartGeneratingExternal.AddLambda([&](UPCGComponent*) { ++Started; });
  Component->OnPCGGraphGeneratedExternal.AddLambda([&](UPCGComponent*) { ++Generated; });
  Component->OnPCGGraphCancelledExternal.AddLambda([&](UPCGComponent*) { ++Cancelled; });
  Component->GenerateLocal(false);
  // Must hold as soon as the call returns, before a frame has run.
  EXPECT_TRUE(Component->IsGenerating());
  TickFrames(1);  // the world's subsystem runs a frame of the executor
  // The rest waits on the worker: run the same executor until the task is done.
  FPCGGraphExecutor& WorldExecutor = UPCGSubsystem::GetInstance(World)->GetExecutor();
  EXPECT_TRUE(WorldExecutor.ExecuteBlocking(Component->GetGenerationTaskId()));
  EXPECT_TRUE(Component->bGenerated);
  EXPECT_EQ(Started, 1);
  EXPECT_EQ(Generated, 1);
  ASSERT_EQ(Component->GetGeneratedGraphOutput().TaggedData.size(), 1u);
  Component->GenerateLocal(false);
  EXPECT_FALSE(Component->IsGenerating()) << "generated already, not forced";
  Component->GenerateLocal(true);
  // Read while the forced generation is under way, because the wait after the cancel needs the id
  // of that task.
  const FPCGTaskId Cancelled0 = Component->GetGenerationTaskId();
  Component->CancelGeneration();
  // Waiting for a cancelled task must succeed too: it ends as cancelled and does not stay open.
  EXPECT_TRUE(WorldExecutor.ExecuteBlocking(Cancelled0));
  EXPECT_EQ(Cancelled, 1);
  // Cleaning up has to clear both the generated flag and the stored output, so the component looks
  // as it did before its first generation.
  Component->Cleanup(true);
  EXPECT_FALSE(Component->bGenerated);
  EXPECT_TRUE(Component->GetGeneratedGraphOutput().TaggedData.empty());
}

}  // namespace

namespace {

// The four points name Pine, no mesh, Birch and Pine. That must give two groups in the order the
// meshes first appear, Pine with 2 instances and Birch with 1, while the point with the empty path
// is left out.
TEST_F(PCGExecutorTest, TheMeshSpawnerGathersInstancesPerMeshAttribute) {
  UPCGGraph* Graph = Load(R"({"Nodes": [{"Id": "Spawn", "Class": "PCGStaticMeshSpawnerSettings"}],
                              "Edges": ["Input.In -> Spawn.In", "Spawn.Out -> Output.Points"]})");
  auto* Points = NewObject<UPCGPointData>();
  FPCGMetadataAttribute* Mesh = Points->Metadata->CreateAttribute<FSoftObjectPath>("Mesh", FSoftObjectPath(), false, true);
  const char* Meshes[] = {"/Game/M/SM_Pine.SM_Pine", "", "/Game/M/SM_Birch.SM_Birch", "/Game/M/SM_Pine.SM_Pine"};
  for (const char* Path : Meshes) {
    FPCGPoint& Point = Points->Points.emplace_back();
    // Each point needs an entry of its own, because the mesh is stored by entry key and the point
    // is tied to it only through MetadataEntry.
    Point.MetadataEntry = Points->Metadata->AddEntry();
    Mesh->SetValue<FSoftObjectPath>(Point.MetadataEntry, FSoftObjectPath(Path));
  }
  auto* Volume = World->SpawnActor<APCGVolume>();
  FPCGGraphRequest Request;
  Request.Graph = Graph;
  // The spawner's instances are expected as managed resources of this component, where the checks
  // below look for them.
  Request.SourceComponent = Volume->GetPCGComponent();
  // The pin name is the one in the edge "Input.In -> Spawn.In", which takes the points to the
  // spawner.
  Request.Input.TaggedData.push_back({Points, {}, "In"});
  EXPECT_TRUE(Executor.ExecuteBlocking(Executor.Schedule(std::move(Request))));
  TArray<std::pair<FString, size_t>> Found;
  Volume->GetPCGComponent()->ForEachManagedResource([&](UPCGManagedResource* Resource) {
    const auto* ISM = Cast<UPCGManagedISMComponent>(Resource);
    Found.emplace_back(ISM->Mesh.ToString(), ISM->Instances.size());
  });
  EXPECT_EQ(Found, (TArray<std::pair<FString, size_t>>{{"/Game/M/SM_Pine.SM_Pine", 2u}, {"/Game/M/SM_Birch.SM_Birch", 1u}}));
  // Cleaning up must remove the managed resources as well, so none may be counted afterwards.
  Volume->GetPCGComponent()->Cleanup(true);
  EXPECT_EQ(Volume->GetPCGComponent()->GetNumManagedResources(), 0);
}

}  // namespace

namespace {
TEST(KestruneLandscapeCacheTest, CopiesAreDeepAndACopyIntoItselfKeepsItsValues) {
  FKestruneLandscapeCache Record;
  Record.Values = {1, 2, 65535};
  // Assigning through a reference is still a self-assignment, but compilers that warn about Record
  // = Record do not see it.
  FKestruneLandscapeCache& Alias = Record;
  Record = Alias;
  // An assignment that emptied the destination before reading the source would leave no values
  // here.
  EXPECT_EQ(Record.Values, (TArray<uint16>{1, 2, 65535}));
  FKestruneLandscapeCache Copy(Record);
  // If the two records shared their storage, this write would make Record read 9 as well.
  Copy.Values[0] = 9;
  EXPECT_EQ(Record.Values[0], 1) << "the array is copied, not shared";
  Copy = FKestruneLandscapeCache();
  EXPECT_TRUE(Copy.Values.empty()) << "an empty source empties the destination";
  EXPECT_EQ(Copy.Component.Get(), nullptr);
}
}  // namespace
