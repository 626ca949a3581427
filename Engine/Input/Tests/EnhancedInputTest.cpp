// Enhanced input: trigger states and events, mapping contexts by priority, held keys, and
// bindings on an input component, driven by injected key values.

#include <gtest/gtest.h>

#include "Input/EnhancedPlayerInput.h"
#include "Input/InputComponent.h"
#include "Input/InputTriggers.h"
#include "Object/UObjectGlobals.h"
#include "Testing/EngineTestFixture.h"

namespace {

// Drives a player input and an input component directly, with no controller between them. Context
// maps SpaceBar to Jump but is not added to Input here; each test that wants it adds it, because
// the moment of adding matters for keys already held.
class EnhancedInputTest : public FEngineTestFixture {
 protected:
  void SetUp() override {
    FEngineTestFixture::SetUp();
    Input = NewObject<UEnhancedPlayerInput>();
    Component = NewObject<UEnhancedInputComponent>();
    Jump = NewObject<UInputAction>();
    Jump->ValueType = EInputActionValueType::Boolean;
    Context = NewObject<UInputMappingContext>();
    Context->MapKey(Jump, "SpaceBar");
    // The fixture holds plain pointers, so the objects are rooted to stay alive until TearDown.
    for (UObject* O : TArray<UObject*>{Input, Component, Jump, Context}) O->AddToRoot();
  }
  void TearDown() override {
    for (UObject* O : TArray<UObject*>{Input, Component, Jump, Context}) {
      O->RemoveFromRoot();
      O->MarkAsGarbage();
    }
    FEngineTestFixture::TearDown();
  }
  // Records the events of Action each frame as letters (S started, T triggered, O ongoing,
  // C completed, X canceled).
  void Record(const UInputAction* Action, FString& Out) {
    const std::pair<ETriggerEvent, char> Events[] = {{ETriggerEvent::Started, 'S'},   {ETriggerEvent::Triggered, 'T'},
                                                     {ETriggerEvent::Ongoing, 'O'},   {ETriggerEvent::Completed, 'C'},
                                                     {ETriggerEvent::Canceled, 'X'}};
    // Started is bound before Triggered, and the expected logs read "ST" for a frame that has
    // both.
    for (const auto& [Event, Letter] : Events) {
      const char L = Letter;
      // Out is captured by reference, so the string must outlive the bindings. The letter is
      // copied into L because a lambda cannot portably capture a structured binding.
      Component->BindActionLambda(Action, Event, [&Out, L](const FInputActionValue&) { Out += L; });
    }
  }
  // The default step of 0.1 s is what the hold case's frame count is worked out from.
  void Frame(float DeltaTime = 0.1f) { Input->ProcessInputStack({Component}, DeltaTime); }

  UEnhancedPlayerInput* Input = nullptr;
  UEnhancedInputComponent* Component = nullptr;
  UInputAction* Jump = nullptr;
  UInputMappingContext* Context = nullptr;
};

// Runs each trigger class over the same five frames and compares the whole event log. Pressed
// completes on the second frame although the key is still down, since its state falls back to None
// right after firing. Released stays Ongoing while held, so its T comes on the fourth frame and
// its C on the fifth.
TEST_F(EnhancedInputTest, TriggersGiveTheirEventsOverPressHoldAndRelease) {
  struct FCase {
    UClass* TriggerClass;
    const char* Expected;  // events per frame: held, held, held, released, released
  };
  const FCase Cases[] = {
      {nullptr, "ST|T|T|C||"},                              // implicit Down
      {UInputTriggerPressed::StaticClass(), "ST|C||||"},     // fires once on press
      {UInputTriggerReleased::StaticClass(), "S|O|O|T|C|"},  // fires once on release
      {UInputTriggerHold::StaticClass(), "S|O|T|C||"},       // fires once held 0.25 s
  };
  for (const FCase& Case : Cases) {
    UInputAction* Action = NewObject<UInputAction>();
    if (Case.TriggerClass) {
      UInputTrigger* Trigger = NewObject<UInputTrigger>(Action, Case.TriggerClass);
      // The held time is about 0.1, 0.2, then 0.3 s, so the trigger passes 0.25 on the third
      // frame.
      if (auto* Hold = Cast<UInputTriggerHold>(Trigger)) Hold->HoldTimeThreshold = 0.25f;
      Action->Triggers.push_back(Trigger);
    }
    UInputMappingContext* Own = NewObject<UInputMappingContext>();
    Own->MapKey(Action, "E");
    // Each case starts with its own context as the sole one, so an earlier case's mapping cannot
    // claim the key.
    Input->ClearAllMappings();
    Input->AddMappingContext(Own, 0);
    FString Log;
    Record(Action, Log);
    // Injected once, the value holds for the following frames until another replaces it. The
    // context goes in first, because a key already down at that point would be ignored until
    // released.
    Input->InjectInputForKey("E", 1.f);
    for (int32 F = 0; F < 5; ++F) {
      // Frames 0 to 2 are held, 3 and 4 released. This also leaves E up when the next case adds
      // its context.
      if (F == 3) Input->InjectInputForKey("E", 0.f);
      Frame();
      Log += "|";
    }
    EXPECT_EQ(Log, FString(Case.Expected)) << (Case.TriggerClass ? Case.TriggerClass->GetName() : FString("Down"));
    // The bindings refer to Log, which dies at the end of this pass, so they have to go first.
    Component->ClearActionBindings();
    Input->RemoveMappingContext(Own);
    Own->MarkAsGarbage();
    Action->MarkAsGarbage();
  }
}

// Both contexts map SpaceBar, and the one with priority 5 takes it from the one with priority 0.
// Once it is removed, the lower context gets the key.
TEST_F(EnhancedInputTest, AHigherPriorityContextClaimsItsKeys) {
  UInputAction* Fly = NewObject<UInputAction>();
  UInputMappingContext* Flying = NewObject<UInputMappingContext>();
  Flying->MapKey(Fly, "SpaceBar");
  int32 Jumps = 0, Flights = 0;
  Component->BindActionLambda(Jump, ETriggerEvent::Started, [&](const FInputActionValue&) { ++Jumps; });
  Component->BindActionLambda(Fly, ETriggerEvent::Started, [&](const FInputActionValue&) { ++Flights; });
  Input->AddMappingContext(Context, 0);
  Input->AddMappingContext(Flying, 5);
  int32 Priority = 0;
  ASSERT_TRUE(Input->HasMappingContext(Flying, &Priority));
  EXPECT_EQ(Priority, 5);
  Input->InjectInputForKey("SpaceBar", 1.f);
  Frame();
  EXPECT_EQ(Flights, 1);
  EXPECT_EQ(Jumps, 0) << "the key belongs to the flying context";

  // The key is let go and a frame runs before the next press, so that press is a fresh change from
  // None to Triggered and starts Jump exactly once.
  Input->InjectInputForKey("SpaceBar", 0.f);
  Input->RemoveMappingContext(Flying);
  EXPECT_FALSE(Input->HasMappingContext(Flying));
  Frame();
  Input->InjectInputForKey("SpaceBar", 1.f);
  Frame();
  EXPECT_EQ(Jumps, 1);
  Flying->MarkAsGarbage();
  Fly->MarkAsGarbage();
}

TEST_F(EnhancedInputTest, KeysHeldWhenAContextIsAddedWaitForTheirRelease) {
  int32 Started = 0;
  Component->BindActionLambda(Jump, ETriggerEvent::Started, [&](const FInputActionValue&) { ++Started; });
  // The key goes down before the context arrives, so the first frame must not start Jump. The
  // frame run with the key up is what makes the second press count.
  Input->InjectInputForKey("SpaceBar", 1.f);
  Input->AddMappingContext(Context, 0);
  Frame();
  EXPECT_EQ(Started, 0);
  Input->InjectInputForKey("SpaceBar", 0.f);
  Frame();
  Input->InjectInputForKey("SpaceBar", 1.f);
  Frame();
  EXPECT_EQ(Started, 1);
}

TEST_F(EnhancedInputTest, AxisKeysComposeAndNoneBindingsRunOnQuietFrames) {
  UInputAction* Move = NewObject<UInputAction>();
  Move->ValueType = EInputActionValueType::Axis2D;
  UInputMappingContext* Walking = NewObject<UInputMappingContext>();
  Walking->MapKey(Move, "W").bSwizzleYXZ = true;
  Walking->MapKey(Move, "S").bSwizzleYXZ = true;
  // Swizzle turns the key's (1, 0, 0) into (0, 1, 0), then the scale makes it (0, -1, 0). W has
  // the swizzle alone and gives (0, 1, 0), while D stays on X.
  Walking->Mappings.back().Scale = FVector(1, -1, 1);
  Walking->MapKey(Move, "D");
  Input->AddMappingContext(Walking, 0);
  TArray<FVector2D> Triggered;
  int32 Quiet = 0;
  Component->BindActionLambda(Move, ETriggerEvent::Triggered,
                              [&](const FInputActionValue& V) { Triggered.push_back(V.GetAxis2D()); });
  Component->BindActionLambda(Move, ETriggerEvent::None, [&](const FInputActionValue&) { ++Quiet; });
  Input->InjectInputForKey("W", 1.f);
  Input->InjectInputForKey("D", 1.f);
  // W and D are summed into one value, (1, 1), so Triggered runs once for the action and not once
  // per key.
  Frame();
  ASSERT_EQ(Triggered.size(), 1u);
  EXPECT_EQ(Triggered[0], FVector2D(1, 1));
  Input->InjectInputForKey("D", 0.f);
  Input->InjectInputForKey("S", 1.f);
  // W and S add up to zero, which ends the action with Completed. That is an event, so the None
  // binding first runs on the frame after.
  Frame();
  EXPECT_EQ(Triggered.size(), 1u) << "W and S cancel";
  Frame();
  EXPECT_EQ(Quiet, 1) << "the frame after completion has no event";

  // W and S are still down but cancel out, so the injected value decides: 0.4 squared is 0.16,
  // below 0.25, while the later 0.8 gives 0.64 and triggers.
  Input->InjectInputForAction(Move, FInputActionValue(FVector2D(0, 0.4)));
  Frame();
  EXPECT_EQ(Triggered.size(), 1u) << "0.4 is below the actuation threshold";
  Input->InjectInputForAction(Move, FInputActionValue(FVector2D(0.8, 0)));
  Frame();
  ASSERT_EQ(Triggered.size(), 2u);
  EXPECT_EQ(Triggered[1], FVector2D(0.8, 0));
  Walking->MarkAsGarbage();
  Move->MarkAsGarbage();
}

TEST(TriggerEvents, FollowTheStateTransitionTable) {
  using S = ETriggerState;
  using E = ETriggerEvent;
  EXPECT_EQ(GetTriggerEvents(S::None, S::Triggered), E::Started | E::Triggered);
  EXPECT_EQ(GetTriggerEvents(S::Ongoing, S::None), E::Canceled);
  EXPECT_EQ(GetTriggerEvents(S::Triggered, S::None), E::Completed);
  // Falling back from Triggered to Ongoing is neither a new start nor a completion.
  EXPECT_EQ(GetTriggerEvents(S::Triggered, S::Ongoing), E::Ongoing);
  EXPECT_EQ(GetTriggerEvents(S::None, S::None), E::None);
}

}  // namespace
