/*
 * Pictures the first local player's screen without a window. Begin must come first: it finds or
 * creates the player and pushes a summary widget onto the player's layout. Write then looks that
 * widget up again, changes its text, lays out the viewport and rasterizes the draw list into RGBA
 * bytes. The debug windows, if wanted, are drawn to a temporary PNG, read back and copied over
 * those bytes before the final PNG is written. No state is kept here between the two calls; the
 * widget is reached through the game instance each time.
 */
#include "ScreenshotCapture.h"

#include <stb_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "ImGui/ImGuiContext.h"
#include "ImGui/ImGuiOffscreenRenderer.h"
#include "Object/Reflection.h"
#include "UI/CommonActivatableWidget.h"
#include "UI/GameUIManagerSubsystem.h"
#include "UI/GameViewportSubsystem.h"
#include "UI/Image.h"
#include "UI/PanelWidget.h"
#include "UI/PrimaryGameLayout.h"
#include "UI/TextBlock.h"
#include "UI/WidgetPicture.h"
#include "World/GameInstance.h"
#include "World/LocalPlayer.h"

DEFINE_LOG_CATEGORY_STATIC(LogScreenshot, Log, All)

// What the host shows: the game's name, the world and the run's summary in a panel low in the
// middle of the screen, clear of the developer console's panel across the top.
class UHostSummaryScreen : public UCommonActivatableWidget {
  QD_CLASS(UHostSummaryScreen, UCommonActivatableWidget)
  void SetLines(const FString& World, const FString& Summary) {
    // The text blocks exist only once BuildWidgetTree has run; before that the pointers are null
    // and the text is dropped.
    if (WorldText) WorldText->SetText(FText::FromString(World));
    SetSummary(Summary);
  }
  void SetSummary(const FString& Summary) {
    if (SummaryText) SummaryText->SetText(FText::FromString(Summary));
  }

 protected:
  // Nests the widgets from the outside in: a border over the screen, a size box, the panel, then a
  // column with the title, two texts and a bar. Only the two texts that change later are kept as
  // members.
  void BuildWidgetTree() override {
    auto* Screen = WidgetTree->ConstructWidget<UBorder>(UBorder::StaticClass(), FName("SummaryScreen"));
    // Alpha 0 keeps this border from painting over the screen; it is there to place the panel.
    Screen->SetBrushColor(FLinearColor(0.f, 0.f, 0.f, 0.f));
    Screen->SetVisibility(ESlateVisibility::SelfHitTestInvisible);
    Screen->HorizontalAlignment = HAlign_Center;
    Screen->VerticalAlignment = VAlign_Bottom;
    Screen->SetPadding(FMargin(0.f, 0.f, 0.f, 24.f));
    WidgetTree->RootWidget = Screen;
    auto* Size = WidgetTree->ConstructWidget<USizeBox>(USizeBox::StaticClass(), FName("SummarySize"));
    Size->SetWidthOverride(560.f);
    Screen->SetContent(Size);
    auto* Panel = WidgetTree->ConstructWidget<UBorder>(UBorder::StaticClass(), FName("SummaryPanel"));
    Panel->SetPadding(FMargin(20.f));
    Size->SetContent(Panel);
    auto* Column = WidgetTree->ConstructWidget<UVerticalBox>(UVerticalBox::StaticClass(), FName("SummaryColumn"));
    Panel->SetContent(Column);
    auto* Title = WidgetTree->ConstructWidget<UTextBlock>(UTextBlock::StaticClass(), FName("Title"));
    Title->SetFont(FSlateFontInfo(FName("Bold"), 32));
    Title->SetText(FText::FromString("SkarnvikDruvels"));
    Column->AddChild(Title)->SetPadding(FMargin(0.f, 0.f, 0.f, 12.f));
    WorldText = WidgetTree->ConstructWidget<UTextBlock>(UTextBlock::StaticClass(), FName("World"));
    Column->AddChild(WorldText);
    SummaryText = WidgetTree->ConstructWidget<UTextBlock>(UTextBlock::StaticClass(), FName("Summary"));
    // The panel is 560 wide with 20 of padding on each side, so a summary wider than 520 has to
    // wrap.
    SummaryText->SetAutoWrapText(true);
    SummaryText->SetColorAndOpacity(FLinearColor(0.75f, 0.8f, 0.85f, 1.f));
    Column->AddChild(SummaryText)->SetPadding(FMargin(0.f, 8.f, 0.f, 12.f));
    auto* Bar = WidgetTree->ConstructWidget<UProgressBar>(UProgressBar::StaticClass(), FName("Progress"));
    Bar->SetPercent(1.f);
    Column->AddChild(Bar);
  }

 private:
  UTextBlock* WorldText = nullptr;
  UTextBlock* SummaryText = nullptr;
};
QD_IMPLEMENT_CLASS(UHostSummaryScreen, SkarnvikDruvels) {}

namespace ScreenshotCapture {
namespace {
// Finds the summary only while it is the layout's active widget; null when there is no layout or
// another widget is on top.
UHostSummaryScreen* FindSummary(UGameInstance* GameInstance) {
  UPrimaryGameLayout* Layout = UPrimaryGameLayout::GetPrimaryGameLayoutForPrimaryPlayer(GameInstance);
  return Layout ? Cast<UHostSummaryScreen>(Layout->GetActiveWidget()) : nullptr;
}

// Draws the debug windows' picture over the screen: every pixel of it that is not its own
// background replaces the screen's.
void OverlayDebugWindows(int32 Width, int32 Height, TArray<uint8>& Pixels, const FString& TempPath) {
  FImGuiContextProxy* Proxy = FImGuiModule::Get().FindContextProxy(FImGuiModule::GetCurrentWorldContext());
  // Without a debug context for the current world there is nothing to draw, and the picture stays
  // as it is.
  if (!Proxy) return;
  const FImGuiPictureResult Result = FImGuiOffscreenRenderer::WritePicture(*Proxy, TempPath);
  if (!Result.bSucceeded) {
    UE_LOG(LogScreenshot, Warning, "The debug windows could not be drawn over the screen: %s", *Result.Error);
    return;
  }
  int32 W = 0, H = 0, Channels = 0;
  // Asking for 4 channels gives four bytes a pixel whatever the file holds, which the index
  // arithmetic below relies on.
  unsigned char* Windows = stbi_load(TempPath.c_str(), &W, &H, &Channels, 4);
  std::error_code Ignored;
  // Removed before the result of the load is checked, so a picture that cannot be decoded leaves
  // no file behind either.
  std::filesystem::remove(std::filesystem::path(TempPath.c_str()), Ignored);
  if (!Windows) return;
  // The renderer clears with the colour's plain bytes.
  const FLinearColor Clear = FImGuiOffscreenRenderer::GetBackgroundColor();
  // The background colour as bytes: a channel of 0.2 becomes 51, and the test below then takes 50
  // to 52 as background.
  const int32 Key[3] = {static_cast<int32>(std::lround(Clear.R * 255.f)), static_cast<int32>(std::lround(Clear.G * 255.f)),
                        static_cast<int32>(std::lround(Clear.B * 255.f))};
  // One step of tolerance absorbs a difference in rounding between this key and the renderer's
  // bytes.
  auto Near = [](int32 A, int32 B) { return A - B <= 1 && B - A <= 1; };
  // The two pictures may differ in size; only the part they share, from the top left corner, is
  // copied.
  for (int32 Y = 0; Y < std::min(H, Height); ++Y) {
    for (int32 X = 0; X < std::min(W, Width); ++X) {
      const unsigned char* S = Windows + (static_cast<std::size_t>(Y) * W + X) * 4;
      // All three channels must match for a pixel to be skipped, so a window pixel of exactly the
      // background's colour lets the screen show through.
      if (Near(S[0], Key[0]) && Near(S[1], Key[1]) && Near(S[2], Key[2])) continue;
      // Each picture has its own row length. With W 800 and Width 1280, pixel (10, 2) is read at
      // byte (2 * 800 + 10) * 4 = 6440 and written at (2 * 1280 + 10) * 4 = 10280. The screen's
      // alpha byte is left alone.
      uint8* D = &Pixels[(static_cast<std::size_t>(Y) * Width + X) * 4];
      D[0] = S[0];
      D[1] = S[1];
      D[2] = S[2];
    }
  }
  stbi_image_free(Windows);
}
}  // namespace

bool Begin(UGameInstance* GameInstance, const FString& WorldName) {
  FString Error;
  ULocalPlayer* Player = GameInstance->GetFirstGamePlayer();
  // A player that already exists is reused; Error gets its text only from a failed creation.
  if (!Player) Player = GameInstance->CreateLocalPlayer(0, Error);
  UGameUIManagerSubsystem* Manager = UGameUIManagerSubsystem::Get(GameInstance);
  if (!Player || !Manager) {
    UE_LOG(LogScreenshot, Error, "There is no local player to take the screenshot of: %s", *Error);
    return false;
  }
  // The manager has to hear of the player before the layout is asked for, since it is what makes
  // the layout.
  Manager->NotifyPlayerAdded(Player);
  UPrimaryGameLayout* Layout = UPrimaryGameLayout::GetPrimaryGameLayout(Player);
  auto* Summary = Layout ? Layout->PushWidgetToLayerStack<UHostSummaryScreen>(QD::UI::GetLayerGameTag(),
                                                                             UHostSummaryScreen::StaticClass())
                         : nullptr;
  if (!Summary) {
    UE_LOG(LogScreenshot, Error, "The player has no screen to show the summary on.");
    return false;
  }
  // The world's line is set only here; Write replaces just the summary below it.
  Summary->SetLines(FString::Printf("World '%s'", *WorldName), "Starting...");
  return true;
}

bool Write(UGameInstance* GameInstance, const FString& PngPath, const FString& Summary, bool bWithDebugWindows) {
  UGameViewportSubsystem* Viewport = GameInstance->GetSubsystem<UGameViewportSubsystem>();
  if (!Viewport) {
    UE_LOG(LogScreenshot, Error, "There is no screen to picture.");
    return false;
  }
  // With no summary screen on top the picture is still taken, of whatever the viewport shows.
  if (UHostSummaryScreen* Screen = FindSummary(GameInstance)) Screen->SetSummary(Summary);
  const FWidgetDrawList& List = Viewport->LayoutAndPaint();
  const FIntPoint Size = Viewport->GetViewportSize();
  TArray<uint8> Pixels;
  QD::UI::RasterizeDrawList(List, Size.X, Size.Y, Pixels);
  const std::filesystem::path Path(PngPath.c_str());
  std::error_code Error;
  // The error code only keeps this from throwing; a folder that could not be made shows up when
  // WritePng fails.
  if (Path.has_parent_path()) std::filesystem::create_directories(Path.parent_path(), Error);
  // Comes after the folder is made, because the temporary file lies beside the picture:
  // "out/shot.png" uses "out/shot.png.windows.png".
  if (bWithDebugWindows) OverlayDebugWindows(Size.X, Size.Y, Pixels, PngPath + ".windows.png");
  const FWidgetPictureResult Result = QD::UI::WritePng(PngPath, Size.X, Size.Y, Pixels);
  if (!Result.bSucceeded) {
    UE_LOG(LogScreenshot, Error, "%s", *Result.Error);
    return false;
  }
  std::printf("Screenshot written to '%s' (%dx%d, %d widgets drawn).\n", PngPath.c_str(), Size.X, Size.Y,
              Num(List.Elements));
  std::fflush(stdout);
  return true;
}
}  // namespace ScreenshotCapture
