#include "skingui/gdiplusstartup.h"

#include <gdiplus.h>

#include <mutex>

namespace {

// This module's start-up: how many CGdiPlusStartup objects live, and the token of the running
// GDI+ (0 when it is not running, also after a failed start).
struct Session {
    std::mutex lock;
    int users = 0;
    ULONG_PTR token = 0;
};

Session& TheSession()
{
    static Session session;
    return session;
}

}  // namespace

CGdiPlusStartup::CGdiPlusStartup()
{
    Session& session = TheSession();
    std::lock_guard<std::mutex> guard(session.lock);
    if (session.users++ == 0) {
        Gdiplus::GdiplusStartupInput input;
        if (Gdiplus::GdiplusStartup(&session.token, &input, nullptr) != Gdiplus::Ok)
            session.token = 0;
    }
}

CGdiPlusStartup::~CGdiPlusStartup()
{
    Session& session = TheSession();
    std::lock_guard<std::mutex> guard(session.lock);
    if (--session.users == 0 && session.token != 0) {
        Gdiplus::GdiplusShutdown(session.token);
        session.token = 0;
    }
}

BOOL CGdiPlusStartup::IsStarted() const
{
    Session& session = TheSession();
    std::lock_guard<std::mutex> guard(session.lock);
    return session.token != 0;
}
