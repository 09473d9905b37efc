// Window-procedure thunks (see CWndProcThunk in atlwin.h).
//
// A block is one allocation of 64 KiB (the system's allocation granularity): the first half holds
// the code of 1024 stubs, written once and then made read-and-execute; the second half holds one
// 32-byte data slot per stub, at the same offset from the half's start. A stub replaces the first
// argument of the call with the slot's object pointer and jumps to the slot's procedure:
//
//   x86_64 (first argument in RCX):          i686 (__stdcall, first argument at [esp+4]):
//     mov rcx, [rip + to slot.pThis]            mov eax, [slot.pThis]
//     jmp [rip + to slot.proc]                  mov [esp+4], eax
//                                               jmp [slot.proc]
//
// No page is ever writable and executable at once, and changing a slot only writes data.
#include "atlwin.h"
#include "winlock.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace ATL {
namespace {

constexpr std::size_t kBlockSize = 64 * 1024;
constexpr std::size_t kHalf = kBlockSize / 2;
constexpr std::size_t kSlotSize = 32;
constexpr std::size_t kSlotsPerBlock = kHalf / kSlotSize;

struct SlotData {
    void* pThis;       // replaces the window handle of the call
    const void* proc;  // where the stub jumps
    HWND hWnd;         // a retired slot: the window and the procedure it forwards to
    WNDPROC pfnSuper;
};
static_assert(sizeof(SlotData) <= kSlotSize, "a slot's data must fit its stride");

struct Block {
    std::uint8_t* base;
    std::vector<std::uint16_t> freeSlots;
};

class ThunkPool {
public:
    ThunkPool() = default;
    ThunkPool(const ThunkPool&) = delete;
    ThunkPool& operator=(const ThunkPool&) = delete;
    // Blocks still in use at the end belong to windows that outlive the module; they stay.

    void* Allocate()
    {
        winimpl::CriticalSection::Lock lock(m_lock);
        for (Block& block : m_blocks) {
            if (!block.freeSlots.empty())
                return TakeSlot(block);
        }
        Block block;
        if (!NewBlock(block))
            return nullptr;
        m_blocks.push_back(std::move(block));
        return TakeSlot(m_blocks.back());
    }

    void Free(void* pCode)
    {
        winimpl::CriticalSection::Lock lock(m_lock);
        auto* p = static_cast<std::uint8_t*>(pCode);
        for (std::size_t i = 0; i < m_blocks.size(); ++i) {
            Block& block = m_blocks[i];
            if (p < block.base || p >= block.base + kHalf)
                continue;
            std::size_t index = static_cast<std::size_t>(p - block.base) / kSlotSize;
            std::memset(block.base + kHalf + index * kSlotSize, 0, kSlotSize);
            block.freeSlots.push_back(static_cast<std::uint16_t>(index));
            if (block.freeSlots.size() == kSlotsPerBlock) {
                ::VirtualFree(block.base, 0, MEM_RELEASE);
                m_blocks.erase(m_blocks.begin() + static_cast<std::ptrdiff_t>(i));
            }
            return;
        }
    }

    static SlotData* DataOf(void* pCode) { return reinterpret_cast<SlotData*>(static_cast<std::uint8_t*>(pCode) + kHalf); }

private:
    static void* TakeSlot(Block& block)
    {
        std::uint16_t index = block.freeSlots.back();
        block.freeSlots.pop_back();
        return block.base + index * kSlotSize;
    }

    static bool NewBlock(Block& block)
    {
        auto* base = static_cast<std::uint8_t*>(
            ::VirtualAlloc(nullptr, kBlockSize, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        if (base == nullptr)
            return false;
        for (std::size_t i = 0; i < kSlotsPerBlock; ++i)
            WriteStub(base + i * kSlotSize);
        DWORD oldProtect = 0;
        if (!::VirtualProtect(base, kHalf, PAGE_EXECUTE_READ, &oldProtect)) {
            ::VirtualFree(base, 0, MEM_RELEASE);
            return false;
        }
        ::FlushInstructionCache(::GetCurrentProcess(), base, kHalf);
        block.base = base;
        block.freeSlots.reserve(kSlotsPerBlock);
        for (std::size_t i = kSlotsPerBlock; i > 0; --i)
            block.freeSlots.push_back(static_cast<std::uint16_t>(i - 1));
        return true;
    }

    static void Put32(std::uint8_t*& p, std::uint32_t value)
    {
        std::memcpy(p, &value, sizeof value);
        p += sizeof value;
    }

    static void WriteStub(std::uint8_t* code)
    {
        std::memset(code, 0xCC, kSlotSize);  // int3 after the stub
        std::uint8_t* p = code;
#if defined(_M_X64) || defined(__x86_64__)
        // mov rcx, [rip + disp32]: the displacement counts from the end of the 7-byte instruction.
        *p++ = 0x48;
        *p++ = 0x8B;
        *p++ = 0x0D;
        Put32(p, static_cast<std::uint32_t>(kHalf + offsetof(SlotData, pThis) - 7));
        // jmp qword [rip + disp32], ending 13 bytes into the stub.
        *p++ = 0xFF;
        *p++ = 0x25;
        Put32(p, static_cast<std::uint32_t>(kHalf + offsetof(SlotData, proc) - 13));
#elif defined(_M_IX86) || defined(__i386__)
        auto data = reinterpret_cast<std::uintptr_t>(code + kHalf);
        // mov eax, [data.pThis]
        *p++ = 0xA1;
        Put32(p, static_cast<std::uint32_t>(data + offsetof(SlotData, pThis)));
        // mov [esp+4], eax
        *p++ = 0x89;
        *p++ = 0x44;
        *p++ = 0x24;
        *p++ = 0x04;
        // jmp dword [data.proc]
        *p++ = 0xFF;
        *p++ = 0x25;
        Put32(p, static_cast<std::uint32_t>(data + offsetof(SlotData, proc)));
#else
#error "window thunks are written for x86 and x86_64 only"
#endif
    }

    winimpl::CriticalSection m_lock;
    std::vector<Block> m_blocks;
};

ThunkPool& Pool()
{
    static ThunkPool* pool = new ThunkPool();  // never destroyed: windows may outlive static objects
    return *pool;
}

// The procedure of a retired slot: the object is gone, the window is served by what came before.
LRESULT CALLBACK RetiredWindowProc(HWND hSlot, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    auto* data = reinterpret_cast<SlotData*>(hSlot);
    HWND hWnd = data->hWnd;
    WNDPROC pfnSuper = data->pfnSuper;
    if (uMsg == WM_NCDESTROY) {
        LRESULT lRes = ::CallWindowProc(pfnSuper, hWnd, uMsg, wParam, lParam);
        Pool().Free(reinterpret_cast<std::uint8_t*>(data) - kHalf);
        return lRes;
    }
    return ::CallWindowProc(pfnSuper, hWnd, uMsg, wParam, lParam);
}

}  // namespace

BOOL CWndProcThunk::InitCode(const void* proc, void* pThis)
{
    if (m_pCode == nullptr) {
        m_pCode = Pool().Allocate();
        if (m_pCode == nullptr)
            return FALSE;
    }
    SlotData* data = ThunkPool::DataOf(m_pCode);
    data->pThis = pThis;
    data->proc = proc;
    return TRUE;
}

void CWndProcThunk::Release()
{
    if (m_pCode == nullptr)
        return;
    Pool().Free(m_pCode);
    m_pCode = nullptr;
}

void CWndProcThunk::Retire(HWND hWnd, WNDPROC pfnSuper)
{
    if (m_pCode == nullptr)
        return;
    SlotData* data = ThunkPool::DataOf(m_pCode);
    data->hWnd = hWnd;
    data->pfnSuper = pfnSuper;
    data->pThis = data;
    data->proc = reinterpret_cast<const void*>(&RetiredWindowProc);
    m_pCode = nullptr;
}

}  // namespace ATL
