#include <gtest/gtest.h>

#include "catalog_fixture.h"
#include "core/catalog.h"
#include "core/text.h"

namespace qdr {
namespace {

std::string ReadBuiltIn() { return test::BuiltInText(); }

SettingCatalog Parse(const std::string& xml) {
    SettingCatalog c;
    EXPECT_TRUE(ParseCatalogText(xml.data(), xml.size(), c)) << xml;
    return c;
}

std::vector<std::u16string> Names(const SettingCatalog& c) {
    std::vector<std::u16string> names;
    for (const auto& [name, item] : c) names.push_back(name);
    return names;
}

TEST(BuiltInCatalog, ItemsInKeyOrder) {
    const SettingCatalog c = Parse(ReadBuiltIn());
    const std::vector<std::u16string> expected = {
        u"下载位图",       u"打印位图",     u"清除开机LOGO", u"设置NFC校验密码", u"设置串口参数", u"设置关机时间",
        u"设置制造商名称", u"设置字体点阵", u"设置密码使能", u"设置开机LOGO",    u"设置打印方向", u"设置打印机型号",
        u"设置打印浓度",   u"设置打印速度", u"设置指令集",   u"设置碳带长度",    u"设置纸传感器", u"设置蓝牙主从角色",
        u"设置蓝牙名称",   u"设置蓝牙密码", u"设置蓝牙类型", u"设置语言",        u"设置黑标位置", u"设置黑标模式",
        u"设置默认代码页", u"进入设置模式", u"退出设置模式"};
    EXPECT_EQ(Names(c), expected);

    // Walking in key order meets the contexts in this order.
    std::vector<std::u16string> contexts;
    for (const auto& [name, item] : c)
        if (contexts.empty() || contexts.back() != item.contextName) contexts.push_back(item.contextName);
    EXPECT_EQ(contexts.front(), u"打印机设置");
    EXPECT_EQ(contexts[1], u"正常模式设置");
}

TEST(BuiltInCatalog, ItemAttributes) {
    const SettingCatalog c = Parse(ReadBuiltIn());
    struct Row {
        std::u16string name, context, cmd;
        int type, setmode;
        std::u16string hide, fn, m;
        size_t controls;
    };
    const Row rows[] = {
        {u"进入设置模式", u"蓝牙设置", u"1b 09", 0, 0, u"1", u"", u"", 0},
        {u"退出设置模式", u"蓝牙设置", u"1b 15", 0, 0, u"1", u"", u"", 0},
        {u"设置蓝牙类型", u"蓝牙设置", u"1b 14", 1, 0, u"", u"", u"", 1},
        {u"设置蓝牙名称", u"蓝牙设置", u"1b 13", 3, 1, u"", u"", u"", 1},
        {u"设置蓝牙密码", u"蓝牙设置", u"1b 10", 3, 1, u"", u"", u"", 1},
        {u"设置蓝牙主从角色", u"蓝牙设置", u"1b 11", 1, 1, u"1", u"", u"", 2},
        {u"设置密码使能", u"蓝牙设置", u"1b 27", 1, 1, u"", u"", u"", 2},
        {u"设置语言", u"打印机设置", u"1B 16", 1, 1, u"", u"", u"", 5},
        {u"设置黑标位置", u"打印机设置", u"1B 17", 1, 1, u"1", u"", u"", 2},
        {u"设置指令集", u"打印机设置", u"1B 18", 1, 1, u"1", u"", u"", 3},
        {u"设置制造商名称", u"打印机设置", u"1b 1B", 3, 1, u"", u"", u"", 2},
        {u"设置打印机型号", u"打印机设置", u"1b 1C", 3, 1, u"", u"", u"", 2},
        {u"设置打印速度", u"打印机设置", u"1B 2D", 1, 1, u"", u"", u"", 5},
        {u"设置字体点阵", u"打印机设置", u"1B 21", 1, 1, u"", u"", u"", 8},
        {u"设置黑标模式", u"打印机设置", u"1B 22", 1, 1, u"", u"", u"", 4},
        {u"设置串口参数", u"打印机设置", u"1B 23", 4, 1, u"", u"", u"", 18},
        {u"设置关机时间", u"打印机设置", u"1B 26", 1, 1, u"", u"", u"", 4},
        {u"设置纸传感器", u"打印机设置", u"1B 28", 2, 1, u"", u"", u"", 2},
        {u"设置打印方向", u"打印机设置", u"1B 63", 1, 1, u"", u"", u"", 2},
        {u"设置默认代码页", u"打印机设置", u"1B 74", 1, 1, u"", u"", u"", 44},
        {u"设置打印浓度", u"打印机设置", u"1B FD", 1, 1, u"", u"", u"", 15},
        {u"下载位图", u"打印机设置", u"1B FE", 5, 1, u"", u"", u"", 12},
        {u"打印位图", u"打印机设置", u"1C 50", 1, 0, u"", u"", u"", 8},
        {u"设置开机LOGO", u"正常模式设置", u"1D 28 4C", 6, 0, u"", u"30", u"30", 2},
        {u"清除开机LOGO", u"正常模式设置", u"1D 28 4C", 7, 0, u"", u"31", u"30", 0},
        {u"设置NFC校验密码", u"正常模式设置", u"1D 28 4C", 8, 0, u"", u"32", u"30", 2},
        {u"设置碳带长度", u"正常模式设置", u"1D 28 4C", 9, 0, u"", u"33", u"30", 2},
    };
    for (const Row& r : rows) {
        const SettingItem* item = c.Find(r.name);
        ASSERT_NE(item, nullptr) << Utf16ToUtf8(r.name);
        SCOPED_TRACE(Utf16ToUtf8(r.name));
        EXPECT_EQ(item->contextName, r.context);
        EXPECT_EQ(item->cmd, r.cmd);
        EXPECT_EQ(item->type, r.type);
        EXPECT_EQ(item->setmode, r.setmode);
        EXPECT_EQ(item->hide, r.hide);
        EXPECT_EQ(item->fn, r.fn);
        EXPECT_EQ(item->m, r.m);
        EXPECT_EQ(item->controls.size(), r.controls);
        EXPECT_TRUE(item->value.empty());
    }
    EXPECT_EQ(c.size(), std::size(rows));
}

TEST(BuiltInCatalog, ControlsKeepEveryCharacter) {
    const SettingCatalog c = Parse(ReadBuiltIn());
    const auto& o = c.Find(u"下载位图")->controls;
    EXPECT_EQ(o[7].name, u"第八张");
    EXPECT_EQ(o[7].cmd, u"07\t");
    EXPECT_EQ(o[8].cmd, u"08\t");
    EXPECT_EQ(o[9].type, u"tip");
    EXPECT_EQ(o[10].type, u"fileopen");
    EXPECT_EQ(o[10].name, u"浏览");
    EXPECT_EQ(o[11].type, u"picture");
    EXPECT_EQ(o[11].width, 128);
    EXPECT_EQ(o[11].height, 128);

    const auto& m = c.Find(u"设置默认代码页")->controls;
    EXPECT_EQ(m[0].staticname, u"代码页");
    EXPECT_EQ(m[9].name, u"CP755  [东欧，拉脱维亚 2]");
    EXPECT_EQ(m[10].cmd, u"0a");
    EXPECT_EQ(m[11].cmd, u"0f");
    EXPECT_EQ(m[12].name, u"ＷCP1252 [拉丁语 1]");
    EXPECT_EQ(m[15].name, u"CP858 [多种语言拉丁语 1+欧元符] ");
    EXPECT_EQ(m[43].name, u"Cp874");
    EXPECT_EQ(m[43].cmd, u"2f");

    const auto& h = c.Find(u"设置字体点阵")->controls;
    EXPECT_EQ(h[5].name, u"7×9  点阵");
    EXPECT_EQ(h[6].name, u"9×9  点阵");
    EXPECT_EQ(h[7].name, u"注：目前所有的机型只有12×24、9×17、8×16、9×24这四种字体设置。");

    const auto& j = c.Find(u"设置串口参数")->controls;
    EXPECT_EQ(j[0].def, 3);
    EXPECT_EQ(j[8].staticname, u"握手协议");
    EXPECT_EQ(j[8].def, 0);  // absent
    EXPECT_EQ(j[17].name, u"打印“？”");

    const SettingControl& edit = c.Find(u"设置碳带长度")->controls[0];
    EXPECT_EQ(edit.staticname, u"碳带长度");
    EXPECT_EQ(edit.min, 1);
    EXPECT_EQ(edit.max, 30000);
    EXPECT_EQ(edit.edittype, 1);
    EXPECT_EQ(c.Find(u"设置碳带长度")->controls[1].name, u"注：单位为毫米，最大长度30000毫米。");
    EXPECT_EQ(c.Find(u"设置蓝牙密码")->controls[0].maxlength, 10000);
    EXPECT_EQ(c.Find(u"设置NFC校验密码")->controls[0].length, 6);
    EXPECT_EQ(c.Find(u"设置打印浓度")->controls[14].cmd, u"0e");
}

TEST(CatalogParse, StructureRules) {
    // Any root name; a sibling of another name after the first context is a context, one
    // before it is not; items and controls likewise.
    const SettingCatalog c = Parse(R"(<?xml version="1.0"?>
<!-- comment -->
<catalogue>
  <group name="before"><item name="A"/></group>
  <context name="one">
    <other name="x"/>
    <item name="B"><foo/><control type="edit"/><bar type="tip"/></item>
    <thing name="C"/>
  </context>
  <section name="two"><item name="D"/></section>
</catalogue>)");
    EXPECT_EQ(Names(c), (std::vector<std::u16string>{u"B", u"C", u"D"}));
    EXPECT_EQ(c.Find(u"B")->contextName, u"one");
    EXPECT_EQ(c.Find(u"C")->contextName, u"one");
    EXPECT_EQ(c.Find(u"D")->contextName, u"two");
    ASSERT_EQ(c.Find(u"B")->controls.size(), 2u);
    EXPECT_EQ(c.Find(u"B")->controls[1].type, u"tip");
}

TEST(CatalogParse, AttributeReading) {
    const SettingCatalog c = Parse(R"(<root><context name="c">
  <item name="t1" type="abc" setmode=" 1" hide=" 1"/>
  <item name="t2" type="2x" setmode="x1" hide="01"><control type="combohead" setmode="1"/></item>
  <item name="t3" hide="true" cmd="1b&#9;09 &amp;"/>
  <item name="t4" hide="1" type="-3"/>
</context></root>)");
    const SettingItem* t1 = c.Find(u"t1");
    EXPECT_EQ(t1->type, 0);
    EXPECT_EQ(t1->setmode, 1);
    EXPECT_FALSE(t1->Hidden());
    EXPECT_EQ(c.Find(u"t2")->type, 2);
    EXPECT_EQ(c.Find(u"t2")->setmode, 0);  // only its control carries setmode
    EXPECT_EQ(c.Find(u"t2")->controls[0].def, 0);
    EXPECT_FALSE(c.Find(u"t2")->Hidden());
    EXPECT_FALSE(c.Find(u"t3")->Hidden());
    EXPECT_EQ(c.Find(u"t3")->cmd, u"1b\t09 &");
    EXPECT_TRUE(c.Find(u"t4")->Hidden());
    EXPECT_EQ(c.Find(u"t4")->type, -3);
}

TEST(CatalogParse, DuplicatesAndNamelessItems) {
    const SettingCatalog c = Parse(R"(<root>
  <context name="c1"><item name="X" cmd="01" type="1"><control type="combohead" name="a"/></item>
    <item cmd="n1"/><item cmd="n2"/></context>
  <context name="c2"><item name="X" cmd="02" type="3"/></context>
</root>)");
    ASSERT_EQ(c.size(), 2u);
    const SettingItem* x = c.Find(u"X");
    EXPECT_EQ(x->contextName, u"c2");
    EXPECT_EQ(x->cmd, u"02");
    EXPECT_EQ(x->type, 3);
    EXPECT_TRUE(x->controls.empty());  // the earlier list is discarded
    EXPECT_EQ(c.Find(u"")->cmd, u"n2");
}

TEST(CatalogParse, EmptyAndBrokenDocuments) {
    SettingCatalog c;
    c.FindOrAdd(u"kept");
    const std::string broken = "<root><context name='a'>";
    EXPECT_FALSE(ParseCatalogText(broken.data(), broken.size(), c));
    EXPECT_EQ(c.size(), 1u);  // the catalogue keeps what it held
    EXPECT_FALSE(ParseCatalogText("", 0, c));

    for (const std::string doc : {"<root/>", "<root><item name='x'/></root>", "<?xml version='1.0'?><!-- x -->"}) {
        SettingCatalog empty;
        if (doc.find("root") != std::string::npos) {
            EXPECT_TRUE(ParseCatalogText(doc.data(), doc.size(), empty)) << doc;
        }
        EXPECT_TRUE(empty.empty()) << doc;
    }
}

TEST(Catalog, FindOrAddAndCopy) {
    SettingCatalog c;
    SettingItem& added = c.FindOrAdd(u"进入设置模式");
    EXPECT_EQ(added.type, 0);
    EXPECT_EQ(added.setmode, 0);
    EXPECT_TRUE(added.cmd.empty());
    added.value = u"v";
    SettingCatalog copy = c;
    copy.FindOrAdd(u"进入设置模式").value = u"w";
    EXPECT_EQ(c.Find(u"进入设置模式")->value, u"v");

    // Plain code-unit order: a prefix first, no case folding.
    SettingCatalog order;
    for (auto n : {u"b", u"B", u"ab", u"a", u"\uFF21"}) order.FindOrAdd(n);
    EXPECT_EQ(Names(order), (std::vector<std::u16string>{u"B", u"a", u"ab", u"b", u"\uFF21"}));
}

}  // namespace
}  // namespace qdr
