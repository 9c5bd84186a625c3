// The Chinese texts of texts_code.h: the texts the tool has always shown, unchanged.
#include "texts.h"

namespace qdr {

namespace {
constexpr uint16_t Id(CodeText id) { return static_cast<uint16_t>(id); }
}  // namespace

const std::vector<TextRow>& CodeTextsChinese() {
    static const std::vector<TextRow> rows = {
        {Id(CodeText::kRunStarted), u"开始设置！"},
        {Id(CodeText::kRunFinished), u"设置结束！"},
        {Id(CodeText::kNotConnected), u"打印机未连接！"},
        {Id(CodeText::kLineError), u"串口通信错误，请检查波特率和串口参数！"},
        {Id(CodeText::kSettingModeEntered), u"进入设置模式成功！"},
        {Id(CodeText::kSettingModeEnterFailed), u"进入设置模式失败！"},
        {Id(CodeText::kSettingModeExited), u"退出设置模式成功！"},
        {Id(CodeText::kSettingModeExitFailed), u"退出设置模式失败！"},
        {Id(CodeText::kItemDone), u"{1}成功！"},
        {Id(CodeText::kItemFailed), u"{1}失败！"},
        {Id(CodeText::kBadPortNumber), u"串口号错误！"},

        {Id(CodeText::kMissingEntry), u"“{1}”中还未填写！"},
        {Id(CodeText::kInvalidEntry), u"“{1}”项目中填写的参数不对！"},

        {Id(CodeText::kEntryRefusedTitle), u"输入失败"},
        {Id(CodeText::kRefuseNotDigit), u"只能输入数字"},
        {Id(CodeText::kRefuseOutOfRange), u"超过限制数值大小"},
        {Id(CodeText::kRefuseTooLong), u"超过限制长度"},
        {Id(CodeText::kAtMostCharacters), u"（最多 {1} 个字符）"},

        {Id(CodeText::kBitmapUnsupported), u"不支持该位图类型！"},
        {Id(CodeText::kBitmapTooLarge), u"位图大小超过限制！"},
        {Id(CodeText::kBitmapDamaged), u"位图受损！"},
        {Id(CodeText::kBitmapNotMonochrome), u"该功能仅支持单色位图！"},
        {Id(CodeText::kBitmapTooWide), u"位图宽度超过限制！"},
        {Id(CodeText::kBitmapTooTall), u"位图高度超过限制！"},
        {Id(CodeText::kBitmapInvertedPalette), u"注意：该位图调色板的颜色顺序与打印机相反，打印出来会与预览黑白颠倒。"},

        {Id(CodeText::kPictureNoPixels), u"图片没有像素"},
        {Id(CodeText::kPictureBadOptions), u"转换参数超出范围：宽度 1～{1} 点，阈值 0～255，浓度 −50～+50"},
        {Id(CodeText::kPictureTooNarrowTall), u"图片太窄太高：即使只有 1 点宽，也超出该项目的限制"},
        {Id(CodeText::kPictureResultTooLarge), u"转换结果太大：每边最多 {1} 点，总数最多 {2} 万点"},
        {Id(CodeText::kPictureResultSize), u"{1} × {2} 点，{3} 字节"},
        {Id(CodeText::kPictureCancelled), u"已取消"},
        {Id(CodeText::kPictureUnknownFormat), u"无法识别的图片格式（可以读取 PNG、JPEG、GIF、BMP、TIFF 和 ICO 图片）"},
        {Id(CodeText::kPictureTruncated), u"图片文件不完整（可能没有下载或复制完）"},
        {Id(CodeText::kPictureDamaged), u"图片文件已损坏"},
        {Id(CodeText::kPictureTooLarge), u"图片太大：{1} × {2} 像素（每边最多 {3} 像素，总数最多 {4} 万像素）"},
        {Id(CodeText::kPictureNoMemoryConvert), u"内存不足，无法转换这张图片"},
        {Id(CodeText::kPictureCannotConvert), u"无法转换这张图片"},
        {Id(CodeText::kPictureCannotRead), u"无法读取图片"},
        {Id(CodeText::kPictureNoMemoryRead), u"内存不足，无法读取这张图片"},
        {Id(CodeText::kPictureNoMemoryReadSized), u"内存不足，无法读取这张图片（{1} × {2} 像素）"},
        {Id(CodeText::kPictureNoCodec), u"系统缺少读取这种图片的组件（错误 {1}）"},
        {Id(CodeText::kPictureCannotDecode), u"无法解码图片（错误 {1}）"},
        {Id(CodeText::kPictureNoImagingCom), u"无法使用系统的图像组件（COM 初始化失败）"},
        {Id(CodeText::kPictureNoImaging), u"无法使用系统的图像组件（错误 {1}）"},
        {Id(CodeText::kPictureFileTooLarge), u"图片文件太大"},
        {Id(CodeText::kFileCannotRead), u"无法读取文件：{1}"},
        {Id(CodeText::kFileNoMemory), u"内存不足，无法读取文件：{1}"},

        {Id(CodeText::kCatalogPathError), u"配置文件路径错误"},
        {Id(CodeText::kCatalogWriteError), u"写入配置文件出错：{1}\r\n{2}"},

        {Id(CodeText::kLedgerUnexpectedAnswer), u"产线数据库的回答无法识别"},
        {Id(CodeText::kLedgerNotConnected), u"未连接产线数据库"},
        {Id(CodeText::kLedgerNoTables), u"数据库中还没有产线的表：请用 qdrset ledger init CONNECTION 创建"},
        {Id(CodeText::kLedgerSchemaNewer),
         u"数据库的表结构版本为 {1}，比本程序支持的版本（{2}）新：请使用更新的 qdrset"},
        {Id(CodeText::kLedgerSchemaOlder), u"数据库的表结构版本为 {1}，比本程序的版本（{2}）旧，本程序无法升级"},
        {Id(CodeText::kLedgerNoLine), u"数据库中没有产线“{1}”：请用 qdrset ledger init CONNECTION --line {1} 添加"},
        {Id(CodeText::kLedgerNotPostgres), u"数据源是 {1} 数据库；产线数据库须为 PostgreSQL（12 或更高版本）"},
        {Id(CodeText::kLedgerBadName),
         u"“{1}”不能作为产线或工位的名称：须为 1 到 {2} 个字符，不含控制字符，首尾不能是空格"},
        {Id(CodeText::kLedgerStateBadLine), u"第 {1} 行不是工位账本的记录"},
        {Id(CodeText::kLedgerStateOtherLine),
         u"{1} 是产线“{3}”上工位“{2}”的日志：工位“{4}”（产线“{5}”）请用另一个 --log"},
        {Id(CodeText::kLedgerStateOtherLog),
         u"{1} 不属于 {2}（日志的行数比它记录的少）：请指定它所属的日志，或将它移走"},
        {Id(CodeText::kLedgerStateWriteError), u"无法写入 {1}：不再开始新的设置"},
        {Id(CodeText::kLedgerRefusedStation), u"产线数据库拒绝了本工位：{1}；不再开始新的设置"},
        {Id(CodeText::kLedgerUnreachable), u"无法连接产线数据库（{1}）：在已取得的号段内继续设置，记录稍后上传"},
        {Id(CodeText::kLedgerReachedAgain), u"已重新连接产线数据库"},
        {Id(CodeText::kLedgerWaiting), u"没有可用的编号：正在等待产线数据库分配号段（{1}），每 {2} 秒重试一次"},
        {Id(CodeText::kLedgerWaitingForLease), u"尚未取得号段"},
        {Id(CodeText::kLedgerGoingOn), u"已从产线数据库取得编号：继续开始新的设置"},
        {Id(CodeText::kLedgerNotUploaded), u"日志中还有 {1} 行尚未上传：下次使用 {2} 运行时会先上传"},
        {Id(CodeText::kLedgerCannotReach), u"无法连接产线数据库：{1}"},
        {Id(CodeText::kLedgerRefused), u"产线数据库拒绝了请求：{1}"},
        {Id(CodeText::kLedgerInitCreated), u"已创建产线数据库的表（表结构版本 {1}）。"},
        {Id(CodeText::kLedgerInitThere), u"产线数据库的表已存在（表结构版本 {1}）。"},
        {Id(CodeText::kLedgerLineAdded), u"已添加产线“{1}”：第一个编号为 {2}。"},
        {Id(CodeText::kLedgerLineThere), u"产线“{1}”已存在：下一个编号为 {2}。"},
        {Id(CodeText::kLedgerStatusLine), u"产线“{1}”：下一个编号 {2}，共 {3} 个工位"},
        {Id(CodeText::kLedgerStatusHeader),
         u"工位\t设置数\t成功\t失败\t中断\t进行中\t作废\t保留\t号段数\t号段内编号数\t记录行数\t待上传行数\t最后联系\t版"
         u"本"},
    };
    return rows;
}

}  // namespace qdr
