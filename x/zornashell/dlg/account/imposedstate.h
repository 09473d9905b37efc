// A state the program imposes on the engine for the length of a step of its own (creating and
// mounting a virtual disk shows ZNST_MountingDisk), and takes back afterwards.
//
// Taking it back clears only what was imposed: when the engine's current record still carries the
// imposed type, that record goes back with the type it had before; when the engine has moved on
// meanwhile (a newer state of its own), nothing is written. The record saved at the start is
// never written back whole: it would overwrite the engine's newer state with a stale one.
#pragma once

#include "zornahelper/zornastate.h"

#include <memory>

class CZornahelper;

class CImposedState {
public:
    explicit CImposedState(CZornahelper& gateway);
    ~CImposedState();
    CImposedState(const CImposedState&) = delete;
    CImposedState& operator=(const CImposedState&) = delete;

    // Reads the engine's state and imposes the same record with eType (forced). A failure to read
    // or to impose is logged and returned; then Restore does nothing.
    HRESULT Impose(eZornaStateType eType);
    // Takes the imposed type back as described above; once per Impose.
    HRESULT Restore();

private:
    CZornahelper& m_gateway;
    std::unique_ptr<ZornaState> m_pRecord;  // 158 KB: never on a stack
    eZornaStateType m_eSavedType = static_cast<eZornaStateType>(0);
    eZornaStateType m_eImposedType = static_cast<eZornaStateType>(0);
    bool m_bImposed = false;
};
