// "host --front-end": the game as a player starts it, on the front-end map instead of hosting.
// The map's game state runs the front-end flow for this process's local player (login, the
// press-start screen where the platform wants one, the main screen on the menu layer); after
// --frames frames the host reports what the player sees and, with --screenshot, pictures it.

#include <cstdio>

#include "GameProcess.h"
#include "HostCommand.h"
#include "KestruneGame/Input/KestruneLocalPlayer.h"
#include "GameSettings/GameSettingAction.h"
#include "KestruneGame/SettingsScreens/QD_GameSettingScreen.h"
#include "KestruneGame/SettingsScreens/QD_GammaCalibrationScreen.h"
#include "KestruneGame/UI/KestruneFrontendScreens.h"
#include "ScreenshotCapture.h"
#include "UI/CommonActivatableWidgetContainer.h"
#include "UI/GameUIManagerSubsystem.h"
#include "UI/LoadingScreenManager.h"
#include "UI/PrimaryGameLayout.h"
#include "World/Engine.h"
#include "World/GameInstance.h"
#include "World/LocalPlayer.h"

DEFINE_LOG_CATEGORY_STATIC(LogFrontEnd, Log, All)

namespace {
const FString FrontEndMap = "/Game/Maps/FrontEnd";

// The widget the player sees on top and the layer that holds it.
FString DescribeActiveScreen(UGameInstance* GameInstance) {
  const ULoadingScreenManager* Loading = GameInstance->GetSubsystem<ULoadingScreenManager>();
  if (Loading && Loading->IsShowingLoadingScreen()) {
    return FString::Printf("the loading screen (%s)", *Loading->GetDebugReasonForShowingOrHidingLoadingScreen());
  }
  UPrimaryGameLayout* Layout = UPrimaryGameLayout::GetPrimaryGameLayoutForPrimaryPlayer(GameInstance);
  if (!Layout) return "nothing (no layout)";
  for (const FGameplayTag& Layer : {QD::UI::GetLayerModalTag(), QD::UI::GetLayerMenuTag(), QD::UI::GetLayerGameMenuTag(),
                                    QD::UI::GetLayerGameTag()}) {
    const UCommonActivatableWidgetContainerBase* Container = Layout->GetLayerWidget(Layer);
    if (const UCommonActivatableWidget* Active = Container ? Container->GetActiveWidget() : nullptr) {
      return FString::Printf("%s on %s", *Active->GetClass()->GetName(), *Layer.ToString());
    }
  }
  return "nothing";
}
// The page's collection for the page's name on the command line.
FName SettingsPageDevName(const FString& Page) {
  if (Page == "Accessibility") return FName("AccessibilityCollection");
  if (Page == "Video") return FName("VideoCollection");
  if (Page == "Gamma") return FName("GammaCollection");
  if (Page == "Audio") return FName("AudioCollection");
  return FName("MouseAndKeyboardCollection");
}

// The settings screen on the menu layer, above the main screen, showing the page.
bool OpenSettingsScreen(ULocalPlayer* Player, const FString& Page) {
  UQD_GameSettingScreen* Screen = UKestruneMainScreen::PushSettingsScreen(Player);
  if (!Screen || !Screen->SelectPage(SettingsPageDevName(Page))) {
    UE_LOG(LogFrontEnd, Error, "Could not open the settings screen on page %s", *Page);
    return false;
  }
  return true;
}
// The gamma calibration over the settings screen, opened as its button does: through the
// video page's action.
bool OpenGammaCalibration(ULocalPlayer* Player) {
  UPrimaryGameLayout* Layout = UPrimaryGameLayout::GetPrimaryGameLayout(Player);
  const UCommonActivatableWidgetContainerBase* Menu = Layout ? Layout->GetLayerWidget(QD::UI::GetLayerMenuTag()) : nullptr;
  auto* Screen = Menu ? Cast<UQD_GameSettingScreen>(Menu->GetActiveWidget()) : nullptr;
  UGameSettingRegistry* Registry = Screen ? Screen->GetRegistry() : nullptr;
  if (auto* Action = Registry ? Cast<UGameSettingAction>(Registry->FindSettingByDevName(FName("GammaCalibration"))) : nullptr) {
    Action->ExecuteAction();
  }
  const UCommonActivatableWidgetContainerBase* Modal = Layout ? Layout->GetLayerWidget(QD::UI::GetLayerModalTag()) : nullptr;
  if (!Modal || !Cast<UQD_GammaCalibrationScreen>(Modal->GetActiveWidget())) {
    UE_LOG(LogFrontEnd, Error, "Could not open the gamma calibration");
    return false;
  }
  return true;
}
}  // namespace

int32 RunFrontEnd(const FHostOptions& Options) {
  FGameProcess Process;
  if (!Process.Start(Options.bDeveloperConsole)) return 1;
  UEngine* Engine = Process.GetEngine();
  UGameInstance* GameInstance = Process.GetGameInstance();
  FWorldContext* Context = GameInstance ? GameInstance->GetWorldContext() : nullptr;
  FString Error;
  if (!Context || !GEngine || !GEngine->Browse(*Context, FrontEndMap, Error)) {
    UE_LOG(LogFrontEnd, Error, "Could not start the front end: %s", *Error);
    return 1;
  }
  // The player this machine plays as, of the game's class (its settings screens start there);
  // the UI manager gives it its root layout.
  if (!GameInstance->LocalPlayerClass) GameInstance->LocalPlayerClass = UKestruneLocalPlayer::StaticClass();
  ULocalPlayer* Player = GameInstance->GetFirstGamePlayer();
  if (!Player) Player = GameInstance->CreateLocalPlayer(0, Error);
  if (!Player) {
    UE_LOG(LogFrontEnd, Error, "There is no local player for the front end: %s", *Error);
    return 1;
  }
  if (UGameUIManagerSubsystem* Manager = UGameUIManagerSubsystem::Get(GameInstance)) Manager->NotifyPlayerAdded(Player);

  InstallStopSignals();
  const bool bUntilStopped = Options.Frames == 0;
  FFramePacer Pacer(Options.TickRate);
  const float DeltaSeconds = static_cast<float>(1.0 / Options.TickRate);
  int32 FramesRun = 0;
  while ((bUntilStopped || FramesRun < Options.Frames) && !IsStopRequested()) {
    TickEngine(Engine, DeltaSeconds);
    ++FramesRun;
    if (bUntilStopped) Pacer.WaitForNextFrame();
  }
  if (!Options.SettingsPage.IsEmpty()) {
    if (!OpenSettingsScreen(Player, Options.SettingsPage) || (Options.bGammaCalibration && !OpenGammaCalibration(Player))) {
      Process.Stop();
      return 1;
    }
    TickEngine(Engine, DeltaSeconds);
  }
  std::printf("Front end after %d frames: %s.\n", FramesRun, DescribeActiveScreen(GameInstance).c_str());
  std::fflush(stdout);
  const bool bPictured = Options.ScreenshotPath.IsEmpty() ||
                         ScreenshotCapture::Write(GameInstance, Options.ScreenshotPath, FString(), false);
  Process.Stop();
  return bPictured ? 0 : 1;
}
