#pragma once
// The numbers of the window layer as the system's code knows them: message ids, window styles,
// mouse key flags, virtual keys, the bits of key data and cursor ids. Both back ends turn
// their input into these messages, so a window handles the same thing whatever shows it.

#include "platform/MessagePump.h"

#include <cstdint>

namespace platform
{

// Messages (kWmTimer and kWmSysCommand are in MessagePump.h).
constexpr uint32_t kWmCreate = 0x0001;
constexpr uint32_t kWmDestroy = 0x0002;
constexpr uint32_t kWmMove = 0x0003;
constexpr uint32_t kWmSize = 0x0005;
constexpr uint32_t kWmSetFocus = 0x0007;
constexpr uint32_t kWmKillFocus = 0x0008;
constexpr uint32_t kWmPaint = 0x000F;
// Asks the window to close (OnCloseRequest).
constexpr uint32_t kWmClose = 0x0010;
constexpr uint32_t kWmEraseBkgnd = 0x0014;
constexpr uint32_t kWmShowWindow = 0x0018;
constexpr uint32_t kWmSetCursor = 0x0020;
constexpr uint32_t kWmNotify = 0x004E;
constexpr uint32_t kWmKeyDown = 0x0100;
constexpr uint32_t kWmKeyUp = 0x0101;
constexpr uint32_t kWmChar = 0x0102;
constexpr uint32_t kWmCommand = 0x0111;
constexpr uint32_t kWmHScroll = 0x0114;
constexpr uint32_t kWmVScroll = 0x0115;
constexpr uint32_t kWmMouseMove = 0x0200;
constexpr uint32_t kWmLButtonDown = 0x0201;
constexpr uint32_t kWmLButtonUp = 0x0202;
constexpr uint32_t kWmLButtonDblClk = 0x0203;
constexpr uint32_t kWmRButtonDown = 0x0204;
constexpr uint32_t kWmRButtonUp = 0x0205;
constexpr uint32_t kWmRButtonDblClk = 0x0206;
constexpr uint32_t kWmMButtonDown = 0x0207;
constexpr uint32_t kWmMButtonUp = 0x0208;
constexpr uint32_t kWmMButtonDblClk = 0x0209;

// A press (or double click) of any of the three buttons.
constexpr bool IsButtonDownMessage(uint32_t message)
{
    return message == kWmLButtonDown || message == kWmRButtonDown || message == kWmMButtonDown ||
           message == kWmLButtonDblClk || message == kWmRButtonDblClk ||
           message == kWmMButtonDblClk;
}
constexpr uint32_t kWmMouseWheel = 0x020A;
constexpr uint32_t kWmCaptureChanged = 0x0215;
constexpr uint32_t kWmMouseLeave = 0x02A3;
constexpr uint32_t kWmUser = 0x0400;

// Window styles.
constexpr uint32_t kWsPopup = 0x80000000;
constexpr uint32_t kWsChild = 0x40000000;
constexpr uint32_t kWsVisible = 0x10000000;
// A disabled window is passed over when the window under a point is looked for.
constexpr uint32_t kWsDisabled = 0x08000000;

// Mouse key flags of mouse messages.
constexpr uint32_t kMkLButton = 0x0001;
constexpr uint32_t kMkRButton = 0x0002;
constexpr uint32_t kMkShift = 0x0004;
constexpr uint32_t kMkControl = 0x0008;
constexpr uint32_t kMkMButton = 0x0010;

// One notch of the mouse wheel.
constexpr int32_t kWheelDelta = 120;

// Virtual keys the layer itself refers to.
constexpr uint32_t kVkLButton = 0x01;
constexpr uint32_t kVkRButton = 0x02;
constexpr uint32_t kVkMButton = 0x04;
constexpr uint32_t kVkBack = 0x08;
constexpr uint32_t kVkTab = 0x09;
constexpr uint32_t kVkReturn = 0x0D;
constexpr uint32_t kVkShift = 0x10;
constexpr uint32_t kVkControl = 0x11;
constexpr uint32_t kVkMenu = 0x12;
constexpr uint32_t kVkCapital = 0x14;
constexpr uint32_t kVkEscape = 0x1B;
constexpr uint32_t kVkSpace = 0x20;
constexpr uint32_t kVkPrior = 0x21;
constexpr uint32_t kVkNext = 0x22;
constexpr uint32_t kVkEnd = 0x23;
constexpr uint32_t kVkHome = 0x24;
constexpr uint32_t kVkLeft = 0x25;
constexpr uint32_t kVkUp = 0x26;
constexpr uint32_t kVkRight = 0x27;
constexpr uint32_t kVkDown = 0x28;
constexpr uint32_t kVkInsert = 0x2D;
constexpr uint32_t kVkDelete = 0x2E;
constexpr uint32_t kVkLShift = 0xA0;
constexpr uint32_t kVkRShift = 0xA1;
constexpr uint32_t kVkLControl = 0xA2;
constexpr uint32_t kVkRControl = 0xA3;
constexpr uint32_t kVkLMenu = 0xA4;
constexpr uint32_t kVkRMenu = 0xA5;

// Key flags of key messages (the high word of the key data): the scan code in bits 0 to 7,
// the extended-key bit, Alt held, the key's previous state and the transition (set on up).
constexpr uint32_t kKeyFlagExtended = 0x0100;
constexpr uint32_t kKeyFlagAltDown = 0x2000;
constexpr uint32_t kKeyFlagPrevious = 0x4000;
constexpr uint32_t kKeyFlagTransition = 0x8000;

// Bits of a key-state byte.
constexpr uint8_t kKeyStateDown = 0x80;
constexpr uint8_t kKeyStateToggled = 0x01;

// System cursors.
constexpr uint32_t kIdcArrow = 32512;
constexpr uint32_t kIdcIBeam = 32513;
constexpr uint32_t kIdcWait = 32514;
constexpr uint32_t kIdcCross = 32515;
constexpr uint32_t kIdcUpArrow = 32516;
constexpr uint32_t kIdcSizeNwse = 32642;
constexpr uint32_t kIdcSizeNesw = 32643;
constexpr uint32_t kIdcSizeWe = 32644;
constexpr uint32_t kIdcSizeNs = 32645;
constexpr uint32_t kIdcSizeAll = 32646;
constexpr uint32_t kIdcNo = 32648;
constexpr uint32_t kIdcHand = 32649;
constexpr uint32_t kIdcAppStarting = 32650;
constexpr uint32_t kIdcHelp = 32651;
// The program's own cursor resources.
constexpr uint32_t kFirstOwnCursor = 5001;
constexpr uint32_t kLastOwnCursor = 5025;

// Double clicks: the second press must come within this time and box of the first.
constexpr uint32_t kDoubleClickMilliseconds = 500;
constexpr int32_t kDoubleClickWidth = 4;
constexpr int32_t kDoubleClickHeight = 4;

} // namespace platform
