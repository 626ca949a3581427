/*
 * The component under test shows the state of eight pointers in a debug panel, and the test works
 * it only as a user would, by pressing buttons by label and reading the text back. Block 0 of the
 * panel tells whether a pointer is set and block 1 whether its object is valid. The presses build
 * on each other, so their order can't be changed.
 */
#include <gtest/gtest.h>

#include "KestruneGame/Core/DebugMenu/KestruneDebugMenuSubsystem.h"
#include "KestruneGame/Debug/KestruneNullpointerTest.h"
#include "Object/Reflection.h"
#include "Testing/EngineTestFixture.h"
#include "World/Actor.h"
#include "World/GameInstance.h"
#include "World/World.h"

class APointerTestActor : public AActor {
  QD_CLASS(APointerTestActor, AActor)
 public:
  APointerTestActor() { Test = CreateDefaultSubobject<UKestruneNullpointerTest>("NullpointerTest"); }
  TObjectPtr<UKestruneNullpointerTest> Test;
};
// The collector follows references held in reflected properties, which matters here because the
// test forces a collection and goes on using Test.
QD_IMPLEMENT_CLASS(APointerTestActor, KestruneGameTests) { QD_PROPERTY(R, Test, CPF_None); }

namespace {
// The lines of one block of the panel, as shown.
TArray<FString> Block(UKestruneNullpointerTest* Test, int32 Index) {
  TArray<FString> Lines;
  const FDebugData Data = Test->GetDebugData();
  for (const FText& Line : Data.TitlesWithParagraphs[static_cast<std::size_t>(Index)].Paragraphs) {
    Lines.push_back(Line.ToString());
  }
  return Lines;
}
// Callers start the suffix with a space because "INVALID" also ends in "VALID": " VALID" counts
// the valid lines only.
int32 CountEnding(const TArray<FString>& Lines, const char* Suffix) {
  int32 N = 0;
  for (const FString& Line : Lines) N += Line.EndsWith(Suffix, ESearchCase::CaseSensitive) ? 1 : 0;
  return N;
}
// Only the label is filled in, so it is all the handler has to tell the buttons apart.
void Press(UKestruneNullpointerTest* Test, const char* Label) {
  FDebugButtonData Button;
  Button.ButtonName = FText::FromString(Label);
  Test->OnDebugButtonClicked(Button);
}
}  // namespace

class NullpointerTestTest : public FEngineTestFixture {};

TEST_F(NullpointerTestTest, ThePanelFollowsGarbageAndCollectionWithoutReadingFreedObjects) {
  auto* Actor = World->SpawnActor<APointerTestActor>();
  UKestruneNullpointerTest* Test = Actor->Test;
  // Spawning the actor was enough to register its component with the menu, and to do so once.
  ASSERT_EQ(Num(UKestruneDebugMenuSubsystem::Get(GameInstance)->DebugDataInterfaces), 1);
  const FDebugData Data = Test->GetDebugData();
  EXPECT_EQ(Data.Headline.ToString(), "Nullpointer Test");
  ASSERT_EQ(Num(Data.DebugButtons), 7);
  EXPECT_EQ(Data.DebugButtons[6].ButtonName.ToString(), "Set StructNoUproperty.PointerWithUproperty to nullptr");
  EXPECT_EQ(CountEnding(Block(Test, 0), " HAS PTR"), 8);
  EXPECT_EQ(CountEnding(Block(Test, 1), " VALID"), 8);

  Press(Test, "PointerWithUproperty_UCLASS to nullptr");
  EXPECT_EQ(Block(Test, 0)[0], "PointerWithUproperty_UCLASS NULLPTR");
  EXPECT_EQ(Block(Test, 1)[0], "PointerWithUproperty_UCLASS INVALID");
  // One press clears one pointer: 8 - 1 = 7 stay valid.
  EXPECT_EQ(CountEnding(Block(Test, 1), " VALID"), 7);

  // Fills the cleared pointer again, so that all eight are set when their objects become garbage.
  Press(Test, "New PTR");
  Press(Test, "MarkAsGarbage");
  EXPECT_EQ(CountEnding(Block(Test, 1), " INVALID"), 8);
  const TArray<FString> Set = Block(Test, 0);
  // Garbage makes all eight invalid, but only the two weak pointers read as null; the other 8 - 2
  // = 6 still hold an address.
  EXPECT_EQ(CountEnding(Set, " HAS PTR"), 6);
  EXPECT_EQ(Set[4], "StructWithUproperty.PointerWeakObject NULLPTR");
  EXPECT_EQ(Set[7], "StructNoUproperty.PointerWeakObject NULLPTR");

  // After a full collection the plain pointers keep a freed address: the panel judges them
  // without reading through them (the sanitizer run checks that nothing does).
  Press(Test, "Force GC");
  EXPECT_EQ(CountEnding(Block(Test, 1), " INVALID"), 8);
  Press(Test, "New PTR");
  EXPECT_EQ(CountEnding(Block(Test, 1), " VALID"), 8);
  Actor->Destroy();
}
