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
#include "core/profile.h"
#include "winkit/dialog.h"
#include "winkit/handles.h"

class CDlgSetting : public winkit::Dialog {
public:
    CDlgSetting();
    ~CDlgSetting() override;

    void SetItem(const std::u16string& name, const qdr::SettingItem& item);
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
    void LoadBitmapBytes(const std::wstring& path, const std::vector<uint8_t>& bytes);
    void Status(std::u16string_view text) const;
    HWND MakeControl(const wchar_t* cls, const std::wstring& text, DWORD style, const qdr::PanelRect& r, int id,
                     HFONT font);

    std::u16string itemName_;
    qdr::SettingItem item_;
    std::unique_ptr<CMyEdit> edit_;
    std::vector<HWND> choiceLists_;
    int bitmapLoaded_ = 0;
    std::wstring bitmapPath_;
    qdr::MonoBitmap bitmap_;
    std::unique_ptr<CPictureCtrl> picture_;
    int contentHeight_ = 0;
    winkit::UniqueGdiObject font_;
};
