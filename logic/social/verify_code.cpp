/*
 * Draws verification pictures with FreeType and converts grey pictures to ARGB. SVerificationCode
 * owns the FreeType library and a list of fonts; LoadFont reads a font file whole through the pack
 * file object and builds a memory face on it. Render fills a 128 x 32 grey buffer with noise from
 * a linear congruential generator, lets distortions rewrite some glyph parameters, then for each
 * character sets the font's transform, fetches the glyph from the font's cache (rendering it on a
 * miss) and darkens its cell. GreyToARGB flips a bottom-first grey picture into top-first opaque
 * pixels.
 */
#include "social/verify_code.h"

#include <algorithm>
#include <new>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_TRIGONOMETRY_H

#include "pak/pakfile.h"

namespace {

// The header keeps the face as void*, so FreeType types stay out of it; this turns it back.
FT_Face AsFace(void* p) { return static_cast<FT_Face>(p); }

// Degrees of a full turn: a rotation of this much or more draws the glyph
// as it is.
constexpr int32_t kFullTurn = 360;
constexpr FT_UInt kDpi = 96;

} // namespace

// ---------------------------------------------------------------- one font

SFreeTypeFont::~SFreeTypeFont()
{
    // The face is done here, before the members are destroyed, so m_bytes, which a memory face
    // reads from, still exists while FreeType lets go of it.
    if (m_face != nullptr)
        FT_Done_Face(AsFace(m_face));
}

int32_t SFreeTypeFont::Load(void* library, const char* path)
{
    m_path = path;
    SPakfile file;
    if (!file.Open(path, nullptr, kPakfileRead, 0))
        return kVerifyErrOpen;
    int32_t high = 0;
    const uint32_t size = file.GetSize(&high);
    // A GetSize failure or a size needing the high 32 bits is a read error, so only files below 4
    // GiB load.
    if (size == kPakfileInvalid || high != 0)
        return kVerifyErrRead;
    if (size == 0)
        return kVerifyErrEmptyFile;
    // The buffer must live as long as the face: a memory face reads from it directly.
    m_bytes.reset(new (std::nothrow) uint8_t[size]);
    if (m_bytes == nullptr)
        return kVerifyErrNoMemory;
    uint32_t got = 0;
    if (!file.Read(m_bytes.get(), size, &got) || got != size)
        return kVerifyErrRead;
    FT_Face face = nullptr;
    if (library == nullptr ||
        FT_New_Memory_Face(static_cast<FT_Library>(library), m_bytes.get(), static_cast<FT_Long>(size), 0, &face) != 0)
        return kVerifyErrFace;
    // Stored before the charmap check, so a face that fails there is still freed when LoadFont
    // drops the font.
    m_face = face;
    // FreeType already picks the Unicode map when the font has one; only a
    // face left without any gets one of the older maps.
    if (face->charmap == nullptr && FT_Select_Charmap(face, FT_ENCODING_WANSUNG) != 0 &&
        FT_Select_Charmap(face, FT_ENCODING_APPLE_ROMAN) != 0)
        return kVerifyErrCharMap;
    return kVerifyOk;
}

void SFreeTypeFont::SetTransform(int32_t shearX, int32_t shearY, int32_t rotation)
{
    m_shearX = shearX;
    m_shearY = shearY;
    // Angles of a full turn or more are dropped rather than reduced: 400 becomes 0, not 40, while
    // 359 and -359 stay.
    m_rotation = rotation >= kFullTurn || rotation <= -kFullTurn ? 0 : rotation;
}

bool SFreeTypeFont::SetSize(uint8_t size)
{
    const FT_Face face = AsFace(m_face);
    if (FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(size) * 64, kDpi, kDpi) == 0)
        return true;
    // A bitmap-only face: the strike nearest to the size in points.
    if (face->num_fixed_sizes <= 0 || face->available_sizes == nullptr)
        return false;
    // For size 12, want is 12 * 72 * 64 / 96 = 576; the loop keeps the strike whose size field is
    // nearest 576, the lower index on a tie.
    const int64_t want = int64_t{size} * 72 * 64 / kDpi;
    int best = 0;
    for (int i = 1; i < face->num_fixed_sizes; ++i) {
        const int64_t d = std::abs(int64_t{face->available_sizes[i].size} - want);
        if (d < std::abs(int64_t{face->available_sizes[best].size} - want))
            best = i;
    }
    return FT_Select_Size(face, best) == 0;
}

const SVerifyGlyph* SFreeTypeFont::GetGlyph(uint8_t size, uint32_t code)
{
    // A hit returns before SetSize, so a cached glyph costs no FreeType call; failed loads are not
    // cached and are retried on every call.
    const Key key{code, size, m_shearX, m_shearY, m_rotation};
    if (auto it = m_glyphs.find(key); it != m_glyphs.end())
        return it->second.get();
    const FT_Face face = AsFace(m_face);
    if (face == nullptr || !SetSize(size))
        return nullptr;

    // Identity in 16.16 fixed point; each step below multiplies its matrix in on the left, giving
    // turn * shearY * shearX.
    FT_Matrix m{0x10000, 0, 0, 0x10000};
    const int32_t s = size;
    // Shear is scaled by the size and used only when its magnitude is at most the size: size 16
    // with shearX 4 gives 4 * 65536 / 16 = 16384, a factor 0.25 in x' = x + 0.25 y. Size 0 or a
    // larger shear leaves that axis plain.
    if (s != 0 && m_shearX >= -s && m_shearX <= s) {
        FT_Matrix shear{0x10000, static_cast<FT_Fixed>(int64_t{m_shearX} * 65536 / s), 0, 0x10000};
        FT_Matrix_Multiply(&shear, &m);
    }
    if (s != 0 && m_shearY >= -s && m_shearY <= s) {
        FT_Matrix shear{0x10000, 0, static_cast<FT_Fixed>(int64_t{m_shearY} * 65536 / s), 0x10000};
        FT_Matrix_Multiply(&shear, &m);
    }
    FT_Vector unit;
    // FT_Angle is degrees in 16.16, hence the shift; rotation 0 yields the identity turn.
    FT_Vector_Unit(&unit, static_cast<FT_Angle>(m_rotation) * 0x10000);
    FT_Matrix turn{unit.x, -unit.y, unit.y, unit.x};
    FT_Matrix_Multiply(&turn, &m);
    FT_Set_Transform(face, &m, nullptr);
    const FT_Error error = FT_Load_Char(face, code, FT_LOAD_RENDER | FT_LOAD_FORCE_AUTOHINT);
    // Cleared right after loading so the transform does not stay on the face for later loads.
    FT_Set_Transform(face, nullptr, nullptr);
    if (error != 0)
        return nullptr;

    const FT_Bitmap& bm = face->glyph->bitmap;
    auto glyph = std::make_unique<SVerifyGlyph>();
    glyph->width = static_cast<int32_t>(bm.width);
    glyph->rows = static_cast<int32_t>(bm.rows);
    glyph->mono = bm.pixel_mode == FT_PIXEL_MODE_MONO;
    // Only mono and 8-bit grey bitmaps are kept; any other mode becomes an empty glyph, cached
    // like a real one and skipped by Render.
    if (!glyph->mono && bm.pixel_mode != FT_PIXEL_MODE_GRAY) {
        glyph->width = 0;
        glyph->rows = 0;
    }
    if (!glyph->mono && glyph->width > 0 && glyph->rows > 0 && bm.buffer != nullptr) {
        glyph->coverage.resize(static_cast<size_t>(glyph->width) * glyph->rows);
        // A negative pitch stores the rows bottom first.
        for (int32_t r = 0; r < glyph->rows; ++r) {
            const int32_t from = bm.pitch >= 0 ? r : glyph->rows - 1 - r;
            // Source rows lie |pitch| bytes apart and may carry padding past width, so exactly
            // width bytes are copied per row.
            const uint8_t* row = bm.buffer + static_cast<ptrdiff_t>(from) * std::abs(bm.pitch);
            std::copy(row, row + glyph->width, glyph->coverage.begin() + static_cast<ptrdiff_t>(r) * glyph->width);
        }
    }
    const SVerifyGlyph* out = glyph.get();
    m_glyphs.emplace(key, std::move(glyph));
    return out;
}

// ---------------------------------------------------------------- the renderer

SVerificationCode::~SVerificationCode()
{
    // Fonts go first: their faces belong to the library, which must still exist when they are
    // done.
    FreeFonts();
    if (m_library != nullptr)
        FT_Done_FreeType(static_cast<FT_Library>(m_library));
}

SVerificationCode* SGetVerificationCode()
{
    static SVerificationCode renderer;
    return &renderer;
}

SFreeTypeFont* SVerificationCode::Font(int32_t index)
{
    // Null for any index outside 0 .. FontCount() - 1, which after FreeFonts is every index.
    return index >= 0 && index < FontCount() ? m_fonts[static_cast<size_t>(index)].get() : nullptr;
}

uint32_t SVerificationCode::NextRandom()
{
    // Bits 16 to 30 of the new state, 0 .. 32767. From seed 42: 42 * 214013 + 2531011 = 11519557,
    // and 11519557 >> 16 = 175.
    m_random = m_random * 214013u + 2531011u;
    return (m_random >> 16) & 0x7FFF;
}

int32_t SVerificationCode::LoadFont(const char* path, int32_t* outIndex)
{
    if (path == nullptr || outIndex == nullptr)
        return kVerifyErrNoPath;
    if (m_library == nullptr) {
        FT_Library library = nullptr;
        if (FT_Init_FreeType(&library) != 0)
            return kVerifyErrFace;
        m_library = library;
    }
    auto font = std::make_unique<SFreeTypeFont>();
    const int32_t result = font->Load(m_library, path);
    // On failure the font is destroyed here and neither the list nor *outIndex changes; the
    // library stays.
    if (result != kVerifyOk)
        return result;
    m_fonts.push_back(std::move(font));
    *outIndex = FontCount() - 1;
    return kVerifyOk;
}

void SVerificationCode::FreeFonts()
{
    while (!m_fonts.empty())
        m_fonts.pop_back();
}

int32_t SVerificationCode::GreyToARGB(const uint8_t* grey, uint32_t width, uint32_t height, uint32_t* out,
                                      uint32_t outCount)
{
    if (grey == nullptr)
        return kVerifyErrNoGrey;
    // Counted in 64 bits so width times height cannot wrap past the outCount check.
    const uint64_t pixels = uint64_t{width} * height;
    if (pixels == 0)
        return kVerifyErrNoSize;
    if (out == nullptr)
        return kVerifyErrNoOut;
    if (outCount < pixels)
        return kVerifyErrOutTooSmall;
    for (uint32_t j = 0; j < height; ++j) {
        // Output row j takes input row height - 1 - j. A grey of 200 gives 0xFF000000 + 200 *
        // 0x010101 = 0xFFC8C8C8.
        const uint8_t* row = grey + uint64_t{height - 1 - j} * width;
        uint32_t* dest = out + uint64_t{j} * width;
        for (uint32_t x = 0; x < width; ++x)
            dest[x] |= 0xFF000000u + row[x] * 0x010101u;
    }
    return kVerifyOk;
}

int32_t SVerificationCode::Render(uint8_t* outPicture, uint32_t outLength, int32_t noisePercent,
                                  const uint32_t* codes, int32_t codeCount, int32_t fontIndex,
                                  int32_t distortionCount, int32_t distortionValue, SVerifyGlyphParam* params,
                                  int32_t paramCount)
{
    if (outPicture == nullptr)
        return kVerifyErrNoOutPicture;
    if (codes == nullptr)
        return kVerifyErrNoCodes;
    if (codeCount <= 0)
        return kVerifyErrNoCodeCount;
    if (params == nullptr)
        return kVerifyErrNoParams;
    const int32_t chars = std::min(codeCount, kVerifyMaxChars);
    if (paramCount < chars)
        return kVerifyErrFewParams;

    // Rows bottom first, as the picture travels.
    uint8_t picture[kVerifyPicPixels];
    // Each pixel is black with noisePercent chance, else white: 0 gives all white, 100 or more all
    // black. These draws come before the distortion draws.
    for (uint8_t& p : picture)
        p = PercentHit(noisePercent) ? 0 : 255;

    const int32_t distortions = std::min(distortionCount, kVerifyMaxDistortions);
    for (int32_t k = 0; k < distortions && k < paramCount; ++k) {
        // Each distortion picks a random drawn character; one can be picked twice, the later shear
        // then winning on its axis. Its font is replaced by fontIndex.
        SVerifyGlyphParam& c = params[NextRandom() % static_cast<uint32_t>(chars)];
        if (PercentHit(50))
            c.shearX = distortionValue;
        else
            c.shearY = distortionValue;
        c.fontIndex = fontIndex;
    }

    for (int32_t i = 0; i < chars; ++i) {
        const SVerifyGlyphParam& p = params[i];
        SFreeTypeFont* font = Font(p.fontIndex);
        // A missing font or a glyph that is null, mono or empty leaves that cell as noise.
        if (font == nullptr)
            continue;
        font->SetTransform(p.shearX, p.shearY, p.rotation);
        const SVerifyGlyph* g = font->GetGlyph(p.size, codes[i]);
        if (g == nullptr || g->mono || g->coverage.empty())
            continue;
        // Glyphs over a cell keep their top-left 32 x 32; smaller ones are centred in cell i: cell
        // 2 with width 20 gives left = 64 + 6 = 70.
        const int32_t w = std::min<int32_t>(g->width, kVerifyCellSize);
        const int32_t rows = std::min<int32_t>(g->rows, kVerifyCellSize);
        const int32_t left = static_cast<int32_t>(kVerifyCellSize) * i + (kVerifyCellSize - w) / 2;
        const int32_t bottom = (kVerifyCellSize - rows) / 2;
        for (int32_t r = 0; r < rows; ++r) {
            // The glyph's top row goes highest: the picture's rows run
            // from the bottom.
            uint8_t* line = picture + static_cast<uint32_t>(bottom + rows - 1 - r) * kVerifyPicWidth;
            const uint8_t* cover = g->coverage.data() + static_cast<size_t>(r) * g->width;
            for (int32_t x = 0; x < w; ++x) {
                uint8_t& px = line[left + x];
                // Coverage darkens, floored at 0: white 255 under coverage 200 becomes 55, and a
                // black noise pixel stays 0.
                px = px > cover[x] ? static_cast<uint8_t>(px - cover[x]) : 0;
            }
        }
    }
    // A shorter outLength truncates; a longer one gets 4,096 bytes and the rest of outPicture is
    // untouched.
    std::copy(picture, picture + std::min(outLength, kVerifyPicPixels), outPicture);
    return kVerifyOk;
}
