#pragma once
// The Dear ImGui calls the game's debug tools make, called through the integration so that all
// of them work on the context the integration owns (Dear ImGui keeps its current context in one
// global of the library). Flag values are those of the docking release the tools are written
// against; ImGuiFlags.h translates them onto the installed 1.86. Text handed over is narrowed to
// 8 bits, every character above 127 becoming "?". Every widget is recorded for the frame.
//
// Call these only inside an FImGuiScopedContext.

#include <memory>

#include "Core/CoreMinimal.h"
#include "Core/Math/Color.h"
#include "Core/Math/Vector2D.h"
#include "Input/InputCoreTypes.h"

namespace QDImGui {

enum EImGuiCond : int32 {
  ImGuiCond_None = 0,
  ImGuiCond_Always = 1 << 0,
  ImGuiCond_Once = 1 << 1,
  ImGuiCond_FirstUseEver = 1 << 2,
  ImGuiCond_Appearing = 1 << 3,
};

enum EImGuiSelectableFlags : int32 {
  ImGuiSelectableFlags_None = 0,
  ImGuiSelectableFlags_Disabled = 1 << 3,
};

// Shortcut routing (docking-release values).
enum EImGuiInputFlags : int32 {
  ImGuiInputFlags_None = 0,
  ImGuiInputFlags_RouteActive = 1 << 10,
  ImGuiInputFlags_RouteFocused = 1 << 11,
  ImGuiInputFlags_RouteGlobal = 1 << 12,
  ImGuiInputFlags_RouteAlways = 1 << 13,
};

// Key chords: a key of MapKey or'ed with modifiers (docking-release values).
enum EImGuiKeyMod : int32 {
  ImGuiMod_None = 0,
  ImGuiMod_Ctrl = 1 << 12,
  ImGuiMod_Shift = 1 << 13,
  ImGuiMod_Alt = 1 << 14,
  ImGuiMod_Super = 1 << 15,
  ImGuiMod_Mask_ = 0xF000,
};

// The ImGui key of an engine key (0 for none); fits below the modifier bits.
int32 MapKey(const FKey& Key);

// "?" for every character above 127.
FString NarrowText(const FString& Text);

// ---- Windows --------------------------------------------------------------------------------
bool Begin(const FString& Name, bool* bOpen = nullptr, int32 WindowFlags = 0);
void End();
void SetNextWindowPos(const FVector2D& Position, int32 Cond = 0, const FVector2D& Pivot = FVector2D(0, 0));
void SetNextWindowSize(const FVector2D& Size, int32 Cond = 0);
void SetNextWindowSizeConstraints(const FVector2D& Min, const FVector2D& Max);
bool BeginChild(const FString& Id, const FVector2D& Size = FVector2D(0, 0), bool bBorder = false,
                int32 WindowFlags = 0);
void EndChild();
FVector2D GetMainViewportWorkPos();
FVector2D GetMainViewportWorkSize();
float GetWindowWidth();
// The width of the current window's content region.
float GetWindowContentWidth();
float GetTextLineHeightWithSpacing();
bool IsWindowFocused();
void ShowDemoWindow();

// ---- Tabs -----------------------------------------------------------------------------------
bool BeginTabBar(const FString& Id, int32 TabBarFlags = 0);
void EndTabBar();
bool BeginTabItem(const FString& Label, bool* bOpen = nullptr, int32 TabItemFlags = 0);
void EndTabItem();

// ---- Widgets --------------------------------------------------------------------------------
bool CollapsingHeader(const FString& Label, int32 TreeNodeFlags = 0);
bool Selectable(const FString& Label, bool* bSelected, int32 SelectableFlags = 0,
                const FVector2D& Size = FVector2D(0, 0));
bool Button(const FString& Label);
// A button of a fixed size in pixels.
bool Button(const FString& Label, const FVector2D& Size);
void Text(const FString& Text);
void TextColored(const FLinearColor& Color, const FString& Text);
// Edits a zero-terminated buffer; true when the text changed.
bool InputText(const FString& Label, char* Buffer, int32 BufferSize, int32 InputTextFlags = 0);
bool IsItemHovered();
void SetTooltip(const FString& Text);
void SameLine(float OffsetFromStartX = 0.f, float Spacing = -1.f);
void Indent(float Width = 0.f);
void Unindent(float Width = 0.f);
void Separator();
// Colours of the style, pushed and popped in pairs (ImGuiCol values).
enum EImGuiCol : int32 { ImGuiCol_Text = 0, ImGuiCol_Button = 21, ImGuiCol_Header = 24 };
void PushStyleColor(int32 Idx, const FLinearColor& Color);
void PopStyleColor(int32 Count = 1);
void Dummy(const FVector2D& Size);

// ---- Shortcuts ------------------------------------------------------------------------------
// The chord's key went down this frame with exactly its modifiers held. With RouteAlways it
// fires whichever window has focus; otherwise only while the current window (or one of its
// children) has focus.
bool Shortcut(int32 KeyChord, int32 InputFlags = 0);

// Dear ImGui's text filter ("inc,-exc" patterns) with its 256-byte input buffer.
class FTextFilter {
 public:
  static constexpr int32 BufferSize = 256;
  explicit FTextFilter(const FString& DefaultFilter = FString());
  ~FTextFilter();
  FTextFilter(const FTextFilter&) = delete;
  FTextFilter& operator=(const FTextFilter&) = delete;

  char* GetInputBuffer();
  FString GetText() const;
  void SetText(const FString& Text);
  // Re-parses the buffer.
  void Build();
  bool PassFilter(const FString& Text) const;
  bool IsActive() const;

 private:
  struct FImpl;
  std::unique_ptr<FImpl> Impl;
};

}  // namespace QDImGui
