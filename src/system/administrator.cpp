#include "system/administrator.h"

#include <windows.h>

#include <shlobj.h>

bool running_as_administrator() noexcept {
    // IsUserAnAdmin is a plain C call that reports failure as FALSE.
    return IsUserAnAdmin() != FALSE;
}
