/*
 * Saves a recovery copy through the given function when the timer fires and there are changes, or
 * on scheduling when a save is overdue. One failed save switches the preference off, which stops
 * all later ones.
 */
#include "editor/support/undo/AutoRecovery.h"

#include "engine/Preferences.h"
#include "platform/Log.h"

namespace
{

constexpr const char* kRecoveryFailedText =
    "The recovery copy of the schematic could not be saved. Auto recovery has been switched off.";

} // namespace

CAutoRecovery::CAutoRecovery(SaveFunction save) : m_save(std::move(save)) {}

CAutoRecovery::~CAutoRecovery() = default;

void CAutoRecovery::OnTimer(CWindowsTimer*)
{
    // With nothing changed the flag stays set, so that the next Schedule without restart saves at
    // once if a change has come by then.
    m_due = true;
    if (!m_changed)
        return;
    SaveNow();
    m_changed = false;
    m_due = false;
}

bool CAutoRecovery::SaveRecovery()
{
    return m_save != nullptr && m_save();
}

void CAutoRecovery::Schedule(bool restart)
{
    const CPreferences& preferences = GetPreferences();
    if (!preferences.m_enableAutoRecovery)
        return;
    const int32_t seconds = preferences.m_recoverySaveFrequency;
    if (seconds <= 0)
        return;
    if (!restart && m_changed && m_due)
        SaveNow();
    m_changed = false;
    m_due = false;
    // A running timer keeps its interval; a new frequency takes effect only with restart. 30
    // seconds become 30000 milliseconds.
    if (restart)
        m_timer.reset();
    if (m_timer == nullptr)
        m_timer = std::make_unique<CWindowsTimer>(uint32_t(seconds) * 1000u, this);
}

void CAutoRecovery::SaveNow()
{
    CPreferences& preferences = GetPreferences();
    if (!preferences.m_enableAutoRecovery)
        return;
    // The preference takes the save's result, so the message appears once and not at every timer
    // tick.
    preferences.m_enableAutoRecovery = SaveRecovery();
    if (!preferences.m_enableAutoRecovery)
        platform::MessageBox(kRecoveryFailedText, "", platform::kMbOk);
}
