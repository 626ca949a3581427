// Opening the settings screen: a new registry builds all five pages (texts from the string
// table) with 200 or 400 key-binding rows, and the screen lists its first page; then one apply
// (the local settings written, the shared settings applied and saved). The anchor builds as
// many plain objects with one text lookup each, the least any opening could cost.

#include <benchmark/benchmark.h>

#include <cstdlib>

#include "Core/Logging.h"

#include "Framework/StringTable.h"
#include "GameSettings/GameSettingValueScalarDynamic.h"
#include "Input/EnhancedInputSubsystems.h"
#include "Input/InputAction.h"
#include "KestruneGame/Input/KestruneLocalPlayer.h"
#include "KestruneGame/SettingsScreens/QD_GameSettingScreen.h"
#include "KestruneGame/Settings/QD_LocalizationDeveloperSettings.h"
#include "Object/UObjectGlobals.h"
#include "Testing/TemporaryDirectory.h"
#include "UI/GameViewportSubsystem.h"
#include "World/Engine.h"
#include "World/GameInstance.h"
#include "World/World.h"

namespace {

struct FSettingsBench {
  FScopedTemporarySavedDir SavedDir;
  UEngine* Engine = nullptr;
  UGameInstance* GameInstance = nullptr;
  ULocalPlayer* Player = nullptr;
  UStringTable* Table = nullptr;

  explicit FSettingsBench(int32 NumRows) {
    FLogRouter::SetConsoleOutputEnabled(getenv("QD_BENCH_LOG") != nullptr);
    FinalizeRegisteredTypes();
    Engine = NewObject<UEngine>(GetTransientPackage());
    Engine->Init();
    GameInstance = Engine->CreateGameInstance();
    UWorld::CreateWorld(EWorldType::Game, NM_Standalone, GameInstance, FName("SettingsBench"));
    GameInstance->LocalPlayerClass = UKestruneLocalPlayer::StaticClass();
    FString Error;
    Player = GameInstance->CreateLocalPlayer(0, Error);
    // One table for the whole run.
    static UStringTable* Shared = [] {
      auto* Made = NewObject<UStringTable>(GetTransientPackage(), FName("ST_SettingsBench"));
      Made->AddToRoot();
      for (int32 I = 0; I < 200; ++I) Made->Entries["MENU_Settings_Option_" + FString::FromInt(I)] = "Text";
      Made->Entries["MENU_Settings_Tab_Audio"] = "Audio";
      return Made;
    }();
    Table = Shared;
    GetMutableDefault<UQD_LocalizationDeveloperSettings>()->StringTableReferences[FName("Settings")] = FSoftObjectPath(Table);
    // Rows in 10 categories.
    auto* Context = NewObject<UInputMappingContext>(Player);
    auto* Action = NewObject<UInputAction>(Context);
    const TArray<FKey>& Keys = EKeys::GetAllKeys();
    for (int32 I = 0; I < NumRows; ++I) {
      const FString Name = "Action" + FString::FromInt(I);
      Context->MapKey(Action, Keys[static_cast<std::size_t>(1 + I % 60)]).PlayerMappableKeySettings = {
          FName(Name), FText::FromString(Name), FText::FromString("Category" + FString::FromInt(I % 10))};
    }
    ULocalPlayer::GetSubsystem<UEnhancedInputLocalPlayerSubsystem>(Player)->GetUserSettings()->RegisterInputMappingContext(Context);
  }
  ~FSettingsBench() {
    Engine->PreExit();
  }
};

void OpenSettingsScreen(benchmark::State& State) {
  FSettingsBench Bench(static_cast<int32>(State.range(0)));
  for (auto _ : State) {
    auto* Screen = CreateWidget<UQD_GameSettingScreen>(Bench.Player, UQD_GameSettingScreen::StaticClass());
    Screen->SelectPage("MouseAndKeyboardCollection");
    benchmark::DoNotOptimize(Screen->GetRegistry());
    State.PauseTiming();
    Screen->MarkAsGarbage();
    CollectGarbage();
    State.ResumeTiming();
  }
  State.counters["rows"] = static_cast<double>(State.range(0));
}
BENCHMARK(OpenSettingsScreen)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond);

void ApplyOnce(benchmark::State& State) {
  FSettingsBench Bench(200);
  auto* Screen = CreateWidget<UQD_GameSettingScreen>(Bench.Player, UQD_GameSettingScreen::StaticClass());
  Screen->AddToRoot();
  Screen->SelectPage("AudioCollection");
  auto* Volume = Cast<UGameSettingValueScalarDynamic>(Screen->GetRegistry()->FindSettingByDevName("MusicVolume"));
  // The display as the screen found it: a volume change applies without a confirmation.
  Screen->CaptureDisplaySettings();
  double Value = 0.0;
  for (auto _ : State) {
    Value = Value > 0.5 ? 0.1 : Value + 0.1;
    Volume->SetValue(Value);
    Screen->RequestApply();
  }
  Screen->RemoveFromRoot();
}
BENCHMARK(ApplyOnce)->Unit(benchmark::kMillisecond);

// The anchor: as many objects as an opening makes (about 65 plus one per row), each named and
// given one text from the table.
void AnchorPlainObjects(benchmark::State& State) {
  FSettingsBench Bench(0);
  const int32 Count = 65 + static_cast<int32>(State.range(0));
  for (auto _ : State) {
    auto* Outer = NewObject<UGameSettingCollection>(GetTransientPackage());
    for (int32 I = 0; I < Count; ++I) {
      auto* Setting = NewObject<UGameSettingCollection>(Outer);
      Setting->SetDevName(FName(FName("Setting"), I));
      Setting->SetDisplayName(UStringTable::FindTableText(FName("ST_SettingsBench"), "MENU_Settings_Option_1"));
      Outer->AddSetting(Setting);
    }
    benchmark::DoNotOptimize(Outer);
    State.PauseTiming();
    Outer->MarkAsGarbage();
    CollectGarbage();
    State.ResumeTiming();
  }
}
BENCHMARK(AnchorPlainObjects)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond);

}  // namespace
