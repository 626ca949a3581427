// A player's identity and their Druvel over the net: the controller's identity component waits
// for the library and for a Druvel, adopts the Druvel as the identity's avatar, sends a
// returning player's first Druvel back to the saved place and applies a committed customization.
#include <gtest/gtest.h>

#include "KestruneTestHelpers.h"

#include "KestruneGame/Character/CharacterPrimaryDataAsset.h"
#include "KestruneGame/Character/QD_CharacterBase.h"
#include "KestruneGame/Data/Characters/Identity/QD_GurrowAvatarRepresentation.h"
#include "KestruneGame/Data/Characters/Identity/QD_GurrowIdentityComponent.h"
#include "KestruneGame/Data/Characters/Identity/QD_GurrowIdentityRuntimeData.h"
#include "KestruneGame/Data/Characters/Identity/QD_GurrowIdentitySubsystem.h"
#include "KestruneGame/Data/Characters/Identity/QD_PlayerIdentityComponent.h"
#include "KestruneGame/Player/KestrunePlayerController.h"
#include "KestruneGame/Player/KestrunePlayerState.h"
#include "Framework/GameModeBase.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "Tags/GameplayTagsManager.h"
#include "Testing/NetTestFixture.h"
#include "World/GameplayStatics.h"
#include "World/World.h"

// A pawn that can carry a player's identity; its data asset gives its character tag.
class APlayerIdentityTestPawn : public AQD_CharacterBase {
  QD_CLASS(APlayerIdentityTestPawn, AQD_CharacterBase)
  APlayerIdentityTestPawn() { Identity = CreateDefaultSubobject<UQD_GurrowIdentityComponent>("Identity"); }
  // Created in the constructor, so every pawn of this class, the client's replica included,
  // carries the component; the tests read it directly to check the link from pawn back to
  // identity.
  UQD_GurrowIdentityComponent* Identity = nullptr;
};
class APlayerIdentityTestGameMode : public AGameModeBase {
  QD_CLASS(APlayerIdentityTestGameMode, AGameModeBase)
  APlayerIdentityTestGameMode() {
    // The fixture's Component() searches the controller built from this class for the identity
    // component, and Identity() looks a player up by player state, so both classes are set here.
    PlayerControllerClass = AKestrunePlayerController::StaticClass();
    PlayerStateClass = AKestrunePlayerState::StaticClass();
  }
};
QD_IMPLEMENT_CLASS(APlayerIdentityTestPawn, KestruneGameTests) {}
QD_IMPLEMENT_CLASS(APlayerIdentityTestGameMode, KestruneGameTests) {}

namespace {

// Builds a descriptor that CommitCustomization accepts: a registered character type and one
// default-made slot. A default-constructed descriptor is refused. Calling this twice with the same
// name gives equal tags, which lets a test compare the applied type with a freshly built one.
FQD_CharacterCustomizationDescriptor Customization(const char* Type) {
  FQD_CharacterCustomizationDescriptor Descriptor;
  Descriptor.CharacterType = UGameplayTagsManager::Get().AddNativeGameplayTag(Type);
  Descriptor.CustomizationSlots.emplace_back();
  return Descriptor;
}

class PlayerIdentityNetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FNetTestOptions Options;
    Options.NumClients = 1;
    Options.GameModeClass = APlayerIdentityTestGameMode::StaticClass();
    Net = std::make_unique<FNetTestFixture>(Options);
    ASSERT_TRUE(Net->Start());
    // Created after Start(), because Server() reads the world out of the running net fixture and
    // that world is the outer of both assets. The two assets differ in their character tag alone,
    // and that tag decides whether a pawn counts as the player's Druvel.
    DruvelData = NewObject<UCharacterPrimaryDataAsset>(Server());
    DruvelData->CharacterTag = UGameplayTagsManager::Get().AddNativeGameplayTag("Character.Druvel.Player");
    OtherData = NewObject<UCharacterPrimaryDataAsset>(Server());
    OtherData->CharacterTag = UGameplayTagsManager::Get().AddNativeGameplayTag("Character.Drone");
    // Kept while no pawn refers to them (between a player's two Druvels).
    DruvelData->AddToRoot();
    OtherData->AddToRoot();
  }
  void TearDown() override {
    // The root references are dropped while the assets' world still exists. Net goes last, since
    // it owns the world both assets live in.
    DruvelData->RemoveFromRoot();
    OtherData->RemoveFromRoot();
    Net.reset();
  }
  UWorld* Server() const { return Net->GetServerWorld(); }
  UQD_GurrowIdentitySubsystem* Identities() const { return UQD_GurrowIdentitySubsystem::Get(Server()); }
  APlayerController* Controller() const { return Net->GetServerPlayerController(0); }
  UQD_PlayerIdentityComponent* Component() const { return Controller()->FindComponentByClass<UQD_PlayerIdentityComponent>(); }
  // The data asset is assigned after SpawnActor returns but before the caller possesses the pawn,
  // so the character tag is in place by the time possession makes the pawn a candidate for
  // attachment.
  APlayerIdentityTestPawn* SpawnPawn(const FVector& Where, UCharacterPrimaryDataAsset* Data) const {
    auto* Pawn = Server()->SpawnActor<APlayerIdentityTestPawn>(Where, FRotator::ZeroRotator);
    Pawn->CharacterDataAsset = Data;
    return Pawn;
  }
  // A lookup that creates nothing: it gives null until the player's identity exists, and the tests
  // use that null as evidence. It is tied to client 0, so a test with further clients has to go
  // through their own controllers.
  UQD_GurrowIdentityRuntimeData* Identity() const { return Identities()->FindPlayerIdentity(Controller()->GetPlayerState()); }

  std::unique_ptr<FNetTestFixture> Net;
  UCharacterPrimaryDataAsset* DruvelData = nullptr;
  UCharacterPrimaryDataAsset* OtherData = nullptr;
};

TEST_F(PlayerIdentityNetTest, AJoiningPlayerWaitsForTheLibraryThenTheDruvelBecomesTheAvatar) {
  UQD_PlayerIdentityComponent* Players = Component();
  ASSERT_NE(Players, nullptr);
  APlayerIdentityTestPawn* Druvel = SpawnPawn(FVector(100, 0, 0), DruvelData);
  Controller()->Possess(Druvel);
  // The Druvel is already possessed, so the library is the one thing still missing, and the result
  // must name it rather than the pawn.
  EXPECT_EQ(Players->RefreshAttachment(), EQD_PlayerAttachmentResult::WaitingForLibrary);
  // Committed before the identity exists, it waits for the attachment.
  EXPECT_FALSE(Players->CommitCustomization(FQD_CharacterCustomizationDescriptor(), FText::FromString("Nobody")))
      << "an invalid descriptor is refused";
  // Accepted although there is no identity to write to yet. The component holds it in
  // PendingCustomization; once attached, the name and character type must show up on the identity
  // and the pending descriptor must be invalid again.
  EXPECT_TRUE(Players->CommitCustomization(Customization("Character.Druvel"), FText::FromString("Ruvi")));
  Net->Tick(3);
  EXPECT_EQ(Identity(), nullptr);
  EXPECT_FALSE(Players->HasAttached());

  // The library's readiness brings the attachment without another call.
  ASSERT_TRUE(Identities()->FinalizeIdentityLibrary());
  ASSERT_TRUE(Net->TickUntil([&] { return Players->HasAttached(); }));
  UQD_GurrowIdentityRuntimeData* Player = Identity();
  ASSERT_NE(Player, nullptr);
  EXPECT_EQ(Player->GetCurrentAvatar(), Druvel);
  UQD_GurrowAvatarRepresentation* Representation = Player->GetAvatarRepresentation();
  ASSERT_NE(Representation, nullptr);
  EXPECT_EQ(Representation->GetProvider(), Controller());
  EXPECT_EQ(Representation->GetExpectedPlacement(), EQD_GurrowWorldPlacement::Player);
  // The link is checked from both ends: the identity names the pawn as its avatar, and the pawn's
  // own component names the identity.
  EXPECT_EQ(Druvel->Identity->GetAttachedIdentityRuntimeData(), Player);
  EXPECT_EQ(Player->GetDisplayName().ToString(), "Ruvi");
  EXPECT_EQ(Player->GurrowCustomization.CharacterType, Customization("Character.Druvel").CharacterType);
  EXPECT_FALSE(Players->PendingCustomization.Descriptor.IsValid()) << "applied, not kept";
  // Repeating the call has to be harmless: it reports Attached, and the representation must still
  // be the same object, not a second one made for the same Druvel.
  EXPECT_EQ(Players->RefreshAttachment(), EQD_PlayerAttachmentResult::Attached) << "attaching again keeps the same";
  EXPECT_EQ(Player->GetAvatarRepresentation(), Representation);

  // The owning client receives its identity and sees its Druvel attached to it.
  const auto* ClientPlayers =
      Net->GetClientPlayerController(0)->FindComponentByClass<UQD_PlayerIdentityComponent>();
  ASSERT_TRUE(Net->TickUntil([&] { return ClientPlayers->GetRuntimeIdentity() != nullptr; }));
  // Server and client hold different objects for the same identity, so the client's pointer is
  // compared with the replica of the server's object, not with the server's object itself.
  EXPECT_EQ(ClientPlayers->GetRuntimeIdentity(), Net->FindReplica(0, Player));
  auto* ClientDruvel = Net->FindReplica(0, Druvel);
  // Polled separately, because the controller's component knowing its identity does not yet show
  // that the pawn's link has reached the client.
  ASSERT_TRUE(Net->TickUntil([&] { return ClientDruvel->Identity->GetAttachedIdentityRuntimeData() != nullptr; }));
  EXPECT_EQ(ClientDruvel->Identity->GetAttachedIdentityRuntimeData(), Net->FindReplica(0, Player));
}

TEST_F(PlayerIdentityNetTest, APawnThatIsNotThePlayersDruvelIsNeverAttached) {
  ASSERT_TRUE(Identities()->FinalizeIdentityLibrary());
  // Same pawn class and same identity component as a Druvel; the Character.Drone tag is the sole
  // reason for refusing it.
  APlayerIdentityTestPawn* Drone = SpawnPawn(FVector(0), OtherData);
  Controller()->Possess(Drone);
  Net->Tick(3);
  EXPECT_EQ(Component()->RefreshAttachment(), EQD_PlayerAttachmentResult::WaitingForPlayerPawn);
  ASSERT_NE(Identity(), nullptr) << "the identity exists all the same";
  EXPECT_EQ(Identity()->GetCurrentAvatar(), nullptr);
  EXPECT_FALSE(Component()->HasAttached());

  // Possessing the Druvel later attaches it.
  APlayerIdentityTestPawn* Druvel = SpawnPawn(FVector(0), DruvelData);
  Controller()->Possess(Druvel);
  ASSERT_TRUE(Net->TickUntil([&] { return Identity()->GetCurrentAvatar() == Druvel; }));
}

TEST_F(PlayerIdentityNetTest, AReturningPlayersFirstDruvelGoesBackToTheSavedPlaceAndARespawnStays) {
  ASSERT_TRUE(Identities()->FinalizeIdentityLibrary());
  // The identity is created ahead of any pawn so that a saved place can be planted on it. The
  // attachment then finds this identity and treats the player as a returning one.
  UQD_GurrowIdentityRuntimeData* Player =
      Identities()->GetOrCreatePlayer(Controller()->GetPlayerState(), UQD_GurrowIdentityRuntimeData::StaticClass());
  ASSERT_NE(Player, nullptr);
  const FTransform Saved(FRotator(0, 90, 0), FVector(4000, -2500, 120));
  // The transform is stored together with the name of the running level, so the saved place
  // belongs to the world the pawn is about to be attached in.
  Player->SavedWorldLocation.Value = FQD_IdentityWorldLocation{Saved, FName(UGameplayStatics::GetCurrentLevelName(Server(), true))};

  APlayerIdentityTestPawn* First = SpawnPawn(FVector(0, 0, 120), DruvelData);
  Controller()->Possess(First);
  ASSERT_TRUE(Net->TickUntil([&] { return Component()->HasAttached(); }));
  EXPECT_TRUE(First->GetActorLocation().Equals(Saved.GetLocation(), 1.0)) << *First->GetActorLocation().ToString();

  // Walking on keeps the identity's place up to date.
  First->SetActorLocation(FVector(4100, -2500, 120));
  Net->Tick(20);
  ASSERT_TRUE(Player->GetSavedWorldLocation().has_value());
  // (The pawn falls meanwhile; its place on the ground is what is kept.)
  EXPECT_NEAR(Player->GetSavedWorldLocation()->Transform.GetLocation().Y, -2500.0, 1.0);
  EXPECT_NEAR(Player->GetSavedWorldLocation()->Transform.GetLocation().X, 4100.0, 1.0);

  // Another Druvel is not adopted while the first still embodies the identity; once the first
  // is gone, the respawned one attaches where it was spawned.
  APlayerIdentityTestPawn* Second = SpawnPawn(FVector(-300, 0, 120), DruvelData);
  // The controller now drives Second, but First still exists and remains the avatar. Losing its
  // controller does not free the identity; destroying it does.
  Controller()->Possess(Second);
  Net->Tick(3);
  EXPECT_EQ(Component()->RefreshAttachment(), EQD_PlayerAttachmentResult::AvatarInUse);
  EXPECT_EQ(Player->GetCurrentAvatar(), First);
  First->Destroy();
  ASSERT_TRUE(Net->TickUntil([&] { return Player->GetCurrentAvatar() == Second; }));
  // The identity's saved place is near X 4100 by now, so a second restore would move this pawn far
  // from X -300. Staying there shows that the return applies to the first attachment and not to a
  // respawn.
  EXPECT_TRUE(Second->GetActorLocation().Equals(FVector(-300, 0, 120), 1.0)) << *Second->GetActorLocation().ToString();
  EXPECT_EQ(Player->GetAvatarRepresentation()->GetAvatar(), Second);
}

TEST_F(PlayerIdentityNetTest, APlayerWhoLeavesAndComesBackFindsTheDruvelWhereItWasLeft) {
  ASSERT_TRUE(Identities()->FinalizeIdentityLibrary());
  // Joins beside the fixture's own client 0. The Id option is the online identity that must lead
  // back to the same runtime data after the player leaves, so the later join repeats it exactly.
  const int32 Ann = Net->AddClient("?Id=Ann");
  ASSERT_NE(Ann, INDEX_NONE);
  APlayerIdentityTestPawn* Druvel = SpawnPawn(FVector(0, 0, 120), DruvelData);
  Net->GetServerPlayerController(Ann)->Possess(Druvel);
  auto* Players = Net->GetServerPlayerController(Ann)->FindComponentByClass<UQD_PlayerIdentityComponent>();
  ASSERT_TRUE(Net->TickUntil([&] { return Players->HasAttached(); }));
  UQD_GurrowIdentityRuntimeData* Identity = Players->GetRuntimeIdentity();
  ASSERT_NE(Identity, nullptr);
  Druvel->SetActorLocation(FVector(-7000, 3000, 120));
  Net->Tick(20);
  // Read after the ticks and not taken from the value set above, since the pawn may have moved
  // meanwhile. This is the last place seen before the player leaves.
  const FVector Left = Druvel->GetActorLocation();
  Net->RemoveClient(Ann);
  Net->Tick(3);

  // Back with the same online identity: the same identity, and the first Druvel goes where the
  // last one was left.
  const int32 Back = Net->AddClient("?Id=Ann");
  ASSERT_NE(Back, INDEX_NONE);
  APlayerIdentityTestPawn* Again = SpawnPawn(FVector(0, 0, 120), DruvelData);
  Net->GetServerPlayerController(Back)->Possess(Again);
  auto* BackPlayers = Net->GetServerPlayerController(Back)->FindComponentByClass<UQD_PlayerIdentityComponent>();
  ASSERT_TRUE(Net->TickUntil([&] { return BackPlayers->HasAttached(); }));
  // The pointer was taken before the player left, so equality means the server kept the very same
  // identity object through the absence rather than building a new one from saved values.
  EXPECT_EQ(BackPlayers->GetRuntimeIdentity(), Identity);
  EXPECT_EQ(Identity->GetCurrentAvatar(), Again);
  // The pawn was spawned at X 0, so standing near X -7000 can only come from the restore. Height
  // is left out of the comparison.
  EXPECT_NEAR(Again->GetActorLocation().X, Left.X, 1.0);
  EXPECT_NEAR(Again->GetActorLocation().Y, Left.Y, 1.0);
}

}  // namespace
