#pragma once
// The record at the start of a schematic stream, written by the export and read by the
// plug-in at start-up and by every schematic load: what the plug-in must know before it loads
// the schematic itself (numbers of programs and parameters, names, unique id, instrument
// flag, engine settings, front-panel zoom and size).

#include "platform/Guid.h"

#include <cstdint>
#include <stdexcept>
#include <string>

namespace platform
{
class Archive;
}

// Raised when a stream does not begin with the magic it must carry. It carries the code 42,
// the value that the system throws for a wrong magic.
class BadMagicException : public std::runtime_error
{
public:
    static constexpr int kCode = 42;
    BadMagicException() : std::runtime_error("Bad magic") {}
    int GetCode() const { return kCode; }
};

class CSchematicHeader
{
public:
    // Format version that the export writes.
    static constexpr uint16_t kFormatVersion = 170;

    uint16_t m_formatVersion = 0;
    bool m_reserved1 = false;   // set when the stream was written for a VST 3 plug-in
    bool m_exportFlag = false;  // set when code components store their compiled code
    bool m_reserved2 = false;   // written 0; not used
    uint32_t m_moduleCount = 0; // modules in the exported tree; statistics only
    // The front panel's background colour, held as opaque 0xFFRRGGBB; stored as the bytes
    // red, green, blue, 0. Opaque white when the schematic has no background colour component.
    uint32_t m_backgroundColour = 0xFFFFFFFF;
    float m_zoom = 0.0f;
    int32_t m_codeBufferSize = 0; // bytes per generated-code buffer; negative keeps the preference
    int32_t m_scriptTimeout = 0;  // milliseconds
    int32_t m_triggerLimitMode = 0; // 1 selects the high trigger-depth limits
    bool m_waveTableCache = false;  // wave tables may be read from and written to cache files
    bool m_exportOption = false;    // the export's editor-resizing option (VST 3)
    float m_panelWidth = 0.0f;      // front-panel size in pixels (size times zoom)
    float m_panelHeight = 0.0f;
    uint8_t m_isSynth = 0;  // the export type: 0 effect, any other value instrument; kept as stored
    std::string m_uniqueId; // four characters, the first in the highest byte of the id
    std::string m_effectName;
    std::string m_vendor;
    std::string m_text3; // contact e-mail (VST 3 export)
    std::string m_text4; // web address (VST 3 export)
    uint32_t m_vendorVersion = 0;
    platform::Guid m_classId; // class id of a VST 3 export; zero otherwise
    uint16_t m_programCount = 0;
    uint16_t m_parameterCount = 0;

    // The plug-in's unique id from m_uniqueId: its first four characters, each taken as an
    // unsigned byte, the first in the highest byte. False, with the code unchanged, when the
    // text has fewer than four characters (the plug-in then keeps its default id).
    bool GetUniqueIdCode(int32_t& code) const;
};

// Reads the header from an archive in load mode. Throws BadMagicException when the stream
// does not begin with "VqPg" (or holds fewer than four bytes), and the archive's
// end-of-file exception when it ends inside the header. Returns the archive.
platform::Archive& ReadSchematicHeader(platform::Archive& ar, CSchematicHeader& header);
// Writes the same fields in the same order. Returns the archive.
platform::Archive& WriteSchematicHeader(platform::Archive& ar, const CSchematicHeader& header);
