/*
 * Supplies scripted tasks and the fixture for the behaviour-tree tests. A test stores callbacks in
 * the Scripts map under a label and builds a declaration with the same label; at run time
 * UBtTestTask finds its entry through that label and logs to Calls, which Joined turns into one
 * string. Both containers and the guard switch are shared by the whole process, so SetUp resets
 * them to keep one test from affecting the next.
 */
#include "BtTestTypes.h"

#include "Object/Reflection.h"
#include "World/World.h"

bool UBtTestGuard::bOpen = true;

namespace BtTest {
TMap<FName, FBtTestScript>& Scripts() {
  static TMap<FName, FBtTestScript> Map;
  return Map;
}
TArray<FString>& Calls() {
  static TArray<FString> Entries;
  return Entries;
}
UBtNodeDefinition* Task(const char* Label) { return UBtNodeDefinition::MakeNode(UBtTestTask::StaticClass(), FName(Label)); }
UBtNodeDefinition* Succeed(const char* Label) {
  // Only Enter is replaced; other callbacks already set under this label stay in force.
  Scripts()[FName(Label)].Enter = [](UBtTestTask&) { return EBtResult::Success; };
  return Task(Label);
}
UBtNodeDefinition* Fail(const char* Label) {
  Scripts()[FName(Label)].Enter = [](UBtTestTask&) { return EBtResult::Failure; };
  return Task(Label);
}
UBtNodeDefinition* Collection(EBtNodeKind Kind, const char* Label, std::initializer_list<UBtNodeDefinition*> Children) {
  UBtNodeDefinition* Node = UBtNodeDefinition::MakeCollection(Kind, FName(Label));
  for (UBtNodeDefinition* Child : Children) Node->AddChild(Child);
  return Node;
}
UBtDefinition* Compile(UBtNodeDefinition* Root) {
  UBtDefinition* Definition = NewObject<UBtDefinition>();
  // EXPECT_TRUE does not stop the test, so the definition is returned even when compiling failed.
  EXPECT_TRUE(Definition->Compile(Root)) << Definition->GetLastError();
  return Definition;
}
FString Joined() {
  FString Out;
  // The first entry gets no separator: "Enter:A" and "Tick:A" give "Enter:A Tick:A".
  for (const FString& Entry : Calls()) Out += (Out.empty() ? "" : " ") + Entry;
  return Out;
}
}  // namespace BtTest

FString UBtTestTask::LabelText() const {
  UBtNodeDefinition* Declaration = GetDeclaration();
  return Declaration ? Declaration->GetLabel().ToString() : FString("?");
}

const FBtTestScript* UBtTestTask::Script() const {
  UBtNodeDefinition* Declaration = GetDeclaration();
  if (!Declaration) return nullptr;
  // Unlike operator[], find adds no empty entry for a label without a script.
  auto It = BtTest::Scripts().find(Declaration->GetLabel());
  return It == BtTest::Scripts().end() ? nullptr : &It->second;
}

// CanEnter and CanContinue leave no log entry, unlike the other hooks. An unset std::function
// tests false and would throw if called, hence the check; without a callback the answer is true.
bool UBtTestTask::CanEnter() {
  const FBtTestScript* S = Script();
  return S && S->CanEnter ? S->CanEnter(*this) : true;
}
bool UBtTestTask::CanContinue() {
  const FBtTestScript* S = Script();
  return S && S->CanContinue ? S->CanContinue(*this) : true;
}
EBtResult UBtTestTask::Enter() {
  BtTest::Calls().push_back("Enter:" + LabelText());
  // Ticks restarts with each activation while Exits keeps growing. The token is saved before the
  // callback runs, so the callback can already read it.
  Ticks = 0;
  SavedToken = GetActivationToken();
  const FBtTestScript* S = Script();
  return S && S->Enter ? S->Enter(*this) : EBtResult::Running;
}
EBtResult UBtTestTask::Tick(double DeltaTime) {
  // Counted before the callback, which therefore sees Ticks == 1 on the first tick.
  ++Ticks;
  LastDelta = DeltaTime;
  BtTest::Calls().push_back("Tick:" + LabelText());
  const FBtTestScript* S = Script();
  return S && S->Tick ? S->Tick(*this, DeltaTime) : EBtResult::Running;
}
bool UBtTestTask::Cancel(EBtExitReason Reason) {
  BtTest::Calls().push_back("Cancel:" + LabelText());
  const FBtTestScript* S = Script();
  return S && S->Cancel ? S->Cancel(*this, Reason) : true;
}
void UBtTestTask::Exit(EBtExitReason Reason) {
  BtTest::Calls().push_back("Exit:" + LabelText());
  Exits.push_back(Reason);
}
void UBtTestTask::OnEvent(const FBtEvent& Event) {
  BtTest::Calls().push_back("Event:" + LabelText());
  const FBtTestScript* S = Script();
  if (S && S->OnEvent) S->OnEvent(*this, Event);
}

ABtTestActor::ABtTestActor() {
  bReplicates = true;
  bAlwaysRelevant = true;
  Brain = CreateDefaultSubobject<UQD_BtComponent>("Brain");
}

void FBtTest::SetUp() {
  FEngineTestFixture::SetUp();
  BtTest::Scripts().clear();
  BtTest::Calls().clear();
  UBtTestGuard::bOpen = true;
}

// Drops the callbacks before the base fixture shuts down, so their captures do not outlive the
// test.
void FBtTest::TearDown() {
  BtTest::Scripts().clear();
  BtTest::Calls().clear();
  FEngineTestFixture::TearDown();
}

UBtInstance* FBtTest::Run(UBtDefinition* Definition) {
  UBtContext* Context = NewObject<UBtContext>();
  UBtInstance* Instance = NewObject<UBtInstance>();
  EXPECT_TRUE(Instance->Initialize(Definition, Context)) << Instance->GetLastError();
  EXPECT_TRUE(Instance->Start());
  return Instance;
}

TArray<FBtTraceEvent> FBtTest::TracesOf(UBtInstance* Instance, EBtTraceKind Kind) const {
  TArray<FBtTraceEvent> Out;
  for (const FBtTraceEvent& Event : Instance->GetTraceEvents()) {
    if (Event.Kind == Kind) Out.push_back(Event);
  }
  return Out;
}

// Detail must equal the event's text in full; a partial match does not count.
bool FBtTest::HasTrace(UBtInstance* Instance, EBtTraceKind Kind, const FString& Detail) const {
  for (const FBtTraceEvent& Event : Instance->GetTraceEvents()) {
    if (Event.Kind == Kind && Event.Detail == Detail) return true;
  }
  return false;
}

QD_IMPLEMENT_CLASS(UBtTestTask, QDBehaviorTreeTests) {}
QD_IMPLEMENT_CLASS(UBtTestGuard, QDBehaviorTreeTests) {}
QD_IMPLEMENT_CLASS(UBtTestFloatSlot, QDBehaviorTreeTests) {}
QD_IMPLEMENT_CLASS(ABtTestActor, QDBehaviorTreeTests) { QD_PROPERTY(R, Brain); }
