// The common game instance gives each local player its layout at once and shows the user
// subsystem's system messages as dialogs.

#include <gtest/gtest.h>

#include "Online/CommonUserSubsystem.h"
#include "Testing/EngineTestFixture.h"
#include "UI/CommonActivatableWidgetContainer.h"
#include "UI/CommonGameDialog.h"
#include "UI/CommonGameInstance.h"
#include "UI/PrimaryGameLayout.h"
#include "World/LocalPlayer.h"

namespace {
// Runs without the fixture's own world; the test makes one itself, because CreateWorld has to be
// handed the UCommonGameInstance it has just created.
class CommonGameInstanceTest : public FEngineTestFixture {
 protected:
  bool ShouldCreateWorld() const override { return false; }
};
}  // namespace

TEST_F(CommonGameInstanceTest, PlayersGetTheirLayoutAndIdsAndSeeSystemMessagesAsDialogs) {
  // The cast yields null when an instance of another class comes back, so the assertion covers a
  // wrong class as well as a failed creation.
  auto* Instance = Cast<UCommonGameInstance>(Engine->CreateGameInstance(UCommonGameInstance::StaticClass()));
  ASSERT_NE(Instance, nullptr);
  ASSERT_NE(UWorld::CreateWorld(EWorldType::Game, NM_Standalone, Instance, FName("TestWorld")), nullptr);
  auto* Users = Instance->GetSubsystem<UCommonUserSubsystem>();
  // Without a local player a message is only raised.
  Users->SendSystemMessage(TAG_SystemMessage_Error, FText::FromString("Error"), FText::FromString("Nobody sees this"));

  FString Error;
  ULocalPlayer* Player = Instance->CreateLocalPlayer(0, Error);
  ASSERT_NE(Player, nullptr) << Error;
  UPrimaryGameLayout* Layout = UPrimaryGameLayout::GetPrimaryGameLayout(Player);
  ASSERT_NE(Layout, nullptr) << "the layout is made as the player is added, not a frame later";
  EXPECT_TRUE(Player->GetPreferredUniqueNetId().IsValid());
  // The net id is looked up with the same 0 the player was created with, so the player and the
  // user subsystem have to agree on one id.
  EXPECT_EQ(Users->GetLocalUserNetId(0), Player->GetPreferredUniqueNetId());

  UCommonActivatableWidgetContainerBase* Modal = Layout->GetLayerWidget(QD::UI::GetLayerModalTag());
  ASSERT_NE(Modal, nullptr);
  // An empty layer shows that the message sent before the player existed was not kept for later,
  // so the dialog found below can only come from the second message.
  EXPECT_EQ(Modal->GetNumWidgets(), 0);
  Users->SendSystemMessage(TAG_SystemMessage_Error, FText::FromString("Error"), FText::FromString("The session failed"));
  auto* Dialog = Cast<UCommonGameDialog>(Modal->GetActiveWidget());
  ASSERT_NE(Dialog, nullptr);
  EXPECT_NE(Dialog->FindButton(ECommonMessagingResult::Confirmed), nullptr);

  // The player pointer serves as a lookup key after the removal; null means that its layout left
  // along with it.
  Instance->RemoveLocalPlayer(Player);
  EXPECT_EQ(UPrimaryGameLayout::GetPrimaryGameLayout(Player), nullptr);
}
