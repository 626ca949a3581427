#include "Input/EnhancedInputSubsystems.h"

#include "Input/EnhancedInputPlayerOwner.h"
#include "Object/ReferenceCollector.h"
#include "Object/Reflection.h"

#include <algorithm>
#include "World/ActorIterator.h"
#include "World/LocalPlayer.h"

QD_IMPLEMENT_CLASS(UEnhancedInputLocalPlayerSubsystem, QDInput) {
  R.Property("OnUserSettingsInitialized", &UEnhancedInputLocalPlayerSubsystem::OnUserSettingsInitialized, CPF_BlueprintAssignable);
}
QD_IMPLEMENT_CLASS(UEnhancedInputUserSettings, QDInput) {}

void UEnhancedInputUserSettings::AddReferencedObjects(FReferenceCollector& Collector) {
  Super::AddReferencedObjects(Collector);
  Collector.AddReferencedObjects(Registered);
}

bool UEnhancedInputUserSettings::RegisterInputMappingContext(const UInputMappingContext* Context) {
  if (!IsValid(Context) || IsMappingContextRegistered(Context)) return false;
  Registered.emplace_back(const_cast<UInputMappingContext*>(Context));
  return true;
}

bool UEnhancedInputUserSettings::IsMappingContextRegistered(const UInputMappingContext* Context) const {
  return Context && std::any_of(Registered.begin(), Registered.end(),
                                [Context](const TObjectPtr<UInputMappingContext>& Entry) { return Entry.Get() == Context; });
}

void UEnhancedInputLocalPlayerSubsystem::Initialize(FSubsystemCollectionBase& Collection) {
  Super::Initialize(Collection);
  UserSettings = NewObject<UEnhancedInputUserSettings>(this, FName("EnhancedInputUserSettings"), RF_Transient);
  OnUserSettingsInitialized.Broadcast(UserSettings.Get());
}

void UEnhancedInputLocalPlayerSubsystem::AddReferencedObjects(FReferenceCollector& Collector) {
  Super::AddReferencedObjects(Collector);
  Collector.AddReferencedObject(UserSettings);
}

UEnhancedPlayerInput* UEnhancedInputLocalPlayerSubsystem::GetPlayerInput() const {
  const ULocalPlayer* Player = GetLocalPlayer();
  if (!IsValid(Player)) return nullptr;
  // Looked up on each call: the controller comes and goes with the player's world.
  for (FActorIterator It(Player->GetWorld()); It; ++It) {
    auto* Owner = dynamic_cast<IEnhancedInputPlayerOwner*>(*It);
    if (Owner && Owner->GetLocalPlayer() == Player) return Owner->GetPlayerInput();
  }
  return nullptr;
}

void UEnhancedInputLocalPlayerSubsystem::AddMappingContext(const UInputMappingContext* Context, int32 Priority,
                                                           const FModifyContextOptions& Options) {
  if (UEnhancedPlayerInput* Input = GetPlayerInput()) Input->AddMappingContext(Context, Priority, Options);
}

void UEnhancedInputLocalPlayerSubsystem::RemoveMappingContext(const UInputMappingContext* Context,
                                                              const FModifyContextOptions&) {
  if (UEnhancedPlayerInput* Input = GetPlayerInput()) Input->RemoveMappingContext(Context);
}

void UEnhancedInputLocalPlayerSubsystem::ClearAllMappings() {
  if (UEnhancedPlayerInput* Input = GetPlayerInput()) Input->ClearAllMappings();
}

bool UEnhancedInputLocalPlayerSubsystem::HasMappingContext(const UInputMappingContext* Context,
                                                           int32* OutPriority) const {
  const UEnhancedPlayerInput* Input = GetPlayerInput();
  return Input && Input->HasMappingContext(Context, OutPriority);
}
