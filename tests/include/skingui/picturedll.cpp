// A DLL that draws: it holds its own GDI+ start-up and loads picture 200 without naming a module.
#include "skingui/gdiplusbitmap.h"
#include "skingui/gdiplusstartup.h"

// The width of the picture the DLL's code loads as "its own" picture 200; 0 when none loads.
extern "C" __declspec(dllexport) UINT OwnPictureWidth()
{
    CGdiPlusStartup gdiplus;
    CGdiPlusBitmapResource picture;
    return picture.Load(200, RT_RCDATA) ? picture.GetBitmap()->GetWidth() : 0;
}
