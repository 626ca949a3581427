/*
 * Defines the module's console variables, each with its name, default, help text and, for most, a
 * flag for how it may be changed. The definitions are namespace-scope objects, so they are
 * constructed during static initialisation. Where zero could be a real choice, some defaults are a
 * value outside the useful range, such as -1 or a NaN, so that a reader can tell an untouched
 * variable from one that was set. The two gamepad dead zones work differently: they are plain
 * floats that the console writes through references. GetVariableNames repeats all the names in a
 * list kept by hand.
 */
#include "KestruneGame/Core/KestruneConsoleVariables.h"

#include <bit>

namespace KestruneConsoleVariables {
namespace {
// The quiet NaN 0x7FC00000: "not set", leaving the reader's own value in force.
float QuietNaN() { return std::bit_cast<float>(0x7FC00000u); }
}  // namespace

// The object name is the console name with its dots turned into underscores, so
// ks.Construction.Free becomes CVarks_Construction_Free. These objects sit outside the unnamed
// namespace and have external linkage, so other source files can declare and read them. A new
// variable also needs a line in GetVariableNames, since nothing builds that list from the
// definitions.
TAutoConsoleVariable<bool> CVarks_Construction_Free(
    "ks.Construction.Free", false,
    "",
    ECVF_Default);
TAutoConsoleVariable<bool> CVarks_Construction_DisableStability(
    "ks.Construction.DisableStability", false,
    "",
    ECVF_Default);
TAutoConsoleVariable<bool> CVarks_Construction_BuildingDrone(
    "ks.Construction.BuildingDrone", false,
    "",
    ECVF_Default);
// The one switch of the ks.Construction group that starts on; setting it to 0 goes back to
// spawning actors.
TAutoConsoleVariable<int32> CVarks_Construction_UseInstancedStructures(
    "ks.Construction.UseInstancedStructures", 1,
    "Route snap tile placement into the instanced structure grid instead of spawning actors.",
    ECVF_Default);
TAutoConsoleVariable<bool> CVarks_Construction_LogDiagnostics(
    "ks.Construction.LogDiagnostics", false,
    "Enable construction informational logs, warnings and dumps. Errors remain visible.",
    ECVF_Default);
// Has an effect only while ks.Construction.LogDiagnostics is on. With the default, a removal that
// takes 20 ms is reported and one that takes 10 ms is not.
TAutoConsoleVariable<float> CVarks_Construction_SlowOperationThresholdMs(
    "ks.Construction.SlowOperationThresholdMs", 16.0f,
    "Minimum duration in milliseconds for removal and support-slice warnings when diagnostics are enabled.",
    ECVF_Default);
TAutoConsoleVariable<bool> CVarbuilding_DebugDraw(
    "building.DebugDraw", false,
    "Enable debug drawing for building.",
    ECVF_Default);
TAutoConsoleVariable<bool> CVarbuilding_DebugDrawSnapToOther(
    "building.DebugDrawSnapToOther", false,
    "Enable debug drawing for building snapping to other.",
    ECVF_Default);
// A choice between views, not a set of bits, which is why it is an integer where the neighbouring
// drawing switches are booleans.
TAutoConsoleVariable<int32> CVarbuilding_DebugDrawStability(
    "building.DebugDrawStability", 0,
    "Stability debug drawing: 0 off, 1 graph overview, 2 hovered piece and strongest support chain.",
    ECVF_Default);
TAutoConsoleVariable<bool> CVarbuilding_DebugDrawTargetSockets(
    "building.DebugDrawTargetSockets", false,
    "Enable debug drawing for building snap sockets.",
    ECVF_Default);
// The only variable here with the cheat flag; the other TAutoConsoleVariable definitions use
// ECVF_Default or ECVF_Preview.
TAutoConsoleVariable<bool> CVarDrone_CanTeleportToDrone(
    "Drone.CanTeleportToDrone", false,
    "Whether the owner can teleport to the drone",
    ECVF_Cheat);
// The negative default is no usable speed, so a reader can tell it from any speed typed at the
// console.
TAutoConsoleVariable<float> CVarDrone_Follow_InterpSpeed(
    "Drone.Follow.InterpSpeed", -1.0f,
    "Interpolation speed when following a target",
    ECVF_Default);
// Three states are needed because world and target are both real choices; a boolean could not also
// say that nothing was chosen.
TAutoConsoleVariable<int32> CVarDrone_Follow_OffsetRelativeToTarget(
    "Drone.Follow.OffsetRelativeToTarget", -1,
    "Rotation follow -1 default, 0 world, 1 target",
    ECVF_Default);
// Zero and negative numbers are valid offsets, so neither can mean "not set", and a NaN is used
// instead. Its bits have every exponent bit set and the top fraction bit set, which makes it a
// quiet NaN. A NaN compares unequal to everything, itself included, so a reader must test for it
// with an isnan check and not with ==. Each axis stands alone: setting X to 200 leaves Y and Z
// unset.
TAutoConsoleVariable<float> CVarDrone_Follow_OffsetX(
    "Drone.Follow.OffsetX", QuietNaN(),
    "Follow Target OffsetX",
    ECVF_Default);
TAutoConsoleVariable<float> CVarDrone_Follow_OffsetY(
    "Drone.Follow.OffsetY", QuietNaN(),
    "Follow Target OffsetY",
    ECVF_Default);
TAutoConsoleVariable<float> CVarDrone_Follow_OffsetZ(
    "Drone.Follow.OffsetZ", QuietNaN(),
    "Follow Target OffsetZ",
    ECVF_Default);
// Uses a negative default like Drone.Follow.InterpSpeed, which keeps a radius of 0 distinct from
// no radius given.
TAutoConsoleVariable<float> CVarDrone_Follow_SearchRadius(
    "Drone.Follow.SearchRadius", -1.0f,
    "How far to look for a target to attach to",
    ECVF_Default);
TAutoConsoleVariable<bool> CVarks_DebugNavGrid(
    "ks.DebugNavGrid", false,
    "Toggles debug log for the nav grid",
    ECVF_Default);
// Selects only the shape of the trail; how much of it there is comes from
// ks.DebugMovementTrailLength, which starts at 0 seconds.
TAutoConsoleVariable<bool> CVarks_DebugMovementTrailCapsule(
    "ks.DebugMovementTrailCapsule", false,
    "Should the debug movement trail render as a capsule",
    ECVF_Default);
TAutoConsoleVariable<float> CVarks_DebugMovementTrailLength(
    "ks.DebugMovementTrailLength", 0.0f,
    "The length of the debug movement trail in seconds",
    ECVF_Default);
TAutoConsoleVariable<bool> CVarks_DebugCamera(
    "ks.DebugCamera", false,
    "Toogles debug log for the player camera",
    ECVF_Default);
TAutoConsoleVariable<bool> CVarks_camera_springarm_debug(
    "ks.camera.springarm.debug", false,
    "Toogles debug draw and log for SpringArm",
    ECVF_Default);
TAutoConsoleVariable<bool> CVarqd_DebugWorldBounds(
    "qd.DebugWorldBounds", false,
    "Enable debug drawing for world bounds component.",
    ECVF_Default);
TAutoConsoleVariable<bool> CVarks_foliage_DrawDuplicateInstanceLocations(
    "ks.foliage.DrawDuplicateInstanceLocations", false,
    "Enable to draw boxes around duplicate instance locations",
    ECVF_Default);
TAutoConsoleVariable<bool> CVarFoliageParallelFor(
    "FoliageParallelFor", false,
    "",
    ECVF_Default);
// Master switch of the boost group: at 0 a boost does nothing, so the frame time and component
// count below have no effect whatever their values.
TAutoConsoleVariable<int32> CVarks_PCG_Boost_Enabled(
    "ks.PCG.Boost.Enabled", 1,
    "1 = BeginBoost lifts the PCG throttles, 0 = BeginBoost/EndBoost do nothing (to time a load without the boost).",
    ECVF_Default);
// At the default the graph executor alone may use 50 ms of a frame, which holds the game to at
// most 1000 / 50 = 20 frames per second while it uses its full budget. Setting 0 here gives up
// only the extra frame time and keeps the higher component count; to drop both, use
// ks.PCG.Boost.Enabled.
TAutoConsoleVariable<float> CVarks_PCG_Boost_FrameTimeMs(
    "ks.PCG.Boost.FrameTimeMs", 50.0f,
    "pcg.FrameTime while a boost is active: game-thread milliseconds per frame the PCG graph executor may use. 0 = the boost leaves pcg.FrameTime at its in-game value (to time a load, or a loading screen, without the extra frame budget).",
    ECVF_Default);
// Unlike the frame time above, the help text gives no value that leaves the engine setting alone.
TAutoConsoleVariable<int32> CVarks_PCG_Boost_NumGeneratingComponents(
    "ks.PCG.Boost.NumGeneratingComponents", 8,
    "pcg.RuntimeGeneration.NumGeneratingComponents while a boost is active: runtime tiles generating at once.",
    ECVF_Default);
// Deactivation and reactivation form a pair: a level whose removal is undone needs the second
// half, or its components would stay inactive.
TAutoConsoleVariable<int32> CVarks_PCG_DeactivateOnLevelRemoval(
    "ks.PCG.DeactivateOnLevelRemoval", 1,
    "1 (default) = deactivate the runtime-managed PCG components of a level when its removal from the world begins (reactivated if the level is added back), so the PCG scheduler cannot generate them while the level leaves. 0 = off.",
    ECVF_Default);
// The hold begins at begin play and is released by a world generation stage, so a change to the
// stages must still reach Before Foliage, or runtime generation on the client stays held.
TAutoConsoleVariable<int32> CVarks_PCG_HoldClientRuntimeGenerationUntilSeed(
    "ks.PCG.HoldClientRuntimeGenerationUntilSeed", 1,
    "1 (default) = a client world with a voxel world holds PCG runtime generation from begin play, so no runtime cell generates before the world seed has replicated; world generation releases it at Before Foliage. 0 = start at begin play.",
    ECVF_Default);
// Repairs after the fact what the two hold variables prevent beforehand: cells that were generated
// before their volume was activated are sent back and done again.
TAutoConsoleVariable<int32> CVarks_PCG_RegenerateEarlyRuntimeCells(
    "ks.PCG.RegenerateEarlyRuntimeCells", 1,
    "1 (default) = activating a runtime-generated PCG Volume sends the cells the runtime scheduler already generated back to it, so they regenerate with the world seed on the finished terrain. 0 = keep them (to reproduce the client-only difference).",
    ECVF_Default);
// Released at the same stage as the client hold above, but it starts at world startup and guards
// against unfinished terrain, not against a missing seed.
TAutoConsoleVariable<int32> CVarks_PCG_HoldRuntimeGenerationUntilFoliage(
    "ks.PCG.HoldRuntimeGenerationUntilFoliage", 1,
    "1 (default) = world startup holds the PCG runtime generation scheduler before restoring saves and 'World Generation Stage: Before Foliage' releases it, so no POI tool generates while forest paths, streams or caves are still being carved.",
    ECVF_Default);
// Covers the voxel side of the same startup window. Because the waiting tasks pass at once during
// the hold, a step that follows one of them cannot count on finished mesh, collision or navigation
// until the state after the release is complete.
TAutoConsoleVariable<int32> CVarks_Voxel_HoldStatesUntilFoliage(
    "ks.Voxel.HoldStatesUntilFoliage", 1,
    "1 (default) = world startup sets voxel.HoldNewStates before restoring saves and 'World Generation Stage: Before Foliage' clears it, so terrain stamps, paths, streams and caves are carved without a voxel state (mesh, collision, navigation) per pass and one state recomputes everything before foliage. The 'Wait For Voxel Landscape' tasks pass at once while held.",
    ECVF_Default);
TAutoConsoleVariable<float> CVarks_Tasks_WaitForAllPCGTasks_LogIntervalSeconds(
    "ks.Tasks.WaitForAllPCGTasks.LogIntervalSeconds", 1.0f,
    "Seconds between log lines listing what 'Wait For All PCG Tasks' is still waiting on. 0 = silent.",
    ECVF_Default);
// One of two independent triggers for a collection during the wait: this one looks at what the
// process uses, the next one at what the machine has left. With 0 here the other still works.
TAutoConsoleVariable<int32> CVarks_Tasks_WaitForAllPCGTasks_GCThresholdMB(
    "ks.Tasks.WaitForAllPCGTasks.GCThresholdMB", 0,
    "While 'Wait For All PCG Tasks' waits, run a full garbage collection whenever the process uses more physical memory than this many megabytes (checked every ks.Tasks.WaitForAllPCGTasks.MemoryCheckIntervalSeconds). Caps the peak of a generation burst that would otherwise only be collected by the periodic collection or at the end of the task. 0 (default) = never.",
    ECVF_Default);
// Free memory belongs to the whole machine, so other programs can bring it below the limit too.
// With the default, 3000 MB free starts a collection and 5000 MB free does not.
TAutoConsoleVariable<int32> CVarks_Tasks_WaitForAllPCGTasks_GCBelowFreeMB(
    "ks.Tasks.WaitForAllPCGTasks.GCBelowFreeMB", 4096,
    "While 'Wait For All PCG Tasks' waits, run a full garbage collection whenever the machine has less free physical memory than this many megabytes (checked like ks.Tasks.WaitForAllPCGTasks.GCThresholdMB). Only machines that run short of memory during the generation burst pay for the collections. 0 = never.",
    ECVF_Default);
// Shared by both triggers. With a check each second and memory short throughout, the default
// allows about one collection per five checks, where otherwise each check would start one.
TAutoConsoleVariable<float> CVarks_Tasks_WaitForAllPCGTasks_GCMinIntervalSeconds(
    "ks.Tasks.WaitForAllPCGTasks.GCMinIntervalSeconds", 5.0f,
    "Shortest time between two garbage collections started by ks.Tasks.WaitForAllPCGTasks.GCThresholdMB or GCBelowFreeMB.",
    ECVF_Default);
// Sets how far usage can run past a limit before it is noticed: a burst that allocates 500 MB per
// second can overshoot by about 500 MB with the default of one second.
TAutoConsoleVariable<float> CVarks_Tasks_WaitForAllPCGTasks_MemoryCheckIntervalSeconds(
    "ks.Tasks.WaitForAllPCGTasks.MemoryCheckIntervalSeconds", 1.0f,
    "Seconds between the memory checks of ks.Tasks.WaitForAllPCGTasks.GCThresholdMB and GCBelowFreeMB while waiting. A shorter interval catches a fast-growing generation burst closer to the threshold.",
    ECVF_Default);
// Trades one longer frame right after the wait for memory that is released at once instead of in
// slices. It does not depend on the two memory triggers, which act only during the wait.
TAutoConsoleVariable<bool> CVarks_Tasks_WaitForAllPCGTasks_FullPurgeWhenDone(
    "ks.Tasks.WaitForAllPCGTasks.FullPurgeWhenDone", false,
    "When the wait is over, run a full garbage collection at the end of that frame. The collection a 'Generate PCG' task starts after its wait only purges the generation garbage in slices over the next frames, so after Generate Foliage most of it is still allocated through the first frames that render the world. Off (default) = no extra collection.",
    ECVF_Default);
// In mode 1 nothing is waited for, so the log interval and the timeout below have nothing to act
// on.
TAutoConsoleVariable<int32> CVarks_Tasks_WaitForLocations_Mode(
    "ks.Tasks.WaitForLocations.Mode", 0,
    "0 = 'Wait For Locations' waits until every placed location's generation level is shown. 1 = finish at once without pinning anything (the pre-split behaviour, for comparison runs).",
    ECVF_Default);
TAutoConsoleVariable<float> CVarks_Tasks_WaitForLocations_LogIntervalSeconds(
    "ks.Tasks.WaitForLocations.LogIntervalSeconds", 1.0f,
    "Seconds between log lines saying how many generation levels 'Wait For Locations' is still waiting for. 0 = silent.",
    ECVF_Default);
// After a timeout generation goes on although some levels may not be shown, so later steps cannot
// take their presence for granted. With 0, a level that never appears blocks world generation for
// good. At the default log interval, a wait that times out has written about 300 progress lines.
TAutoConsoleVariable<float> CVarks_Tasks_WaitForLocations_TimeoutSeconds(
    "ks.Tasks.WaitForLocations.TimeoutSeconds", 300.0f,
    "Seconds after which 'Wait For Locations' gives up, logs an error and lets world generation continue. 0 = no timeout.",
    ECVF_Default);
// With three such tasks in one collection, mode 0 waits at all three, mode 1 passes the first two
// and waits at the third, and mode 2 passes all of them. Force Wait on a task overrides modes 1
// and 2.
TAutoConsoleVariable<int32> CVarks_Tasks_WaitVoxelLandscape_Mode(
    "ks.Tasks.WaitVoxelLandscape.Mode", 0,
    "0 = every 'Wait For Voxel Landscape' task waits for the voxel worlds to finish their new state (mesh, collision, navigation). 1 = only the last one in its task collection waits; the earlier ones finish at once, since the PCG world graphs sample the voxel layers, not the mesh, and 'Enable World Rendering' waits for the mesh on its own. 2 = never wait. A task with Force Wait set always waits.",
    ECVF_Default);
// The rows are written when the End stage is reached, so a run killed before that stage gets
// nothing from this setting.
TAutoConsoleVariable<int32> CVarks_Tasks_WorldGenerationStage_WriteProfilerCsvAtEnd(
    "ks.Tasks.WorldGenerationStage.WriteProfilerCsvAtEnd", 0,
    "1 = 'World Generation Stage: End' runs ks.PCGProfiler.WriteCsv, so a run that is killed instead of quitting still leaves the per-generation rows of the load window on disk.",
    ECVF_Default);
// The checksum allows two runs to be compared stage by stage: the first stage with different
// values shows where the terrain began to differ. This works only if both runs probe the same
// centre, extent, spacing and layer.
TAutoConsoleVariable<int32> CVarks_Voxel_TerrainProbe_Enabled(
    "ks.Voxel.TerrainProbe.Enabled", 0,
    "1 = at each World Generation Stage and after each Generate PCG Volumes task, sample the voxel height layer on a grid around the start and log a CRC of the heights.",
    ECVF_Default);
// The pair counts as unset only when both are 0, so X = 0 with Y = 5000 is an explicit centre. The
// exact world origin cannot be chosen this way, but a centre one centimetre beside it can.
TAutoConsoleVariable<float> CVarks_Voxel_TerrainProbe_CenterX(
    "ks.Voxel.TerrainProbe.CenterX", 0.0f,
    "With CenterY, an explicit probe centre in world centimetres. Both 0 = the world start location.",
    ECVF_Default);
TAutoConsoleVariable<float> CVarks_Voxel_TerrainProbe_CenterY(
    "ks.Voxel.TerrainProbe.CenterY", 0.0f,
    "See ks.Voxel.TerrainProbe.CenterX.",
    ECVF_Default);
// Half the side, so the default covers a square of 200000 cm, or 2 km, on each side.
TAutoConsoleVariable<float> CVarks_Voxel_TerrainProbe_HalfExtentCm(
    "ks.Voxel.TerrainProbe.HalfExtentCm", 100000.0f,
    "Half side of the square the terrain probe samples, centimetres.",
    ECVF_Default);
// Together with the half extent this sets the cost: 200000 / 1000 gives 200 steps per side, about
// 40000 samples per layer. Halving the spacing makes that four times as many.
TAutoConsoleVariable<float> CVarks_Voxel_TerrainProbe_SpacingCm(
    "ks.Voxel.TerrainProbe.SpacingCm", 1000.0f,
    "Distance between terrain probe samples, centimetres.",
    ECVF_Default);
// A path is written as the package path, a dot and the object name. Each further path adds another
// pass over the whole grid.
TAutoConsoleVariable<FString> CVarks_Voxel_TerrainProbe_LayerPath(
    "ks.Voxel.TerrainProbe.LayerPath", FString(),
    "Object path of the voxel height layer to sample, e.g. /Game/Voxel/Layers/KSL_WildlifePaths.KSL_WildlifePaths. Several paths separated by ';' probe each layer (one log line per layer). Empty = the layer from the Character Population settings.",
    ECVF_Default);
// Separate checksums show which input changed: equal heights with a different metadata value point
// to that metadata and not to the terrain shape.
TAutoConsoleVariable<FString> CVarks_Voxel_TerrainProbe_MetadataPaths(
    "ks.Voxel.TerrainProbe.MetadataPaths", FString(),
    "Object paths of voxel metadata assets, separated by ';', whose sampled values the probe fingerprints next to the heights (one CRC per metadata, plus one of the surface types), e.g. /Game/Voxel/MetaData/MetaData_BiomeWater.MetaData_BiomeWater. Empty = heights only.",
    ECVF_Default);
// The file name is made from label and layer only, so two probes with the same label and layer
// share one name. At the default extent and spacing a file has about 40000 lines.
TAutoConsoleVariable<FString> CVarks_Voxel_TerrainProbe_DumpDirectory(
    "ks.Voxel.TerrainProbe.DumpDirectory", FString(),
    "Directory each probe also writes its samples to, one 'X Y Height' line per sample in <label>_<layer>.txt, so the heights can be compared with what PCG placed. Empty (default) = no files.",
    ECVF_Default);
// Limits the files only; a probe that does not match still logs its checksum. The label is the
// text given to ks.Voxel.TerrainProbe.Run when the probe is started from the console.
TAutoConsoleVariable<FString> CVarks_Voxel_TerrainProbe_DumpLabel(
    "ks.Voxel.TerrainProbe.DumpLabel", FString(),
    "With ks.Voxel.TerrainProbe.DumpDirectory, only probes whose label contains this text are written, e.g. 'stage End'. Empty = every probe.",
    ECVF_Default);
// Reports only where the terrain probe runs, so without a probe neither mode 1 nor mode 2 produces
// anything. Stamps that share the whole key leave the sort nothing to order them by, and where
// their bounds overlap that order can affect the terrain.
TAutoConsoleVariable<int32> CVarks_Voxel_StampTies_Mode(
    "ks.Voxel.StampTies.Mode", 0,
    "0 = off. 1 = wherever the terrain probe runs, log the groups of registered voxel stamps that share the whole sort key of the voxel plugin (layer, priority, blend mode, location, property hash) and the pairs among them whose bounds overlap. 2 = also probe the terrain around each overlapping pair.",
    ECVF_Default);
// A looser comparison gives fewer and larger groups. Two stamps alike in all but their hashes, say
// 7 and 9, are no tie at 0 and form one group at 1.
TAutoConsoleVariable<int32> CVarks_Voxel_StampTies_IgnoreHash(
    "ks.Voxel.StampTies.IgnoreHash", 0,
    "1 = group stamps that agree on layer, priority, blend mode and location whatever their property hash. Stamps spawned at runtime get a random seed (FVoxelStamp::FixupProperties), so their hashes, and with them their order within such a group, change from run to run.",
    ECVF_Default);
// Pairs grow much faster than stamps: one group of 10 can hold up to 10 * 9 / 2 = 45 overlapping
// pairs, already more than the default limit.
TAutoConsoleVariable<int32> CVarks_Voxel_StampTies_MaxLogged(
    "ks.Voxel.StampTies.MaxLogged", 40,
    "Most tie groups and overlapping pairs logged per report.",
    ECVF_Default);
// Bounds the extra work of mode 2. Taking the pairs by position makes the choice depend on where
// the overlaps lie and not on the order in which stamps were registered.
TAutoConsoleVariable<int32> CVarks_Voxel_StampTies_MaxProbes(
    "ks.Voxel.StampTies.MaxProbes", 8,
    "Most overlapping pairs probed per report (mode 2), taken in order of their overlap centre.",
    ECVF_Default);
// The default square is 10000 cm on a side; with samples 200 cm apart that is 50 steps per side,
// about 2500 samples per pair and 20000 for the default 8 pairs.
TAutoConsoleVariable<float> CVarks_Voxel_StampTies_ProbeHalfExtentCm(
    "ks.Voxel.StampTies.ProbeHalfExtentCm", 5000.0f,
    "Half side of the square probed around an overlapping pair, centimetres.",
    ECVF_Default);
TAutoConsoleVariable<float> CVarks_Voxel_StampTies_ProbeSpacingCm(
    "ks.Voxel.StampTies.ProbeSpacingCm", 200.0f,
    "Distance between samples of a pair probe, centimetres.",
    ECVF_Default);
// Takes several texts, unlike ks.Voxel.TerrainProbe.DumpLabel, which takes one. A probe matches
// when its label contains one of them.
TAutoConsoleVariable<FString> CVarks_Voxel_StampTies_DumpLabels(
    "ks.Voxel.StampTies.DumpLabels", FString(),
    "Semicolon-separated probe labels (substring match) at which every registered stamp is logged with its whole sort key, so two runs can be diffed for keys that drift between runs. Empty = never.",
    ECVF_Default);
// The variables of this group carry ECVF_Preview, which lets the preview of a device profile
// change them. The default of -1 is no real frame rate, so it cannot be mistaken for a target.
TAutoConsoleVariable<int32> CVarKS_DeviceProfile_Console_TargetFPS(
    "KS.DeviceProfile.Console.TargetFPS", -1,
    "Target FPS when being driven by device profile",
    ECVF_Preview);
TAutoConsoleVariable<int32> CVarKS_DeviceProfile_Console_FrameSyncType(
    "KS.DeviceProfile.Console.FrameSyncType", -1,
    "Sync type when being driven by device profile. Corresponds to r.GTSyncType",
    ECVF_Preview);
// Starts equal to the maximum below. A profile that raises only this one to 60 leaves the default
// above a maximum of 30, so the two need to be changed together.
TAutoConsoleVariable<int32> CVarKS_DeviceProfile_Mobile_DefaultFrameRate(
    "KS.DeviceProfile.Mobile.DefaultFrameRate", 30,
    "Default FPS when being driven by device profile",
    ECVF_Preview);
TAutoConsoleVariable<int32> CVarKS_DeviceProfile_Mobile_MaxFrameRate(
    "KS.DeviceProfile.Mobile.MaxFrameRate", 30,
    "Max FPS when being driven by device profile",
    ECVF_Preview);
// Each entry pairs a frame rate threshold with a limit. With "30:3,60:2", a rate of 45 reaches
// only the first threshold, while 60 reaches both.
TAutoConsoleVariable<FString> CVarKS_DeviceProfile_Mobile_OverallQualityLimits(
    "KS.DeviceProfile.Mobile.OverallQualityLimits", FString(),
    "List of limits on resolution quality of the form \"FPS:MaxQuality,FPS2:MaxQuality2,...\", kicking in when FPS is at or above the threshold",
    ECVF_Preview);
TAutoConsoleVariable<FString> CVarKS_DeviceProfile_Mobile_ResolutionQualityLimits(
    "KS.DeviceProfile.Mobile.ResolutionQualityLimits", FString(),
    "List of limits on resolution quality of the form \"FPS:MaxResQuality,FPS2:MaxResQuality2,...\", kicking in when FPS is at or above the threshold",
    ECVF_Preview);
// The threshold of 0 is reached at every frame rate, so the default recommends 75 throughout until
// entries with higher thresholds are added.
TAutoConsoleVariable<FString> CVarKS_DeviceProfile_Mobile_ResolutionQualityRecommendation(
    "KS.DeviceProfile.Mobile.ResolutionQualityRecommendation", FString("0:75"),
    "List of limits on resolution quality of the form \"FPS:Recommendation,FPS2:Recommendation2,...\", kicking in when FPS is at or above the threshold",
    ECVF_Preview);
TAutoConsoleVariable<bool> CVarQD_ShowLoadingScreenReason(
    "QD.ShowLoadingScreenReason", false,
    "If true, the loading screen will show the reason for loading.",
    ECVF_Default);

// Plain floats, so code that reads them needs no console variable object. They have static storage
// and outlive every use, which matters because the references below keep pointing at them.
float DefaultLeftStickInnerDeadZone = 0.25f;
float DefaultRightStickInnerDeadZone = 0.25f;
namespace {
// Binds the console name to the float above: a value set at the console lands in that float
// directly. Nothing else needs these two objects by name, so they stay in the unnamed namespace
// while the floats do not.
FAutoConsoleVariableRef CVargpad_DefaultLeftStickInnerDeadZone("gpad.DefaultLeftStickInnerDeadZone", DefaultLeftStickInnerDeadZone, "Gamepad left stick inner deadzone");
FAutoConsoleVariableRef CVargpad_DefaultRightStickInnerDeadZone("gpad.DefaultRightStickInnerDeadZone", DefaultRightStickInnerDeadZone, "Gamepad right stick inner deadzone");
}  // namespace

// Names every variable defined above, the two gamepad references included. It follows the order of
// the definitions, except that the gamepad names come before QD.ShowLoadingScreenReason. The
// entries are separate string literals, so renaming a variable means changing its text here as
// well.
const TArray<const char*>& GetVariableNames() {
  // Built on the first call, so it is also usable from code that runs during static
  // initialisation. The entries point to string literals, which stay valid for the whole run, and
  // callers share one array by reference.
  static const TArray<const char*> Names = {
      "ks.Construction.Free",
      "ks.Construction.DisableStability",
      "ks.Construction.BuildingDrone",
      "ks.Construction.UseInstancedStructures",
      "ks.Construction.LogDiagnostics",
      "ks.Construction.SlowOperationThresholdMs",
      "building.DebugDraw",
      "building.DebugDrawSnapToOther",
      "building.DebugDrawStability",
      "building.DebugDrawTargetSockets",
      "Drone.CanTeleportToDrone",
      "Drone.Follow.InterpSpeed",
      "Drone.Follow.OffsetRelativeToTarget",
      "Drone.Follow.OffsetX",
      "Drone.Follow.OffsetY",
      "Drone.Follow.OffsetZ",
      "Drone.Follow.SearchRadius",
      "ks.DebugNavGrid",
      "ks.DebugMovementTrailCapsule",
      "ks.DebugMovementTrailLength",
      "ks.DebugCamera",
      "ks.camera.springarm.debug",
      "qd.DebugWorldBounds",
      "ks.foliage.DrawDuplicateInstanceLocations",
      "FoliageParallelFor",
      "ks.PCG.Boost.Enabled",
      "ks.PCG.Boost.FrameTimeMs",
      "ks.PCG.Boost.NumGeneratingComponents",
      "ks.PCG.DeactivateOnLevelRemoval",
      "ks.PCG.HoldClientRuntimeGenerationUntilSeed",
      "ks.PCG.RegenerateEarlyRuntimeCells",
      "ks.PCG.HoldRuntimeGenerationUntilFoliage",
      "ks.Voxel.HoldStatesUntilFoliage",
      "ks.Tasks.WaitForAllPCGTasks.LogIntervalSeconds",
      "ks.Tasks.WaitForAllPCGTasks.GCThresholdMB",
      "ks.Tasks.WaitForAllPCGTasks.GCBelowFreeMB",
      "ks.Tasks.WaitForAllPCGTasks.GCMinIntervalSeconds",
      "ks.Tasks.WaitForAllPCGTasks.MemoryCheckIntervalSeconds",
      "ks.Tasks.WaitForAllPCGTasks.FullPurgeWhenDone",
      "ks.Tasks.WaitForLocations.Mode",
      "ks.Tasks.WaitForLocations.LogIntervalSeconds",
      "ks.Tasks.WaitForLocations.TimeoutSeconds",
      "ks.Tasks.WaitVoxelLandscape.Mode",
      "ks.Tasks.WorldGenerationStage.WriteProfilerCsvAtEnd",
      "ks.Voxel.TerrainProbe.Enabled",
      "ks.Voxel.TerrainProbe.CenterX",
      "ks.Voxel.TerrainProbe.CenterY",
      "ks.Voxel.TerrainProbe.HalfExtentCm",
      "ks.Voxel.TerrainProbe.SpacingCm",
      "ks.Voxel.TerrainProbe.LayerPath",
      "ks.Voxel.TerrainProbe.MetadataPaths",
      "ks.Voxel.TerrainProbe.DumpDirectory",
      "ks.Voxel.TerrainProbe.DumpLabel",
      "ks.Voxel.StampTies.Mode",
      "ks.Voxel.StampTies.IgnoreHash",
      "ks.Voxel.StampTies.MaxLogged",
      "ks.Voxel.StampTies.MaxProbes",
      "ks.Voxel.StampTies.ProbeHalfExtentCm",
      "ks.Voxel.StampTies.ProbeSpacingCm",
      "ks.Voxel.StampTies.DumpLabels",
      "KS.DeviceProfile.Console.TargetFPS",
      "KS.DeviceProfile.Console.FrameSyncType",
      "KS.DeviceProfile.Mobile.DefaultFrameRate",
      "KS.DeviceProfile.Mobile.MaxFrameRate",
      "KS.DeviceProfile.Mobile.OverallQualityLimits",
      "KS.DeviceProfile.Mobile.ResolutionQualityLimits",
      "KS.DeviceProfile.Mobile.ResolutionQualityRecommendation",
      "gpad.DefaultLeftStickInnerDeadZone",
      "gpad.DefaultRightStickInnerDeadZone",
      "QD.ShowLoadingScreenReason",
  };
  return Names;
}
}  // namespace KestruneConsoleVariables
