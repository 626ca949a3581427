#include "KestruneGame/GAS/QD_GatherAbility.h"

#include "KestruneGame/Core/KestruneGameplayTags.h"
#include "KestruneGame/Core/KestruneLogChannels.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UQD_GatherAbility, KestruneGame) {}

UQD_GatherAbility::UQD_GatherAbility() {
  // The server decides what was gathered; the owning client asks for it.
  NetExecutionPolicy = EGameplayAbilityNetExecutionPolicy::ServerOnly;
  DisplayName = FText::FromString("Gather");
}

void UQD_GatherAbility::ActivateAbility(const FGameplayAbilitySpecHandle& Handle, const FGameplayAbilityActorInfo& ActorInfo,
                                        const FGameplayAbilityActivationInfo& ActivationInfo,
                                        const FGameplayEventData* TriggerEventData) {
  (void)TriggerEventData;
  if (!CommitAbility(Handle, ActorInfo, ActivationInfo)) {
    EndAbility(Handle, ActorInfo, ActivationInfo, true, true);
    return;
  }
  UE_LOG(LogKestruneAbilitySystem, Verbose, "%s gathered", *GetNameSafe(GetAvatarActorFromActorInfo()));
  if (UAbilitySystemComponent* ASC = GetAbilitySystemComponentFromActorInfo()) {
    FGameplayEventData Payload;
    Payload.Instigator = GetAvatarActorFromActorInfo();
    ASC->HandleGameplayEvent(KestruneGameplayTags::TAG_Triggers_Gather, &Payload);
  }
  EndAbility(Handle, ActorInfo, ActivationInfo, true, false);
}
