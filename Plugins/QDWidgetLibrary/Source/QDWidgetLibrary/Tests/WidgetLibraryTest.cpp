// The scalable text block and the text button whose text style follows its state.
#include <gtest/gtest.h>

#include <limits>

#include "Object/Reflection.h"
#include "QD_CommonTextBlock.h"
#include "QD_CommonTextButtonBase.h"
#include "QD_Image.h"
#include "QD_WidgetLibraryWidgets.h"
#include "Object/UObjectGlobals.h"
#include "UI/LoadingScreenManager.h"
#include "UI/TextBlock.h"
#include "Testing/EngineTestFixture.h"
#include "UI/CommonButtonStyle.h"
#include "UI/GameViewportSubsystem.h"
#include "World/GameInstance.h"

namespace {
// Size 12 and a shadow of 1 make scaling by 2 easy to read: 24 and 2.
class UTwelvePointStyle : public UCommonTextStyle {
  QD_CLASS(UTwelvePointStyle, UCommonTextStyle)
 public:
  UTwelvePointStyle() {
    Font = FSlateFontInfo(FName("Regular"), 12);
    ShadowOffset = FVector2D(1.0, 1.0);
  }
};
// Same size as the normal style; the tests tell the two apart by class, not by how they draw.
class UHoveredStyle : public UCommonTextStyle {
  QD_CLASS(UHoveredStyle, UCommonTextStyle)
 public:
  UHoveredStyle() { Font = FSlateFontInfo(FName("Bold"), 12); }
};
class UCompleteButtonStyle : public UCommonButtonStyle {
  QD_CLASS(UCompleteButtonStyle, UCommonButtonStyle)
 public:
  UCompleteButtonStyle() {
    NormalTextStyle = UTwelvePointStyle::StaticClass();
    NormalHoveredTextStyle = UHoveredStyle::StaticClass();
    SelectedTextStyle = UTwelvePointStyle::StaticClass();
    SelectedHoveredTextStyle = UHoveredStyle::StaticClass();
  }
};
// The base constructor fills all four styles first, then this one clears only the selected style,
// so the other three remain usable.
class UNoSelectedStyle : public UCompleteButtonStyle {
  QD_CLASS(UNoSelectedStyle, UCompleteButtonStyle)
 public:
  UNoSelectedStyle() { SelectedTextStyle = nullptr; }
};
}  // namespace
QD_IMPLEMENT_CLASS(UTwelvePointStyle, QDWidgetLibraryTests) {}
QD_IMPLEMENT_CLASS(UHoveredStyle, QDWidgetLibraryTests) {}
QD_IMPLEMENT_CLASS(UCompleteButtonStyle, QDWidgetLibraryTests) {}
QD_IMPLEMENT_CLASS(UNoSelectedStyle, QDWidgetLibraryTests) {}

class WidgetLibraryTest : public FEngineTestFixture {};

TEST_F(WidgetLibraryTest, AFontSizeOverrideDrawsThatSizeAndKeepsTheShadowFromGrowing) {
  auto* Text = NewWidget<UQD_CommonTextBlock>(GameInstance, "Scaled");
  Text->SetStyle(UTwelvePointStyle::StaticClass());
  // The override is turned into a multiplier of the style's own size: 24 / 12 = 2.
  Text->SetFontSizeOverride(24);
  EXPECT_FLOAT_EQ(Text->GetFontSizeMultiplier(), 2.f);
  Text->SetText(FText::FromString("Hello"));
  // Setting the multiplier that already applies, after a text change has applied it again, must
  // not compound: the font stays at 12 * 2 = 24 rather than 48, and the shadow at 1 * 2 = 2 rather
  // than 4.
  Text->SetFontSizeMultiplier(2.f);
  EXPECT_EQ(Text->GetFont().Size, 24);
  EXPECT_EQ(Text->GetBlockFont().Size, 12);
  EXPECT_EQ(Text->GetDrawnShadowOffset().X, 2.0) << "scaled from the block's own offset each time";
  FGeometry Area;
  Area.Size = FVector2D(400.0, 100.0);
  Text->Arrange(Area);
  FWidgetDrawList List;
  Text->Paint(List, 0);
  const FWidgetDrawElement* Drawn = List.FindByName("Scaled");
  // An assertion rather than an expectation, because the next line dereferences the pointer.
  ASSERT_NE(Drawn, nullptr);
  EXPECT_EQ(Drawn->Font.Size, 24);
}

TEST_F(WidgetLibraryTest, TheTextStyleFollowsHoverAndAMissingStyleIsReportedEachTime) {
  auto* Button = CreateWidget<UQD_CommonTextButtonBase>(GameInstance);
  Button->SetStyle(UCompleteButtonStyle::StaticClass());
  Button->Override_ButtonText = true;
  // The text and its override flag are set before the button enters the viewport, and the text
  // block is read only after that.
  Button->ButtonText = FText::FromString("Play");
  Button->AddToViewport();
  EXPECT_EQ(Button->TextContent->GetText().ToString(), "Play");
  EXPECT_EQ(Button->TextContent->GetStyle(), UTwelvePointStyle::StaticClass());
  Button->SetHoveredInternal(true);
  EXPECT_EQ(Button->TextContent->GetStyle(), UHoveredStyle::StaticClass());
  Button->SetHoveredInternal(false);

  // The button is never selected here, yet the missing selected style is still reported, because
  // the check covers the whole style and not just the state in use.
  Button->SetStyle(UNoSelectedStyle::StaticClass());
  const FString Message = "[" + Button->GetName() + "] Button Style does not have a selected text style set!";
  // Two rounds of hover and unhover make 2 * 2 = 4 refreshes. The exact count also means that no
  // other step here, SetStyle included, may log the message.
  for (int32 Hover = 0; Hover < 2; ++Hover) {
    Button->SetHoveredInternal(true);
    Button->SetHoveredInternal(false);
  }
  EXPECT_EQ(Log.Count(*Message), 4) << "each hover and unhover";
  // The hovered style exists in this button style, but an incomplete style applies nothing, so the
  // block keeps the style from the last complete refresh.
  EXPECT_EQ(Button->TextContent->GetStyle(), UTwelvePointStyle::StaticClass()) << "left as it was";

  Button->TextContent = nullptr;
  Button->SetText(FText::FromString("Ignored"));  // no text block: nothing
}

// The first Play is reported as resumed, just like the one after the pause, and reaching the end
// raises complete without a paused event before it.
TEST_F(WidgetLibraryTest, AVideoPlayedToItsEndReportsReadyThenComplete) {
  auto* Video = NewWidget<UQD_CommonVideoPlayer>(GameInstance);
  TArray<FString> Heard;
  Video->OnReadyToPlayEvent.AddLambda([&] { Heard.push_back("ready"); });
  Video->OnPlaybackResumedEvent.AddLambda([&] { Heard.push_back("resumed"); });
  Video->OnPlaybackPausedEvent.AddLambda([&] { Heard.push_back("paused"); });
  Video->OnPlaybackCompleteEvent.AddLambda([&] { Heard.push_back("complete"); });
  Video->SetVideo("Movies/Intro.mp4");
  Video->GetMediaPlayer()->Play();
  Video->GetMediaPlayer()->Pause();
  Video->GetMediaPlayer()->Play();
  Video->GetMediaPlayer()->FinishPlayback();
  EXPECT_EQ(Heard, TArray<FString>({"ready", "resumed", "paused", "resumed", "complete"}));
}

TEST_F(WidgetLibraryTest, AClearedButtonGroupTakesANewButtonAsItsOnlyOne) {
  auto* Group = NewObject<UQD_ButtonGroup>(GameInstance);
  auto* First = CreateWidget<UQD_CommonTextButtonBase>(GameInstance);
  auto* Second = CreateWidget<UQD_CommonTextButtonBase>(GameInstance);
  First->SetIsSelectable(true);
  // Selection is set up before the group knows the button, so the later check can only fail if
  // emptying the group touches it.
  First->SetIsSelected(true);
  Group->AddWidget(First);
  Group->ClearButtonGroup();
  EXPECT_EQ(Group->GetButtonCount(), 0);
  EXPECT_TRUE(First->GetSelected()) << "not told";
  // The new button must take index 0, which shows that no slot of the old one is left behind.
  Group->AddWidget(Second);
  EXPECT_EQ(Group->GetButtonCount(), 1);
  EXPECT_EQ(Group->GetButtonBaseAtIndex(0), Second);
}

// The widget must hold the same manager instance that the game instance hands out. The reason text
// is collapsed rather than hidden, so it takes no room in the layout.
TEST_F(WidgetLibraryTest, TheLoadingScreenWidgetFindsItsManagerAndHidesTheReason) {
  auto* Widget = CreateWidget<UQD_LoadingScreenWidget>(GameInstance);
  Widget->AddToViewport();
  EXPECT_EQ(Widget->GetLoadingScreenManager(), GameInstance->GetSubsystem<ULoadingScreenManager>());
  EXPECT_EQ(Widget->LoadingReasonText->GetVisibility(), ESlateVisibility::Collapsed);
}

TEST_F(WidgetLibraryTest, AnImageWhoseTextureIsInMemoryReportsItCompleteAtOnce) {
  auto* Image = NewWidget<UQD_Image>(GameInstance);
  // A plain object serves as the texture, since the soft reference and the brush's resource are
  // not tied to a texture class.
  auto* Texture = NewObject<UObject>(GameInstance, FName("T_Icon"));
  TArray<FString> Heard;
  Image->OnStreamingStartedEvent.AddLambda([&](const TSoftObjectPtr<UObject>&) { Heard.push_back("started"); });
  Image->OnStreamingCompleteEvent.AddLambda([&](const TSoftObjectPtr<UObject>&) { Heard.push_back("complete"); });
  Image->SetBrushFromSoftTexture(TSoftObjectPtr<UObject>(Texture));
  // Nothing is ticked between the call and this check, so the complete event has to come from
  // within SetBrushFromSoftTexture, with no started event before it.
  EXPECT_EQ(Heard, TArray<FString>({"complete"}));
  EXPECT_EQ(Image->GetBrush().ResourceObject.Get(), Texture);
}

#include "QD_CommonRichTextBlock.h"

// Has no content of its own; its class alone lets the anchor test recognise where the menu came
// from.
class UTestMenuContent : public UUserWidget {
  QD_CLASS(UTestMenuContent, UUserWidget)
};
// Plays the part of a script that supplies the menu. No menu class is set on it, so an opened menu
// can only come from this override.
class UTestScriptMenuAnchor : public UQD_MenuAnchor {
  QD_CLASS(UTestScriptMenuAnchor, UQD_MenuAnchor)

 protected:
  UUserWidget* GetUserMenuContentWidget() override { return CreateWidget<UTestMenuContent>(this); }
};
QD_IMPLEMENT_CLASS(UTestMenuContent, QDWidgetLibraryTests) {}
QD_IMPLEMENT_CLASS(UTestScriptMenuAnchor, QDWidgetLibraryTests) {}

class RichTextAndMenuAnchorTest : public FEngineTestFixture {};

TEST_F(RichTextAndMenuAnchorTest, AnOverrideScalesEveryStyleFromTheFirstStylesSize) {
  auto* Block = NewObject<UQD_CommonRichTextBlock>(GameInstance);
  FTextBlockStyle Body;
  Body.Font = FSlateFontInfo(FName("Regular"), 12);
  FTextBlockStyle Bold;
  Bold.Font = FSlateFontInfo(FName("Bold"), 18);
  // Without a style set there is no base size to divide by, so the call changes nothing and has to
  // be repeated once the styles are there.
  Block->SetFontSizeOverride(24);
  EXPECT_FLOAT_EQ(Block->GetFontSizeMultiplier(), 1.f) << "no style set, no override";
  Block->SetTextStyleSet(Body, {{FName("Body"), Body}, {FName("Bold"), Bold}});
  Block->SetText(FText::FromString("plain <Bold>loud</>"));
  // The factor comes from the default style, 24 / 12 = 2, and then applies to the other styles
  // too: Bold becomes 18 * 2 = 36, not 24.
  Block->SetFontSizeOverride(24);
  EXPECT_FLOAT_EQ(Block->GetFontSizeMultiplier(), 2.f);
  UGameViewportSubsystem* Viewport = GameInstance->GetSubsystem<UGameViewportSubsystem>();
  Viewport->AddWidget(Block);
  TMap<FString, int32> Sizes;
  for (const FWidgetDrawElement& Element : Viewport->LayoutAndPaint().Elements) {
    // The viewport paints everything it holds, so elements of other widgets are skipped by name.
    if (Element.Name != Block->GetFName()) continue;
    // Styled runs are filed under their text and the block's other elements under "block"; a later
    // element with the same key overwrites the earlier size.
    Sizes[Element.Kind == FName("RichTextRun") ? Element.Text : FString("block")] = Element.Font.Size;
  }
  EXPECT_EQ(Sizes["block"], 24) << "the default style";
  EXPECT_EQ(Sizes["loud"], 36);
  // Not-a-number is refused and the last good multiplier stays.
  Block->SetFontSizeMultiplier(std::numeric_limits<float>::quiet_NaN());
  EXPECT_FLOAT_EQ(Block->GetFontSizeMultiplier(), 2.f);
  Viewport->RemoveWidget(Block);
}

TEST_F(RichTextAndMenuAnchorTest, AScriptMenuAnchorOpensWithTheScriptsContentWhileBound) {
  auto* Anchor = NewObject<UTestScriptMenuAnchor>(GameInstance);
  UGameViewportSubsystem* Viewport = GameInstance->GetSubsystem<UGameViewportSubsystem>();
  Viewport->AddWidget(Anchor);
  Anchor->Open(false);
  EXPECT_FALSE(Anchor->IsOpen()) << "unbound and without a menu class";
  Anchor->BindToUserMenuContentEventCallback();
  Anchor->Open(true);
  ASSERT_TRUE(Anchor->IsOpen());
  // The cast proves that the content is the override's widget and not merely that something
  // opened.
  EXPECT_NE(Cast<UTestMenuContent>(Anchor->GetMenuWidget()), nullptr);
  // The viewport holds the menu's parent, not the menu widget itself.
  EXPECT_TRUE(Viewport->IsWidgetAdded(Anchor->GetMenuWidget()->GetParent())) << "the menu opens on a layer of its own";
  Anchor->Close();
  EXPECT_FALSE(Anchor->IsOpen());
  // The anchor is closed before unbinding, so the next Open starts afresh and shows that the
  // earlier content is not reused once the callback is gone.
  Anchor->UnbindFromUserMenuContentEventCallback();
  Anchor->Open(false);
  EXPECT_FALSE(Anchor->IsOpen());
  Viewport->RemoveWidget(Anchor);
}
