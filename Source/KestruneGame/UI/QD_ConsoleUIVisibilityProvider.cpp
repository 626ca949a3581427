/*
 * Offers the gameplay tags under "UI" as console values and shows, for a chosen one, whether the
 * first player controller currently has it visible. Complete turns the tags into options, and
 * BuildPreview later gets one of them back and rebuilds the tag from its Value, so that string
 * must stay the full tag name. The preview's rows are added between OpenPreview and ClosePreview.
 */
#include "KestruneGame/UI/QD_ConsoleUIVisibilityProvider.h"

#include "Framework/PlayerController.h"
#include "Framework/PlayerState.h"
#include "KestruneGame/Debug/QD_ConsoleWorldProviders.h"
#include "KestruneGame/Player/QD_UIVisibilityComponent.h"
#include "Object/Reflection.h"
#include "Tags/GameplayTagsManager.h"
#include "World/ActorIterator.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UQD_ConsoleUIVisibilityProvider, KestruneGame) {}

using namespace QD_ConsoleProviders;

UQD_ConsoleUIVisibilityProvider::UQD_ConsoleUIVisibilityProvider() {
  TypeId = "UIVisibility";
  Title = "UIVISIBILITY PREVIEW";
  RefreshSeconds = 1.f;
}

TArray<FQD_ConsoleOption> UQD_ConsoleUIVisibilityProvider::Complete(const FQD_ConsoleValueContext& Query) const {
  TArray<FQD_ConsoleOption> Options;
  const APlayerController* Player = Query.Player.Get();
  if (!IsValid(Player) || Player->IsActorBeingDestroyed() || !Player->GetWorld()) return Options;
  const UGameplayTagsManager& Tags = UGameplayTagsManager::Get();
  // Passing false makes a missing "UI" tag come back invalid instead of raising an error, and the
  // list is then empty.
  const FGameplayTag Root = Tags.RequestGameplayTag(FName("UI"), false);
  if (!Root.IsValid()) return Options;
  for (const FGameplayTag& Tag : Tags.RequestGameplayTagChildren(Root)) {
    const FString Name = Tag.ToString();
    Options.push_back(MakeOption(Name, Name, "UIVisibility:" + Name));
  }
  return Options;
}

void UQD_ConsoleUIVisibilityProvider::BuildPreview(const FQD_ConsoleValueContext& Context, const FQD_ConsoleOption& Option,
                                                   UObject*) {
  const FString Name = Option.Value;
  if (!OpenPreview(*this, Context)) return;
  UWorld* World = Context.Player.Get()->GetWorld();
  // The first player controller of the world, as the visibility commands take it.
  const APlayerController* First = nullptr;
  for (APlayerController* Controller : TActorRange<APlayerController>(World)) {
    First = Controller;
    break;
  }
  const APlayerState* State = First ? First->GetPlayerState() : nullptr;
  // The component is looked up on the player state, not on the controller. A missing controller,
  // state or component leaves this null, and the "unavailable" text below stands.
  const UQD_UIVisibilityComponent* Visibility = State ? State->FindComponentByClass<UQD_UIVisibilityComponent>() : nullptr;
  const FGameplayTag Tag = UGameplayTagsManager::Get().RequestGameplayTag(FName(Name), false);
  FString Detail = "Visibility component unavailable";
  if (Visibility) Detail = Visibility->HasVisibleUIGameplayTag(Tag) ? "Currently visible" : "Currently hidden";
  Add(Name, Detail, 0);
  Add("Scope", "These commands change the first player controller's UI visibility tag.", 0);
  // Reached only when OpenPreview returned true, so the two calls stay paired.
  ClosePreview(*this, Name);
}
