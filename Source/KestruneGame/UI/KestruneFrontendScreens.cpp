/*
 * Builds the front end's two screens in code and wires up the game classes that bring them up. The
 * game mode names the game state, whose component is given both screen classes and runs the flow
 * that pushes them. The press-start screen reports back just by deactivating, which the flow
 * listens for. The main screen finds its buttons by name, both to bind their clicks and to set the
 * first focus, and hands the actual work to the game instance, the layout or the engine.
 */
#include "KestruneGame/UI/KestruneFrontendScreens.h"

#include <utility>

#include "KestruneGame/UI/KestruneButtonBase.h"
#include "KestruneGame/UI/KestruneFrontendStateComponent.h"
#include "Framework/PlayerController.h"
#include "KestruneGame/SettingsScreens/QD_GameSettingScreen.h"
#include "KestruneGame/System/KestruneGameInstance.h"
#include "Object/Reflection.h"
#include "UI/CommonActivatableWidgetContainer.h"
#include "UI/PrimaryGameLayout.h"
#include "World/EngineExit.h"
#include "World/ActorIterator.h"
#include "World/LocalPlayer.h"
#include "World/World.h"
#include "UI/PanelWidget.h"
#include "UI/TextBlock.h"

QD_IMPLEMENT_CLASS(UKestrunePressStartScreen, KestruneGame) {}
QD_IMPLEMENT_CLASS(UKestruneMainScreen, KestruneGame) {}
QD_IMPLEMENT_CLASS(AKestruneFrontendGameState, KestruneGame) { QD_PROPERTY(R, FrontendStateComponent); }
QD_IMPLEMENT_CLASS(AKestruneFrontendGameMode, KestruneGame) {}

namespace {
// A full-screen backdrop with a centred column; returns the column.
UVerticalBox* BuildBackdrop(UWidgetTree& Tree, FName Prefix) {
  // The prefix keeps the names apart per screen: "MainMenu" gives "MainMenuBackdrop" and
  // "MainMenuColumn".
  auto* Backdrop = Tree.ConstructWidget<UBorder>(UBorder::StaticClass(), FName(*(Prefix.ToString() + "Backdrop")));
  Backdrop->SetBrushColor(FLinearColor(0.06f, 0.09f, 0.12f, 1.f));
  Backdrop->HorizontalAlignment = HAlign_Center;
  Backdrop->VerticalAlignment = VAlign_Center;
  // Makes the backdrop the tree's root, so callers just add their own widgets to the returned
  // column, below the title.
  Tree.RootWidget = Backdrop;
  auto* Column = Tree.ConstructWidget<UVerticalBox>(UVerticalBox::StaticClass(), FName(*(Prefix.ToString() + "Column")));
  Backdrop->SetContent(Column);
  auto* Title = Tree.ConstructWidget<UTextBlock>(UTextBlock::StaticClass(), FName("Title"));
  Title->SetFont(FSlateFontInfo(FName("Bold"), 48));
  Title->SetText(FText::FromString("SkarnvikDruvels"));
  Column->AddChild(Title)->SetPadding(FMargin(0.f, 0.f, 0.f, 24.f));
  return Column;
}
}  // namespace

// Key events go to the focused widget, so without this NativeOnKeyDown would not see the key
// press.
UKestrunePressStartScreen::UKestrunePressStartScreen() { bIsFocusable = true; }

void UKestrunePressStartScreen::BuildWidgetTree() {
  UVerticalBox* Column = BuildBackdrop(*WidgetTree, "PressStart");
  auto* Prompt = WidgetTree->ConstructWidget<UTextBlock>(UTextBlock::StaticClass(), FName("PressStartText"));
  Prompt->SetText(FText::FromString("Press any key"));
  Column->AddChild(Prompt)->SetHorizontalAlignment(HAlign_Center);
}

FReply UKestrunePressStartScreen::NativeOnKeyDown(const FGeometry& Geometry, const FKeyEvent& Event) {
  // The key itself is not looked at. Deactivating fires OnDeactivated, on which the front-end flow
  // goes on to its next step; returning Handled keeps the key from travelling further.
  DeactivateWidget();
  return FReply::Handled();
}

UKestruneMainScreen::UKestruneMainScreen() { bIsFocusable = true; }

void UKestruneMainScreen::BuildWidgetTree() {
  UVerticalBox* Column = BuildBackdrop(*WidgetTree, "MainMenu");
  struct FEntry {
    const char* Name;
    const char* Text;
  };
  // The names are keys: FindMenuButton and the handler table below look the buttons up by them, so
  // a rename has to be made in each place. The order here is the order on screen, top to bottom.
  for (const FEntry& Entry : {FEntry{"HostGameButton", "Host Game"}, FEntry{"JoinGameButton", "Join Game"},
                              FEntry{"SettingsButton", "Settings"}, FEntry{"QuitButton", "Quit"}}) {
    auto* Button = WidgetTree->ConstructWidget<UKestruneButtonBase>(UKestruneButtonBase::StaticClass(), FName(Entry.Name));
    Button->SetButtonText(FText::FromString(Entry.Text));
    Column->AddChild(Button)->SetPadding(FMargin(0.f, 4.f));
  }
  // Has to follow the loop, since the lookup by name finds the button only once it exists.
  SetDesiredFocusWidget(FindMenuButton("HostGameButton"));
  using FHandler = void (UKestruneMainScreen::*)(UCommonButtonBase*);
  // Pairs each button name with a member function. A name without a matching button is skipped, so
  // its handler is simply not bound.
  const std::pair<const char*, FHandler> Handlers[] = {{"HostGameButton", &UKestruneMainScreen::HandleHostGameClicked},
                                                       {"JoinGameButton", &UKestruneMainScreen::HandleJoinGameClicked},
                                                       {"SettingsButton", &UKestruneMainScreen::HandleSettingsClicked},
                                                       {"QuitButton", &UKestruneMainScreen::HandleQuitClicked}};
  for (const auto& [Name, Handler] : Handlers) {
    if (UKestruneButtonBase* Button = FindMenuButton(Name)) Button->OnClicked().AddUObject(this, Handler);
  }
}

// Searches the world for a valid controller whose local player is the one owning this screen. The
// result is null without a player, without a world or without a match, and the host and join
// handlers pass it on as it is.
APlayerController* UKestruneMainScreen::FindOwningController() const {
  const ULocalPlayer* Player = GetOwningLocalPlayer();
  UWorld* World = Player ? Player->GetWorld() : nullptr;
  APlayerController* Controller = nullptr;
  if (World) {
    for (TActorIterator<APlayerController> It(World); It; ++It) {
      if (IsValid(*It) && It->GetLocalPlayer() == Player) Controller = *It;
    }
  }
  return Controller;
}

void UKestruneMainScreen::HandleHostGameClicked(UCommonButtonBase*) {
  auto* Instance = Cast<UKestruneGameInstance>(GetGameInstance());
  if (!Instance) return;
  APlayerController* Controller = FindOwningController();
  // An unset MainMap falls back to the asset id made of type "Map" and name "VoxelWorld".
  const FPrimaryAssetId Map = Instance->MainMap.IsValid() ? Instance->MainMap
                                                          : FPrimaryAssetId(FPrimaryAssetType("Map"), FName("VoxelWorld"));
  Instance->HostGameWithLobby(Controller, Map);
}

void UKestruneMainScreen::HandleJoinGameClicked(UCommonButtonBase*) {
  if (auto* Instance = Cast<UKestruneGameInstance>(GetGameInstance())) Instance->JoinGame(FindOwningController());
}

void UKestruneMainScreen::HandleSettingsClicked(UCommonButtonBase*) { PushSettingsScreen(GetOwningLocalPlayer()); }

void UKestruneMainScreen::HandleQuitClicked(UCommonButtonBase*) { RequestEngineExit("Quit from the main menu"); }

// Static, so other code can open the settings for a player without having a main screen. Null
// means the player has no layout to push onto.
UQD_GameSettingScreen* UKestruneMainScreen::PushSettingsScreen(ULocalPlayer* Player) {
  UPrimaryGameLayout* Layout = UPrimaryGameLayout::GetPrimaryGameLayout(Player);
  return Layout ? Layout->PushWidgetToLayerStack<UQD_GameSettingScreen>(QD::UI::GetLayerMenuTag(),
                                                                        UQD_GameSettingScreen::StaticClass())
                : nullptr;
}

UKestruneButtonBase* UKestruneMainScreen::FindMenuButton(FName Name) const {
  // The cast gives null both for an unknown name and for a widget of another class, so callers
  // have to check.
  return Cast<UKestruneButtonBase>(GetWidgetFromName(Name));
}

AKestruneFrontendGameState::AKestruneFrontendGameState() {
  FrontendStateComponent = CreateDefaultSubobject<UKestruneFrontendStateComponent>("FrontendStateComponent");
  // Soft paths name the classes without loading them here; the flow passes them to the layout's
  // asynchronous push. A path holds the class name without its U prefix, so renaming either screen
  // class means changing its string too.
  FrontendStateComponent->PressStartScreenClass =
      TSoftClassPtr<UCommonActivatableWidget>(FSoftObjectPath("/Script/KestruneGame.KestrunePressStartScreen"));
  FrontendStateComponent->MainScreenClass =
      TSoftClassPtr<UCommonActivatableWidget>(FSoftObjectPath("/Script/KestruneGame.KestruneMainScreen"));
}

UKestruneFrontendStateComponent* AKestruneFrontendGameState::GetFrontendStateComponent() const {
  return FrontendStateComponent.Get();
}

// This one assignment starts the front end: a map running this mode gets the game state, whose
// component begins the flow in BeginPlay.
AKestruneFrontendGameMode::AKestruneFrontendGameMode() { GameStateClass = AKestruneFrontendGameState::StaticClass(); }
