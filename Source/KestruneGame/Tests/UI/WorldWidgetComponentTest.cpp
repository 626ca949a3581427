/*
 * Checks the world-space widget component on a live actor, first its defaults and then a change of
 * widget class through the function library. The billboard starts without a widget; SetWidgetClass
 * gives it one, and a second call with another class replaces it. The two empty widget classes
 * exist only to be told apart by their class.
 */
#include <gtest/gtest.h>

#include "KestruneGame/FunctionLibraries/QD_WidgetComponentFunctionLibrary.h"
#include "KestruneGame/UI/KestruneBillboardWidgetComponent.h"
#include "Object/Reflection.h"
#include "Testing/EngineTestFixture.h"
#include "UI/UserWidget.h"
#include "World/Actor.h"
#include "World/World.h"

class UTestPlateWidget : public UUserWidget {
  QD_CLASS(UTestPlateWidget, UUserWidget)
};
class UTestMarkerWidget : public UUserWidget {
  QD_CLASS(UTestMarkerWidget, UUserWidget)
};
QD_IMPLEMENT_CLASS(UTestPlateWidget, KestruneGameTests) {}
QD_IMPLEMENT_CLASS(UTestMarkerWidget, KestruneGameTests) {}

class WorldWidgetComponentTest : public FEngineTestFixture {};

TEST_F(WorldWidgetComponentTest, ABillboardNeitherCollidesNorCastsAShadowAndTakesANewWidgetClass) {
  AActor* Holder = World->SpawnActor<AActor>();
  // The last argument asks for the component to be finished at once, so it has already begun play
  // when the checks below run.
  auto* Billboard =
      Cast<UKestruneBillboardWidgetComponent>(Holder->AddComponentByClass(UKestruneBillboardWidgetComponent::StaticClass(), false, FTransform(), false));
  ASSERT_NE(Billboard, nullptr);
  EXPECT_TRUE(Billboard->IsUsingAbsoluteRotation());
  EXPECT_TRUE(Billboard->HasBegunPlay());
  EXPECT_FALSE(Billboard->CastShadow);
  EXPECT_FALSE(Billboard->GetGenerateOverlapEvents());
  EXPECT_FALSE(Billboard->IsCollisionEnabled());
  EXPECT_EQ(Billboard->GetUserWidgetObject(), nullptr) << "no class, no widget";

  // A null component must be tolerated; the call passes simply by returning.
  UQD_WidgetComponentFunctionLibrary::SetWidgetClass(nullptr, UTestPlateWidget::StaticClass());
  UQD_WidgetComponentFunctionLibrary::SetWidgetClass(Billboard, UTestPlateWidget::StaticClass());
  ASSERT_NE(Billboard->GetUserWidgetObject(), nullptr);
  EXPECT_EQ(Billboard->GetUserWidgetObject()->GetClass(), UTestPlateWidget::StaticClass());
  UQD_WidgetComponentFunctionLibrary::SetWidgetClass(Billboard, UTestMarkerWidget::StaticClass());
  ASSERT_NE(Billboard->GetUserWidgetObject(), nullptr);
  EXPECT_EQ(Billboard->GetUserWidgetObject()->GetClass(), UTestMarkerWidget::StaticClass()) << "the widget is made anew";
  Holder->Destroy();
}
