// Pending form of the tips window of "-advtips" (the skinned controls).
#include "oneshotswitch.h"
#include "pending/pendingform.h"

void _ShowAdvTips()
{
    PendingNotice(L"_ShowAdvTips");
}
