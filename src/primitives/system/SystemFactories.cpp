/*
 * Fills a factory table with the components of this group, so that the table can make a component
 * from a type id. Most classes are registered through RegisterOwnId, where the id comes with the
 * class and is not written here. Register takes explicit ids and serves the cases where one class
 * answers to several: the retired ids that share a placeholder, the selector, and the old ids of
 * the network client and server. No call here uses the result of another. A class without a header
 * of its own name in the list, such as CInstWebURL or CInstPresetLoad, comes in through one of the
 * other headers.
 */
#include "primitives/system/InstCustomParser.h"
#include "primitives/system/InstDeprecated.h"
#include "primitives/system/InstDirectInputJoystick.h"
#include "primitives/system/InstDirectInputJoystickList.h"
#include "primitives/system/InstFindFiles.h"
#include "primitives/system/InstFormatString.h"
#include "primitives/system/InstHDSerial.h"
#include "primitives/system/InstHttpRequests.h"
#include "primitives/system/InstIntToHex.h"
#include "primitives/system/InstMathEvaluator.h"
#include "primitives/system/InstNetworkClient.h"
#include "primitives/system/InstNetworkServer.h"
#include "primitives/system/InstOfflineMode.h"
#include "primitives/system/InstPluginFolder.h"
#include "primitives/system/InstPresetBypass.h"
#include "primitives/system/InstPresetFiles.h"
#include "primitives/system/InstRacing.h"
#include "primitives/system/InstRedrawLimiter.h"
#include "primitives/system/InstRuleElements.h"
#include "primitives/system/InstRuleReal.h"
#include "primitives/system/InstRuleSequence.h"
#include "primitives/system/InstRuleString.h"
#include "primitives/system/InstSampleRate.h"
#include "primitives/system/InstSchematicFolder.h"
#include "primitives/system/InstSelector.h"
#include "primitives/system/InstSetPixel.h"
#include "primitives/system/InstShellExecute.h"
#include "primitives/system/InstShowCursor.h"
#include "primitives/system/InstStateMachine.h"
#include "primitives/system/InstStringCharset.h"
#include "primitives/system/InstStringFind.h"
#include "primitives/system/InstStringFormat.h"
#include "primitives/system/InstStringReplace.h"
#include "primitives/system/InstStringSplit.h"
#include "primitives/system/InstStringToHex.h"
#include "primitives/system/InstStringToStringArray.h"
#include "primitives/system/InstSystemFolders.h"
#include "primitives/system/InstSystemFonts.h"
#include "primitives/system/InstSystemTime.h"
#include "primitives/system/InstTempo.h"
#include "primitives/system/InstTextFile.h"
#include "primitives/system/InstTriggerDiv.h"
#include "primitives/system/InstTriggerThread.h"
#include "primitives/system/InstTriggerToIndex.h"
#include "primitives/system/InstVoiceFilterLayer.h"
#include "primitives/system/InstVstPluginInfo.h"
#include "primitives/system/InstXSettings.h"
#include "primitives/system/sdk/InstSdk.h"
#include "registry/FactoryTable.h"

namespace
{

// Retired component types: each makes the placeholder module that records the retired id.
constexpr int kRetiredTypeIds[] = {
    7,   13,  19,  26,  28,  31,  34,  37,  45,  46,  47,  48,  49,   50,   51,  52,  55,
    65,  68,  71,  79,  87,  89,  102, 108, 110, 111, 120, 121, 124,  126,  141, 146, 156,
    159, 163, 168, 175, 176, 177, 178, 179, 182, 183, 184, 185, 186,  191,  192, 201, 204,
    209, 213, 217, 222, 225, 230, 241, 260, 261, 276, 279, 284, 333,  334,  335, 341, 342,
    349, 361, 363, 366, 368, 370, 377, 379, 427, 442, 443, 446, 447,  452,  461, 471, 479,
    480, 482, 491, 499, 503, 504, 516, 517, 518, 519, 526, 527, 528,  538,  540, 560, 581,
    582, 591, 601, 605, 608, 618, 621, 640, 644, 653, 657, 660, 1002, 1003, 1190};

} // namespace

// Factories of the system, text and network components; the factory table calls this once
// when it fills itself.
void RegisterSystemFactories(CFactoryTable& table)
{
    // One class stands for the whole list, so the ids are passed one by one. An id in the list
    // must not also belong to a component registered below, or two registrations would claim it.
    // To retire a component, drop its own registration and add its id to the list.
    for (int typeId : kRetiredTypeIds)
        table.Register<CInstDeprecated>(typeId);
    table.RegisterOwnId<CInstPresetBypass>();

    // The host of SDK modules.
    table.RegisterOwnId<CInstSdk>();

    // String components.
    table.RegisterOwnId<CInstStringArrayFind>();
    table.RegisterOwnId<CInstStringArraySplit>();
    table.RegisterOwnId<CInstStringArrayToString>();
    // A component of its own beside CInstStringArrayToString, not a substitute for it: both stay
    // registered, each under its own id.
    table.RegisterOwnId<CInstStringArrayToString2>();
    table.RegisterOwnId<CInstStringBinaryToHex>();
    table.RegisterOwnId<CInstStringCharset>();
    table.RegisterOwnId<CInstStringFind>();
    table.RegisterOwnId<CInstStringSpecialCharacters>();
    table.RegisterOwnId<CInstStringOverride>();
    table.RegisterOwnId<CInstStringReplace>();
    table.RegisterOwnId<CInstStringSplit>();
    table.RegisterOwnId<CInstStringSubStr>();
    table.RegisterOwnId<CInstStringToAscii>();
    table.RegisterOwnId<CInstStringToHex>();
    table.RegisterOwnId<CInstStringToStringArray>();
    // As with the array-to-string pair, the class with the 2 and the one without it are both
    // registered and can both be made.
    table.RegisterOwnId<CInstStringToStringArray2>();
    table.RegisterOwnId<CInstStringFormat>();
    table.RegisterOwnId<CInstStringFormatAttributes>();

    // The parser and grammar rule components.
    table.RegisterOwnId<CInstCustomParser>();
    table.RegisterOwnId<CInstRuleReal>();
    table.RegisterOwnId<CInstRuleString>();
    table.RegisterOwnId<CInstRuleStar>();
    table.RegisterOwnId<CInstRuleSequence>();
    table.RegisterOwnId<CInstRuleRange>();
    // This group does not hold all the grammar rules: the alphanumeric, alpha, integer, action,
    // optional, or and plus rules are registered in the next group. A change that concerns every
    // rule component has to cover both.
    table.RegisterOwnId<CInstStateMachine>();

    // Text conversions, formatting, the single-element rules.
    table.RegisterOwnId<CInstAsciiToString>();
    table.RegisterOwnId<CInstIntToHex>();
    table.RegisterOwnId<CInstHexToInt>();
    table.RegisterOwnId<CInstHexToString>();
    table.RegisterOwnId<CInstHexToBinary>();
    table.RegisterOwnId<CInstFormatString>();
    // From here to CInstRulePlus come the rules that complete the parser group above.
    table.RegisterOwnId<CInstRuleAlnum>();
    table.RegisterOwnId<CInstRuleAlpha>();
    table.RegisterOwnId<CInstRuleInt>();
    table.RegisterOwnId<CInstRuleAction>();
    table.RegisterOwnId<CInstRuleOptional>();
    table.RegisterOwnId<CInstRuleOr>();
    table.RegisterOwnId<CInstRulePlus>();

    // Machine identity, file search, expressions.
    table.RegisterOwnId<CInstHDSerial>();
    table.RegisterOwnId<CInstGenerateGuid>();
    table.RegisterOwnId<CInstMAC>();
    table.RegisterOwnId<CInstLowLevel>();
    table.RegisterOwnId<CInstFindFiles>();
    table.RegisterOwnId<CInstMathEvaluator>();

    // Preset storage.
    table.RegisterOwnId<CInstPresetFromPlainText>();
    table.RegisterOwnId<CInstPresetToPlainText>();
    table.RegisterOwnId<CInstPresetShowOrder>();
    table.RegisterOwnId<CInstPresetLoad>();
    table.RegisterOwnId<CInstPresetSave>();

    // Selector (its retired id makes the same class) and voice layers.
    table.Register<CInstSelector>({CInstSelector::kTypeId, CInstSelector::kRetiredTypeId});
    // The voice layer has one id only and so needs no list of ids as the selector does.
    table.RegisterOwnId<CInstVoiceFilterLayer>();

    // Engine and host information, tempo, and the trigger utilities.
    table.RegisterOwnId<CInstSampleRate>();
    table.RegisterOwnId<CInstSetSampleRate>();
    table.RegisterOwnId<CInstXSettings>();
    table.RegisterOwnId<CInstVstPluginInfo>();
    table.RegisterOwnId<CInstTempo>();
    table.RegisterOwnId<CInstTimeSignature>();
    table.RegisterOwnId<CInstTriggerDiv>();
    table.RegisterOwnId<CInstTriggerThread>();
    table.RegisterOwnId<CInstTriggerToIndex>();

    // Files and desktop: text files, folders, fonts, time, shell, cursor and pixels.
    table.RegisterOwnId<CInstTextLoad>();
    table.RegisterOwnId<CInstTextSave>();
    table.RegisterOwnId<CInstSystemFolders>();
    table.RegisterOwnId<CInstSystemFonts>();
    table.RegisterOwnId<CInstSystemTime>();
    table.RegisterOwnId<CInstShellExecute>();
    table.RegisterOwnId<CInstWebURL>();
    table.RegisterOwnId<CInstShowCursor>();
    table.RegisterOwnId<CInstSetPixel>();
    table.RegisterOwnId<CInstSchematicFolder>();

    // Network client and server.
    table.RegisterOwnId<CInstNetworkClient>();
    table.RegisterOwnId<CInstNetworkServer>();
    // The retired id makes the current client class, not the placeholder. The factory is written
    // out because it ignores the type id it is given and calls the constructor with parent and
    // position only; the component thus gets no sign that it was asked for by the old id.
    table.Register(CInstNetworkClient::kRetiredTypeId,
                   [](int, CInstCustom* parent, platform::PointF position) -> CInst*
                   { return new CInstNetworkClient(parent, position); });
    // The server's old id works in the same way, through a factory of its own, since each factory
    // names the class that it makes.
    table.Register(CInstNetworkServer::kRetiredTypeId,
                   [](int, CInstCustom* parent, platform::PointF position) -> CInst*
                   { return new CInstNetworkServer(parent, position); });

    // HTTP requests.
    table.RegisterOwnId<CInstHttpStringRequest>();
    table.RegisterOwnId<CInstHttpBitmapRequest>();
    table.RegisterOwnId<CInstHttpFileRequest>();

    // Host state.
    table.RegisterOwnId<CInstOfflineMode>();
    table.RegisterOwnId<CInstRedrawsSuspended>();
    table.RegisterOwnId<CInstPluginFolder>();
    table.RegisterOwnId<CInstQuitExe>();
    table.RegisterOwnId<CInstRedrawLimiter>();
    table.RegisterOwnId<CInstRacing>();

    // Joysticks.
    table.RegisterOwnId<CInstDirectInputJoystick>();
    table.RegisterOwnId<CInstDirectInputJoystickList>();
}
