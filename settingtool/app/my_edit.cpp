#include "app/my_edit.h"

#include <commctrl.h>

#include "winkit/controls.h"
#include "winkit/wide.h"

LRESULT CMyEdit::WindowProc(UINT id, WPARAM wParam, LPARAM lParam) {
    if (id == WM_CHAR) return OnChar(wParam, lParam);
    return DefaultProc(id, wParam, lParam);
}

LRESULT CMyEdit::OnChar(WPARAM key, LPARAM flags) {
    const std::wstring current = winkit::Window(hwnd()).Text();
    const qdr::EntryRefusal refusal = qdr::CheckKeystroke(config_, winkit::U16(current), static_cast<char16_t>(key));
    if (refusal == qdr::EntryRefusal::kNone) return DefaultProc(WM_CHAR, key, flags);
    lastBalloon_ = winkit::Wide(qdr::RefusalText(refusal));
    const std::wstring title = winkit::Wide(qdr::RefusalTitle());
    EDITBALLOONTIP tip{};
    tip.cbStruct = sizeof tip;
    tip.pszTitle = title.c_str();
    tip.pszText = lastBalloon_.c_str();
    tip.ttiIcon = TTI_ERROR;
    SendMessageW(hwnd(), EM_SHOWBALLOONTIP, 0, reinterpret_cast<LPARAM>(&tip));
    return 0;
}
