#include "guardedcall.h"

namespace {

// Filled by the thunk: bFaulted 0 and the call's result, or bFaulted 1 and the exception code.
struct GuardResult {
    LONG bFaulted;
    DWORD dwExceptionCode;
};

}  // namespace

extern "C" {
HRESULT __cdecl GuardedCallThunk(PFN_GuardedProc pfn, GuardResult* pResult);
// The thunk's resume point after an exception: the exception code in the result register.
void GuardedCallFault();
}

#if defined(__x86_64__)

// rbx keeps pResult across the call; it is non-volatile, so the unwind to this frame restores it.
// The nop after the call keeps the return address off the epilogue, which the unwinder would
// otherwise take for an epilogue in progress.
asm(R"(
    .text
    .p2align 4
    .globl GuardedCallThunk
    .def GuardedCallThunk; .scl 2; .type 32; .endef
    .seh_proc GuardedCallThunk
GuardedCallThunk:
    pushq %rbx
    .seh_pushreg %rbx
    subq $32, %rsp
    .seh_stackalloc 32
    .seh_endprologue
    .seh_handler GuardedCallHandler, @except
    movq %rdx, %rbx
    movl $0, (%rbx)
    movl $0, 4(%rbx)
    callq *%rcx
    nop
.LGuardedCallDone:
    addq $32, %rsp
    popq %rbx
    ret
    .globl GuardedCallFault
GuardedCallFault:
    movl $1, (%rbx)
    movl %eax, 4(%rbx)
    movl $0x8000FFFF, %eax
    jmp .LGuardedCallDone
    .seh_endproc
)");

extern "C" EXCEPTION_DISPOSITION GuardedCallHandler(PEXCEPTION_RECORD pRecord, PVOID pEstablisherFrame,
                                                    PCONTEXT pContext, PVOID pDispatcherContext)
{
    if (pRecord->ExceptionFlags & EXCEPTION_UNWIND)
        return ExceptionContinueSearch;
    PDISPATCHER_CONTEXT pDispatch = static_cast<PDISPATCHER_CONTEXT>(pDispatcherContext);
    // Does not return: the frames inside the call are unwound and the thunk resumes at
    // GuardedCallFault with the code as its result register.
    ::RtlUnwindEx(pEstablisherFrame, reinterpret_cast<PVOID>(&GuardedCallFault), pRecord,
                  reinterpret_cast<PVOID>(static_cast<ULONG_PTR>(pRecord->ExceptionCode)), pContext,
                  pDispatch->HistoryTable);
    return ExceptionContinueSearch;
}

#elif defined(__i386__)

// The frame: return address, saved ebp (ebp points here), ebx, esi, edi, then the registration
// record (handler, previous record) at esp. The handler finds ebp from the record's address.
asm(R"(
    .text
    .p2align 4
    .globl _GuardedCallThunk
    .def _GuardedCallThunk; .scl 2; .type 32; .endef
_GuardedCallThunk:
    pushl %ebp
    movl %esp, %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    pushl $_GuardedCallHandler
    pushl %fs:0
    movl %esp, %fs:0
    movl 12(%ebp), %eax
    movl $0, (%eax)
    movl $0, 4(%eax)
    call *8(%ebp)
LGuardedCallDone:
    movl (%esp), %ecx
    movl %ecx, %fs:0
    addl $8, %esp
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    ret
    .globl _GuardedCallFault
_GuardedCallFault:
    movl 12(%ebp), %ecx
    movl $1, (%ecx)
    movl %eax, 4(%ecx)
    movl $0x8000FFFF, %eax
    jmp LGuardedCallDone
)");

namespace {
constexpr DWORD kSavedEbpOffset = 20;  // from the record: handler, previous, edi, esi, ebx
}

extern "C" EXCEPTION_DISPOSITION __cdecl GuardedCallHandler(PEXCEPTION_RECORD pRecord, PVOID pEstablisherFrame,
                                                            PCONTEXT pContext, PVOID)
{
    if (pRecord->ExceptionFlags & EXCEPTION_UNWIND)
        return ExceptionContinueSearch;
    // Runs the handlers of the records inside the call with the unwinding flag and leaves ours
    // the innermost one; returns here.
    ::RtlUnwind(pEstablisherFrame, nullptr, pRecord, nullptr);
    const DWORD dwFrame = static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(pEstablisherFrame));
    pContext->Esp = dwFrame;
    pContext->Ebp = dwFrame + kSavedEbpOffset;
    pContext->Eip = static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(&GuardedCallFault));
    pContext->Eax = pRecord->ExceptionCode;
    return ExceptionContinueExecution;
}

#else
#error "GuardedCall: x86 or x86-64 only"
#endif

BOOL GuardedCall(PFN_GuardedProc pfn, HRESULT* phr, DWORD* pdwExceptionCode)
{
    GuardResult result = {};
    HRESULT hr = GuardedCallThunk(pfn, &result);
    if (result.bFaulted) {
        if (pdwExceptionCode)
            *pdwExceptionCode = result.dwExceptionCode;
        return FALSE;
    }
    if (phr)
        *phr = hr;
    return TRUE;
}
