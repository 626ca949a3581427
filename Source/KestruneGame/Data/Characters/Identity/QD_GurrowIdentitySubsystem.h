#pragma once
// UQD_GurrowIdentitySubsystem: the world's library of creature and player identities. Here only
// its readiness, which gates the autosave: the library is loading from initialisation until the
// server finalises it (once world start-up has restored it), and ready from then on.

#include "Core/CoreMinimal.h"
#include "Object/Class.h"
#include "Object/Delegates.h"
#include "World/WorldSubsystem.h"

enum class EQD_GurrowIdentityLibraryPhase : uint8 { Uninitialized = 0, Loading = 1, Ready = 2 };
QD_DECLARE_ENUM(EQD_GurrowIdentityLibraryPhase)

DECLARE_MULTICAST_DELEGATE(FQD_OnIdentityLibraryReadyNative);

class UQD_GurrowIdentitySubsystem : public UWorldSubsystem {
  QD_CLASS(UQD_GurrowIdentitySubsystem, UWorldSubsystem)

  static UQD_GurrowIdentitySubsystem* Get(const UWorld* World);

  void Initialize(FSubsystemCollectionBase& Collection) override;
  void Deinitialize() override;

  bool IsReady() const { return LibraryPhase == EQD_GurrowIdentityLibraryPhase::Ready; }
  bool IsLibraryReady() const { return IsReady(); }
  EQD_GurrowIdentityLibraryPhase GetLibraryPhase() const { return LibraryPhase; }

  // Server: declares the library ready. True when it is ready afterwards.
  bool FinalizeIdentityLibrary();

  FQD_OnIdentityLibraryReadyNative OnLibraryReadyNative;

 private:
  EQD_GurrowIdentityLibraryPhase LibraryPhase = EQD_GurrowIdentityLibraryPhase::Uninitialized;
};
