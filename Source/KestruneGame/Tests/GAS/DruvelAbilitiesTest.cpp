// The Druvel of the default world: its settings grant gathering at play start, and the player's
// "G" key gathers.

#include <gtest/gtest.h>

#include "Input/EnhancedPlayerInput.h"
#include "Input/InputMappingContext.h"
#include "KestruneGame/Character/CharacterPrimaryDataAsset.h"
#include "KestruneGame/Character/QD_CharacterBase.h"
#include "KestruneGame/Core/KestruneGameplayTags.h"
#include "KestruneGame/Game/KestruneGameMode.h"
#include "KestruneGame/GAS/KestruneAbilitySystemComponent.h"
#include "KestruneGame/GAS/QD_GatherAbility.h"
#include "KestruneGame/Player/KestrunePlayerController.h"
#include "Object/DataAssetLoader.h"
#include "Testing/NetTestFixture.h"
#include "World/GameInstance.h"
#include "World/World.h"

namespace {

// Plays a listen-server host from key press to ability. The test loads the character's settings
// and input mappings, gives the host a local player and a possessed pawn, waits for the granted
// abilities, then injects the key and counts activations and endings. A game instance is required
// because the local player is created through it.
class DruvelAbilitiesTest : public FNetTest {
 protected:
  FNetTestOptions GetNetOptions() const override {
    FNetTestOptions Options;
    Options.NumClients = 0;
    Options.ServerNetMode = NM_ListenServer;
    Options.GameModeClass = AKestruneGameMode::StaticClass();
    Options.bCreateGameInstances = true;
    return Options;
  }
};

TEST_F(DruvelAbilitiesTest, TheHostsDruvelGathersWithItsKey) {
  auto* Asset = Cast<UCharacterPrimaryDataAsset>(FDataAssetLoader::LoadAsset("/Game/Characters/Druvel/Player.Player"));
  auto* Mappings = Cast<UInputMappingContext>(FDataAssetLoader::LoadAsset("/Game/Input/IMC_Druvel.IMC_Druvel"));
  ASSERT_NE(Asset, nullptr);
  ASSERT_NE(Mappings, nullptr);
  UWorld* Server = Net->GetServerWorld();
  FString Error;
  // The local player has to exist before the controller is spawned, as the controller is expected
  // to be local right away.
  ASSERT_NE(Server->GetGameInstance()->CreateLocalPlayer(0, Error), nullptr) << *Error;
  auto* Host = Server->SpawnActor<AKestrunePlayerController>(FVector::ZeroVector, FRotator::ZeroRotator);
  ASSERT_TRUE(Host->IsLocalController());
  auto* Druvel = Server->SpawnActor<AQD_CharacterBase>(FVector::ZeroVector, FRotator::ZeroRotator);
  // The settings are set before Possess, so they are in place when the abilities are granted.
  Druvel->CharacterDataAsset = Asset;
  Host->GetPlayerInput()->AddMappingContext(Mappings, 0);
  Host->Possess(Druvel);

  UKestruneAbilitySystemComponent* ASC = Druvel->GetKestruneAbilitySystemComponent();
  // The grant may take some ticks, so the test waits up to 10 before it looks for the ability.
  ASSERT_TRUE(Net->TickUntil([&] { return ASC->HasGrantedDataAssetAbilities(); }, 10));
  ASSERT_NE(ASC->FindAbilitySpecFromClass(UQD_GatherAbility::StaticClass()), nullptr);
  int32 Gathered = 0;
  ASC->AbilityActivatedCallbacks.AddLambda([&](UGameplayAbility* Ability) { Gathered += Ability->IsA<UQD_GatherAbility>(); });
  int32 Events = 0;
  // This counts the end of any ability, so the later equality also fails if something other than
  // gathering ends.
  ASC->OnAbilityEnded.AddLambda([&](const FAbilityEndedData&) { ++Events; });

  Host->GetPlayerInput()->InjectInputForKey("G", 1.f);
  Net->Tick(1);
  // Press and release are a tick apart, so the press is processed before the value returns to 0.
  Host->GetPlayerInput()->InjectInputForKey("G", 0.f);
  Net->Tick(2);
  EXPECT_GE(Gathered, 1) << "the key press gathered";
  EXPECT_EQ(Events, Gathered) << "each gathering ends by itself (cancelled: nothing is in reach here)";
  Druvel->CharacterDataAsset = nullptr;
}

}  // namespace
