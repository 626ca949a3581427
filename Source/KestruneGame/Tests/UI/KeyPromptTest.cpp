// Key prompts: labels from the "InputKeys" string table, text or icon by what the key has,
// and the key an action resolves to for the input method.
#include <gtest/gtest.h>

#include "Framework/PlayerController.h"
#include "Framework/StringTable.h"
#include "Input/EnhancedInputSubsystems.h"
#include "Input/InputAction.h"
#include "Input/InputMappingContext.h"
#include "KestruneGame/Settings/QD_LocalizationDeveloperSettings.h"
#include "KestruneGame/UI/QD_ActionUserWidget.h"
#include "KestruneGame/UI/QD_LocalizationSubsystem.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "Testing/EngineTestFixture.h"
#include "UI/CommonBorder.h"
#include "UI/GameViewportSubsystem.h"
#include "UI/Image.h"
#include "UI/TextBlock.h"
#include "World/GameInstance.h"
#include "World/LocalPlayer.h"
#include "Input/InputComponent.h"
#include "Render/MaterialInterface.h"

namespace {
// The script class that gives worlds their localization subsystem.
class UTestLocalizationSubsystem : public UQD_LocalizationSubsystem {
  QD_CLASS(UTestLocalizationSubsystem, UQD_LocalizationSubsystem)
};
}  // namespace
QD_IMPLEMENT_CLASS(UTestLocalizationSubsystem, KestruneGameTests) {}

class KeyPromptTest : public FEngineTestFixture {
 protected:
  // The world must not exist before the test table is in the settings, so SetUp creates it itself.
  bool ShouldCreateWorld() const override { return false; }
  void SetUp() override {
    FEngineTestFixture::SetUp();
    Table = NewObject<UStringTable>(GetTransientPackage(), "ST_InputKeys");
    // An id of its own: the game's own table may be in memory too.
    Table->StringTableId = "InputKeysUnderTest";
    // The entries cover the ways a label is found: Escape has a long and a short form, Enter only
    // a long one, and F is one character. Tab and the space bar are left out on purpose of the
    // table, so their labels come from the key's own name.
    Table->Entries = {{"INPUTKEYS_F", "F"}, {"INPUTKEYS_Escape", "Escape key"}, {"INPUTKEYS_Escape_Short", "Esc"},
                      {"INPUTKEYS_Enter", "Enter key"}};
    // The settings refer to the table by a soft path, which does not keep it alive. Rooting
    // protects it from garbage collection until TearDown.
    Table->AddToRoot();
    // The settings object is shared, so a change here would outlast the test. The const is cast
    // away for the edit, and a copy of the map is kept for putting it back.
    Settings = const_cast<UQD_LocalizationDeveloperSettings*>(UQD_LocalizationDeveloperSettings::Get());
    Saved = Settings->StringTableReferences;
    // Replaces the game's entry for "InputKeys", if there is one, and marks the table for
    // preloading. This has to happen before the world is created, because preloading takes place
    // as a world starts.
    Settings->StringTableReferences.insert_or_assign(FName("InputKeys"), FQD_ReferencedStringTable(FSoftObjectPath(Table), true));
    GameInstance = Engine->CreateGameInstance();
    World = UWorld::CreateWorld(EWorldType::Game, NM_Standalone, GameInstance, FName("PromptWorld"));
    FString Error;
    Player = GameInstance->CreateLocalPlayer(0, Error);
    ASSERT_NE(Player, nullptr) << *Error;
    Controller = World->SpawnActor<APlayerController>();
  }
  void TearDown() override {
    // Restored before the table is unrooted, so the settings do not point at a table that may be
    // collected. The test of the shipped table further down reads these same settings.
    Settings->StringTableReferences = Saved;
    Table->RemoveFromRoot();
    FEngineTestFixture::TearDown();
  }
  // Name length and background colours are set before the widget enters the viewport. Red and blue
  // keep the two backgrounds apart.
  UQD_ActionUserWidget* Prompt(bool bLongNames) {
    auto* Widget = CreateWidget<UQD_ActionUserWidget>(Player);
    Widget->bUseLongKeyNames = bLongNames;
    Widget->SingleCharKeyBackgroundBrush.TintColor = FLinearColor(1.f, 0.f, 0.f, 1.f);
    Widget->MultiCharKeyBackgroundBrush.TintColor = FLinearColor(0.f, 0.f, 1.f, 1.f);
    Widget->AddToViewport();
    return Widget;
  }

  UStringTable* Table = nullptr;
  UQD_LocalizationDeveloperSettings* Settings = nullptr;
  // A full copy of the map, not a reference, so the edit in SetUp leaves it alone.
  TMap<FName, FQD_ReferencedStringTable> Saved;
  ULocalPlayer* Player = nullptr;
  APlayerController* Controller = nullptr;
};

TEST_F(KeyPromptTest, LabelsComeFromTheTableWithShortAndKeyNameFallbacks) {
  auto* Localization = World->GetSubsystem<UQD_LocalizationSubsystem>();
  ASSERT_NE(Localization, nullptr);
  struct FCase {
    const char* Key;
    bool bLong;
    const char* Label;
  };
  // Traced through the table: long Escape finds INPUTKEYS_Escape, and short Escape finds
  // INPUTKEYS_Escape_Short. Short Enter has no short entry and takes the long one. Tab has no
  // entry at all and shows the key's own name.
  for (const FCase& Case : {FCase{"Escape", true, "Escape key"}, FCase{"Escape", false, "Esc"},
                            FCase{"Enter", false, "Enter key"}, FCase{"Tab", true, "Tab"}}) {
    EXPECT_EQ(Localization->GetInputKeyLabel(FKey(Case.Key), Case.bLong).ToString(), Case.Label) << Case.Key << Case.bLong;
  }
}

TEST_F(KeyPromptTest, OneCharacterLabelsSitOnTheSingleCharacterBackground) {
  UQD_ActionUserWidget* F = Prompt(false);
  F->SetKey(FKey("F"));
  UQD_ActionUserWidget* Esc = Prompt(false);
  Esc->SetKey(FKey("Escape"));
  EXPECT_TRUE(F->IsShowingText());
  const FWidgetDrawList& List = GameInstance->GetSubsystem<UGameViewportSubsystem>()->LayoutAndPaint();
  auto StyleOfLabel = [&List](const FString& Label) {
    for (std::size_t I = 0; I < List.Elements.size(); ++I) {
      if (List.Elements[I].Text == Label && I > 0) return List.Elements[I - 1].Style;
    }
    return FName("missing");
  };
  // The choice goes by the label's length, not the key's: "F" has one character, "Esc" has three.
  EXPECT_EQ(StyleOfLabel("F"), FName("SingleCharKeyBackground"));
  EXPECT_EQ(StyleOfLabel("Esc"), FName("MultiCharKeyBackground"));
}

TEST_F(KeyPromptTest, AnActionResolvesItsKeyForTheInputMethodAndFallsBackToAnEmptyIcon) {
  auto* Action = NewObject<UInputAction>(GetTransientPackage());
  Action->ActionDescription = FText::FromString("Jump");
  auto* Context = NewObject<UInputMappingContext>(GetTransientPackage());
  // The order of the two mappings matters below: the gamepad key gets index 0 and the space bar
  // index 1.
  Context->MapKey(Action, FKey("Gamepad_FaceButton_Bottom"));
  Context->MapKey(Action, FKey("SpaceBar"));
  auto* Input = Player->GetSubsystem<UEnhancedInputLocalPlayerSubsystem>();
  ASSERT_NE(Input, nullptr);
  Input->AddMappingContext(Context, 0);

  UQD_ActionUserWidget* Widget = Prompt(true);
  Widget->SetEnhancedInputAction(Action);
  EXPECT_EQ(Widget->GetDisplayText().ToString(), "Jump");
  EXPECT_TRUE(Widget->IsBoundToAnyKey());
  // No index has been chosen yet, so the prompt searches the mappings for one that fits mouse and
  // keyboard, passing over the gamepad key at index 0.
  EXPECT_EQ(Widget->GetKeyLabel().ToString(), FKey("SpaceBar").GetDisplayName()) << "the keyboard key of the two";
  // With two mappings the valid indices are 0 and 1, so 5 is ignored and the search decides again.
  Widget->SetInputActionKeyIndex(5);
  EXPECT_EQ(Widget->GetKeyLabel().ToString(), FKey("SpaceBar").GetDisplayName()) << "out of range: the first that fits";
  // Index 0 does exist, so it is taken at its word. Its key does not fit the current input method,
  // and the prompt ends up unbound instead of falling back to the space bar.
  Widget->SetInputActionKeyIndex(0);
  EXPECT_FALSE(Widget->IsBoundToAnyKey()) << "the gamepad key does not fit mouse and keyboard";
  EXPECT_FALSE(Widget->IsShowingText()) << "no label: icon mode, with an empty brush";
  EXPECT_EQ(Widget->InputIcon->GetVisibility(), ESlateVisibility::SelfHitTestInvisible);

  // The index is still 0, and now its key fits. The prompt follows the change of input method
  // without being touched and without a tick.
  UCommonInputSubsystem::Get(Player)->SetCurrentInputType(ECommonInputType::Gamepad);
  EXPECT_TRUE(Widget->IsBoundToAnyKey());
  Input->RemoveMappingContext(Context);
}

// Records the script events of a prompt.
class UTestHeldPrompt : public UQD_ActionUserWidget {
  QD_CLASS(UTestHeldPrompt, UQD_ActionUserWidget)
 public:
  int32 Pressed = 0;
  int32 Released = 0;

 protected:
  // Counts calls so that the test can see the event fire once for a start, and the release once
  // for a cancel.
  void BP_OnActionPressed() override { ++Pressed; }
  void BP_OnActionReleased() override { ++Released; }
};
QD_IMPLEMENT_CLASS(UTestHeldPrompt, KestruneGameTests) {}

TEST_F(KeyPromptTest, AHeldActionDrivesTheProgressMaterialAndItsEndResetsIt) {
  auto* Input = Cast<UEnhancedInputComponent>(Controller->InputComponent.Get());
  ASSERT_NE(Input, nullptr) << "a local controller has its own input component";
  auto* Material = NewObject<UMaterialInterface>(GetTransientPackage());
  // Gives the parent material the parameter that the prompt will drive, with a starting value of
  // 0.
  Material->ScalarParameterDefaults.insert_or_assign(FName("Progress"), 0.f);
  auto* Action = NewObject<UInputAction>(GetTransientPackage());

  auto* Widget = CreateWidget<UTestHeldPrompt>(Player);
  // Material and parameter name are set before the widget enters the viewport, since the dynamic
  // material is expected to exist right afterwards. Progress is written to that instance, not to
  // the shared parent.
  Widget->ProgressMaterialBrush.ResourceObject = Material;
  Widget->ProgressMaterialParam = "Progress";
  Widget->AddToViewport();
  ASSERT_NE(Widget->ProgressDynamicMaterial, nullptr);
  EXPECT_EQ(Widget->ProgressDynamicMaterial->GetParentMaterial(), Material);
  Widget->SetEnhancedInputAction(Action);
  EXPECT_TRUE(Widget->OnInputStartedBinding.has_value());

  // Dispatches the trigger straight to the input component, so no key or mapping is needed.
  Input->DispatchAction(Action, ETriggerEvent::Started, FInputActionValue());
  EXPECT_EQ(Widget->Pressed, 1);
  // 0.4 lies within range and arrives unchanged; 7 is cut down to 1.
  Widget->SetHoldProgress(0.4f);
  EXPECT_FLOAT_EQ(Widget->ProgressDynamicMaterial->GetScalarParameterValue("Progress"), 0.4f);
  Widget->SetHoldProgress(7.f);
  EXPECT_FLOAT_EQ(Widget->ProgressDynamicMaterial->GetScalarParameterValue("Progress"), 1.f);
  // A cancelled hold counts as a release and takes the progress from 1 back to 0, so the next hold
  // starts empty.
  Input->DispatchAction(Action, ETriggerEvent::Canceled, FInputActionValue());
  EXPECT_EQ(Widget->Released, 1);
  EXPECT_FLOAT_EQ(Widget->ProgressDynamicMaterial->GetScalarParameterValue("Progress"), 0.f);

  // A removed prompt no longer hears the action.
  GameInstance->GetSubsystem<UGameViewportSubsystem>()->RemoveWidget(Widget);
  Input->DispatchAction(Action, ETriggerEvent::Started, FInputActionValue());
  EXPECT_EQ(Widget->Pressed, 1);
  // The bindings themselves must be gone, not merely silent, or the component would go on
  // referring to a removed widget.
  EXPECT_TRUE(Input->GetActionEventBindings().empty());
}

// Uses the fixture's default world and leaves the settings alone, so what it sees is the game's
// own table.
class ShippedInputKeysTest : public FEngineTestFixture {};

TEST_F(ShippedInputKeysTest, TheGamesInputKeysTableIsPreloadedWithEachWorld) {
  const UQD_LocalizationDeveloperSettings* Shipped = UQD_LocalizationDeveloperSettings::Get();
  ASSERT_NE(Shipped, nullptr);
  auto It = Shipped->StringTableReferences.find(FName("InputKeys"));
  // Has to be an ASSERT, because the iterator is dereferenced right after it.
  ASSERT_NE(It, Shipped->StringTableReferences.end());
  EXPECT_TRUE(It->second.bPreload);
  auto* Localization = World->GetSubsystem<UQD_LocalizationSubsystem>();
  ASSERT_NE(Localization, nullptr);
  // Get on a soft pointer does not load anything, so a non-null result means that the table was
  // already in memory.
  ASSERT_NE(It->second.StringTable.Get(), nullptr) << "loaded as the world started";
  EXPECT_EQ(Localization->GetInputKeyLabel(FKey("Escape"), false).ToString(), "Esc");
  EXPECT_EQ(Localization->GetInputKeyLabel(FKey("Tab"), false).ToString(), "Tab") << "no short entry: the long one";
}
