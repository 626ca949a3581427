#pragma once
// The "Capture Fingerprint" node: passes its input through unchanged and, while
// "qd.PCG.Capture" is above 0, records a fingerprint of the points that reached it under its
// label in the world's fingerprint subsystem (one partition record per execution).

#include "PCG/PCGSettings.h"
#include "QD_PCGFingerprintTypes.h"

class UPCGData;

class UQD_PCGCaptureFingerprint : public UPCGSettings {
  QD_CLASS(UQD_PCGCaptureFingerprint, UPCGSettings)

  FString GetDefaultNodeTitle() const override { return "Capture Fingerprint"; }

  FName Label = FName("Default");
  bool bIncludeMetadata = true;

 protected:
  FPCGElementPtr CreateElement() const override;
};

class FQD_PCGCaptureFingerprintElement : public IPCGElement {
 public:
  // The subsystem's map is filled here; the engine's result cache would skip later recordings.
  bool CanExecuteOnlyOnMainThread(FPCGContext*) const override { return true; }
  bool IsCacheable(const UPCGSettings*) const override { return false; }

  // The fingerprint of one input item; false when it gives no point data.
  static bool BuildDataFingerprint(const UPCGData* Data, FName PinLabel, const TArray<FString>& Tags, bool bIncludeMetadata,
                                   FQD_PCGDataFingerprint& Out, FPCGContext* Context);

 protected:
  bool ExecuteInternal(FPCGContext* Context) const override;
};
