// The customization screen opened through the player controller's component, its buttons and
// swatches, its picture in a headless run, and the customization input pawn.
#include <gtest/gtest.h>

#include <algorithm>

#include "KestruneGame/Character/Customization/QD_CharacterCustomizationComponent.h"
#include "KestruneGame/Character/Customization/QD_CharacterCustomizationConfigurator.h"
#include "KestruneGame/Character/Customization/QD_CharacterCustomizationInputHandler.h"
#include "KestruneGame/Character/Customization/QD_CustomizationAssets.h"
#include "KestruneGame/Character/Customization/QD_CustomizationScreenComponent.h"
#include "KestruneGame/Character/QD_CharacterBase.h"
#include "KestruneGame/Core/KestruneGameplayTags.h"
#include "Core/Logging.h"
#include "Framework/PlayerController.h"
#include "Input/EnhancedPlayerInput.h"
#include "Input/InputComponent.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "Testing/EngineTestFixture.h"
#include "Testing/NetTestFixture.h"
#include "Testing/TemporaryDirectory.h"
#include "KestruneGame/UI/Customization/QD_CharacterCustomizationColorPicker.h"
#include "KestruneGame/UI/Customization/QD_CharacterCustomizationGenericButton.h"
#include "KestruneGame/UI/Customization/QD_CharacterCustomizationScreen.h"
#include "UI/GameViewportSubsystem.h"
#include "UI/Image.h"
#include "UI/PrimaryGameLayout.h"
#include "UI/Texture2D.h"
#include "UI/WidgetPicture.h"
#include "World/GameInstance.h"
#include "World/LocalPlayer.h"
#include "World/World.h"

using namespace KestruneGameplayTags;

// A Druvel whose look the screen edits.
class AScreenTestDruvel : public AQD_CharacterBase {
  QD_CLASS(AScreenTestDruvel, AQD_CharacterBase)
  AScreenTestDruvel() {
    // Made in the constructor, so each spawned Druvel has the component from the start, the
    // client's replica in the network test included.
    Customization = CreateDefaultSubobject<UQD_CharacterCustomizationComponent>("Customization");
    Customization->SetMainCustomizationMesh(GetMesh());
  }
  TObjectPtr<UQD_CharacterCustomizationComponent> Customization;
};

// A swatch that records the order of its click events.
class UOrderedColorPicker : public UQD_CharacterCustomizationColorPicker {
  QD_CLASS(UOrderedColorPicker, UQD_CharacterCustomizationColorPicker)
  TArray<FString> Heard;

 protected:
  // Writes to the same list as the colour listener of the swatch test, which is how the order of
  // the two becomes visible.
  void BP_OnClicked() override { Heard.push_back("script click"); }
};

// What a script subclass of the input pawn does: binds its actions.
class ATestCustomizationInput : public AQD_CharacterCustomizationInputHandler {
  QD_CLASS(ATestCustomizationInput, AQD_CharacterCustomizationInputHandler)
  UInputAction* Rotate = nullptr;
  int32 Rotations = 0;
  // Counts the calls of the set-up hook, whether or not an action could be bound in it.
  int32 SetUps = 0;

 protected:
  // Runs when a controller possesses the pawn. Rotate is read here, so a test must set it before
  // Possess; setting it later would leave the binding without its action.
  void ReceiveSetupPlayerInputComponent(UInputComponent* PlayerInputComponent) override {
    ++SetUps;
    if (auto* Input = Cast<UEnhancedInputComponent>(PlayerInputComponent)) {
      Input->BindActionLambda(Rotate, ETriggerEvent::Triggered, [this](const FInputActionValue&) { ++Rotations; });
    }
  }
};

QD_IMPLEMENT_CLASS(AScreenTestDruvel, KestruneGameTests) {
  R.Property("Customization", &AScreenTestDruvel::Customization);
}
QD_IMPLEMENT_CLASS(UOrderedColorPicker, KestruneGameTests) {}
QD_IMPLEMENT_CLASS(ATestCustomizationInput, KestruneGameTests) {}

namespace {

// Used as a soft path, so the class is found by name when the screen is opened. The same text is
// written out in an expected log message below and must change with it.
const char* const ScreenClassPath = "/Script/KestruneGame.QD_CharacterCustomizationScreen";

// Puts a local player with a layout, a controller and the screen component in place, but leaves
// the component's class and layer for each test to set.
class CustomizationScreen : public FEngineTestFixture {
 protected:
  // The order matters: the player must exist for its layout to be put on the screen, and that
  // takes a tick. The controller and its component come after, so a test can open a screen at
  // once.
  void SetUp() override {
    FEngineTestFixture::SetUp();
    FString Error;
    Player = GameInstance->CreateLocalPlayer(0, Error);
    ASSERT_NE(Player, nullptr) << *Error;
    Viewport = GameInstance->GetSubsystem<UGameViewportSubsystem>();
    ASSERT_NE(Viewport, nullptr);
    TickFrames(1);  // the player's layout goes on the screen
    Controller = World->SpawnActor<APlayerController>(FVector::ZeroVector, FRotator::ZeroRotator);
    Screens = Cast<UQD_CustomizationScreenComponent>(Controller->AddComponentByClass(
        UQD_CustomizationScreenComponent::StaticClass(), false, FTransform::Identity, false));
    ASSERT_NE(Screens, nullptr);
  }

  // Null when the player has no layout, when nothing is active, and also when the active widget is
  // of another class.
  UQD_CharacterCustomizationScreen* ActiveScreen() const {
    UPrimaryGameLayout* Layout = UPrimaryGameLayout::GetPrimaryGameLayout(Player);
    return Layout ? Cast<UQD_CharacterCustomizationScreen>(Layout->GetActiveWidget()) : nullptr;
  }

  ULocalPlayer* Player = nullptr;
  UGameViewportSubsystem* Viewport = nullptr;
  APlayerController* Controller = nullptr;
  UQD_CustomizationScreenComponent* Screens = nullptr;
};

TEST_F(CustomizationScreen, AnUnsetClassOrLayerIsReportedAndOpensNothing) {
  struct FCase {
    const char* WidgetClass;
    FGameplayTag Layer;
    const char* Expected;
  };
  // The three ways to be incomplete: both values unset, the layer alone unset, the class alone
  // unset. An unset layer is printed as None and an unset class as nothing.
  const FCase Cases[] = {
      {"", FGameplayTag(),
       "OpenCustomizationScreenForPlayer: CustomizationWidgetClass or LayerTag is not valid. WidgetClass: , LayerTag: None"},
      {ScreenClassPath, FGameplayTag(),
       "OpenCustomizationScreenForPlayer: CustomizationWidgetClass or LayerTag is not valid. WidgetClass: "
       "/Script/KestruneGame.QD_CharacterCustomizationScreen, LayerTag: None"},
      {"", QD::UI::GetLayerMenuTag(),
       "OpenCustomizationScreenForPlayer: CustomizationWidgetClass or LayerTag is not valid. WidgetClass: , LayerTag: "
       "UI.Layer.Menu"},
  };
  for (const FCase& Case : Cases) {
    // Without this, a message from an earlier case could answer for the current one.
    Log.Clear();
    Screens->CustomizationWidgetClass = TSoftClassPtr<UCommonActivatableWidget>(FSoftObjectPath(Case.WidgetClass));
    Screens->LayerTag = Case.Layer;
    Screens->OpenCustomizationScreenForPlayer();
    EXPECT_TRUE(Log.Contains(Case.Expected)) << Case.Expected;
    // As many ticks as the successful opening below is given, so a push that came late would be
    // seen.
    TickFrames(2);
    EXPECT_EQ(ActiveScreen(), nullptr);
  }
}

TEST_F(CustomizationScreen, OpensOnItsLayerShowsInThePictureAndEditsTheCharacter) {
  auto* Druvel = World->SpawnActor<AScreenTestDruvel>(FVector::ZeroVector, FRotator::ZeroRotator);
  FQD_CharacterCustomizationDescriptor Look;
  Look.CharacterType = FGameplayTag::RequestGameplayTag("Character.Druvel.Player");
  // Body and hair have entries and the hat has none, so a hat found later can only come from the
  // click on its button.
  Look.CustomizationSlots = {{TAG_Customization_Slot_Body, "CA_Body_Male", "CP_Skin_Light", NAME_None},
                             {TAG_Customization_Slot_Hair, "CA_Hair_Short", NAME_None, NAME_None}};
  Druvel->Customization->SetBaseCustomizationDescriptor(Look, true);
  // The look is set and the pawn possessed before the screen opens, because the screen takes its
  // component and its selected entries from the controller's pawn.
  Controller->Possess(Druvel);

  Screens->CustomizationWidgetClass = TSoftClassPtr<UCommonActivatableWidget>(FSoftObjectPath(ScreenClassPath));
  Screens->LayerTag = QD::UI::GetLayerMenuTag();
  Screens->OpenCustomizationScreenForPlayer();
  EXPECT_TRUE(Viewport->IsInputSuspended()) << "input waits for the push";
  TickFrames(2);
  UQD_CharacterCustomizationScreen* Screen = ActiveScreen();
  ASSERT_NE(Screen, nullptr);
  EXPECT_FALSE(Viewport->IsInputSuspended());
  EXPECT_TRUE(Screen->IsActivated());
  // The screen works on the character's own component, not on a copy of it.
  EXPECT_EQ(Screen->GetCustomizationComponent(), Druvel->Customization.Get());

  // The picture holds the screen: its title, one row per slot, the entries and the swatches.
  const FWidgetDrawList& List = Viewport->LayoutAndPaint();
  const FWidgetDrawElement* Title = List.FindByName("CustomizationTitle");
  ASSERT_NE(Title, nullptr);
  EXPECT_EQ(Title->Text, "Customize your Druvel");
  for (const char* Name : {"BodyLabel", "HatLabel", "UnderwearBottomLabel", "SkinLabel"}) {
    EXPECT_NE(List.FindByName(Name), nullptr) << Name;
  }
  // Looks for the shown text instead of a widget name, so an entry counts only if its label was
  // really drawn.
  auto Shows = [&](const char* Text) {
    return std::any_of(List.Elements.begin(), List.Elements.end(), [&](const auto& E) { return E.Text == Text; });
  };
  for (const char* Entry : {"CA_Body_Male", "CA_Body_Female", "CA_Hat_Cap", "CA_Top_Tunic"}) {
    EXPECT_TRUE(Shows(Entry)) << Entry;
  }
  const TArray<const FWidgetDrawElement*> Images = List.FindAllOfKind("Image");
  EXPECT_EQ(std::count_if(Images.begin(), Images.end(), [](const auto* E) { return E->Name == "ColorVisualizer"; }), 2)
      << "one swatch per skin parameter set";
  EXPECT_EQ(List.FindByName("AccessoryLabel"), nullptr) << "the screen edits the configurator's nine slots";
  const FIntPoint Size = Viewport->GetViewportSize();
  TArray<uint8> Pixels;
  // From here on the drawn pixels are checked, not just the list of elements that should be drawn.
  QD::UI::RasterizeDrawList(List, Size.X, Size.Y, Pixels);
  const FGeometry& Where = Title->Geometry;
  // The middle of the title, in whole pixels: a title at X 100 that is 300 wide gives 100 + 150 =
  // 250.
  const int32 X = static_cast<int32>(Where.Position.X + Where.Size.X / 2);
  const int32 Y = static_cast<int32>(Where.Position.Y + Where.Size.Y / 2);
  const FLinearColor Back = QD::UI::GetPictureBackgroundColor();
  // Four bytes to a pixel, row after row: in a picture 100 wide, the pixel (3, 2) starts at (2 *
  // 100 + 3) * 4 = 812. The background's 0 to 1 colour is scaled to 255 first, and a difference of
  // up to 2 is taken as rounding. Red and green are compared, blue and alpha are not. The point
  // must lie inside the picture, as nothing here checks it.
  auto Differs = [&](int32 PX, int32 PY) {
    const uint8* P = &Pixels[(static_cast<size_t>(PY) * Size.X + PX) * 4];
    return std::abs(P[0] - static_cast<int32>(Back.R * 255.f)) > 2 || std::abs(P[1] - static_cast<int32>(Back.G * 255.f)) > 2;
  };
  bool bPainted = false;
  // Looks at up to 41 pixels in a row through the title's middle and stops at one that differs, so
  // a single pixel that happens to match the background does not fail the test.
  for (int32 DX = -20; DX <= 20 && !bPainted; ++DX) bPainted = Differs(X + DX, Y);
  EXPECT_TRUE(bPainted) << "the title's panel is painted over the background";
  FTemporaryDirectory Folder;
  EXPECT_TRUE(QD::UI::WritePng(Folder.GetPath() + "Customization.png", Size.X, Size.Y, Pixels).bSucceeded);

  // The current look is selected; choosing the cap makes it the character's hat.
  UWidget* Found = Screen->GetWidgetFromName("Hair_CA_Hair_Short");
  auto* Short = Cast<UQD_CharacterCustomizationGenericButton>(Found);
  ASSERT_NE(Short, nullptr);
  EXPECT_TRUE(Short->GetSelected());
  auto* Cap = Cast<UQD_CharacterCustomizationGenericButton>(Screen->GetWidgetFromName("Hat_CA_Hat_Cap"));
  ASSERT_NE(Cap, nullptr);
  Cap->ClickButton();
  EXPECT_TRUE(Cap->GetSelected());
  // The configurator holds the choice right after the click; the character's meshes follow later.
  EXPECT_EQ(Screen->GetConfigurator()->GetSlotDescriptorValue(TAG_Customization_Slot_Hat, ECustomizationValueType::Mesh),
            std::optional<FName>("CA_Hat_Cap"));
  // The chosen mesh is loaded over some ticks. The assertion stops the test if the load is still
  // running, because the mesh list would then say nothing about the result.
  TickFrames(3);
  ASSERT_FALSE(Druvel->Customization->IsCustomizationLoadPending());
  TArray<FName> Meshes;
  for (const auto& Mesh : Druvel->Customization->GetGeneratedCustomizationMeshes()) {
    // A generated component without a mesh is kept as NAME_None, so it breaks the comparison below
    // instead of going unnoticed.
    Meshes.push_back(Mesh->GetSkeletalMeshAsset() ? Mesh->GetSkeletalMeshAsset()->GetFName() : NAME_None);
  }
  // The whole list is compared: the hair is still part of the look but must have no mesh here, and
  // the body is not among the generated meshes either.
  EXPECT_EQ(Meshes, (TArray<FName>{"SK_Hat_Cap"})) << "the hat hides the hair";
  // A swatch sets the skin override.
  Cast<UQD_CharacterCustomizationColorPicker>(Screen->GetWidgetFromName("Skin_CP_Skin_Dark"))->ClickButton();
  EXPECT_EQ(Druvel->Customization->SkinOverrideName, FName("CP_Skin_Dark"));
}

TEST_F(CustomizationScreen, ButtonsRememberTheirEntryAndShowIcons) {
  auto* Button = CreateWidget<UQD_CharacterCustomizationGenericButton>(Player);
  ASSERT_NE(Button, nullptr);
  // A button without an entry answers with an empty optional, which is different from holding the
  // name None.
  EXPECT_EQ(Button->GetAssetName(), std::nullopt);
  auto* Asset = NewObject<UQD_HairStyleCustomizationAsset>(GetTransientPackage());
  // A size to recognise: if the call below touched the brush without an icon to show, the 10 would
  // be gone.
  Button->IconImage->Brush.ImageSize = FVector2D(10.0, 10.0);
  Button->SetNamedAssetToPresent("CA_Hair_Long", Asset);
  EXPECT_EQ(Button->GetAssetName(), std::optional<FName>("CA_Hair_Long"));
  EXPECT_EQ(Button->IconImage->Brush.ResourceObject.Get(), nullptr) << "no icon: the brush stays";
  EXPECT_EQ(Button->IconImage->Brush.ImageSize.X, 10.0);

  auto* Icon = NewObject<UTexture2D>(GetTransientPackage(), FName("T_Hair_Long"));
  Icon->SizeX = 64;
  Icon->SizeY = 48;
  Asset->Icon = Icon;
  // Presenting an asset without a name also forgets the name set before, while the icon brings its
  // own size, 64 by 48, into the brush.
  Button->SetUnamedAssetToPresent(Asset);
  EXPECT_EQ(Button->GetAssetName(), std::nullopt);
  EXPECT_EQ(Button->IconImage->Brush.ResourceObject.Get(), Icon);
  EXPECT_EQ(Button->IconImage->Brush.ImageSize.X, 64.0);
  EXPECT_EQ(Button->IconImage->Brush.ImageSize.Y, 48.0);
  // A dying asset is ignored; an icon set by hand keeps the brush's size.
  auto* Other = NewObject<UTexture2D>(GetTransientPackage(), FName("T_Other"));
  Other->SizeX = 8;
  // The pointer stays non-null after this, so a plain null check in the button would not be enough
  // to turn the asset away.
  Asset->MarkAsGarbage();
  Button->SetNamedAssetToPresent("CA_Gone", Asset);
  EXPECT_EQ(Button->IconImage->Brush.ResourceObject.Get(), Icon);
  // The other texture is 8 wide, so a brush that took its size from it would show 8 instead of the
  // 64 kept from the earlier icon.
  Button->SetIconImage(Other);
  EXPECT_EQ(Button->IconImage->Brush.ResourceObject.Get(), Other);
  EXPECT_EQ(Button->IconImage->Brush.ImageSize.X, 64.0);
}

TEST_F(CustomizationScreen, ASwatchShowsItsColourAndReportsItAfterTheScriptClick) {
  auto* Picker = CreateWidget<UOrderedColorPicker>(Player);
  ASSERT_NE(Picker, nullptr);
  const FLinearColor Ochre(0.8f, 0.5f, 0.1f, 1.f);
  Picker->PickColor = Ochre;
  EXPECT_NE(Picker->ColorVisualizer->GetColorAndOpacity(), Ochre) << "shown after the next synchronisation";
  // Assigning PickColor changes the value alone; this call carries it over to the image.
  Picker->SynchronizeProperties();
  EXPECT_EQ(Picker->ColorVisualizer->GetColorAndOpacity(), Ochre);
  TArray<FLinearColor> Picked;
  // The listener adds to the picker's own list, so that its entries fall between the script
  // clicks.
  Picker->OnColorPicked.AddLambda([&](const FLinearColor& Color) {
    Picker->Heard.push_back("picked");
    Picked.push_back(Color);
  });
  // Two clicks on the same swatch must report twice; the unchanged colour is not filtered out.
  Picker->ClickButton();
  Picker->ClickButton();
  EXPECT_EQ(Picked, (TArray<FLinearColor>{Ochre, Ochre}));
  EXPECT_EQ(Picker->Heard, (TArray<FString>{"script click", "picked", "script click", "picked"}));
}

TEST_F(CustomizationScreen, TheInputPawnHandsItsInputToScript) {
  auto* Rotate = NewObject<UInputAction>(GetTransientPackage());
  // A one-axis action, so the injected key value of 1 arrives as a number above zero and triggers
  // it.
  Rotate->ValueType = EInputActionValueType::Axis1D;
  auto* Context = NewObject<UInputMappingContext>(GetTransientPackage());
  Context->MapKey(Rotate, "E");
  auto* Pawn = World->SpawnActor<ATestCustomizationInput>(FVector::ZeroVector, FRotator::ZeroRotator);
  ASSERT_NE(Pawn, nullptr);
  EXPECT_TRUE(Pawn->PrimaryActorTick.bCanEverTick);
  // Must come before Possess, which runs the set-up hook that binds this action.
  Pawn->Rotate = Rotate;
  Controller->Possess(Pawn);
  EXPECT_EQ(Pawn->SetUps, 1);
  // The mapping ties the key to the action. Without it the binding made during Possess would never
  // be triggered by E.
  Controller->GetPlayerInput()->AddMappingContext(Context, 0);
  Controller->GetPlayerInput()->InjectInputForKey("E", 1.f);
  TickFrames(3);
  Controller->GetPlayerInput()->InjectInputForKey("E", 0.f);
  // Checks that the action ran at all, without fixing how many times it fires while the key is
  // held.
  EXPECT_GT(Pawn->Rotations, 0);
  // Read after the release was injected but before the next tick, so even one more rotation in the
  // two ticks that follow would fail the test.
  const int32 Held = Pawn->Rotations;
  TickFrames(2);
  EXPECT_EQ(Pawn->Rotations, Held) << "nothing once the key is let go";
}

// Runs a server and one client. Game instances are asked for because the test creates a local
// player from the client's game instance.
class CustomizationScreenNet : public FNetTest {
 protected:
  FNetTestOptions GetNetOptions() const override {
    FNetTestOptions Options;
    Options.NumClients = 1;
    Options.bCreateGameInstances = true;
    return Options;
  }
};

// The look is composed on the server and shown on the client; a choice made in the client's screen
// must reach neither the server's character nor its replica.
TEST_F(CustomizationScreenNet, AClientsScreenShowsTheServersLookAndLeavesComposingToIt) {
  auto* Druvel = Net->GetServerWorld()->SpawnActor<AScreenTestDruvel>(FVector::ZeroVector, FRotator::ZeroRotator);
  FQD_CharacterCustomizationDescriptor Look;
  Look.CharacterType = FGameplayTag::RequestGameplayTag("Character.Druvel.Player");
  Look.CustomizationSlots = {{TAG_Customization_Slot_Body, "CA_Body_Female", NAME_None, NAME_None},
                             {TAG_Customization_Slot_Hair, "CA_Hair_Long", NAME_None, NAME_None}};
  Druvel->Customization->SetBaseCustomizationDescriptor(Look, true);
  Net->GetServerPlayerController(0)->Possess(Druvel);
  AScreenTestDruvel* Replica = nullptr;
  // Three things have to arrive, possibly in different ticks: the replica, its look and the client
  // controller's pawn. The screen needs them all, since it finds the component through the pawn
  // and selects entries from the look.
  ASSERT_TRUE(Net->TickUntil([&] {
    Replica = Net->FindReplica(0, Druvel);
    return Replica && Replica->Customization->HasAnyCustomization() &&
           Net->GetClientPlayerController(0)->GetPawn() == Replica;
  }));

  // The client's own player and screen.
  UGameInstance* ClientGame = Net->GetClientWorld(0)->GetGameInstance();
  ASSERT_NE(ClientGame, nullptr);
  FString Error;
  ULocalPlayer* ClientPlayer = ClientGame->CreateLocalPlayer(0, Error);
  ASSERT_NE(ClientPlayer, nullptr) << *Error;
  // Gives the new player's layout a tick to go on the screen, as the local fixture does.
  Net->Tick(1);
  APlayerController* ClientController = Net->GetClientPlayerController(0);
  // Added to the client's controller alone; the server's controller gets no screen component in
  // this test.
  auto* Screens = Cast<UQD_CustomizationScreenComponent>(ClientController->AddComponentByClass(
      UQD_CustomizationScreenComponent::StaticClass(), false, FTransform::Identity, false));
  ASSERT_NE(Screens, nullptr);
  Screens->CustomizationWidgetClass = TSoftClassPtr<UCommonActivatableWidget>(FSoftObjectPath(ScreenClassPath));
  Screens->LayerTag = QD::UI::GetLayerMenuTag();
  Screens->OpenCustomizationScreenForPlayer();
  UQD_CharacterCustomizationScreen* Screen = nullptr;
  // The push takes some ticks, so the active widget is asked for again each time. Screen stays
  // null until a widget of the right class is active.
  ASSERT_TRUE(Net->TickUntil([&] {
    UPrimaryGameLayout* Layout = UPrimaryGameLayout::GetPrimaryGameLayout(ClientPlayer);
    Screen = Layout ? Cast<UQD_CharacterCustomizationScreen>(Layout->GetActiveWidget()) : nullptr;
    return Screen != nullptr;
  }));
  // It must be the replica's component, the one in the client's world, and not the server's.
  EXPECT_EQ(Screen->GetCustomizationComponent(), Replica->Customization.Get());
  auto* Long = Cast<UQD_CharacterCustomizationGenericButton>(Screen->GetWidgetFromName("Hair_CA_Hair_Long"));
  ASSERT_NE(Long, nullptr);
  EXPECT_TRUE(Long->GetSelected()) << "the look the server composed";

  // A client's choice is its screen's; the look stays the server's.
  Cast<UQD_CharacterCustomizationGenericButton>(Screen->GetWidgetFromName("Hair_CA_Hair_Short"))->ClickButton();
  EXPECT_EQ(Screen->GetConfigurator()->GetSlotDescriptorValue(TAG_Customization_Slot_Hair, ECustomizationValueType::Mesh),
            std::optional<FName>("CA_Hair_Short"));
  // Leaves time for a wrongly sent choice to travel to the server and back before both ends are
  // read.
  Net->Tick(5);
  for (const UQD_CharacterCustomizationComponent* C : {Druvel->Customization.Get(), Replica->Customization.Get()}) {
    FQD_CharacterCustomizationDescriptor Final;
    C->CopyFinalCustomizationDescriptor(Final);
    // The size is asserted before index 1 is used. Hair was given second in the look, so it is
    // expected at that place on both sides.
    ASSERT_EQ(Num(Final.CustomizationSlots), 2);
    EXPECT_EQ(Final.CustomizationSlots[1].SlotMesh, FName("CA_Hair_Long"));
  }
  // The ticks after the destruction let the removal reach the client before the worlds are taken
  // down.
  Druvel->Destroy();
  Net->Tick(2);
}

}  // namespace
