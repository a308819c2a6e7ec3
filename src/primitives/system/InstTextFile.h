#pragma once
// Whole text files as strings, byte for byte: no encoding, byte-order mark or line-end
// handling. Bare names and relative paths are taken in the schematic's folder. The file is read
// or written outside every pass (on the GUI thread after the trigger's pass, holding no lock),
// and the outputs fire in a later pass; a trigger of the audio thread is handed to the GUI
// thread first.

#include "engine/GuiThreadHandOver.h"
#include "engine/OutsidePass.h"
#include "graph/Inst.h"
#include "graph/RequestLock.h"

#include <string>

// Loads the file of input 0 on a trigger of input 1; output 0 gives the text, output 1
// fires after it.
class CInstTextLoad final : public CInst
{
public:
    static constexpr int16_t kTypeId = 288;
    CInstTextLoad(CInstCustom* parent, platform::PointF position);

    // Reads the whole file without its zero bytes; fires outputs 0 and 1 with fresh pass ids
    // when it opened, and nothing (the text left empty) when it did not.
    void L2R_TriggerId(int32_t passId, int index) override;
    std::string R2L_GetString(int32_t passId, int index) override;

    // Replaced by a load under the audio mutex.
    std::string m_text;

private:
    struct TextRead
    {
        bool opened = false;
        std::string text;
    };
    static TextRead Read(std::string& path);
    void TakeText(TextRead& read);

    CGuiThreadHandOver m_handOver;
    COutsidePassWork<std::string, TextRead> m_read;
    CPaintKept<std::string> m_paintedText;
};

// Saves the text of input 0 into the file of input 1 on a trigger of input 2; output 0 fires
// once written.
class CInstTextSave final : public CInst
{
public:
    static constexpr int16_t kTypeId = 287;
    CInstTextSave(CInstCustom* parent, platform::PointF position);

    // Writes nothing when the file system reports too little room (at most length / 1000 + 1
    // kilobytes free); makes the missing folders of the path first.
    void L2R_TriggerId(int32_t passId, int index) override;

private:
    struct SaveRequest
    {
        std::string text;
        std::string path;
    };
    // Whether the file was written.
    static bool Write(SaveRequest& request);

    CGuiThreadHandOver m_handOver;
    COutsidePassWork<SaveRequest, bool> m_write;
};
