// CMyEdit: the item's entry field. It refuses keys by digit mode, range and length, and
// tells why in an error balloon at the field.
#pragma once

#include <windows.h>

#include <string>

#include "core/panel_model.h"
#include "winkit/subclass.h"

class CMyEdit : public winkit::Subclass {
public:
    // mode 1 is digit mode. `max` is kept only when 0 or more, the others only when not 0.
    void Configure(int mode, int max, int min, int length, int maxlength, int minlength) {
        config_.Configure(mode, max, min, length, maxlength, minlength);
    }
    const qdr::EditConfig& Config() const { return config_; }

    // The refusal text of the last balloon shown (empty before any).
    const std::wstring& LastBalloon() const { return lastBalloon_; }

protected:
    LRESULT WindowProc(UINT id, WPARAM wParam, LPARAM lParam) override;

private:
    // Passes the key on, or shows the balloon and drops it.
    LRESULT OnChar(WPARAM key, LPARAM flags);

    qdr::EditConfig config_;
    std::wstring lastBalloon_;
};
