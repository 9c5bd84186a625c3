#include "qdrset/core/picture_command.h"

#include <gtest/gtest.h>

#include <map>

#include "catalog_fixture.h"
#include "core/bitmap.h"
#include "core/text.h"
#include "picture_fixture.h"

namespace qdr::cli {
namespace {

class PictureCommandTest : public ::testing::Test {
protected:
    std::map<std::u16string, BgraPicture> pictures;
    std::map<std::u16string, std::string> written;
    bool writeFails = false;

    int Run(const std::vector<std::string>& args) {
        CommandLine command;
        std::string helpOut, helpErr;
        EXPECT_EQ(ParseCommandLine(args, command, helpOut, helpErr), -1) << helpErr;
        PictureReader read = [this](const std::u16string& path, BgraPicture& picture, std::u16string& error) {
            auto it = pictures.find(path);
            if (it == pictures.end()) {
                error = u"图片文件不完整（可能没有下载或复制完）";
                return false;
            }
            picture = it->second;
            return true;
        };
        FileWriter write = [this](const std::u16string& path, std::string_view bytes) {
            if (writeFails) return false;
            written[path] = std::string(bytes);
            return true;
        };
        out.clear();
        err.clear();
        return PictureCommand(command, test::BuiltIn(), read, write, out, err);
    }

    std::u16string out, err;
};

TEST_F(PictureCommandTest, WritesTheFileAndSaysWhereItFits) {
    pictures[u"photo.png"] = test::Grey(400, 300, std::vector<uint8_t>(400 * 300, 128));
    ASSERT_EQ(Run({"picture", "photo.png", "out.bmp"}), 0) << qdr::Utf16ToUtf8(err);
    EXPECT_EQ(out,
              u"out.bmp: 384 x 288 dots, 13886 bytes\n"
              u"下载位图\tfits\n"
              u"设置开机LOGO\tdoes not fit: 位图高度超过限制！\n");
    ASSERT_EQ(written.count(u"out.bmp"), 1u);
    const std::string& file = written[u"out.bmp"];
    MonoBitmap dots;
    EXPECT_EQ(
        ConvertBitmapFile(reinterpret_cast<const uint8_t*>(file.data()), file.size(), kDownloadBitmapLimits, dots),
        kBitmapOk);

    ASSERT_EQ(Run({"picture", "photo.png", "logo.bmp", "--for", "设置开机LOGO", "--dither", "ordered"}), 0);
    EXPECT_EQ(out,
              u"logo.bmp: 64 x 48 dots, 446 bytes (shrunk from 384 dots wide to fit 设置开机LOGO)\n"
              u"下载位图\tfits\n"
              u"设置开机LOGO\tfits\n");
}

TEST_F(PictureCommandTest, RefusalsWriteNothing) {
    pictures[u"tall.png"] = test::Grey(1, 100, std::vector<uint8_t>(100, 0));
    pictures[u"photo.png"] = test::Grey(4, 3, std::vector<uint8_t>(12, 0));
    const struct {
        std::vector<std::string> args;
        std::u16string err;
    } cases[] = {
        {{"picture", "missing.png", "out.bmp"},
         u"qdrset picture: cannot read missing.png: 图片文件不完整（可能没有下载或复制完）\n"},
        {{"picture", "tall.png", "out.bmp", "--for", "设置开机LOGO"},
         u"qdrset picture: cannot convert tall.png: 图片太窄太高：即使只有 1 点宽，也超出该项目的限制\n"},
        {{"picture", "photo.png", "out.bmp", "--for", "设置打印浓度"},
         u"qdrset picture: “设置打印浓度” is not a picture item (下载位图, 设置开机LOGO)\n"},
        {{"picture", "photo.png", "out.bmp", "--for", "没有这项"},
         u"qdrset picture: “没有这项” is not a picture item (下载位图, 设置开机LOGO)\n"},
        {{"picture", "tall.png", "out.bmp", "--width", "16384"},
         u"qdrset picture: cannot convert tall.png: 转换结果太大：每边最多 16384 点，总数最多 6400 万点\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(qdr::Utf16ToUtf8(c.err));
        EXPECT_EQ(Run(c.args), 2);
        EXPECT_EQ(err, c.err);
        EXPECT_EQ(out, u"");
        EXPECT_TRUE(written.empty());
    }
    writeFails = true;
    EXPECT_EQ(Run({"picture", "photo.png", "out.bmp"}), 2);
    EXPECT_EQ(err, u"qdrset picture: cannot write out.bmp\n");
}

}  // namespace
}  // namespace qdr::cli
