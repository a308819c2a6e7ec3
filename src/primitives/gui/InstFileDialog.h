#pragma once
// The file and folder dialog components: on a trigger they show the platform's picker and
// output the chosen path; a confirmed choice is an undoable change of the component's path.
// The picker is a question for the user (ModalAsk.h): the GUI thread shows it after its pass,
// and the choice reaches the component as a pass of its own. A trigger of a thread without the
// GUI lock reaches the component at its next tick; one while the picker shows opens no other.

#include "editor/schematic/StateData.h"
#include "engine/InstAudioDeferred.h"
#include "platform/ui/CommonDialogs.h"
#include "primitives/gui/ModalAsk.h"

#include <string>

// The path chosen in a file or folder dialog component, for undo.
class CFileDialogStateData final : public CStateData
{
public:
    explicit CFileDialogStateData(std::string path) : m_path(std::move(path)) {}
    CStateData* Clone() override { return new CFileDialogStateData(*this); }

    std::string m_path;
};

class CFolderDialogStateData final : public CStateData
{
public:
    explicit CFolderDialogStateData(std::string path) : m_path(std::move(path)) {}
    CStateData* Clone() override { return new CFolderDialogStateData(*this); }

    std::string m_path;
};

// What the two dialogs share: the path, its state and the answer to a choice.
class CInstPathDialog : public CInstAudioDeferred
{
public:
    using CInstAudioDeferred::CInstAudioDeferred;

    // No input counts as linked.
    bool IsInputLinked(int index) override;
    // The path, at every output.
    std::string R2L_GetString(int32_t passId, int index) override;
    // Stores the path of the state and fires output 0.
    void SetData(CStateData* stateData) override;
    CStateData* GetData() override;

    const std::string& GetPath() const { return m_path; }

protected:
    virtual std::unique_ptr<CStateData> MakeState(const std::string& path) = 0;
    // The initial folder text of an input: relative to the schematic's folder, which stands
    // for an empty folder when the input is linked.
    std::string InitialFolder(int input, int32_t passId);
    // Shows the picker for the request; its choice is answered.
    void Ask(const platform::FileDialogRequest& request);
    // A confirmed choice becomes an undoable change and fires output 1; a cancel fires
    // output 2. The panel is redrawn.
    void Answer(bool confirmed, const std::string& path);

    std::string m_path;
    CModalAsk m_ask;
};

class CInstFileDialog final : public CInstPathDialog
{
public:
    static constexpr int16_t kTypeId = 103;
    CInstFileDialog(CInstCustom* parent, platform::PointF position);

    std::string GetName() override;
    std::string GetHelpText() override;
    void L2R_TriggerId(int32_t passId, int index) override;

    // The filter text the dialog gets from the filter input's text: "description|pattern|"
    // pairs, "All files (*.*)|*.*|" when none can be built.
    static std::string BuildFilter(std::string text);
    // The extension (without "*.") of the filter's first pattern other than "*.*"; empty for
    // none.
    static std::string FirstFilterExtension(const std::string& filter);
    // Leading "|", ".", "*" and "?" removed.
    static std::string CleanExtension(std::string extension);

protected:
    std::unique_ptr<CStateData> MakeState(const std::string& path) override;
};

class CInstFolderDialog final : public CInstPathDialog
{
public:
    static constexpr int16_t kTypeId = 1193;
    CInstFolderDialog(CInstCustom* parent, platform::PointF position);

    std::string GetName() override;
    std::string GetHelpText() override;
    void L2R_TriggerId(int32_t passId, int index) override;

protected:
    std::unique_ptr<CStateData> MakeState(const std::string& path) override;
};
