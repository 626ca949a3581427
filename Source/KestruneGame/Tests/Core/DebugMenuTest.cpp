/*
 * Exercises the debug menu from its data records up to the on-screen timer display. Button and
 * text builders fill plain records, a subsystem keeps the sources that supply them, and a
 * process-wide timer store feeds both the performance panel and the display actor. The timer tests
 * drive a fake clock, so elapsed times are known numbers, and they clear the store before and
 * after because it outlives each test. Reading a result through the panel or the function library
 * uses it up, so the order of reads matters.
 */
#include <gtest/gtest.h>

#include <thread>

#include "Core/Threading.h"
#include "Framework/DebugDrawRecorder.h"
#include "KestruneGame/Core/DebugMenu/KestruneDebugMenuFunctionLibrary.h"
#include "KestruneGame/Core/DebugMenu/KestruneDebugMenuSubsystem.h"
#include "KestruneGame/Core/GameModes/Components/KestrunePerformanceDebugMenu.h"
#include "KestruneGame/Core/GameModes/Components/KestrunePerformanceDisplay.h"
#include "KestruneGame/Core/KestrunePerformanceFunctionLibrary.h"
#include "Object/Reflection.h"
#include "Testing/EngineTestFixture.h"
#include "World/GameInstance.h"

namespace {
using Lib = UKestruneDebugMenuFunctionLibrary;
FText T(const char* S) { return FText::FromString(S); }
}  // namespace

// The least a menu source needs: a reflected object that also implements the menu interface. It
// returns empty data and ignores clicks, since the subsystem tests look at registration and
// lifetime alone.
class UTestDebugSource : public UObject, public IKestruneDebugMenu {
  QD_CLASS(UTestDebugSource, UObject)
 public:
  FDebugData GetDebugData() override { return FDebugData(); }
  void OnDebugButtonClicked(const FDebugButtonData&) override {}
};
// Declares the interface to reflection as well; C++ inheritance alone does not record it in the
// class data.
QD_IMPLEMENT_CLASS(UTestDebugSource, KestruneGameTests) { R.Interface<UKestruneDebugMenu>(); }

TEST(DebugMenuRecords, BuildersNumberButtonsAndSetTheirKind) {
  FDebugData Data;
  // Each builder appends to Data and also returns the button, so the flags can be checked on the
  // returned values and the numbering on the stored ones. Ids follow the order of adding, 0 to 5
  // here.
  const FDebugButtonData Void = Lib::AddButtonAsVoid(Data, T("Push"));
  const FDebugButtonData Off = Lib::AddButtonAsToggle(Data, T("Off"), false);
  const FDebugButtonData On = Lib::AddButtonAsToggle(Data, T("On"), true);
  const FDebugButtonData Int = Lib::AddButtonAsInt(Data, T("Int"));
  const FDebugButtonData Float = Lib::AddButtonAsFloat(Data, T("Float"));
  const FDebugButtonData Tag = Lib::AddButtonAsGameplayTag(Data, T("Tag"), FGameplayTag());
  ASSERT_EQ(Num(Data.DebugButtons), 6);
  for (int32 I = 0; I < 6; ++I) EXPECT_EQ(Data.DebugButtons[I].Id, I);
  // A toggle carries the value it was given, while void, int and tag buttons have bValue set from
  // the start.
  EXPECT_TRUE(Void.bIsVoid && Void.bValue);
  EXPECT_TRUE(Off.bIsToggle && !Off.bValue);
  EXPECT_TRUE(On.bValue && Int.bIsInt && Int.bValue && Float.bIsFloat && Tag.bIsGameplayTag && Tag.bValue);
  // Int and float buttons start at -1, not at zero.
  EXPECT_EQ(Float.FValue, -1.f);
  EXPECT_EQ(Int.IValue, -1);
  EXPECT_EQ(Data.DebugButtons[1].ButtonName.ToString(), "Off");
}

TEST(DebugMenuRecords, ParagraphsLandInTheLastBlock) {
  FDebugData Data;
  // With no block to write to, the first paragraph opens one with an empty title; the second joins
  // it. After a titled block is added, "c" goes there and the untitled block keeps its two.
  Lib::AddParagraph(Data, T("a"));
  Lib::AddParagraph(Data, T("b"));
  ASSERT_EQ(Num(Data.TitlesWithParagraphs), 1);
  EXPECT_TRUE(Data.TitlesWithParagraphs[0].Title.IsEmpty());
  EXPECT_EQ(Num(Data.TitlesWithParagraphs[0].Paragraphs), 2);
  Lib::AddTitleWithParagraph(Data, Lib::GetTitleWithParagraph(T("Title")));
  Lib::AddParagraph(Data, T("c"));
  ASSERT_EQ(Num(Data.TitlesWithParagraphs), 2);
  EXPECT_EQ(Data.TitlesWithParagraphs[1].Title.ToString(), "Title");
  EXPECT_EQ(Data.TitlesWithParagraphs[1].Paragraphs[0].ToString(), "c");
}

TEST(DebugMenuRecords, SanitizedFloatKeepsTheMinimumDigits) {
  struct FCase {
    float Value;
    int32 Digits;
    const char* Expected;
  };
  // The digit count is a minimum and not a rounding: 4 with two digits is padded to "4.00", but
  // 12.125 with one digit keeps all three. Negative zero loses its sign, and zero digits leave no
  // decimal point.
  for (const FCase& Case : {FCase{4.f, 2, "4.00"}, FCase{12.5f, 2, "12.50"}, FCase{12.125f, 1, "12.125"},
                            FCase{3.f, 0, "3"}, FCase{-0.f, 1, "0.0"}}) {
    EXPECT_EQ(Lib::SanitizeFloatToText(Case.Value, Case.Digits).ToString(), Case.Expected) << Case.Value;
  }
}

class DebugMenuSubsystemTest : public FEngineTestFixture {};

TEST_F(DebugMenuSubsystemTest, KeepsOneEntryPerSourceAndDropsDeadOnesAtTheNextTick) {
  auto* Menu = UKestruneDebugMenuSubsystem::Get(GameInstance);
  ASSERT_NE(Menu, nullptr);
  EXPECT_EQ(UKestruneDebugMenuSubsystem::Get(nullptr), nullptr);
  auto* A = NewObject<UTestDebugSource>(GetTransientPackage());
  auto* B = NewObject<UTestDebugSource>(GetTransientPackage());
  auto* C = NewObject<UTestDebugSource>(GetTransientPackage());
  // Five adds give three entries: the repeat of A and the null are ignored. Removing a source that
  // was never added changes nothing either.
  Menu->AddDebugMenuInterface(A);
  Menu->AddDebugMenuInterface(A);
  Menu->AddDebugMenuInterface(nullptr);
  Menu->AddDebugMenuInterface(B);
  Menu->AddDebugMenuInterface(C);
  Menu->RemoveDebugMenuInterface(NewObject<UTestDebugSource>(GetTransientPackage()));
  ASSERT_EQ(Num(Menu->DebugDataInterfaces), 3);

  int32 Removed = 0;
  // The lambda refers to a local counter, so it must be unbound before the test returns.
  Menu->OnDebugMenuInterfaceRemoved.BindLambda([&] { ++Removed; });
  // A and B are neighbours in the list, so a sweep that stepped past the entry after a removal
  // would leave B behind. C comes last and has to survive.
  A->MarkAsGarbage();
  B->MarkAsGarbage();
  TickFrames(1);
  ASSERT_EQ(Num(Menu->DebugDataInterfaces), 1);
  EXPECT_EQ(Menu->DebugDataInterfaces[0].GetObject(), C);
  EXPECT_EQ(Removed, 2) << "once per vanished source, in one tick";
  Menu->RemoveDebugMenuInterface(C);
  EXPECT_TRUE(Menu->DebugDataInterfaces.empty());
  Menu->OnDebugMenuInterfaceRemoved.Unbind();
}

TEST_F(DebugMenuSubsystemTest, ContextRegistrationNeedsAWorld) {
  auto* Menu = UKestruneDebugMenuSubsystem::Get(GameInstance);
  auto* Source = NewObject<UTestDebugSource>(GetTransientPackage());
  // Neither a null context nor an object in the transient package leads to a world, so both calls
  // are dropped without an entry. With World the source lands in the same subsystem that was
  // fetched through GameInstance.
  Lib::AddDebugContext(Source, nullptr);
  Lib::AddDebugContext(Source, Source);  // an object outside any world
  EXPECT_TRUE(Menu->DebugDataInterfaces.empty());
  Lib::AddDebugContext(Source, World);
  EXPECT_EQ(Num(Menu->DebugDataInterfaces), 1);
  Lib::RemoveDebugContext(Source, World);
  EXPECT_TRUE(Menu->DebugDataInterfaces.empty());
}

// The timers read a clock the test moves.
class PerformanceStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The clock is faked before any timer starts, so that start and stop times come from the same
    // clock.
    FPlatformTime::SetFakeTimeForTesting(1000.0);
    Store().ClearAllTimers();
  }
  void TearDown() override {
    Store().ClearAllTimers();
    FPlatformTime::ClearFakeTimeForTesting();
  }
  static FKestrunePerformanceStore& Store() { return FKestrunePerformanceStore::Get(); }
  // Runs one timer for Ms of fake time and returns what the stop reports in milliseconds. The fake
  // clock counts in seconds, so 3.5 ms moves it by 0.0035.
  static double Measure(FName Timer, double Ms, FName Category = FName()) {
    UKestrunePerformanceDebugMenu::TryStartTimer(Timer, Category);
    FPlatformTime::AdvanceFakeTimeForTesting(Ms / 1000.0);
    return UKestrunePerformanceDebugMenu::TryStopTimer(Timer, Category);
  }
};

TEST_F(PerformanceStoreTest, AStopIsFiledUnderNoCategoryAndReadOnce) {
  EXPECT_NEAR(Measure("Work", 3.5), 3.5, 1e-6);
  // An empty category name is filed under the literal name "No Category", so both spellings reach
  // the same timers.
  ASSERT_TRUE(Store().GetCategory("No Category").has_value());
  // The first read returns the text and marks the result as seen; the second gets an empty string
  // until the timer is stopped again.
  EXPECT_EQ(UKestrunePerformanceFunctionLibrary::GetPerformance("Work", FName()), "3.50");
  EXPECT_EQ(UKestrunePerformanceFunctionLibrary::GetPerformance("Work", FName()), "");
  // Stopping again measures from the same start.
  FPlatformTime::AdvanceFakeTimeForTesting(0.001);
  // The first stop leaves the start time in place: 3.5 ms from before plus the 1 ms just added
  // gives 4.5.
  EXPECT_NEAR(UKestrunePerformanceFunctionLibrary::StopTimer("Work", FName()), 4.5, 1e-6);
}

TEST_F(PerformanceStoreTest, AverageIgnoresTheInitialZerosAndTheWindowKeepsThirty) {
  Measure("One", 5.0);
  // One sample averages to itself; if the untouched zero slots counted, the text would be far
  // below 5.00. The next case checks (2 + 4 + 6) / 3 = 4.
  EXPECT_EQ(Store().GetTimerPerformanceText(FName(), "One", true), FString("5.00"));
  for (const double Ms : {2.0, 4.0, 6.0}) Measure("Avg", Ms);
  EXPECT_EQ(Store().GetTimerPerformanceText(FName(), "Avg", true), FString("4.00"));
  for (int32 I = 1; I <= 40; ++I) Measure("Many", I);
  const auto Category = Store().GetCategory(FName());
  // Refers into Category, which therefore has to stay alive. Forty samples of 1 to 40 ms went in
  // and the window drops the oldest, leaving 11 to 40.
  const std::deque<double>& Samples = Category->Timers.at(FName("Many")).Samples;
  ASSERT_EQ(Samples.size(), 30u);
  EXPECT_NEAR(Samples.front(), 11.0, 1e-6);
  EXPECT_NEAR(Samples.back(), 40.0, 1e-6);
}

TEST_F(PerformanceStoreTest, ResultsAreWithheldWhileRunningAndLostToANewStart) {
  Measure("T", 2.0);
  // The 2 ms result has not been read yet. A new start hides it at once, and the next stop
  // replaces it with 1.00, so it can no longer be fetched.
  UKestrunePerformanceDebugMenu::TryStartTimer("T", FName());
  EXPECT_FALSE(Store().GetTimerPerformanceText(FName(), "T", false).has_value());
  FPlatformTime::AdvanceFakeTimeForTesting(0.001);
  UKestrunePerformanceDebugMenu::TryStopTimer("T", FName());
  EXPECT_EQ(Store().GetTimerPerformanceText(FName(), "T", false), FString("1.00"));

  // A stop for an unknown timer or an unknown category measures 0 and does not fail.
  EXPECT_EQ(UKestrunePerformanceDebugMenu::TryStopTimer("Never", FName()), 0.0);
  EXPECT_EQ(UKestrunePerformanceDebugMenu::TryStopTimer("T", "Missing"), 0.0);
}

TEST_F(PerformanceStoreTest, PanelGroupsByCategoryAndAPressSelectsInTheFirstCategory) {
  // "Shared" is put in two categories on purpose, to show below what a press does when the name
  // alone is ambiguous.
  Measure("Shared", 1.0, "A");
  Measure("Shared", 1.0, "B");
  Measure("Other", 1.0, "B");
  UKestrunePerformanceDebugMenu* Menu = NewObject<UKestrunePerformanceDebugMenu>(GetTransientPackage());
  FDebugData Data = Menu->GetDebugData();
  EXPECT_EQ(Data.Headline.ToString(), "Performance");
  ASSERT_EQ(Num(Data.PerformanceButtons), 2);
  // Refers into Data, so the later panels are built as separate values and Data is left untouched.
  const TArray<FPerformanceButtonData>& B = Data.PerformanceButtons.at(FName("B"));
  ASSERT_EQ(Num(B), 2);
  EXPECT_EQ(B[1].Button.Id, 1);
  EXPECT_TRUE(B[1].Button.bIsPerformance);
  EXPECT_FALSE(B[0].Button.bValue) << "not selected when first started";
  EXPECT_EQ(B[0].PerformanceText->ToString(), "1.00");
  // The next panel has nothing new to show.
  EXPECT_FALSE(Menu->GetDebugData().PerformanceButtons.at(FName("B"))[0].PerformanceText.has_value());

  // The button comes from group B, but a press carries no category: the timer is looked up by name
  // and the first category holding it wins. That is A, so B's timer of the same name stays
  // unselected.
  FDebugButtonData Press = B[0].Button;
  Press.bValue = true;
  Menu->OnDebugButtonClicked(Press);
  EXPECT_TRUE(Store().GetCategory("A")->Enabled.at(FName("Shared")));
  EXPECT_FALSE(Store().GetCategory("B")->Enabled.at(FName("Shared")));

  Store().ClearAllTimers();
  EXPECT_TRUE(Menu->GetDebugData().PerformanceButtons.empty());
  EXPECT_EQ(UKestrunePerformanceDebugMenu::TryStopTimer("Other", "B"), 0.0) << "a clear forgets earlier starts";
}

TEST_F(PerformanceStoreTest, StartsAndStopsFromManyThreadsAreAllMerged) {
  TArray<std::thread> Threads;
  for (int32 I = 0; I < 4; ++I) {
    Threads.emplace_back([I] {
      const FName Timer(FString::Printf("Thread%d", I));
      // More than one queue's worth, so the threads flush their own queues as well.
      for (int32 N = 0; N < 5000; ++N) {
        UKestrunePerformanceDebugMenu::TryStartTimer(Timer, "Threads");
        UKestrunePerformanceDebugMenu::TryStopTimer(Timer, "Threads");
      }
    });
  }
  // The threads must be joined before the store is read, or their last starts and stops could
  // still be on the way. A joinable std::thread that is destroyed would also end the process.
  for (std::thread& Thread : Threads) Thread.join();
  const auto Category = Store().GetCategory("Threads");
  ASSERT_TRUE(Category.has_value());
  EXPECT_EQ(Num(Category->Timers), 4);
  // Each thread's last action is a stop, so a timer still marked as running would mean that events
  // were lost or merged out of order.
  for (const auto& [Name, Running] : Category->Running) EXPECT_FALSE(Running) << Name.ToString();
  for (const auto& [Name, New] : Category->HasNewResult) EXPECT_TRUE(New) << Name.ToString();

  // A stop on another thread than the start measures from the shared start.
  UKestrunePerformanceDebugMenu::TryStartTimer("Handed", FName());
  FPlatformTime::AdvanceFakeTimeForTesting(0.002);
  double Measured = 0.0;
  // Measured is written by the other thread and read only after the join. The 2 ms were added
  // between the start here and the stop there.
  std::thread([&] { Measured = UKestrunePerformanceDebugMenu::TryStopTimer("Handed", FName()); }).join();
  EXPECT_NEAR(Measured, 2.0, 1e-6);
}

class PerformanceDisplayTest : public FEngineTestFixture {
 protected:
  void SetUp() override {
    // The base fixture comes up first and goes down last, so the clock and the store are reset
    // while the world still exists.
    FEngineTestFixture::SetUp();
    FPlatformTime::SetFakeTimeForTesting(1000.0);
    FKestrunePerformanceStore::Get().ClearAllTimers();
  }
  void TearDown() override {
    FKestrunePerformanceStore::Get().ClearAllTimers();
    FPlatformTime::ClearFakeTimeForTesting();
    FEngineTestFixture::TearDown();
  }
};

TEST_F(PerformanceDisplayTest, PrintsSelectedTimersEachInterval) {
  // The keys are compared as a complete list below, so messages from earlier must be gone.
  ClearOnScreenDebugMessages();
  auto* Display = World->SpawnActor<AKestrunePerformanceDisplay>();
  Display->ShowAverage = false;
  for (const char* Name : {"Alpha", "Beta", "Gamma"}) {
    UKestrunePerformanceDebugMenu::TryStartTimer(Name, FName());
    FPlatformTime::AdvanceFakeTimeForTesting(0.003);
    UKestrunePerformanceDebugMenu::TryStopTimer(Name, FName());
  }
  // Timers start out unselected, so Gamma has a result but is not printed.
  FKestrunePerformanceStore::Get().SetTimerEnabled("Alpha", true);
  FKestrunePerformanceStore::Get().SetTimerEnabled("Beta", true);
  Log.Clear();
  // One step of 0.3 s passes the print interval once. The remainder of 0.05 checked below shows
  // that 0.25 is taken off and the counter is not set to zero, so the rest counts towards the next
  // print.
  TickFrames(1, 0.3f);
  EXPECT_TRUE(Log.Contains("Alpha 3.00 ms"));
  EXPECT_TRUE(Log.Contains("Beta 3.00 ms"));
  EXPECT_FALSE(Log.ContainsSubstring("Gamma"));
  TArray<uint64> Keys;
  for (const FOnScreenDebugMessage& Message : GetOnScreenDebugMessages()) Keys.push_back(Message.Key);
  // Sorted because the order of the messages does not matter here; what counts is one key per
  // printed timer, 5001 and 5002.
  std::sort(Keys.begin(), Keys.end());
  EXPECT_EQ(Keys, (TArray<uint64>{5001, 5002}));
  EXPECT_NEAR(Display->TimeSinceLastPrint, 0.05f, 1e-4);

  Display->PrintOnScreen = false;
  Display->PrintToLog = false;
  TickFrames(1, 0.3f);
  // The counter stands still as well: had it gone on, another 0.3 s would have changed it to 0.35,
  // or to 0.10 after a print.
  EXPECT_NEAR(Display->TimeSinceLastPrint, 0.05f, 1e-4) << "with both print flags off the display does nothing";
  Display->Destroy();
}
