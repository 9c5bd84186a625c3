// The private DEVMODE block's rules: defaults from config.ini, conversion and merging.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <optional>
#include <vector>

#include "core/oem_devmode.h"

namespace lpui {
namespace {

class FakeEnv : public DevmodeEnv {
public:
    std::map<std::u16string, std::u16string> paper;  // section "Paper" of config.ini
    std::vector<std::u16string> lines;
    std::vector<std::string> narrowLines;

    std::u16string ReadPaperValue(std::u16string_view key) override {
        const auto it = paper.find(std::u16string(key));
        return it == paper.end() ? u"0" : it->second;
    }
    void Trace(int, std::u16string_view line) override { lines.emplace_back(line); }
    void TraceNarrow(int, std::string_view line) override { narrowLines.emplace_back(line); }
};

std::vector<uint8_t> Bytes(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    return std::vector<uint8_t>(b, b + n);
}

OemDevmode Block(uint32_t size, uint32_t signature, uint32_t version, int16_t paper, int16_t speed, int16_t density,
                 int16_t hor, int16_t ver, int16_t rotate) {
    return {size, signature, version, paper, speed, density, hor, ver, rotate};
}

const OemDevmode kHeaderOnly = Block(24, kOemDevSignature, 1, 0, 0, 0, 0, 0, 0);
const int kPublicDm = 0;  // stands for the public DEVMODE, which is only tested for null

// An input block followed by bytes of a newer, larger block.
struct LargeInput {
    OemDevmode block;
    uint8_t newer[16];
};

struct Case {
    const char* name;
    uint32_t mode;
    std::map<std::u16string, std::u16string> config;
    std::optional<OemDevmode> in;  // none: no input block
    OemDevmode outBefore;
    OemDevmode outAfter;
    uint32_t cbBefore;
    uint32_t cbAfter;
    bool warns;
};

// A row: name, mode and config.ini; the input block, if any; the output block
// before and after, cbBufSize before and after, and whether a warning is written.
// clang-format off
const Case kCases[] = {
    {"size touches no block", kOemDmSize, {}, std::nullopt,
     {}, {}, 999, 24, false},
    {"default without config.ini", kOemDmDefault, {}, std::nullopt,
     {}, Block(24, kOemDevSignature, 1, 3, 0, 0, 0, 0, 0), 0, 24, false},
    {"default from config.ini", kOemDmDefault, {{u"Pad_hor", u"-3"}, {u"Pad_ver", u"5"}, {u"Rotate", u"2"}},
     std::nullopt,
     {}, Block(24, kOemDevSignature, 1, 3, 0, 0, -3, 5, 2), 0, 24, false},
    {"70000 keeps its low 16 bits", kOemDmDefault, {{u"Pad_hor", u"70000"}},
     std::nullopt,
     {}, Block(24, kOemDevSignature, 1, 3, 0, 0, 4464, 0, 0), 0, 24, false},
    {"values read as _wtoi reads", kOemDmDefault, {{u"Pad_hor", u" 12mm"}, {u"Pad_ver", u"-"}, {u"Rotate", u"x1"}},
     std::nullopt,
     {}, Block(24, kOemDevSignature, 1, 3, 0, 0, 12, 0, 0), 0, 24, false},
    {"config never sets paper, speed or density", kOemDmDefault,
     {{u"Paper", u"1"}, {u"Speed", u"2"}, {u"Density", u"3"}},
     std::nullopt,
     {}, Block(24, kOemDevSignature, 1, 3, 0, 0, 0, 0, 0), 0, 24, false},
    {"convert a foreign block", kOemDmConvert, {{u"Rotate", u"1"}},
     Block(24, 0x12345678, 1, 1, 2, 3, 4, 5, 0),
     kHeaderOnly, Block(24, kOemDevSignature, 1, 3, 0, 0, 0, 0, 1), 0, 24, true},
    {"convert an older block of 16 bytes", kOemDmConvert, {{u"Pad_hor", u"2"}, {u"Pad_ver", u"-1"}, {u"Rotate", u"1"}},
     Block(16, kOemDevSignature, 1, 1, 4, 9, 7, 8, 2),
     kHeaderOnly, Block(24, kOemDevSignature, 1, 1, 4, 0, 2, -1, 1), 0, 16, false},
    {"convert writes version 1", kOemDmConvert, {},
     Block(24, kOemDevSignature, 7, 2, 5, 15, -20, 30, 3),
     kHeaderOnly, Block(24, kOemDevSignature, 1, 2, 5, 15, -20, 30, 3), 0, 24, false},
    {"convert passes values through unchecked", kOemDmConvert, {},
     Block(24, kOemDevSignature, 1, -1, 99, -7, 0, 0, 7),
     kHeaderOnly, Block(24, kOemDevSignature, 1, -1, 99, -7, 0, 0, 7), 0, 24, false},
    {"merge copies and keeps cbBufSize", kOemDmMerge, {{u"Rotate", u"2"}},
     Block(24, kOemDevSignature, 3, 0, 1, 2, 3, 4, 1),
     kHeaderOnly, Block(24, kOemDevSignature, 1, 0, 1, 2, 3, 4, 1), 77, 77, false},
    {"merge passes values through unchecked", kOemDmMerge, {},
     Block(24, kOemDevSignature, 1, -1, 0, 0, 0, 0, 7),
     kHeaderOnly, Block(24, kOemDevSignature, 1, -1, 0, 0, 0, 0, 7), 5, 5, false},
    {"merge with a foreign block gives defaults", kOemDmMerge, {{u"Pad_ver", u"6"}},
     Block(24, 0, 1, 1, 1, 1, 1, 1, 1),
     kHeaderOnly, Block(24, kOemDevSignature, 1, 3, 0, 0, 0, 6, 0), 5, 5, true},
};
// clang-format on

TEST(DevModeTest, Requests) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        FakeEnv env;
        env.paper = c.config;
        OemDevmode in = c.in.value_or(OemDevmode{});
        OemDevmode out = c.outBefore;
        DevmodeRequest request{&kPublicDm, c.in ? &in : nullptr, &out, c.cbBefore};
        ASSERT_TRUE(HandleDevMode(c.mode, &request, env));
        EXPECT_EQ(Bytes(&out, sizeof out), Bytes(&c.outAfter, sizeof c.outAfter));
        EXPECT_EQ(request.cbBufSize, c.cbAfter);
        EXPECT_EQ(env.narrowLines, c.warns
                                       ? std::vector<std::string>{"Unknown DEVMODE signature, pOemDevIn ignored.\r\n"}
                                       : std::vector<std::string>{});
        EXPECT_TRUE(env.lines.empty());
    }
}

TEST(DevModeTest, DefaultBlockBytes) {
    FakeEnv env;
    OemDevmode out{};
    ASSERT_EQ(FillDefaultOemDev(&kPublicDm, &out, env), 24u);
    const std::vector<uint8_t> expected = {0x18, 0, 0, 0, 0x53, 0x44, 0x50, 0x57, 1, 0, 0, 0,
                                           3,    0, 0, 0, 0,    0,    0,    0,    0, 0, 0, 0};
    EXPECT_EQ(Bytes(&out, sizeof out), expected);

    env.paper = {{u"Pad_hor", u"-3"}};
    FillDefaultOemDev(&kPublicDm, &out, env);
    EXPECT_EQ(Bytes(&out, sizeof out)[18], 0xFD);
    EXPECT_EQ(Bytes(&out, sizeof out)[19], 0xFF);
}

TEST(DevModeTest, ConvertTakesExactly24BytesOfALargerBlock) {
    FakeEnv env;
    LargeInput in;
    in.block = Block(40, kOemDevSignature, 2, 2, 3, 4, 5, 6, 3);
    std::memset(in.newer, 0xAB, sizeof in.newer);
    struct {
        OemDevmode block;
        uint8_t after[16];
    } out = {kHeaderOnly, {}};
    DevmodeRequest request{&kPublicDm, &in.block, &out.block, 0};
    ASSERT_TRUE(HandleDevMode(kOemDmConvert, &request, env));
    EXPECT_EQ(request.cbBufSize, 24u);
    const OemDevmode expected = Block(24, kOemDevSignature, 1, 2, 3, 4, 5, 6, 3);
    EXPECT_EQ(Bytes(&out.block, 24), Bytes(&expected, 24));
    EXPECT_EQ(Bytes(out.after, 16), std::vector<uint8_t>(16, 0));
}

TEST(DevModeTest, SameBlockInAndOutKeepsTheInput) {
    FakeEnv env;
    env.paper = {{u"Rotate", u"3"}};
    OemDevmode block = Block(24, kOemDevSignature, 1, 1, 2, 3, 4, 5, 1);
    DevmodeRequest request{&kPublicDm, &block, &block, 0};
    ASSERT_TRUE(HandleDevMode(kOemDmConvert, &request, env));
    const OemDevmode expected = Block(24, kOemDevSignature, 1, 1, 2, 3, 4, 5, 1);
    EXPECT_EQ(Bytes(&block, 24), Bytes(&expected, 24));
}

TEST(DevModeTest, RefusedRequestsAndNullArguments) {
    FakeEnv env;
    OemDevmode out = kHeaderOnly;
    DevmodeRequest request{&kPublicDm, nullptr, &out, 7};
    for (uint32_t mode : {0u, 5u}) {
        EXPECT_FALSE(HandleDevMode(mode, &request, env));
        EXPECT_EQ(request.cbBufSize, 7u);
    }
    EXPECT_FALSE(HandleDevMode(kOemDmSize, nullptr, env));
    EXPECT_EQ(env.lines, std::vector<std::u16string>(3, u"ERROR: DevMode(), ERROR_INVALID_PARAMETER.\r\n"));

    // A null block in a known mode: the handler still answers, with size 0 and nothing written.
    env.lines.clear();
    ASSERT_TRUE(HandleDevMode(kOemDmConvert, &request, env));
    EXPECT_EQ(request.cbBufSize, 0u);
    request = {nullptr, nullptr, &out, 7};
    ASSERT_TRUE(HandleDevMode(kOemDmDefault, &request, env));
    EXPECT_EQ(request.cbBufSize, 0u);
    EXPECT_EQ(Bytes(&out, 24), Bytes(&kHeaderOnly, 24));
    EXPECT_EQ(env.lines, (std::vector<std::u16string>{u"ERROR: convert_devmode(), ERROR_INVALID_PARAMETER.\r\n",
                                                      u"ERROR: fill_default_oemdev(), ERROR_INVALID_PARAMETER.\r\n"}));
}

}  // namespace
}  // namespace lpui
