#pragma once
// A game world with one local player whose root layout is on the viewport.

#include "Testing/EngineTestFixture.h"
#include "UI/GameUIManagerSubsystem.h"
#include "UI/GameViewportSubsystem.h"
#include "UI/PrimaryGameLayout.h"
#include "World/GameInstance.h"
#include "World/LocalPlayer.h"

class FUITestFixture : public FEngineTestFixture {
 protected:
  void SetUp() override {
    FEngineTestFixture::SetUp();
    FString Error;
    Player = GameInstance->CreateLocalPlayer(0, Error);
    ASSERT_NE(Player, nullptr) << *Error;
    Viewport = GameInstance->GetSubsystem<UGameViewportSubsystem>();
    ASSERT_NE(Viewport, nullptr);
    TickFrames(1);  // the UI manager notices the player and puts its layout on the screen
    Layout = UPrimaryGameLayout::GetPrimaryGameLayout(Player);
    ASSERT_NE(Layout, nullptr);
  }

  ULocalPlayer* Player = nullptr;
  UGameViewportSubsystem* Viewport = nullptr;
  UPrimaryGameLayout* Layout = nullptr;
};
