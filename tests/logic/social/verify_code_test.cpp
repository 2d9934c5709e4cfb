// The verification picture renderer: grey to ARGB against Pillow, the
// noise and distortion draws against a model of the generator, fonts read
// through the pack file object and glyphs drawn with FreeType.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>


#include <gtest/gtest.h>

#include "base/byte_order.h"
#include "social/verify_code.h"
#include "tests/support/test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Every glyph test needs this file; VerifyFonts skips itself when the file is absent.
constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::string Hex(const void* data, size_t n) { return zktest::ToHex(data, n); }

// One answer of the reference peer for a JSON line.
Bytes Reference(const char* mode, const std::string& json)
{
    const zktest::CommandResult r = zktest::RunTool("verify_reference.py", {mode}, json + "\n");
    EXPECT_EQ(r.exitCode, 0);
    const std::vector<std::string> lines = zktest::Lines(r.out);
    EXPECT_EQ(lines.size(), 1u);
    if (lines.size() != 1)
        return {};
    const std::string bytes = zktest::FromHex(lines[0]);
    return Bytes(bytes.begin(), bytes.end());
}

// ---------------------------------------------------------------- grey to ARGB

TEST(VerifyGreyToArgb, MatchesPillow)
{
    struct Case {
        uint32_t width, height;
    } cases[] = {{128, 32}, {3, 2}, {1, 5}};
    SVerificationCode code;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        Bytes grey(c.width * c.height);
        for (size_t i = 0; i < grey.size(); ++i)
            grey[i] = static_cast<uint8_t>(i * 37 + 11);
        std::vector<uint32_t> out(grey.size(), 0);
        // One word per pixel, exactly the size the picture needs.
        ASSERT_EQ(code.GreyToARGB(grey.data(), c.width, c.height, out.data(), static_cast<uint32_t>(out.size())), 0);
        const Bytes want = Reference("argb", "{\"width\": " + std::to_string(c.width) + ", \"height\": " +
                                                 std::to_string(c.height) + ", \"grey\": \"" +
                                                 Hex(grey.data(), grey.size()) + "\"}");
        Bytes got(out.size() * 4);
        for (size_t i = 0; i < out.size(); ++i)
            StoreLe32(got.data() + 4 * i, out[i]);
        EXPECT_EQ(Hex(got.data(), got.size()), Hex(want.data(), want.size()));
    }
}

TEST(VerifyGreyToArgb, RefusesWithoutWriting)
{
    SVerificationCode code;
    const uint8_t grey[4096] = {};
    // Each refusal has its own code: 15 for a null grey, 16 for a zero width or height, 17 for a
    // null output and 18 for an output too small.
    struct Case {
        const char* what;
        const uint8_t* grey;
        uint32_t width, height;
        bool out;
        uint32_t count;
        int32_t result;
    } cases[] = {
        {"no grey", nullptr, 128, 32, true, 4096, 15},
        {"no width", grey, 0, 32, true, 4096, 16},
        {"no height", grey, 128, 0, true, 4096, 16},
        {"no out", grey, 128, 32, false, 4096, 17},
        {"one pixel short", grey, 128, 32, true, 4095, 18},
        // 65,536 x 65,536 is 0 in 32 bits: still far too many.
        {"size beyond 32 bits", grey, 65536, 65536, true, 4096, 18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Any write would change the fill 0x12345678, so a refused call must leave every word as
        // it was.
        std::vector<uint32_t> out(4096, 0x12345678);
        EXPECT_EQ(code.GreyToARGB(c.grey, c.width, c.height, c.out ? out.data() : nullptr, c.count), c.result);
        EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](uint32_t v) { return v == 0x12345678; }));
    }
}

// ---------------------------------------------------------------- noise and distortions

TEST(VerifyRender, NoiseAndDistortionsFollowTheGenerator)
{
    struct Case {
        int32_t percent, chars, distortions;
    } cases[] = {{37, 3, 2}, {0, 1, 1}, {100, 4, 5}, {50, 6, 0}, {20, 2, -1}};
    SVerificationCode code;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.percent) + "% " + std::to_string(c.chars) + " chars " +
                     std::to_string(c.distortions) + " distortions");
        // Reseeding before every case gives the same random draws as the reference, which is given
        // seed 42.
        code.SeedRandom(kVerifyRandomSeed);
        const uint32_t codes[6] = {'A', 'B', 'C', 'D', 'E', 'F'};
        // No font loaded: the picture is the noise alone.
        std::vector<SVerifyGlyphParam> params(static_cast<size_t>(c.chars));
        Bytes pic(4096, 7);
        ASSERT_EQ(code.Render(pic.data(), 4096, c.percent, codes, c.chars, 5, c.distortions, 9, params.data(),
                              c.chars),
                  0);
        const Bytes want = Reference("noise", "{\"seed\": 42, \"percent\": " + std::to_string(c.percent) +
                                                  ", \"chars\": " + std::to_string(c.chars) +
                                                  ", \"distortions\": " + std::to_string(c.distortions) + "}");
        ASSERT_GE(want.size(), 4096u);
        EXPECT_EQ(Hex(pic.data(), 4096), Hex(want.data(), 4096));
        // Each distortion: the character chosen gets the value as its shear
        // in x (0) or y (1), and the given font.
        std::vector<SVerifyGlyphParam> expect(static_cast<size_t>(c.chars));
        // Past the 4096 picture bytes the reference lists each distortion as a pair: the character
        // index, then 0 for a shear in x or 1 for a shear in y.
        for (size_t at = 4096; at + 1 < want.size(); at += 2) {
            SVerifyGlyphParam& p = expect[want[at]];
            (want[at + 1] == 0 ? p.shearX : p.shearY) = 9;
            p.fontIndex = 5;
        }
        for (size_t i = 0; i < params.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(params[i].shearX, expect[i].shearX);
            EXPECT_EQ(params[i].shearY, expect[i].shearY);
            EXPECT_EQ(params[i].fontIndex, expect[i].fontIndex);
        }
    }
}

TEST(VerifyRender, CopiesAtMostTheOutLength)
{
    SVerificationCode code;
    const uint32_t codes[1] = {'A'};
    SVerifyGlyphParam param;
    Bytes pic(5000, 7);
    // At 0% noise the whole picture is 255. An out length of 100 writes only the first 100 bytes
    // and leaves the rest at 7.
    ASSERT_EQ(code.Render(pic.data(), 100, 0, codes, 1, 0, 0, 0, &param, 1), 0);
    EXPECT_EQ(std::count(pic.begin(), pic.begin() + 100, 255), 100);
    EXPECT_EQ(std::count(pic.begin() + 100, pic.end(), 7), 4900);
    // With 5000 allowed, still only 4096 bytes are written: the 128 by 32 picture.
    ASSERT_EQ(code.Render(pic.data(), 5000, 0, codes, 1, 0, 0, 0, &param, 1), 0);
    EXPECT_EQ(std::count(pic.begin(), pic.end(), 255), 4096) << "never more than the picture";
}

TEST(VerifyRender, RefusesBadArguments)
{
    SVerificationCode code;
    const uint32_t codes[6] = {'A', 'B', 'C', 'D', 'E', 'F'};
    SVerifyGlyphParam params[4];
    uint8_t pic[4096];
    struct Case {
        const char* what;
        uint8_t* out;
        const uint32_t* codes;
        int32_t codeCount;
        SVerifyGlyphParam* params;
        int32_t paramCount;
        int32_t result;
    } cases[] = {
        {"no picture", nullptr, codes, 1, params, 1, 8},
        {"no codes", pic, nullptr, 1, params, 1, 9},
        {"no code count", pic, codes, 0, params, 1, 10},
        {"negative code count", pic, codes, -1, params, 1, 10},
        {"no parameters", pic, codes, 1, nullptr, 1, 11},
        {"fewer parameters than characters", pic, codes, 3, params, 2, 13},
        {"six codes need only four", pic, codes, 6, params, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(code.Render(c.out, 4096, 0, c.codes, c.codeCount, 0, 0, 0, c.params, c.paramCount), c.result);
    }
}

// ---------------------------------------------------------------- fonts

class VerifyFonts : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::filesystem::exists(kFont))
            GTEST_SKIP() << "fonts-dejavu-core is not installed";
    }
    // A picture without noise: 255 everywhere but where glyphs are drawn.
    Bytes Draw(std::vector<SVerifyGlyphParam> params, std::vector<uint32_t> codes)
    {
        // Starting from 0 means any byte left unwritten would count as ink.
        Bytes pic(4096, 0);
        EXPECT_EQ(code.Render(pic.data(), 4096, 0, codes.data(), static_cast<int32_t>(codes.size()), 0, 0, 0,
                              params.data(), static_cast<int32_t>(params.size())),
                  0);
        return pic;
    }
    // Pixels below 255 in cell i (columns 32i to 32i + 31).
    static int Ink(const Bytes& pic, int cell)
    {
        int n = 0;
        // Rows are 128 bytes wide, so cell i's pixel (x, y) sits at y * 128 + 32 i + x.
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                n += pic[static_cast<size_t>(y) * 128 + 32 * cell + x] < 255 ? 1 : 0;
        return n;
    }
    static SVerifyGlyphParam Glyph(int32_t font, uint8_t size, int32_t rotation = 0, int32_t shearX = 0)
    {
        SVerifyGlyphParam p;
        p.fontIndex = font;
        p.size = size;
        p.rotation = rotation;
        p.shearX = shearX;
        return p;
    }

    SVerificationCode code;
};

TEST_F(VerifyFonts, LoadFontResults)
{
    zktest::TempDir dir;
    zktest::WriteFile(dir / "empty.ttf", "");
    zktest::WriteFile(dir / "text.ttf", "not a font at all");
    // The font with its character map table renamed, and the glyph names
    // FreeType would make a map of: a face without any.
    std::string font = zktest::ReadFile(kFont);
    // The table count is the big-endian 16-bit field at offset 4. Directory records of 16 bytes
    // start at 12 and each begins with its 4-byte tag, so changing a tag's last byte hides that
    // table.
    const size_t tables = static_cast<uint8_t>(font[4]) << 8 | static_cast<uint8_t>(font[5]);
    for (size_t i = 0; i < tables; ++i)
        if (font.compare(12 + 16 * i, 4, "cmap") == 0 || font.compare(12 + 16 * i, 4, "post") == 0)
            font[12 + 16 * i + 3] = 'q';
    zktest::WriteFile(dir / "nomap.ttf", font);
    const std::string nomap = dir / "nomap.ttf";
    const std::string empty = dir / "empty.ttf";
    const std::string text = dir / "text.ttf";
    const std::string missing = dir / "missing.ttf";
    struct Case {
        const char* path;
        int32_t result;
    } cases[] = {
        {nullptr, 14}, {missing.c_str(), 2}, {empty.c_str(), 3}, {text.c_str(), 6}, {nomap.c_str(), 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path != nullptr ? c.path : "null");
        int32_t index = -5;
        EXPECT_EQ(code.LoadFont(c.path, &index), c.result);
        EXPECT_EQ(index, -5);
    }
    EXPECT_EQ(code.FontCount(), 0) << "failed fonts are not kept";
}

TEST_F(VerifyFonts, TheFirstLoadStartsFreeTypeAndKeepsTheUnicodeMap)
{
    // A renderer of its own: nothing else has started FreeType for it.
    int32_t first = -1, second = -1;
    // Loading the same file twice keeps two fonts, with indices 0 and 1.
    ASSERT_EQ(code.LoadFont(kFont, &first), 0);
    ASSERT_EQ(code.LoadFont(kFont, &second), 0);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    // The face's own Unicode map stays: a Greek letter is drawn, not
    // looked up in an older 8-bit map.
    EXPECT_NE(code.Font(0)->GetGlyph(16, 0x3A9), nullptr);
    code.FreeFonts();
    EXPECT_EQ(code.FontCount(), 0);
}

TEST_F(VerifyFonts, GlyphsAreDrawnInTheirCells)
{
    int32_t font = -1;
    ASSERT_EQ(code.LoadFont(kFont, &font), 0);
    // Cell 0 has no font, cell 2 an unknown one.
    const Bytes pic =
        Draw({Glyph(-1, 16), Glyph(font, 16), Glyph(7, 16), Glyph(font, 16)}, {'W', 'W', 'W', 0x3A9});
    EXPECT_EQ(Ink(pic, 0), 0);
    EXPECT_GT(Ink(pic, 1), 20);
    EXPECT_EQ(Ink(pic, 2), 0);
    EXPECT_GT(Ink(pic, 3), 20) << "omega through the Unicode map";
    // Rows are stored bottom first: a 'T' has its bar in the upper rows,
    // which come last in memory.
    const Bytes t = Draw({Glyph(font, 20)}, {'T'});
    // Rows 16 to 31 are the upper half because rows are stored bottom first. Darkness is summed as
    // 255 minus each pixel.
    int upper = 0, lower = 0;
    for (int x = 0; x < 32; ++x) {
        for (int y = 0; y < 16; ++y)
            lower += 255 - t[static_cast<size_t>(y) * 128 + x];
        for (int y = 16; y < 32; ++y)
            upper += 255 - t[static_cast<size_t>(y) * 128 + x];
    }
    EXPECT_GT(upper, lower);
}

TEST_F(VerifyFonts, RotationAndShearChangeTheGlyph)
{
    int32_t font = -1;
    ASSERT_EQ(code.LoadFont(kFont, &font), 0);
    const Bytes plain = Draw({Glyph(font, 18)}, {'F'});
    const Bytes turned = Draw({Glyph(font, 18, 90)}, {'F'});
    // A shear of 18 equals the size of 18 and is applied; the 19 tried below exceeds it and is
    // left out.
    const Bytes sheared = Draw({Glyph(font, 18, 0, 18)}, {'F'});
    EXPECT_NE(plain, turned);
    EXPECT_NE(plain, sheared) << "a glyph drawn plain first is not reused sheared";
    EXPECT_NE(turned, sheared);
    struct Case {
        int32_t rotation;
        bool same;
    } cases[] = {{360, true}, {-360, true}, {720, true}, {0, true}, {359, false}, {-90, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rotation);
        EXPECT_EQ(Draw({Glyph(font, 18, c.rotation)}, {'F'}) == plain, c.same);
    }
    // A shear beyond the size is left out.
    EXPECT_EQ(Draw({Glyph(font, 18, 0, 19)}, {'F'}), plain);
}

} // namespace
