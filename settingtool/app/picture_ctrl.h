// CPictureCtrl: the preview of a bitmap file, drawn stretched to the control (an owner-
// drawn static). GDI+ loads the file; it is started on first use and shut down with the
// last picture control.
#pragma once

#include <windows.h>

#include <string>

#include "winkit/handles.h"
#include "winkit/subclass.h"

class CPictureCtrl : public winkit::Subclass {
public:
    CPictureCtrl();
    ~CPictureCtrl() override;

    // Adds the owner-draw style, then takes over the static's messages.
    bool Attach(HWND hwnd);
    // Loads the picture (nothing to draw when it cannot be loaded) and redraws. True.
    bool LoadFromFile(const std::wstring& path);
    void FreeData();
    // Draws the whole picture stretched into the control's client rectangle.
    void DrawItem(const DRAWITEMSTRUCT& item);

    bool Loaded() const { return loaded_ != 0; }
    bool HasPicture() const { return static_cast<bool>(bitmap_); }
    SIZE PictureSize() const { return size_; }

protected:
    LRESULT WindowProc(UINT id, WPARAM wParam, LPARAM lParam) override;

private:
    winkit::UniqueGdiObject bitmap_;
    SIZE size_{};
    int loaded_ = 0;
};
