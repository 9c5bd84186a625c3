// The installer's windows: the main dialog that runs the installation while it starts up,
// the duplicate-printer prompt and the About box.
#pragma once

#include <windows.h>

#include "winkit/dialog.h"
#include "winkit/handles.h"

namespace hbt {

// The duplicate-printer prompt: "添加" (add) and "删除" (delete) close it with IDOK and set
// `add`; "退出", Escape and the close box close it with IDCANCEL.
class CPrompt : public winkit::Dialog {
public:
    explicit CPrompt(int count = 0);

    int count;    // the number shown in the text
    int add = 1;  // 1 add, 0 delete; read only after IDOK

protected:
    bool HandleMessage(const winkit::Message& message, LRESULT& result) override;

private:
    // The picture, drawn for 96 DPI, at the window's DPI: a static shows a bitmap at its own
    // size, so at 150% it would shrink beside the text.
    void ScalePicture(UINT dpi);

    winkit::UniqueGdiObject picture_;
};

class CAboutDlg : public winkit::Dialog {
public:
    CAboutDlg();
};

// The main dialog. Its initialisation does all the work: platform, USB lookup, the
// installation or the "insert the printer" message, then the quit message, so the dialog
// ends before it is ever shown.
class CHBTInstallerDlg : public winkit::Dialog {
public:
    CHBTInstallerDlg();

protected:
    bool HandleMessage(const winkit::Message& message, LRESULT& result) override;

private:
    void OnInitDialog();
    bool OnPaint();

    HICON icon_;
};

}  // namespace hbt
