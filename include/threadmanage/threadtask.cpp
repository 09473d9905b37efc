/*
 * Adapts two plain functions, each with its own parameter, to a pool job; Stop returns TRUE even
 * when there is no stop function to call.
 */
#include "threadmanage/threadtask.h"

#include "errorcheck/errorcheck.h"

CFuncThreadTask::CFuncThreadTask(LPTHREADTASKFUNC pfnRun, LPVOID pRunParam, LPTHREADTASKFUNC pfnStop,
                                 LPVOID pStopParam)
    : m_pfnRun(pfnRun), m_pRunParam(pRunParam), m_pfnStop(pfnStop), m_pStopParam(pStopParam)
{
}

BOOL CFuncThreadTask::Run()
{
    ASSERT(m_pfnRun);
    if (m_pfnRun)
        m_pfnRun(m_pRunParam);
    return TRUE;
}

BOOL CFuncThreadTask::Stop()
{
    if (m_pfnStop)
        m_pfnStop(m_pStopParam);
    return TRUE;
}
