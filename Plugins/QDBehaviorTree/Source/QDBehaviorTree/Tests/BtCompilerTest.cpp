/*
 * Checks which declaration trees compile, how their occurrences are numbered and named, and what
 * each refusal says. Most tests build a small tree, compile it into a fresh definition and compare
 * either the occurrences or the whole error text, so a change to a message or to the path format
 * shows up here. Declarations are built by methods that return changed copies, and mistakes made
 * while building are kept on the declaration or schema until it is compiled. A successful compile
 * seals what it used, which is why the order of building and compiling matters within a test.
 */
#include <gtest/gtest.h>

#include <cctype>

#include "BtParameters.h"
#include "BtSubtreeDefinition.h"
#include "BtTestTypes.h"
#include "Object/Reflection.h"

using namespace BtTest;

namespace {
// A subtree class whose body is one task; counts its builds.
class UBtTestSubtree : public UBtSubtree {
  QD_CLASS(UBtTestSubtree, UBtSubtree)
  UBtNodeDefinition* Build() override {
    // Counting inside Build shows whether the compiler called it again or reused an earlier body.
    ++Builds;
    return BtTest::Task("Inner");
  }
  static int32 Builds;
};
// Lives as long as the process, so a test sets it to zero before it counts.
int32 UBtTestSubtree::Builds = 0;

// A subtree class whose body uses the same class again.
class UBtRecursiveSubtree : public UBtSubtree {
  // Each build returns a new declaration, so no declaration ever repeats on the way down; the
  // recursion can be recognised by the class alone.
  QD_CLASS(UBtRecursiveSubtree, UBtSubtree)
  UBtNodeDefinition* Build() override { return UBtNodeDefinition::MakeNode(UBtRecursiveSubtree::StaticClass()); }
};

// Compiles into a new definition on each call, because a compiled one is sealed. The expectation
// does not abort, so the caller's text comparison still runs if the compile unexpectedly succeeds.
FString CompileError(UBtNodeDefinition* Root, const TArray<UBtNodeDefinition*>& Globals = {}) {
  UBtDefinition* Definition = NewObject<UBtDefinition>();
  EXPECT_FALSE(Definition->CompileWithGlobals(Root, Globals));
  return Definition->GetLastError();
}
}  // namespace

QD_IMPLEMENT_CLASS(UBtTestSubtree, QDBehaviorTreeTests) {}
QD_IMPLEMENT_CLASS(UBtRecursiveSubtree, QDBehaviorTreeTests) {}

using FBtCompilerTest = FBtTest;

// MakeNode takes the kind from the class and, without a label, uses the class name. A null class
// still gives a node, of kind Task and with no label.
TEST_F(FBtCompilerTest, MakeNodeChoosesKindAndLabel) {
  EXPECT_EQ(UBtNodeDefinition::MakeNode(UBtTestSubtree::StaticClass())->GetKind(), EBtNodeKind::Subtree);
  UBtNodeDefinition* Control = UBtNodeDefinition::MakeNode(UBtControl_Sequence::StaticClass());
  EXPECT_EQ(Control->GetKind(), EBtNodeKind::Control);
  EXPECT_EQ(Control->GetLabel(), UBtControl_Sequence::StaticClass()->GetFName());
  UBtNodeDefinition* Null = UBtNodeDefinition::MakeNode(nullptr);
  EXPECT_EQ(Null->GetKind(), EBtNodeKind::Task);
  EXPECT_TRUE(Null->GetLabel().IsNone());
  // MakeCollection accepts any kind, even one that needs a class or is invalid; the refusal comes
  // when the node is compiled.
  EXPECT_EQ(CompileError(UBtNodeDefinition::MakeCollection(EBtNodeKind::Task, "T")),
            "T: Node requires a concrete task, subtree or control class.");
  EXPECT_EQ(CompileError(UBtNodeDefinition::MakeCollection(EBtNodeKind::Invalid, "I")), "I: Invalid node kind.");
}

TEST_F(FBtCompilerTest, BuilderCopiesAndSealing) {
  UBtNodeDefinition* Leaf = Task("A");
  // A task is a leaf, so AddChild returns null and leaves the child count at 0.
  EXPECT_EQ(Leaf->AddChild(Task("B")), nullptr);
  EXPECT_EQ(Leaf->GetChildCount(), 0);

  UBtFloatProvider* P = UBtFloatProvider::Constant(1.0);
  UBtFloatProvider* Q = UBtFloatProvider::Constant(2.0);
  // With returns a copy and leaves its source alone. Using the name "n" twice puts Q in the second
  // copy and records an error there, while First keeps P without an error and Leaf has no "n" at
  // all.
  UBtNodeDefinition* First = Leaf->With("n", P);
  UBtNodeDefinition* Second = First->With("n", Q);
  EXPECT_EQ(Second->GetProvider("n"), Q);
  EXPECT_EQ(Second->ConfigurationError, "Node input names must be nonempty and unique.");
  EXPECT_TRUE(First->ConfigurationError.IsEmpty());
  EXPECT_EQ(First->GetProvider("n"), P);
  EXPECT_EQ(Leaf->GetProvider("n"), nullptr);
  // A null optional input is not an error: the result is still a new copy, just without a provider
  // for "m".
  UBtNodeDefinition* Optional = Leaf->WithOptional("m", nullptr);
  EXPECT_NE(Optional, Leaf);
  EXPECT_EQ(Optional->GetProvider("m"), nullptr);
  EXPECT_TRUE(Optional->ConfigurationError.IsEmpty());
  EXPECT_TRUE(Leaf->Uninterruptible()->IsUninterruptible());

  UBtNodeDefinition* Root = Collection(EBtNodeKind::Sequence, "S", {First});
  Compile(Root);
  EXPECT_TRUE(Root->IsSealed());
  EXPECT_EQ(Root->AddChild(Task("C")), nullptr);
  // A modifier used on a sealed declaration gives an unsealed copy that keeps the child, so a
  // compiled tree can serve as the start of a variant.
  UBtNodeDefinition* Variant = Root->Guard(UBtTestGuard::StaticClass());
  EXPECT_FALSE(Variant->IsSealed());
  EXPECT_EQ(Variant->GetChildCount(), 1);
  EXPECT_NE(Variant->AddChild(Task("C")), nullptr);
  // A missing subtree gives a node carrying the error, not null, so a chain of builder calls can
  // go on.
  EXPECT_EQ(UBtNodeDefinition::MakeCall(nullptr)->ConfigurationError, "Missing shared subtree definition.");
}

TEST_F(FBtCompilerTest, PathsParentsAndErrors) {
  EXPECT_EQ(CompileError(nullptr), "Root: Missing node declaration.");
  // Numbering is parent first, then children in order: the root is 0, A is 1 and B is 2. A path
  // adds "/index:label" for each child, and an absent label is written "None".
  UBtDefinition* Definition = Compile(Collection(EBtNodeKind::Sequence, nullptr, {Task("A"), Task("B")}));
  ASSERT_EQ(Definition->GetOccurrenceCount(), 3);
  EXPECT_EQ(Definition->GetOccurrencePath(0), "None");
  EXPECT_EQ(Definition->GetOccurrencePath(1), "None/0:A");
  EXPECT_EQ(Definition->GetOccurrencePath(2), "None/1:B");
  EXPECT_EQ(Definition->Occurrences[0].Parent, -1);
  EXPECT_EQ(Definition->Occurrences[1].Parent, 0);
  EXPECT_EQ(Definition->Occurrences[2].Parent, 0);
  EXPECT_EQ(Definition->Occurrences[0].Children, (TArray<int32>{1, 2}));
  // 3 is one past the last occurrence and gives an empty path.
  EXPECT_EQ(Definition->GetOccurrencePath(3), "");
  // A compiled definition cannot be compiled again, and the refused attempt leaves its three
  // occurrences as they were.
  EXPECT_FALSE(Definition->Compile(Task("X")));
  EXPECT_EQ(Definition->GetLastError(), "Cannot compile a sealed definition or reenter compilation.");
  EXPECT_EQ(Definition->GetOccurrenceCount(), 3);

  // A null child, an abstract guard, a binding on a task, and a class check.
  UBtNodeDefinition* WithNull = UBtNodeDefinition::MakeCollection(EBtNodeKind::Sequence, "S");
  // AddChild takes the null, which keeps its position, so the error can name it as child 0.
  WithNull->AddChild(nullptr);
  EXPECT_EQ(CompileError(WithNull), "S/0:<null>: Missing node declaration.");
  EXPECT_EQ(CompileError(Task("G")->Guard(UBtGuard::StaticClass())), "G: Guard requires a concrete guard class.");
  EXPECT_EQ(CompileError(Task("B")->Bind(UBtFloatProvider::Constant(1), UBtFloatProvider::Constant(1))),
            "B: Only a shared subtree call accepts parameter bindings.");
  EXPECT_EQ(CompileError(Collection(EBtNodeKind::Wait, "W", {Task("A")})), "W: Control requires 0..0 children.");
}

TEST_F(FBtCompilerTest, LevelAndOccurrenceLimits) {
  auto Chain = [](int32 Decorators) {
    UBtNodeDefinition* Node = Task("Leaf");
    for (int32 I = 0; I < Decorators; ++I) Node = Collection(EBtNodeKind::ForceSuccess, "D", {Node});
    return Node;
  };
  // The leaf counts as a level: 127 decorators and a leaf make exactly 128, and one more decorator
  // puts the leaf on level 129.
  Compile(Chain(127));
  // Only the end is compared, since the path before it repeats the decorator's segment for every
  // level.
  const FString Error = CompileError(Chain(128));
  EXPECT_TRUE(Error.ends_with("/0:Leaf: Definition exceeds 128 levels or 4096 occurrences.")) << Error;

  auto Wide = [](int32 Children) {
    UBtNodeDefinition* Root = UBtNodeDefinition::MakeCollection(EBtNodeKind::Sequence, "R");
    UBtNodeDefinition* Leaf = BtTest::Task("T");
    // The same leaf is added each time, yet each use counts as an occurrence of its own.
    for (int32 I = 0; I < Children; ++I) Root->AddChild(Leaf);
    return Root;
  };
  // The three sizes separate two limits. 4097 children break the child range of the root itself;
  // 4096 pass it but make 4097 occurrences with the root, so the last child, index 4095, fails;
  // 4095 and the root fill the 4096 exactly.
  EXPECT_EQ(CompileError(Wide(4097)), "R: Control requires 0..4096 children.");
  EXPECT_EQ(CompileError(Wide(4096)), "R/4095:T: Definition exceeds 128 levels or 4096 occurrences.");
  EXPECT_EQ(Compile(Wide(4095))->GetOccurrenceCount(), 4096);
}

TEST_F(FBtCompilerTest, CyclesAndSharedDeclarations) {
  // Using one declaration twice side by side is allowed and gives two occurrences. It is a cycle
  // when a declaration turns up again beneath itself.
  UBtNodeDefinition* Shared = Task("T");
  EXPECT_EQ(Compile(Collection(EBtNodeKind::Sequence, "S", {Shared, Shared}))->GetOccurrenceCount(), 3);
  UBtNodeDefinition* Loop = UBtNodeDefinition::MakeCollection(EBtNodeKind::Sequence, "L");
  Loop->AddChild(Loop);
  EXPECT_EQ(CompileError(Loop), "L/0:L: Cycle in shared node declarations.");

  UBtSubtreeDefinition* Subtree = UBtSubtreeDefinition::Create("Sub");
  // The inner call is a different declaration from the outer one, so the cycle is found one step
  // later, when Body is reached for the second time. Hence the path ends in "/0:Sub/Body".
  Subtree->SetRoot(Collection(EBtNodeKind::Sequence, "Body", {UBtNodeDefinition::MakeCall(Subtree)}));
  EXPECT_EQ(CompileError(UBtNodeDefinition::MakeCall(Subtree)), "Sub/Body/0:Sub/Body: Cycle in shared node declarations.");

  EXPECT_EQ(CompileError(UBtNodeDefinition::MakeNode(UBtRecursiveSubtree::StaticClass(), "R")),
            "R/Body: Recursive subtree class invocation.");
}

TEST_F(FBtCompilerTest, SubtreeClassBuildsOnceAndIsReused) {
  UBtTestSubtree::Builds = 0;
  UBtNodeDefinition* Call = UBtNodeDefinition::MakeNode(UBtTestSubtree::StaticClass(), "Sub");
  // Both uses of Call share one built body. Occurrence 2 is the body under the first use, and its
  // path has "/Body" without an index.
  UBtDefinition* Definition = Compile(Collection(EBtNodeKind::Sequence, "S", {Call, Call}));
  EXPECT_EQ(UBtTestSubtree::Builds, 1);
  EXPECT_EQ(Definition->GetOccurrencePath(2), "S/0:Sub/Body");
  // The built body stays on the declaration, which lets the second definition below use it without
  // another build.
  ASSERT_NE(Call->SubtreeRoot, nullptr);
  Compile(Collection(EBtNodeKind::Sequence, "S2", {Call}));
  EXPECT_EQ(UBtTestSubtree::Builds, 1);
}

TEST_F(FBtCompilerTest, ParameterBindingAndResolution) {
  // Parameter names that no key or other name in the process spells differently (names keep
  // their first spelling).
  UBtSubtreeDefinition* Subtree = UBtSubtreeDefinition::Create("Sub");
  UBtParameters* Schema = Subtree->GetParameters();
  // The first parameter has a default and may be left unbound; the second has none and must also
  // be writable, so every valid call has to bind it.
  UBtFloatProvider* P = Schema->FloatInput("pin", UBtFloatProvider::Constant(1.0));
  UBtFloatSlot* Q = Schema->FloatInOut("qout", nullptr);
  ASSERT_TRUE(P && Q);
  Subtree->SetRoot(Task("Body")->With("In", P));

  EXPECT_EQ(CompileError(UBtNodeDefinition::MakeCall(Subtree)), "Sub: qout: missing or wrong-type binding/default.");
  // The type is right here, but a constant cannot be written to, so the message differs from that
  // of the Int slot below.
  EXPECT_EQ(CompileError(UBtNodeDefinition::MakeCall(Subtree)->Bind(Q, UBtFloatProvider::Constant(2.0))),
            "Sub: qout: Missing provider or required writable capability.");
  EXPECT_EQ(CompileError(UBtNodeDefinition::MakeCall(Subtree)->Bind(Q, NewObject<UBtIntSlot>())),
            "Sub: qout: missing or wrong-type binding/default.");
  EXPECT_EQ(CompileError(UBtNodeDefinition::MakeCall(Subtree)->Bind(Q, NewObject<UBtFloatSlot>())->Bind(Q, NewObject<UBtFloatSlot>())),
            "Sub: Duplicate or foreign-schema parameter binding.");
  // The parameter belongs to the schema of Sub, so a task outside any call of Sub has nothing to
  // resolve it with.
  EXPECT_EQ(CompileError(Task("Out")->With("In", P)), "Out: In: Parameter is outside its caller scope: pin");

  // Only "qout" is bound by the call, yet two bindings are recorded: the default of "pin" gets one
  // as well.
  UBtDefinition* Definition = Compile(UBtNodeDefinition::MakeCall(Subtree)->Bind(Q, NewObject<UBtFloatSlot>()));
  ASSERT_EQ(Definition->GetOccurrenceCount(), 2);
  EXPECT_EQ(Definition->Occurrences[1].Scope, 0);
  EXPECT_EQ(Definition->Occurrences[0].Bindings.size(), 2u);
  EXPECT_TRUE(Subtree->IsSealed());
  EXPECT_TRUE(Schema->IsSealed());
  // Compiling the call also sealed the subtree and its schema, so neither a new root nor a new
  // parameter is accepted.
  EXPECT_FALSE(Subtree->TrySetRoot(nullptr));
  EXPECT_EQ(Schema->FloatInput("r", nullptr), nullptr);

  // A forwarding outer subtree: its body calls the inner subtree with its own parameter.
  UBtSubtreeDefinition* Inner = UBtSubtreeDefinition::Create("Inner");
  UBtFloatProvider* X = Inner->GetParameters()->FloatInput("x", nullptr);
  Inner->SetRoot(Task("Leaf")->With("In", X));
  UBtSubtreeDefinition* Outer = UBtSubtreeDefinition::Create("Outer");
  UBtFloatProvider* Y = Outer->GetParameters()->FloatInput("y", UBtFloatProvider::Constant(3.0));
  // Y is a parameter of Outer, so it has to be resolved in the scope of the outer call. The
  // occurrences are the outer call 0, the inner call 1 and the leaf 2, and the binding on 1 points
  // back to scope 0.
  Outer->SetRoot(UBtNodeDefinition::MakeCall(Inner)->Bind(X, Y));
  UBtDefinition* Nested = Compile(UBtNodeDefinition::MakeCall(Outer));
  ASSERT_EQ(Nested->GetOccurrenceCount(), 3);
  EXPECT_EQ(Nested->Occurrences[1].Bindings[0].CallerScope, 0);
}

TEST_F(FBtCompilerTest, SchemaRegistrationRules) {
  UBtSubtreeDefinition* Subtree = UBtSubtreeDefinition::Create("Sub");
  UBtParameters* Schema = Subtree->GetParameters();
  // A refused registration returns null and leaves its error on the schema, where it later makes
  // the compile of a call fail, although the root itself is valid.
  EXPECT_EQ(Schema->IntInput(NAME_None, nullptr), nullptr);
  const FString Message = "Parameter names must be nonempty and unique; maximum 64 parameters per schema.";
  EXPECT_EQ(Schema->GetLastError(), Message);
  UBtParameters* Full = UBtSubtreeDefinition::Create("Full")->GetParameters();
  // Exactly 64 parameters fit, p0 to p63; the next one is refused and the count stays at 64.
  for (int32 I = 0; I < 64; ++I) ASSERT_NE(Full->IntInput(FName(FString::Printf("p%d", I)), nullptr), nullptr);
  EXPECT_EQ(Full->IntInput("extra", nullptr), nullptr);
  EXPECT_EQ(Full->IntInput("p3", nullptr), nullptr);
  EXPECT_EQ(Full->GetCount(), 64);
  Subtree->SetRoot(Task("Body"));
  EXPECT_EQ(CompileError(UBtNodeDefinition::MakeCall(Subtree)), "Sub: " + Message);
  // The failed compile did not seal the schema, so a valid name can still be registered.
  EXPECT_NE(Schema->IntInOut("n", nullptr), nullptr);
}

TEST_F(FBtCompilerTest, DeclarationChecksOfControls) {
  struct FCase {
    UBtNodeDefinition* Root;
    const char* Error;  // none: compiles
  };
  UBtNodeDefinition* Weighted = UBtNodeDefinition::MakeCollection(EBtNodeKind::WeightedRandom, "W");
  Weighted->AddChild(Task("A")->With("Weight", UBtFloatProvider::Constant(1)));
  // One choice without a weight is enough for a refusal, and the error names the parent W, not the
  // child.
  Weighted->AddChild(Task("B"));
  UBtNodeDefinition* WeightedSlot = UBtNodeDefinition::MakeCollection(EBtNodeKind::WeightedRandom, "WS");
  // A weight need not be a constant: a writable Float slot compiles too.
  WeightedSlot->AddChild(Task("A")->With("Weight", NewObject<UBtFloatSlot>()));
  // Shared by three cases below, which works because With returns copies and SetTo itself stays
  // without inputs.
  UBtNodeDefinition* SetTo = UBtNodeDefinition::MakeNode(UBtSetTo::StaticClass(), "Set");
  const FCase Cases[] = {
      {Collection(EBtNodeKind::Recover, "R", {Task("A")}), "R: Control requires 2..2 children."},
      {Collection(EBtNodeKind::Random, "X", {}), "X: Control requires 1..64 children."},
      {Collection(EBtNodeKind::Timeout, "T", {Task("A")}), "T: Missing or wrong-type Duration input."},
      {Collection(EBtNodeKind::Repeat, "Rep", {Task("A")})->With("Count", UBtFloatProvider::Constant(1)),
       "Rep: Missing or wrong-type Count input."},
      {Collection(EBtNodeKind::Resource, "Z", {Task("A")}), "Z: Missing or wrong-type Resource input."},
      {Weighted, "W: Each weighted choice requires a Float Weight input."},
      {WeightedSlot, nullptr},
      {SetTo->With("Source", UBtFloatProvider::Constant(1))->With("Destination", NewObject<UBtFloatSlot>()), nullptr},
      {SetTo->With("Source", UBtFloatProvider::Constant(1))->With("Destination", UBtFloatProvider::Constant(2)),
       "Set: SetTo requires Source and writable Destination providers of the same type."},
      {SetTo->With("Source", UBtFloatProvider::Constant(1))->With("Destination", NewObject<UBtIntSlot>()),
       "Set: SetTo requires Source and writable Destination providers of the same type."},
  };
  for (const FCase& Case : Cases) {
    // A new definition for each case, since one that compiles is sealed and would refuse the next.
    UBtDefinition* Definition = NewObject<UBtDefinition>();
    const bool bOk = Definition->Compile(Case.Root);
    if (Case.Error) {
      EXPECT_FALSE(bOk);
      EXPECT_EQ(Definition->GetLastError(), Case.Error);
    } else {
      EXPECT_TRUE(bOk) << Definition->GetLastError();
    }
  }
}

TEST_F(FBtCompilerTest, GlobalsAndRetryAfterFailure) {
  TArray<UBtNodeDefinition*> Globals;
  for (int32 I = 0; I < 65; ++I) Globals.push_back(Task("G"));
  // This limit concerns the whole definition, so its message has no path in front.
  EXPECT_EQ(CompileError(Task("R"), Globals), "A definition supports at most 64 globals.");
  Globals.pop_back();
  UBtDefinition* Definition = NewObject<UBtDefinition>();
  // A failed compile does not seal the definition, so the same object can be compiled again with a
  // valid root.
  EXPECT_FALSE(Definition->Compile(nullptr));
  ASSERT_TRUE(Definition->CompileWithGlobals(Task("R"), Globals)) << Definition->GetLastError();
  ASSERT_EQ(Definition->GetGlobalOccurrences().size(), 64u);
  // Globals are numbered after the root's tree: R is 0 and the 64 globals are 1 to 64. Their paths
  // use the index in the list, so occurrence 64 is "Globals/63".
  EXPECT_EQ(Definition->GetGlobalOccurrences()[0], 1);
  EXPECT_EQ(Definition->GetGlobalOccurrences()[63], 64);
  EXPECT_EQ(Definition->GetOccurrencePath(64), "Globals/63");
}

// What a tick that last called an occurrence is likely to call next: a parallel parent's other
// children, the next sibling, the parent's next sibling when the last child completes, and of a
// control entered so what it enters first, at most four levels down.
TEST_F(FBtCompilerTest, LikelyCallsFollowTheTreesOrder) {
  auto Seq = [](const char* Label, std::initializer_list<UBtNodeDefinition*> Children) {
    return Collection(EBtNodeKind::Sequence, Label, Children);
  };
  UBtNodeDefinition* Root = Seq(
      "Root",
      {Collection(EBtNodeKind::ParallelAll, "Par", {Task("P1"), Task("P2"), Seq("PS", {Task("P3")})}),
       Seq("A", {Task("A1"), Task("A2")}),
       Seq("E", {Collection(EBtNodeKind::ParallelAll, "EP", {Task("E1"), Seq("ES", {Task("E2")}), Task("E3")})}),
       Task("B"), Seq("C1", {Seq("C2", {Seq("C3", {Task("Reach")})})}), Task("F"),
       Seq("D1", {Seq("D2", {Seq("D3", {Seq("D4", {Task("Deep")})})})})});
  UBtDefinition* Definition = Compile(Root);
  ASSERT_NE(Definition, nullptr);
  // Names compare without case and keep the spelling they were first made with (an earlier test
  // may have made "p3"): labels are compared as names and written in lower case.
  auto LabelOf = [Definition](int32 Occurrence) {
    FString Text = Definition->GetOccurrenceDefinition(Occurrence)->GetLabel().ToString();
    // The cast to unsigned char is needed because std::tolower is undefined for negative values
    // other than EOF.
    for (char& C : Text) C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
    return Text;
  };
  auto LikelyAfter = [&](const char* Label) {
    // The first occurrence with the label is used, so labels in this tree must be unique when
    // compared without case.
    for (int32 Occurrence = 0; Occurrence < Definition->GetOccurrenceCount(); ++Occurrence) {
      if (Definition->GetOccurrenceDefinition(Occurrence)->GetLabel() != FName(Label)) continue;
      int32 Count = -1;
      const int32* Likely = Definition->LikelyCallsAfter(Occurrence, Count);
      FString Text;
      for (int32 I = 0; I < Count; ++I) Text += (I ? " " : "") + LabelOf(Likely[I]);
      return Text;
    }
    // A mistyped label gives this text and not an empty one, which would pass for the cases that
    // expect no likely calls.
    return FString("(no such label)");
  };
  // After A2, the last child of A, the next sibling E is entered down to its parallel, giving E1
  // and E3. B reaches Reach through C1, C2 and C3, the fourth level; F gets nothing because Deep
  // is on the fifth. E3 is a last child too, but its parent is parallel, so its siblings are
  // listed.
  const std::pair<const char*, const char*> Cases[] = {
      {"Root", ""},           {"P1", "P2 PS A1"}, {"P3", ""},     {"A1", "A2"}, {"A2", "E1 E3"},
      {"E1", "ES E3"},        {"E2", ""},         {"E3", "E1 ES"}, {"B", "Reach"}, {"F", ""},
      {"Deep", ""},
  };
  for (const auto& [Label, Expected] : Cases) {
    FString Lower = Expected;
    for (char& C : Lower) C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
    EXPECT_EQ(LikelyAfter(Label), Lower) << Label;
  }
}
