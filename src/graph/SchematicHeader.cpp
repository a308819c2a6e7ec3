/*
 * Reads and writes the run of fields at the front of a schematic stream and packs the text id into
 * a number. The reader and the writer name the same fields in the same order, and nothing in the
 * stream labels them, so a change of order or type in one must be made in the other too. The
 * background colour changes its byte order on the way in and out.
 */
#include "graph/SchematicHeader.h"

#include "platform/Archive.h"

#include <cstring>

namespace
{

const char kMagic[4] = {'V', 'q', 'P', 'g'};

} // namespace

platform::Archive& ReadSchematicHeader(platform::Archive& ar, CSchematicHeader& header)
{
    if (!ar.IsLoading())
        throw platform::ArchiveException(platform::ArchiveException::kWrongDirection,
                                         "Archive is storing and cannot be read");
    char magic[4] = {};
    // The byte count that Read returns lets a stream that is too short count as a wrong magic.
    if (ar.GetFile().Read(magic, sizeof magic) != sizeof magic ||
        std::memcmp(magic, kMagic, sizeof magic) != 0)
        throw BadMagicException();

    uint32_t storedColour = 0;
    // The values go straight into header, so an exception on the way leaves it partly filled.
    ar >> header.m_formatVersion >> header.m_reserved1 >> header.m_exportFlag >>
        header.m_reserved2 >> header.m_moduleCount >> storedColour >> header.m_zoom >>
        header.m_codeBufferSize >> header.m_scriptTimeout >> header.m_triggerLimitMode >>
        header.m_waveTableCache >> header.m_exportOption >> header.m_panelWidth >>
        header.m_panelHeight >> header.m_uniqueId >> header.m_isSynth >> header.m_effectName >>
        header.m_vendor >> header.m_text3 >> header.m_text4 >> header.m_vendorVersion;
    ar >> header.m_classId.data1 >> header.m_classId.data2 >> header.m_classId.data3;
    ar.Read(header.m_classId.data4, sizeof header.m_classId.data4);
    ar >> header.m_programCount >> header.m_parameterCount;

    // Stored bytes red, green, blue (low byte first); the fourth is dropped.
    uint32_t red = storedColour & 0xFF;
    uint32_t green = (storedColour >> 8) & 0xFF;
    uint32_t blue = (storedColour >> 16) & 0xFF;
    // Stored 0x00332211 gives red 0x11, green 0x22 and blue 0x33, so 0xFF112233.
    header.m_backgroundColour = 0xFF000000u | (red << 16) | (green << 8) | blue;
    return ar;
}

platform::Archive& WriteSchematicHeader(platform::Archive& ar, const CSchematicHeader& header)
{
    uint32_t colour = header.m_backgroundColour;
    // The reverse of the reader's conversion: 0xFF112233 is stored as 0x00332211. Alpha is lost,
    // and reading sets it to 0xFF again.
    uint32_t storedColour =
        (colour & 0xFF) << 16 | (colour & 0xFF00) | ((colour >> 16) & 0xFF); // R, G, B, 0
    ar.Write(kMagic, sizeof kMagic);
    ar << header.m_formatVersion << header.m_reserved1 << header.m_exportFlag << header.m_reserved2
       << header.m_moduleCount << storedColour << header.m_zoom << header.m_codeBufferSize
       << header.m_scriptTimeout << header.m_triggerLimitMode << header.m_waveTableCache
       << header.m_exportOption << header.m_panelWidth << header.m_panelHeight << header.m_uniqueId
       << header.m_isSynth << header.m_effectName << header.m_vendor << header.m_text3
       << header.m_text4 << header.m_vendorVersion;
    ar << header.m_classId.data1 << header.m_classId.data2 << header.m_classId.data3;
    ar.Write(header.m_classId.data4, sizeof header.m_classId.data4);
    ar << header.m_programCount << header.m_parameterCount;
    return ar;
}

bool CSchematicHeader::GetUniqueIdCode(int32_t& code) const
{
    if (m_uniqueId.size() < 4)
        return false;
    uint32_t value = 0;
    // Each turn moves the earlier characters up a byte, so "ABCD" gives 0x41424344. Without the
    // cast to an unsigned byte, a negative char would set all the bits above its own.
    for (size_t i = 0; i < 4; ++i)
        value = value << 8 | static_cast<uint8_t>(m_uniqueId[i]);
    code = static_cast<int32_t>(value);
    return true;
}
