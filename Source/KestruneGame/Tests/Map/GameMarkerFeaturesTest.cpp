// The game's marker features: which icon a marker shows, the area's widget size, the visibility
// rules of quest tracking, fog of war and the legend, and the warnings for missing payloads.
#include <gtest/gtest.h>

#include "Core/Logging.h"
#include "Components/QD_MapManager.h"
#include "Framework/Character.h"
#include "Framework/PlayerController.h"
#include "KestruneGame/Map/Features/QD_GameMarkerFeatures.h"
#include "Object/InstancedStruct.h"
#include "Object/UObjectGlobals.h"
#include "QD_FogOfWarSubsystem.h"
#include "Tags/GameplayTagsManager.h"
#include "Testing/EngineTestFixture.h"
#include "World/World.h"

namespace {

// Builds single marker features in the test world and calls them directly with hand-made markers
// and contexts. What a feature learns about one marker comes from the payload structs inside that
// marker, while icons, scale factors and toggles sit on the feature itself. The movement test adds
// a real map component, because there the result is written to the map's stored marker and has to
// be fetched from it again.
class GameMarkerFeaturesTest : public FEngineTestFixture {
 protected:
  template <class T>
  T* Feature() {
    // The world is the outer, so a feature can reach it, and its subsystems, through the outer
    // chain.
    return NewObject<T>(World);
  }
};

TEST_F(GameMarkerFeaturesTest, TheIconFollowsOwnerHoverAndHighlight) {
  auto* Icon = Feature<UQD_MarkerFeature_Icon>();
  Icon->RemoteIcon = TSoftObjectPtr<UTexture2D>(FSoftObjectPath("/Game/UI/Remote.Remote"));
  Icon->LocalIcon = TSoftObjectPtr<UTexture2D>(FSoftObjectPath("/Game/UI/Local.Local"));
  Icon->LocalHoveredIcon = TSoftObjectPtr<UTexture2D>(FSoftObjectPath("/Game/UI/LocalHover.LocalHover"));
  auto* Local = World->SpawnActor<APlayerController>();
  FQD_MapMarker Mine;
  FQD_MarkerFeature_Icon_Payload Owner;
  Owner.OwningPlayerController = Local;
  Mine.Payloads.push_back(FInstancedStruct::Make(Owner));
  FQD_MapMarker Theirs;
  // A payload without a controller counts as somebody else's marker, so it gets the remote icon.
  Theirs.Payloads.push_back(FInstancedStruct::Make(FQD_MarkerFeature_Icon_Payload{}));

  EXPECT_EQ(Icon->ChooseIcon(Mine), Icon->LocalIcon);
  EXPECT_EQ(Icon->ChooseIcon(Theirs), Icon->RemoteIcon);
  Icon->ReceiveHoverChanged(true, Mine);
  EXPECT_EQ(Icon->ChooseIcon(Mine), Icon->LocalHoveredIcon);
  EXPECT_EQ(Icon->ChooseIcon(Theirs), Icon->RemoteIcon) << "no remote hovered icon: the normal one";
  Icon->ReceiveHoverChanged(false, Mine);
  // Hover is ended first, so that the highlight alone could change the icon; with no special
  // remote icon set here, the normal one stays.
  Icon->SetIsHighlighted(Theirs, true);
  EXPECT_EQ(Icon->ChooseIcon(Theirs), Icon->RemoteIcon);
  EXPECT_EQ(Icon->GetIcon(true), Icon->LocalIcon);
  // GetHoverIcon returns the unset remote hover icon as it is. The fallback to the normal icon
  // seen above is made in ChooseIcon, so callers of GetHoverIcon have to expect an empty pointer.
  EXPECT_EQ(Icon->GetHoverIcon(false), Icon->RemoteHoveredIcon);
  Local->Destroy();
}

TEST_F(GameMarkerFeaturesTest, AreaSizeAndMissingPayloadWarnings) {
  auto* Area = Feature<UQD_MarkerFeature_Area>();
  FQD_MapMarker Marker;
  Marker.Handle = {7};
  FQD_MarkerFeatureContext Context;
  // The context points at Marker instead of copying it, so the payload pushed further down is seen
  // by the second OnMarkerAdded without a new context.
  Context.Marker = &Marker;
  FLogCapture Log;
  Area->OnMarkerAdded(Context);
  EXPECT_TRUE(Log.Contains("UQD_MarkerFeature_Area on marker 7: Missing payload QD_MarkerFeature_Area_Payload, feature will not function correctly."));
  // A missing payload is reported but does not stop the feature: it is left with a usable radius
  // of 1000.
  EXPECT_EQ(Area->Radius, 1000.f);
  FQD_MarkerFeature_Area_Payload Payload;
  Payload.Radius = 5000.f;
  Marker.Payloads.push_back(FInstancedStruct::Make(Payload));
  Area->OnMarkerAdded(Context);
  // The widget covers the diameter: 2 * 5000 is a tenth of the 100000 wide world, and a tenth of
  // 1000 is 100.
  EXPECT_EQ(Area->ComputeWidgetSize(100000.f, 1000.f), 100.f);
  Area->TextureScaleFactor = 1.5f;
  // The scale factor multiplies that result: 100 * 1.5 = 150.
  EXPECT_EQ(Area->ComputeWidgetSize(100000.f, 1000.f), 150.f);

  auto* Track = Feature<UQD_MarkerFeature_TrackMovement>();
  // The actor's position is polled in TickFeature, so without this flag the marker would not
  // follow.
  EXPECT_TRUE(Track->bWantsTick);
}

TEST_F(GameMarkerFeaturesTest, TrackedCharactersMoveTheirMarkerAndOnlyLocalOnesTurnIt) {
  AActor* Carrier = World->SpawnActor<AActor>(FVector::ZeroVector, FRotator::ZeroRotator);
  auto* Map = Cast<UQD_MapManager>(Carrier->AddComponentByClass(UQD_MapManager::StaticClass(), false, FTransform::Identity, false));
  ASSERT_NE(Map, nullptr);
  auto* Remote = World->SpawnActor<ACharacter>(FVector(300, 400, 0), FRotator(0, 45, 0));
  FQD_MarkerSpec Spec;
  FQD_MarkerFeature_TrackMovement_Payload Payload;
  Payload.ActorToTrack = Remote;
  Spec.Payloads.push_back(FInstancedStruct::Make(Payload));
  // The marker is added at its default place, so the location found after the tick must come from
  // the tracked actor.
  const FQD_MarkerHandle Handle = Map->AddMarker(Spec);
  auto* Track = Feature<UQD_MarkerFeature_TrackMovement>();
  Track->TrackRotation = true;
  FQD_MapMarker Marker;
  // FindMarker fills a local copy, which carries the handle and the payload that TickFeature
  // reads.
  ASSERT_TRUE(Map->FindMarker(Handle, Marker));
  FQD_MarkerFeatureContext Context{Map, &Marker, 0.f};
  Track->TickFeature(Context);
  // The tick changes the marker held by the map, so it is looked up again rather than read from
  // the older copy.
  ASSERT_TRUE(Map->FindMarker(Handle, Marker));
  EXPECT_EQ(Marker.Location, FVector(300, 400, 0));
  // TrackRotation is on and the character faces 45 degrees, but no controller possesses it, so the
  // yaw must not reach the marker.
  EXPECT_EQ(Marker.Rotation, FRotator::ZeroRotator) << "not locally controlled: not turned";

  FQD_MapMarker Untracked;
  // This marker is not added to the map; its handle serves to put the number 9 into the warning.
  Untracked.Handle = {9};
  FLogCapture Log;
  FQD_MarkerFeatureContext Missing{Map, &Untracked, 0.f};
  Track->TickFeature(Missing);
  EXPECT_TRUE(Log.Contains("UQD_MarkerFeature_TrackMovement on marker 9: Missing payload QD_MarkerFeature_TrackMovement_Payload, feature will not function correctly."));
  Remote->Destroy();
  Carrier->Destroy();
}

TEST_F(GameMarkerFeaturesTest, VisibilityRules) {
  const FGameplayTag Quest = UGameplayTagsManager::Get().AddNativeGameplayTag("Quest.MarkerFeatureTest");
  auto* QuestRule = Feature<UQD_MarkerFeature_QuestTrackerVisibility>();
  FQD_FeatureLayoutContext Context;
  EXPECT_TRUE(QuestRule->ShouldShow(Context)) << "no payload: shown";
  FQD_MarkerFeature_QuestTrackerVisibility_Payload Payload;
  Payload.QuestType = Quest;
  Context.Marker.Payloads.push_back(FInstancedStruct::Make(Payload));
  EXPECT_FALSE(QuestRule->ShouldShow(Context)) << "no quest tracked";
  // The context still holds the payload that hid the marker just before, so this flag alone turns
  // the result around.
  QuestRule->HasDefaults = true;
  EXPECT_TRUE(QuestRule->ShouldShow(Context)) << "the template's empty quest matches no tracked quest";

  auto* Legend = Feature<UQD_MarkerFeature_AddToUILegend>();
  EXPECT_TRUE(Legend->ShouldShow(Context));
  // Being toggled in the legend means switched off: the marker is hidden, not shown.
  Legend->SetIsToggledInLegend(true);
  EXPECT_FALSE(Legend->ShouldShow(Context));

  auto* FogRule = Feature<UQD_MarkerFeature_HideInFogOfWar>();
  UQD_FogOfWarSubsystem* Fog = World->GetSubsystem<UQD_FogOfWarSubsystem>();
  ASSERT_NE(Fog, nullptr);
  Context.Marker.Location = FVector(100, 100, 0);
  EXPECT_FALSE(FogRule->ShouldShow(Context)) << "the fog starts hidden";
  // 10000 units over 100 cells make 100 units a cell, with the map centred on the origin. The
  // marker at 100 falls into cell (100 + 5000) / 100 = 51 on both axes, which is the index 100 *
  // 51 + 51 revealed next.
  Fog->InitializeFogOfWar(10000, 100, 0);
  Fog->ModifyFogOfWar({100 * 51 + 51}, 255);
  EXPECT_TRUE(FogRule->ShouldShow(Context));
  // X = -3000 falls into cell (-3000 + 5000) / 100 = 20, which was not revealed. The rule
  // therefore looks at the marker's own cell and not at whether any part of the fog is open.
  Context.Marker.Location = FVector(-3000, 100, 0);
  EXPECT_FALSE(FogRule->ShouldShow(Context));
}

}  // namespace
