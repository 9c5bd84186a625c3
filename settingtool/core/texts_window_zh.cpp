// The Chinese texts of texts_window.h (see there how to add one).
#include "texts.h"

namespace qdr {

namespace {
constexpr uint16_t Id(WindowText id) { return static_cast<uint16_t>(id); }
}  // namespace

const std::vector<TextRow>& WindowTextsChinese() {
    static const std::vector<TextRow> rows = {
        // One row per id of texts_window.h, in its order.
        {Id(WindowText::kMainTitle), u"Orvanta打印机设置工具"},
        {Id(WindowText::kAboutMenu), u"关于 Orvanta设置工具"},
        {Id(WindowText::kSettingsGroup), u"参数设置"},
        {Id(WindowText::kPortLabel), u"端口："},
        {Id(WindowText::kBaudLabel), u"波特率："},
        {Id(WindowText::kSetButton), u"设置"},
        {Id(WindowText::kClearButton), u"清空状态栏"},
        {Id(WindowText::kSaveProfileButton), u"保存配置…"},
        {Id(WindowText::kLoadProfileButton), u"载入配置…"},
        {Id(WindowText::kStatusGroup), u"状态"},
        {Id(WindowText::kCopyright), u"© 2026 Orvanta 版权所有"},
        {Id(WindowText::kVersionLabel), u"Ver {1} REL"},
        {Id(WindowText::kUsbPort), u"USB口"},
        {Id(WindowText::kNoItemChosen), u"请选择设置项目！"},
        {Id(WindowText::kColumnFull), u"超出显示区域，请先关闭其它项目！"},
        {Id(WindowText::kAboutCaption), u"l"},
        {Id(WindowText::kOk), u"确定"},
        {Id(WindowText::kCancel), u"取消"},
        {Id(WindowText::kProfileFilter), u"配置文件 (*.qdrprofile;*.txt)"},
        {Id(WindowText::kProfileCannotWrite), u"无法写入配置文件：{1}"},
        {Id(WindowText::kProfileCannotLoad), u"无法载入配置文件：{1}"},
        {Id(WindowText::kProfileLine), u"第{1}行："},
        {Id(WindowText::kProfileNoSuchItem), u"设置项目“{1}”不存在"},
        {Id(WindowText::kBitmapFilter), u"数据包文件(*.BMP)"},
        {Id(WindowText::kPictureFilter), u"图片 (*.png;*.jpg;*.jpeg;*.gif;*.bmp;*.tif;*.tiff)"},
        {Id(WindowText::kCannotConvertPicture), u"无法转换这张图片：{1}"},
        {Id(WindowText::kPictureFileTooLarge), u"图片文件太大：{1}"},
        {Id(WindowText::kPictureCaption), u"转换图片"},
        {Id(WindowText::kPictureCaptionFor), u"转换图片 - 用于“{1}”"},
        {Id(WindowText::kPictureOriginal), u"原图"},
        {Id(WindowText::kPictureWidth), u"宽度（点）："},
        {Id(WindowText::kPictureMethod), u"方法："},
        {Id(WindowText::kPictureThreshold), u"阈值："},
        {Id(WindowText::kPictureDarkness), u"浓度："},
        {Id(WindowText::kPictureInvert), u"反色"},
        {Id(WindowText::kPictureResult), u"打印效果（一个点显示为一个像素）"},
        {Id(WindowText::kMethodFloydSteinberg), u"Floyd-Steinberg 误差扩散"},
        {Id(WindowText::kMethodAtkinson), u"Atkinson 误差扩散"},
        {Id(WindowText::kMethodOrdered), u"有序抖动（Bayer 8×8）"},
        {Id(WindowText::kMethodThreshold), u"阈值（不抖动）"},
        {Id(WindowText::kPictureReading), u"正在读取图片…"},
        {Id(WindowText::kPictureConverting), u"正在转换…"},
        {Id(WindowText::kPictureBadWidth), u"宽度须是 1～{1} 之间的整数（点）"},
        {Id(WindowText::kPictureSource), u"{1}：{2} × {3} 像素"},
        {Id(WindowText::kPictureSize), u"大小：{1}"},
        {Id(WindowText::kPictureFits), u"适合“{1}”"},
        {Id(WindowText::kPictureNarrowed), u"（为此已从 {1} 点缩小到 {2} 点宽）"},
        {Id(WindowText::kPictureDoesNotFit), u"不适合“{1}”：{2}"},
        {Id(WindowText::kSaveBitmapFilter), u"单色位图 (*.bmp)"},
        {Id(WindowText::kSaveBitmapTitle), u"保存单色位图"},
        {Id(WindowText::kCannotWriteFile), u"无法写入文件：{1}"},
    };
    return rows;
}

}  // namespace qdr
