// CDlgSetting: the child window that shows the controls of one catalogue item, keeps what
// was entered, turns it into the item's value on Set, and loads bitmaps for the printer.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "app/my_edit.h"
#include "app/picture_ctrl.h"
#include "core/bitmap.h"
#include "core/command.h"
#include "core/panel_model.h"
#include "core/profile.h"
#include "winkit/dialog.h"
#include "winkit/handles.h"

class CDlgSetting : public winkit::Dialog {
public:
    CDlgSetting();
    ~CDlgSetting() override;

    void SetItem(const std::u16string& name, const qdr::SettingItem& item);
    // The panel's layout (pixels at 96 DPI) with its texts in the user's language: the
    // catalogue's layout, with room made where an English text needs more.
    static qdr::PanelLayout ShownLayout(const std::u16string& name, const qdr::SettingItem& item);
    // The DPI the panel is laid out at when its window is made (0: the window's own).
    void SetDpi(UINT dpi) { dpi_ = dpi; }
    // Moves and sizes every control, and sets their fonts, for `dpi`: the layout's pixels are
    // those of 96 DPI, scaled. The controls keep what was entered.
    void LayOut(UINT dpi);
    UINT Dpi() const { return dpi_; }
    // Reads the panel's controls and builds the item's value (see the command builder).
    qdr::CollectResult CollectValue();
    // What the controls hold now.
    qdr::PanelEntry Entry() const;
    // Shows the state in the controls: list selections, entry text, bitmap.
    void Fill(const qdr::PanelState& state);
    // The browse button: the open-file dialog (1-bit BMP files, or pictures of any kind), then
    // LoadPictureFile with the chosen file.
    void OnBrowse();
    // A chosen file: a 1-bit BMP is converted as LoadBitmapFile does; any other picture opens
    // the conversion dialog, whose saved 1-bit BMP is then loaded. Cancelled, or a picture that
    // cannot be read, leaves the panel as a refused file does, with the reason.
    void LoadPictureFile(const std::wstring& path);
    // Reads the file and converts it for the item; unreadable files change nothing. A palette
    // that makes the file print inverted adds a warning line.
    void LoadBitmapFile(const std::wstring& path);
    // Checks and converts the bitmap with the item's limits; the refusal text goes to the
    // status pane. 0 on success; the earlier bitmap stays on failure.
    int ConvertBitmapFile(const uint8_t* file, size_t length, const qdr::BitmapLimits& limits);

    const std::u16string& ItemName() const { return itemName_; }
    const qdr::SettingItem& Item() const { return item_; }
    // The height the controls need at 96 DPI (the column of panels counts in these pixels).
    int ContentHeight() const { return contentHeight_; }
    bool BitmapLoaded() const { return bitmapLoaded_ != 0; }
    const std::wstring& BitmapPath() const { return bitmapPath_; }
    const qdr::MonoBitmap& Bitmap() const { return bitmap_; }
    HWND EditWindow() const { return edit_ ? edit_->hwnd() : nullptr; }
    CMyEdit* Edit() const { return edit_.get(); }
    const std::vector<HWND>& ChoiceLists() const { return choiceLists_; }
    CPictureCtrl* Picture() const { return picture_.get(); }

protected:
    bool HandleMessage(const winkit::Message& message, LRESULT& result) override;

private:
    void OnInitDialog();
    // The labels' font at `dpi`.
    static HFONT LabelFont(UINT dpi);
    void LoadBitmapBytes(const std::wstring& path, const std::vector<uint8_t>& bytes);
    // Reads a file the user named; false, with "无法读取文件" in the status pane, when it cannot.
    bool ReadChosenFile(const std::wstring& path, std::vector<uint8_t>& bytes) const;
    void Status(std::u16string_view text) const;
    HWND MakeControl(const wchar_t* cls, const std::wstring& text, DWORD style, const qdr::PanelRect& r, int id);

    // A control the panel made, where the layout puts it at 96 DPI.
    struct Placed {
        HWND hwnd;
        qdr::PanelPlacement::Kind kind;
        qdr::PanelRect rect;
        size_t control;  // the catalogue control it shows
    };

    std::u16string itemName_;
    qdr::SettingItem item_;
    std::unique_ptr<CMyEdit> edit_;
    std::vector<HWND> choiceLists_;
    // The lists' entries with their catalogue names: what a list shows is in the user's language.
    std::vector<qdr::ChoiceList> lists_;
    int bitmapLoaded_ = 0;
    std::wstring bitmapPath_;
    qdr::MonoBitmap bitmap_;
    std::unique_ptr<CPictureCtrl> picture_;
    int contentHeight_ = 0;
    std::vector<Placed> placed_;
    UINT dpi_ = 0;
    // The labels' font (face 宋体, 14 pixels at 96 DPI) at dpi_.
    winkit::UniqueGdiObject font_;
    // The entry field's font is the dialog's, made by the system at dialogFontDpi_; at another
    // DPI a scaled copy of it.
    HFONT dialogFont_ = nullptr;
    UINT dialogFontDpi_ = 0;
    winkit::UniqueGdiObject scaledDialogFont_;
};
