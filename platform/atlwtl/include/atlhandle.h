// The owning and non-owning handle forms shared by the GDI, menu, icon and image-list wrappers.
//
// Each wrapper comes in two forms, as on the platform: the managed one (`CFont`, `CMenu`, ...)
// owns its object and frees it exactly once, when it goes or when another handle is attached;
// the handle one (`CFontHandle`, `CMenuHandle`, ...) only names an object that someone else frees.
// Unlike the platform, the managed form cannot be copied (a copy would free the object twice);
// it moves instead, leaving the source empty.
#pragma once

#include "atldef.h"
#include "atlcore.h"  // the resource module (menus, icons, bitmaps load from it)

#include <type_traits>

namespace WTL {
namespace detail {

// Where a handle type keeps its object: the member name the platform's wrapper gives it (`m_hFont`,
// `m_hDC`, ...), and the call that frees it. Each wrapper header specialises it for its types.
template <class H>
struct HandleSlot;

struct CopyableHandle {};

struct MoveOnlyHandle {
    MoveOnlyHandle() = default;
    MoveOnlyHandle(const MoveOnlyHandle&) = delete;
    MoveOnlyHandle& operator=(const MoveOnlyHandle&) = delete;
    MoveOnlyHandle(MoveOnlyHandle&&) = default;
    MoveOnlyHandle& operator=(MoveOnlyHandle&&) = default;
};

template <class H, bool t_bManaged>
class CHandleT : public HandleSlot<H>,
                 private std::conditional_t<t_bManaged, MoveOnlyHandle, CopyableHandle> {
    using Slot = HandleSlot<H>;
    using Policy = std::conditional_t<t_bManaged, MoveOnlyHandle, CopyableHandle>;

public:
    CHandleT(H h = NULL) noexcept { Slot::Ref() = h; }
    CHandleT(const CHandleT&) = default;
    CHandleT& operator=(const CHandleT&) = default;
    CHandleT(CHandleT&& other) noexcept : Slot(), Policy() { Slot::Ref() = other.Detach(); }
    CHandleT& operator=(CHandleT&& other) noexcept
    {
        if (this != &other)
            Attach(other.Detach());
        return *this;
    }
    ~CHandleT()
    {
        if (t_bManaged && Slot::Ref() != NULL)
            Slot::Free(Slot::Ref());
    }

    CHandleT& operator=(H h)
    {
        Attach(h);
        return *this;
    }

    // A managed wrapper frees the object it held unless it is the one attached.
    void Attach(H h)
    {
        H& held = Slot::Ref();
        if (t_bManaged && held != NULL && held != h)
            Slot::Free(held);
        held = h;
    }

    H Detach()
    {
        H h = Slot::Ref();
        Slot::Ref() = NULL;
        return h;
    }

    operator H() const { return const_cast<CHandleT*>(this)->Ref(); }
    bool IsNull() const { return static_cast<H>(*this) == NULL; }

protected:
    // The platform's explicit free (DeleteObject, DestroyMenu, ...), open to both forms: frees the
    // object whoever owns it, and forgets it when that worked.
    BOOL FreeHandle()
    {
        H& held = Slot::Ref();
        ATLASSERT(held != NULL);
        BOOL freed = Slot::Free(held);
        if (freed)
            held = NULL;
        return freed;
    }

    // Holds a newly made object (freeing a previous one in the managed form) and returns it.
    H Hold(H h)
    {
        Attach(h);
        return h;
    }
};

} // namespace detail
} // namespace WTL
